// The complex closed (SIGTERM to the launcher) while one of ORVEX's boxes is open: the box ends as
// its cancelling answer, every module's Release runs and the launcher exits 0. On the way, the
// demo's About dialog shows the build's version.
#include "orvex/BuildVersion.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Programs.h"
#include "tests/system/DriverLink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// With the drive on Windows: the run folder is on another drive (the temporary folder's).
const QString kBin = testprograms::binDir();
const QString kSource = QStringLiteral(ORVEX_SOURCE_DIR);
constexpr int kLong = 45000; // a loaded machine with sanitizers

// A file that cannot be opened reads as empty, so a missing input or journal shows up later as a
// failed check on its content, not as an error here.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opens and the write takes all of the content. The QFile closes on
// return, so the file is complete on disk before the launcher is started to read it.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

using testprocess::ChildProcess;

} // namespace

// Each data row starts and ends a launcher of its own. Only the driver link is shared between
// rows, so a row has to drop it before the next one connects.
class SystemClose : public QObject {
    Q_OBJECT

    DriverLink m_driver;

    QString drive(const QString &command) { return m_driver.drive(command); }
    bool driveOk(const QString &command) { return m_driver.driveOk(command, kLong); }

private slots:
    // The steps run in order, and the last one leaves a box open. The second row opens the IC list
    // and clicks its delete button without choosing a row, which is what the expected text
    // complains about.
    void closeWhileBoxOpen_data()
    {
        QTest::addColumn<QStringList>("steps");   // driver commands that open the box
        QTest::addColumn<QString>("boxText");     // a text of the open box
        QTest::newRow("language box") << QStringList{QStringLiteral("menu English")}
                                      << QStringLiteral("Изменения языка вступят в силу после перезапуска приложения.");
        QTest::newRow("IC list delete") << QStringList{QStringLiteral("menu ИС"), QStringLiteral("click deleteBtn")}
                                        << QStringLiteral("Для удаления необходимо выбрать строку.");
    }
    void closeWhileBoxOpen()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, boxText);
        // Declared before the process, so it is destroyed after it: the run folder outlives the
        // launcher that works in it, even when a check returns early.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString run = root.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(run));

        // Listening on port 0 makes the system choose a free port. The probe closes again so that
        // the launcher's configuration can carry that number as its RLSport.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 rlsPort = probe.serverPort();
        probe.close();
        QString conf = QString::fromUtf8(readFile(kSource + QStringLiteral("/demo/ORVEX.conf")));
        // The pattern [^<]* stops at the next tag, so only this element's content changes,
        // whatever value the demo file holds.
        conf.replace(QRegularExpression(QStringLiteral("<RLSport>[^<]*</RLSport>")),
                     QStringLiteral("<RLSport>%1</RLSport>").arg(rlsPort));
        conf.replace(QRegularExpression(QStringLiteral("<ProjectDir>[^<]*</ProjectDir>")),
                     QStringLiteral("<ProjectDir></ProjectDir>"));
        conf.replace(QRegularExpression(QStringLiteral("<ComplexSection>[^<]*</ComplexSection>")),
                     QStringLiteral("<ComplexSection></ComplexSection>"));
        QVERIFY(writeFile(run + QStringLiteral("/ORVEX.conf"), conf.toUtf8()));
        QByteArray launcher = readFile(kSource + QStringLiteral("/demo/complex/launcher.xml"));
        launcher.replace("@RUN@", run.toUtf8());
        // The driver module goes in just before the closing Load tag, after the modules already
        // listed. Without it nothing would answer on the socket, and the connection wait below
        // would time out.
        launcher.replace("  </Load>", QStringLiteral("    <Module ModuleName=\"SystemDriver\" Library=\"%1\"/>\n  </Load>")
                                          .arg(testprograms::onBuildDrive(QStringLiteral(SYSTEM_DRIVER_PATH)))
                                          .toUtf8());
        QVERIFY(writeFile(run + QStringLiteral("/launcher.xml"), launcher));

        // The process id keeps test programs running side by side off each other's socket. Both
        // rows use the same name, one after the other.
        const QString socketName = QStringLiteral("orvex-close-%1").arg(QCoreApplication::applicationPid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVEX_DRIVER_SOCKET"), socketName);
        env.insert(QStringLiteral("ORVEX_SHARES_ROOT"), root.filePath(QStringLiteral("shares")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        ChildProcess process;
        // Standard error joins standard output, so the sanitizer search at the end sees reports
        // written to either.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(run);
        process.setProcessEnvironment(env);
        process.start(kBin + QStringLiteral("/launcher"), {QStringLiteral("-s"), QStringLiteral("launcher.xml"),
                                                            QStringLiteral("--log"), QStringLiteral("launcher.log")});
        QVERIFY(process.waitForStarted(10000));
        // The driver listens only once the launcher has loaded it, so the connection is retried
        // until then.
        QTRY_VERIFY_WITH_TIMEOUT(m_driver.connectTo(socketName),
                                 kLong);
        QVERIFY(driveOk(QStringLiteral("text projectBtn")));
        // A reply is "ok " followed by the widget's text, so the expected string carries that
        // prefix before the version.
        QCOMPARE(drive(QStringLiteral("text versionLabel")),
                 QStringLiteral("ok Версия ") + QStringLiteral(ORVEX_BUILD_VERSION));
        for (const QString &step : steps)
            QVERIFY(driveOk(step));
        // The box is open: its buttons and text come back from the driver.
        QTRY_VERIFY_WITH_TIMEOUT(drive(QStringLiteral("msgbox -")).contains(boxText), kLong);
        // The box is still open when the link is dropped; nothing answers it from here, so ending
        // it is left to the close itself.
        m_driver.abort();

        process.terminate();
        QVERIFY(process.waitForFinished(kLong));
        const QByteArray output = process.readAll();
        // Checked before the exit code, which means something only after a normal exit.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, output.right(4000).constData());
        // A sanitizer can print a report and let the program go on to exit 0, so the output is
        // searched as well as the exit code.
        QVERIFY2(!output.contains("AddressSanitizer") && !output.contains("runtime error"), output.right(4000).constData());
        // The journal is in the local code page (1251 on a Russian Windows).
        const QString journal = QString::fromLocal8Bit(readFile(run + QStringLiteral("/launcher.log")));
        // An exit code of 0 alone would not show that a module was released; each one has to have
        // left its own Release line in the journal.
        for (const char *module : {"ORVEX", "Scenelink", "Plotter"}) {
            const QString line = QStringLiteral("[%1] Выгрузка (Release)").arg(QLatin1String(module));
            QVERIFY2(journal.contains(line), qPrintable(line + QStringLiteral("\n") + journal.right(3000)));
        }
        QVERIFY(journal.indexOf(QStringLiteral("Вызвался деструктор ORVEX")) >= 0);
    }
};

// No GUI application is needed here: the windows belong to the launcher process, and this one only
// sends commands and reads files.
QTEST_GUILESS_MAIN(SystemClose)
#include "tst_system_close.moc"

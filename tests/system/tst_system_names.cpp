// Initial conditions whose names hold what a command line must quote (spaces, several spaces,
// double and single quotes, tabs, Cyrillic), run through the real processes on loopback: the
// launcher with ORVEX, Scenelink, Plotter and the engine stand-in, a control agent and the render
// node it starts. Each Load must reach the agent as a start of the render node whose IC argument
// arrives whole, and the render node must load that IC from the share.
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePorts.h"
#include "tests/support/Programs.h"
#include "tests/system/DriverLink.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kBin = testprograms::binDir();
const QString kSource = QStringLiteral(ORVEX_SOURCE_DIR);
// An unset, non-numeric or non-positive variable falls back to 60000 ms, since the conversion
// gives 0 for the first two. A slow machine can raise the limit without a rebuild.
const int kLong = qEnvironmentVariableIntValue("ORVEX_SYSTEM_WAIT_MS") > 0
                      ? qEnvironmentVariableIntValue("ORVEX_SYSTEM_WAIT_MS")
                      : 60000;
// The start follows a Load after the restart's 10 s delay; a start that comes only after the
// restart's 60 s cap means an ended program was taken for one still running.
const int kStart = 45000;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The flush is part of the result, so a write that fails only when the buffer reaches the disk is
// reported too.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.flush();
}

// Copies files and directories, empty ones included. It stops at the first failure and leaves what
// was already copied. QFile::copy does not overwrite, so the target should not hold the same files
// yet.
bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The part of the path after the source root is kept: copying /a/project to /b, the file
        // /a/project/IC/x.xml gives /IC/x.xml and lands in /b/IC/x.xml.
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target))
            return false;
    }
    return true;
}

/// The names of the quoting table, as IC file names (without ".xml").
struct IcName {
    // The label of the test row, kept apart from the name so that reports stay readable when the
    // name holds tabs or quotes.
    const char *row;
    QString name;
};
// One list serves both the setup, which writes a file per name, and the data function, which makes
// a row per name, so a name added here gets both.
const QList<IcName> &icNames()
{
    static const QList<IcName> names{
        {"plain", QStringLiteral("Plain_ic")},
        {"spaces, both quotes and a tab", QStringLiteral("Poly gon \"q\" 'x'\ttab")},
        {"Cyrillic with a space", QStringLiteral("Демо 2 старт")},
        {"two spaces in a row", QStringLiteral("A  B")},
        {"double quotes", QStringLiteral("Say \"hi\"")},
        {"quote, no space", QStringLiteral("a\"b")},
        {"quote first and last", QStringLiteral("\"edge\"")},
        {"tab and trailing space", QStringLiteral("T\tab ")},
    };
    return names;
}

} // namespace

// One launcher and one agent serve all rows, so output and journals pile up over the run. Each row
// therefore notes where they end before it acts and judges only what comes after.
class SystemNames : public QObject {
    Q_OBJECT

private:
    // The first member is destroyed last, so the folder is removed only after the process objects
    // that work in it are gone.
    QTemporaryDir m_root;
    QString m_run, m_project, m_share;
    std::unique_ptr<QProcess> m_launcher = std::make_unique<testprocess::ChildProcess>();
    std::unique_ptr<QProcess> m_agent = std::make_unique<testprocess::ChildProcess>();
    // Filled by the readyRead handlers while events are processed, which the QTRY waits do.
    // Nothing clears them, so a size noted earlier stays a valid offset.
    QByteArray m_launcherOut, m_agentOut;
    DriverLink m_driver;

    QString drive(const QString &command) { return m_driver.drive(command); }
    bool driveOk(const QString &command, int timeoutMs = 30000) { return m_driver.driveOk(command, timeoutMs); }
    // Read afresh from disk on each call, so polling it sees new lines; before the launcher
    // creates the file it is empty.
    QString journal() const { return QString::fromLocal8Bit(readFile(m_run + QStringLiteral("/launcher.log"))); }
    QString renderNodeLog() const { return QString::fromLocal8Bit(readFile(m_run + QStringLiteral("/render-node.log"))); }

    // Fills in a demo file's placeholders; one that the file lacks is simply skipped. The render
    // command is the same launcher program with the render node's own settings and log, and the
    // shorter LoadingMs cuts the wait in each row.
    QByteArray demoFile(const QString &name, quint16 agentPort) const
    {
        const QString exec = QStringLiteral("%1/launcher -s %2/render-node.xml --log %2/render-node.log").arg(kBin, m_run);
        QString text = QString::fromUtf8(readFile(kSource + QStringLiteral("/demo/") + name));
        text.replace(QStringLiteral("@RUN@"), m_run)
            .replace(QStringLiteral("@AGENT_PORT@"), QString::number(agentPort))
            .replace(QStringLiteral("@RENDER_COMMAND@"), exec)
            .replace(QStringLiteral("LoadingMs=\"1000\""), QStringLiteral("LoadingMs=\"200\""));
        return text.toUtf8();
    }

    static void startPeer(QProcess *process, QByteArray *output, const QString &program, const QStringList &args,
                          const QString &dir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setWorkingDirectory(dir);
        process->setProcessEnvironment(env);
        // Connected before the start, so no early output is missed. The process is also the
        // context object, so the connection ends with it.
        QObject::connect(process, &QProcess::readyRead, process, [process, output] { *output += process->readAll(); });
        process->start(program, args);
    }

    // Asks first and kills only after 15 s without an end, so one peer holds up the cleanup for
    // about 20 s at worst. A process that never started or has already ended is left alone.
    static void stopPeer(QProcess *process)
    {
        if (process->state() == QProcess::NotRunning)
            return;
        process->terminate();
        if (!process->waitForFinished(15000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

private slots:
    // Everything the processes read, from project and share to settings and environment, is in
    // place before either starts. The last wait, for the project's name on its button, shows that
    // the window is up with this configuration.
    void initTestCase()
    {
#if defined(Q_OS_WIN)
        QSKIP("the table is about names a command line must quote, and Windows file names cannot hold its double "
              "quotes or tabs; the whole complex under a loaded wine also waits out restarts (see .ci/run)");
#endif
        QVERIFY(m_root.isValid());
        m_run = m_root.filePath(QStringLiteral("run"));
        m_project = m_root.filePath(QStringLiteral("Projects/Demo"));
        const QString shares = m_root.filePath(QStringLiteral("shares"));
        m_share = shares + QStringLiteral("/127.0.0.1/Projects/Demo");
        QVERIFY(QDir().mkpath(m_run));
        QVERIFY(QDir().mkpath(m_root.filePath(QStringLiteral("ORVEX/Archive"))));
        QVERIFY(copyTree(kSource + QStringLiteral("/demo/project"), m_project));
        // Every name gets the same content, so rows differ in nothing but the name. The check
        // catches a failed read, which would otherwise spread empty files.
        const QByteArray ic = readFile(m_project + QStringLiteral("/IC/Polygon_day.xml"));
        QVERIFY(!ic.isEmpty());
        for (const IcName &n : icNames())
            QVERIFY(writeFile(m_project + QStringLiteral("/IC/") + n.name + QStringLiteral(".xml"), ic));
        // The share already holds the same project (the synchronisation refuses names a Windows
        // share cannot hold, so they reach a share only from elsewhere): Load asks nothing.
        QVERIFY(copyTree(m_project, m_share));

        const quint16 rlsPort = testports::freeTcpPort();
        // The agent listens on this port, and the same number is filled into the settings files,
        // so both sides agree on it.
        const quint16 agentPort = testports::freeTcpPort();
        QVERIFY(rlsPort && agentPort);
        QVERIFY(writeFile(m_run + QStringLiteral("/ComplexSettings.xml"),
                          demoFile(QStringLiteral("complex/ComplexSettings.xml"), agentPort)));
        QVERIFY(writeFile(m_run + QStringLiteral("/render-node.xml"),
                          demoFile(QStringLiteral("complex/render-node.xml"), agentPort)));
        QString conf = QString::fromUtf8(demoFile(QStringLiteral("ORVEX.conf"), agentPort));
        conf.replace(QRegularExpression(QStringLiteral("<RLSport>[^<]*</RLSport>")),
                     QStringLiteral("<RLSport>%1</RLSport>").arg(rlsPort));
        conf.replace(QRegularExpression(QStringLiteral("<ProjectDir>[^<]*</ProjectDir>")),
                     QStringLiteral("<ProjectDir>%1</ProjectDir>").arg(m_project));
        conf.replace(QRegularExpression(QStringLiteral("<ComplexSection>[^<]*</ComplexSection>")),
                     QStringLiteral("<ComplexSection>Демо без ДД</ComplexSection>"));
        QVERIFY(writeFile(m_run + QStringLiteral("/ORVEX.conf"), conf.toUtf8()));
        QByteArray launcher = demoFile(QStringLiteral("complex/launcher.xml"), agentPort);
        // A replacement that finds nothing changes nothing and reports nothing, so the place for
        // the driver module is checked first.
        QVERIFY(launcher.contains("  </Load>"));
        launcher.replace("  </Load>", QStringLiteral("    <Module ModuleName=\"SystemDriver\" Library=\"%1\"/>\n  </Load>")
                                          .arg(testprograms::onBuildDrive(QStringLiteral(SYSTEM_DRIVER_PATH)))
                                          .toUtf8());
        QVERIFY(writeFile(m_run + QStringLiteral("/launcher.xml"), launcher));

        const QString socketName = QStringLiteral("orvex-names-%1").arg(QCoreApplication::applicationPid());
        // Set in this process before the peers start, because startPeer copies the environment at
        // the moment it is called.
        qputenv("ORVEX_SHARES_ROOT", shares.toLocal8Bit());
        qputenv("ORVEX_DRIVER_SOCKET", socketName.toLocal8Bit());
        startPeer(m_agent.get(), &m_agentOut, kBin + QStringLiteral("/controlagent"),
                  {QStringLiteral("-p"), QString::number(agentPort)}, m_run);
        startPeer(m_launcher.get(), &m_launcherOut, kBin + QStringLiteral("/launcher"),
                  {QStringLiteral("-s"), QStringLiteral("launcher.xml"), QStringLiteral("--log"), QStringLiteral("launcher.log")},
                  m_run);
        QVERIFY(m_agent->waitForStarted(10000));
        QVERIFY(m_launcher->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(m_driver.connectTo(socketName), kLong);
        QTRY_COMPARE_WITH_TIMEOUT(drive(QStringLiteral("text projectBtn")), QStringLiteral("ok Demo"), kLong);
    }

    void cleanupTestCase()
    {
        // The link goes first, then the launcher, then the agent, so the launcher shuts down while
        // its agent is still running.
        m_driver.abort();
        stopPeer(m_launcher.get());
        stopPeer(m_agent.get());
        if (qEnvironmentVariableIsSet("ORVEX_SYSTEM_VERBOSE"))
            qInfo("journal:\n%s\nagent:\n%s", qPrintable(journal()), m_agentOut.constData());
    }

    void loadStartsRenderNodeWithTheWholeIc_data()
    {
        QTest::addColumn<QString>("name");
        for (const IcName &n : icNames())
            QTest::newRow(n.row) << n.name;
    }
    // Follows one name through the chain: picked in the menu, loaded, handed to the agent as an
    // argument, opened by the render node, and shown as connected in the launcher's table.
    void loadStartsRenderNodeWithTheWholeIc()
    {
        QFETCH(QString, name);
        // Taken before the first click. This offset counts raw bytes and is applied before
        // decoding, while the render node's counts characters of the decoded log, so the two must
        // not be swapped.
        const int agentFrom = m_agentOut.size();
        const int renderFrom = renderNodeLog().size();
        const int loads = journal().count(QStringLiteral("Начало работы в режиме Человек"));
        QVERIFY(driveOk(QStringLiteral("click IC_Btn")));
        QVERIFY(driveOk(QStringLiteral("menu ") + name));
        // Both sides are trimmed, so the trailing space of the last name does not count in this
        // comparison; spaces and tabs inside a name still do. The exact name is checked in the
        // agent's argument below.
        QTRY_COMPARE_WITH_TIMEOUT(drive(QStringLiteral("text IC_Btn")).trimmed(), (QStringLiteral("ok ") + name).trimmed(), kLong);
        QTRY_COMPARE_WITH_TIMEOUT(drive(QStringLiteral("enabled Load_Btn")), QStringLiteral("ok 1"), kLong);
        QVERIFY(driveOk(QStringLiteral("click Load_Btn")));
        // The change check takes the names the copy would refuse for changes not yet on the share.
        QVERIFY(driveOk(QStringLiteral("msgbox Продолжить без синхронизации"), kLong));
        // Exactly one more start than before is expected, so a Load that began twice would not
        // pass as one.
        QTRY_COMPARE_WITH_TIMEOUT(journal().count(QStringLiteral("Начало работы в режиме Человек")), loads + 1, kLong);

        // The agent names every argument it starts the program with, one per bracket.
        const QString argument = QStringLiteral("[//127.0.0.1/Projects/Demo/IC/") + name + QStringLiteral(".xml]");
        QTRY_VERIFY2_WITH_TIMEOUT(QString::fromLocal8Bit(m_agentOut.mid(agentFrom)).contains(argument),
                                  qPrintable(QString::fromLocal8Bit(m_agentOut.mid(agentFrom))), kStart);
        // The render node is expected to log the folder behind the share, not the network path it
        // was given, which shows that the path was resolved under the shares root.
        const QString loaded = m_share + QStringLiteral("/IC/") + name + QStringLiteral(".xml");
        QTRY_VERIFY2_WITH_TIMEOUT(renderNodeLog().mid(renderFrom).contains(loaded), qPrintable(renderNodeLog().mid(renderFrom)),
                                  kLong);
        // Naming the file is not enough: the scene must also report itself loaded, in the part of
        // the log that follows this row's start.
        QTRY_VERIFY_WITH_TIMEOUT(renderNodeLog().mid(renderFrom).contains(QStringLiteral("[Tellurn] Сцена загружена")), kLong);
        // Its "Модуль" light turns green for the command actually started.
        QTRY_VERIFY_WITH_TIMEOUT(drive(QStringLiteral("cell tableExternal 0 1")).endsWith(QStringLiteral("| Подключено")),
                                 kLong);
    }
};

// The windows driven here live in the launcher process, so this program needs only an event loop
// for its processes and socket.
QTEST_GUILESS_MAIN(SystemNames)
#include "tst_system_names.moc"

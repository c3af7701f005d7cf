// One whole run of the complex through its real processes on loopback: the launcher with ORVEX,
// Scenelink, Plotter and the engine stand-in, the DD partner, a control agent, and a station played
// by this test. The operator's part goes through the widgets (object names, menu texts, dialog
// buttons) by way of the driver module loaded into the launcher.
#include "contracts/ExchangeRecords.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include "tests/support/FreePorts.h"
#include "tests/system/DriverLink.h"
#include <QUdpSocket>

#include <csignal>
#include <cstring>
#include <memory>

namespace {

// With the drive on Windows: the run folder is on another drive (the temporary folder's).
const QString kBin = testprograms::binDir();
const QString kSource = QStringLiteral(ORVEX_SOURCE_DIR);
const int kLong = qEnvironmentVariableIntValue("ORVEX_SYSTEM_WAIT_MS") > 0
                      ? qEnvironmentVariableIntValue("ORVEX_SYSTEM_WAIT_MS")
                      : 45000; // generous: a loaded 2-core machine with sanitizers

using testports::freeTcpPort;
using testports::freeUdpPort;

bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using testprocess::ChildProcess;

/// A peer process whose output is kept for the checks.
struct Peer {
    std::unique_ptr<QProcess> process = std::make_unique<ChildProcess>();
    QByteArray output;

    void start(const QString &program, const QStringList &args, const QString &dir,
               const QProcessEnvironment &env)
    {
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setWorkingDirectory(dir);
        process->setProcessEnvironment(env);
        QObject::connect(process.get(), &QProcess::readyRead, process.get(),
                         [this] { output += process->readAll(); });
        process->start(program, args);
    }
    void stop()
    {
        if (process->state() == QProcess::NotRunning)
            return;
        process->terminate();
        if (!process->waitForFinished(15000)) {
            process->kill();
            process->waitForFinished(5000);
        }
        output += process->readAll();
    }
};

} // namespace

class SystemRun : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QString m_run, m_project, m_shares;
    quint16 m_rlsPort = 0, m_agentPort = 0, m_ddRecv = 0, m_ddSend = 0;
    QString m_socketName;
    Peer m_launcher, m_agent, m_partner;
    DriverLink m_driver;
    QTcpSocket m_station;
    QByteArray m_stationBytes;

    bool connectDriver() { return m_driver.connectTo(m_socketName); }
    QString drive(const QString &command) { return m_driver.drive(command); }
    bool driveOk(const QString &command, int timeoutMs = 30000) { return m_driver.driveOk(command, timeoutMs); }
    // The journal is in the local code page (1251 on a Russian Windows).
    QString journal() const { return QString::fromLocal8Bit(readFile(m_run + QStringLiteral("/launcher.log"))); }

    /// The first complete RLS data packet received since `from`, or empty.
    QByteArray packetAt(int from) const
    {
        if (m_stationBytes.size() < from + 6)
            return {};
        quint32 length = 0;
        std::memcpy(&length, m_stationBytes.constData() + from + 2, 4);
        if (length < 69 || m_stationBytes.size() < from + int(length))
            return {};
        return m_stationBytes.mid(from, int(length));
    }

    /// A demo file with its @...@ fields filled as scripts/run fills them.
    QByteArray demoFile(const QString &name) const
    {
        const QString exec = QStringLiteral("%1/launcher -s %2/render-node.xml --log %2/render-node.log").arg(kBin, m_run);
        QString text = QString::fromUtf8(readFile(kSource + QStringLiteral("/demo/") + name));
        text.replace(QStringLiteral("@RUN@"), m_run)
            .replace(QStringLiteral("@AGENT_PORT@"), QString::number(m_agentPort))
            .replace(QStringLiteral("@RENDER_COMMAND@"), exec)
            .replace(QStringLiteral("@DD_RECEIVE_PORT@"), QString::number(m_ddRecv))
            .replace(QStringLiteral("@DD_SEND_PORT@"), QString::number(m_ddSend))
            .replace(QStringLiteral("LoadingMs=\"1000\""), QStringLiteral("LoadingMs=\"300\""));
        return text.toUtf8();
    }

    void writeConfiguration()
    {
        const QByteArray complex = demoFile(QStringLiteral("complex/ComplexSettings.xml"));
        QVERIFY(complex.contains("Демо") && !complex.contains("@AGENT_PORT@") && !complex.contains("@RENDER_COMMAND@"));
        QVERIFY(writeFile(m_run + QStringLiteral("/ComplexSettings.xml"), complex));
        QVERIFY(writeFile(m_run + QStringLiteral("/render-node.xml"), demoFile(QStringLiteral("complex/render-node.xml"))));

        QString conf = QString::fromUtf8(demoFile(QStringLiteral("ORVEX.conf")));
        QVERIFY(conf.contains(QStringLiteral("<ComplexSection>Демо</ComplexSection>")));
        conf.replace(QRegularExpression(QStringLiteral("<RLSport>[^<]*</RLSport>")),
                     QStringLiteral("<RLSport>%1</RLSport>").arg(m_rlsPort));
        conf.replace(QRegularExpression(QStringLiteral("<ProjectDir>[^<]*</ProjectDir>")),
                     QStringLiteral("<ProjectDir></ProjectDir>"));
        QVERIFY(writeFile(m_run + QStringLiteral("/ORVEX.conf"), conf.toUtf8()));

        // The station's launcher configuration plus the driver module.
        QByteArray launcher = demoFile(QStringLiteral("complex/launcher.xml"));
        const QByteArray driver = QStringLiteral("    <Module ModuleName=\"SystemDriver\" Library=\"%1\"/>\n  </Load>")
                                      .arg(testprograms::onBuildDrive(QStringLiteral(SYSTEM_DRIVER_PATH)))
                                      .toUtf8();
        QVERIFY(launcher.contains("  </Load>"));
        launcher.replace("  </Load>", driver);
        QVERIFY(writeFile(m_run + QStringLiteral("/launcher.xml"), launcher));
    }

    QStringList orderedJournal(const QStringList &lines) const
    {
        // The lines of `lines` that are missing from the journal or out of order.
        const QString text = journal();
        QStringList missing;
        int at = 0;
        for (const QString &line : lines) {
            const int found = text.indexOf(line, at);
            if (found < 0)
                missing << line;
            else
                at = found + line.size();
        }
        return missing;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_run = m_root.filePath(QStringLiteral("run"));
        m_project = m_root.filePath(QStringLiteral("Projects/Demo"));
        m_shares = m_root.filePath(QStringLiteral("shares"));
        QVERIFY(QDir().mkpath(m_run));
        // The render node's network folder, as a mounted share would be (the synchronisation never
        // makes a missing share).
        QVERIFY(QDir().mkpath(m_shares + QStringLiteral("/127.0.0.1/Projects")));
        // The archive goes to ../ORVEX/Archive beside the work folder; the writer creates only the
        // last folder of that path.
        QVERIFY(QDir().mkpath(m_root.filePath(QStringLiteral("ORVEX/Archive"))));
        QVERIFY(copyTree(kSource + QStringLiteral("/demo/project"), m_project));
        m_rlsPort = freeTcpPort();
        m_agentPort = freeTcpPort();
        m_ddRecv = freeUdpPort();
        m_ddSend = freeUdpPort();
        QVERIFY(m_rlsPort && m_agentPort && m_ddRecv && m_ddSend);
        writeConfiguration();
        m_socketName = QStringLiteral("orvex-system-%1").arg(QCoreApplication::applicationPid());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVEX_SHARES_ROOT"), m_shares);
        env.insert(QStringLiteral("ORVEX_DRIVER_SOCKET"), m_socketName);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_agent.start(kBin + QStringLiteral("/controlagent"), {QStringLiteral("-p"), QString::number(m_agentPort)},
                      m_run, env);
        m_partner.start(kBin + QStringLiteral("/ddpartner"),
                        {QStringLiteral("-s"), QString::number(m_ddRecv), QStringLiteral("-l"),
                         QString::number(m_ddSend), QStringLiteral("-r"), QStringLiteral("50")},
                        m_run, env);
        m_launcher.start(kBin + QStringLiteral("/launcher"),
                         {QStringLiteral("-s"), QStringLiteral("launcher.xml"), QStringLiteral("--log"),
                          QStringLiteral("launcher.log")},
                         m_run, env);
        QVERIFY(m_agent.process->waitForStarted(10000));
        QVERIFY(m_partner.process->waitForStarted(10000));
        QVERIFY(m_launcher.process->waitForStarted(10000));

        QTRY_VERIFY_WITH_TIMEOUT(connectDriver(), kLong);
        QVERIFY(driveOk(QStringLiteral("text projectBtn"), kLong));

        m_station.connectToHost(QHostAddress::LocalHost, m_rlsPort);
        QVERIFY(m_station.waitForConnected(20000));
        connect(&m_station, &QTcpSocket::readyRead, this, [this] { m_stationBytes += m_station.readAll(); });
    }

    void cleanupTestCase()
    {
        m_driver.abort();
        m_station.abort();
        m_launcher.stop();
        m_partner.stop();
        m_agent.stop();
        if (qEnvironmentVariableIsSet("ORVEX_SYSTEM_VERBOSE")) {
            qInfo("launcher:\n%s", m_launcher.output.constData());
            qInfo("agent:\n%s", m_agent.output.constData());
            qInfo("partner:\n%s", m_partner.output.right(4000).constData());
        }
    }

    // The operator chooses the project folder and an initial condition from the IC menu.
    void chooseProjectAndIc()
    {
        QVERIFY(driveOk(QStringLiteral("click projectBtn")));
        QVERIFY(driveOk(QStringLiteral("dialog ") + m_project));
        QTRY_COMPARE_WITH_TIMEOUT(drive(QStringLiteral("text projectBtn")), QStringLiteral("ok Demo"), 20000);
        QVERIFY(driveOk(QStringLiteral("click IC_Btn")));
        QVERIFY(driveOk(QStringLiteral("menu Polygon_day")));
        QTRY_COMPARE_WITH_TIMEOUT(drive(QStringLiteral("text IC_Btn")), QStringLiteral("ok Polygon_day"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(drive(QStringLiteral("enabled Load_Btn")), QStringLiteral("ok 1"), 20000);
    }

    // Load finds the project changed, synchronises it to the agent's share first, then restarts the
    // render node with the rewritten IC path and loads the scene; ORVEX goes to pause.
    void synchroniseAndLoad()
    {
        QVERIFY(driveOk(QStringLiteral("click Load_Btn")));
        QVERIFY(driveOk(QStringLiteral("msgbox Синхронизировать и продолжить"), kLong));
        QVERIFY(driveOk(QStringLiteral("click buttonSynchro"), kLong));

        const QString copied = m_shares + QStringLiteral("/127.0.0.1/Projects/Demo/IC/Polygon_day.xml");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copied), kLong);
        QTRY_COMPARE_WITH_TIMEOUT(readFile(copied), readFile(m_project + QStringLiteral("/IC/Polygon_day.xml")), kLong);

        // Pause: the station receives the scene data.
        QTRY_VERIFY_WITH_TIMEOUT(!packetAt(0).isEmpty(), kLong);
        const QByteArray packet = packetAt(0);
        C1_RLS::PacketHeader head{};
        std::memcpy(&head, packet.constData(), sizeof head);
        const quint16 id = head.packetId, mtm = head.mtmCount, rli = head.rliCount;
        const double startLatitude = head.initSk.TSt.x;
        QCOMPARE(id, quint16(0x1601));
        QCOMPARE(mtm, quint16(5));
        QCOMPARE(rli, quint16(2));
        QVERIFY(qAbs(startLatitude - 0.9599310885968813) < 1e-12);
        // Every model file of the day scene travels whole in its MTM entry.
        QDirIterator models(m_project + QStringLiteral("/IC/models"), {QStringLiteral("*.mtm")}, QDir::Files,
                            QDirIterator::Subdirectories);
        int modelsSeen = 0;
        while (models.hasNext()) {
            const QByteArray model = readFile(models.next());
            if (!model.isEmpty() && packet.contains(model))
                ++modelsSeen;
        }
        QVERIFY2(modelsSeen >= 3, qPrintable(QString::number(modelsSeen)));
        // The RLI records close the packet: 51 bytes each.
        TypeLib::RLI last{};
        std::memcpy(&last, packet.constData() + packet.size() - sizeof last, sizeof last);
        const double radius = last.radius;
        QVERIFY(radius > 0);

        QTRY_VERIFY_WITH_TIMEOUT(m_agent.output.contains("starting"), kLong);
        const QByteArray expected = "-g //127.0.0.1/Projects/Demo/IC/Polygon_day.xml";
        QTRY_VERIFY2_WITH_TIMEOUT(m_agent.output.contains(expected), m_agent.output.constData(), kLong);
        // The render node finds the IC in the share and loads it; its "Модуль" light turns green.
        // The render node's journal is in the local code page, as the launcher's.
        const auto renderNodeLog = [this] {
            return QString::fromLocal8Bit(readFile(m_run + QStringLiteral("/render-node.log")));
        };
        QTRY_VERIFY_WITH_TIMEOUT(renderNodeLog().contains(m_shares + QStringLiteral("/127.0.0.1/Projects/Demo/IC/Polygon_day.xml")),
                                 kLong);
        QTRY_VERIFY_WITH_TIMEOUT(renderNodeLog().contains(QStringLiteral("[Tellurn] Сцена загружена")), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(drive(QStringLiteral("cell tableExternal 0 1")).endsWith(QStringLiteral("| Подключено")),
                                 kLong);
    }

    // Protocol's mode: the DD partner's state word runs the scene; the station's answer comes back
    // to the partner in the status datagram; the controlled object moves in the engine.
    void protocolRun()
    {
        C1_IC::IC answer{};
        answer.packetId = 0x1602;
        answer.packetSize = 14;
        answer.icId = 1;
        answer.IC_Got = 1;
        answer.IC_NM = 1;
        QCOMPARE(m_station.write(reinterpret_cast<const char *>(&answer), sizeof answer), qint64(sizeof answer));
        m_partner.process->write("r");
        QTRY_VERIFY_WITH_TIMEOUT(journal().contains(QStringLiteral("Протоколы изменили состояние на: run")), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(m_partner.output.contains("status IC_Got=1 IC_Izl=0 IC_NM=1 IC_AO=0"), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(readFile(m_run + QStringLiteral("/engine-calls.log"))
                                     .contains("Object Главный_объект SetPosition"),
                                 kLong);
        QTRY_VERIFY_WITH_TIMEOUT(journal().contains(QStringLiteral("Изменение на состояние run было обработано")), kLong);

        // While the run lasts Plotter archives the scene objects and ORVEX's built-in viewer the DD
        // parameters, each file with its header (objects, descriptors) and then value lines.
        const QString folder = m_root.filePath(QStringLiteral("ORVEX/Archive"));
        const auto dataLines = [folder](const QByteArray &headerMark) {
            const QStringList files = QDir(folder).entryList({QStringLiteral("Polygon_day_*.csv")}, QDir::Files);
            for (const QString &name : files) {
                const QByteArray content = readFile(QDir(folder).filePath(name));
                if (!content.contains(headerMark))
                    continue;
                int lines = 0;
                for (const QByteArray &line : content.split('\n'))
                    lines += !line.isEmpty() && line.at(0) >= '0' && line.at(0) <= '9';
                return lines;
            }
            return 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(dataLines("\nLat;") >= 2 && dataLines("\nTime;") >= 2, kLong); // Plotter
        QTRY_VERIFY_WITH_TIMEOUT(dataLines("\nXo;") >= 2, kLong); // ORVEX
        m_partner.process->write("p");
        QTRY_VERIFY_WITH_TIMEOUT(journal().contains(QStringLiteral("Протоколы изменили состояние на: pause")), kLong);
    }

    // Human's mode: the configuration without a DD connection, another IC, Load, then the Work
    // button runs and pauses.
    void humanRun()
    {
        // The protocol's run ended paused (as the main window shows it): another configuration leaves
        // it only on the operator's consent.
        QTRY_COMPARE_WITH_TIMEOUT(journal().count(QStringLiteral("Изменение на состояние pause было обработано")), 2,
                                  kLong);
        QVERIFY(driveOk(QStringLiteral("menu Соединения")));
        QVERIFY(driveOk(QStringLiteral("select comboBoxSections Демо без ДД")));
        QElapsedTimer asked;
        asked.start();
        bool agreed = false;
        while (!agreed && asked.elapsed() < kLong) {
            agreed = drive(QStringLiteral("msgbox Да")).startsWith(QLatin1String("ok"))
                || drive(QStringLiteral("msgbox Yes")).startsWith(QLatin1String("ok"));
            if (!agreed)
                QTest::qWait(100);
        }
        QVERIFY(agreed);
        QTRY_COMPARE_WITH_TIMEOUT(drive(QStringLiteral("text comboBoxSections")), QStringLiteral("ok Демо без ДД"), kLong);
        QVERIFY(driveOk(QStringLiteral("click btnOk")));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(m_run + QStringLiteral("/ORVEX.conf")).contains("<ComplexSection>Демо без ДД<"),
                                 kLong);
        QVERIFY(driveOk(QStringLiteral("click IC_Btn")));
        QVERIFY(driveOk(QStringLiteral("menu Gulf_night")));
        QTRY_COMPARE_WITH_TIMEOUT(drive(QStringLiteral("text IC_Btn")), QStringLiteral("ok Gulf_night"), kLong);
        const int packets = m_stationBytes.size();
        QVERIFY(driveOk(QStringLiteral("click Load_Btn")));
        // The project may count as changed again; this Load goes on without copying.
        QElapsedTimer t;
        t.start();
        while (!journal().contains(QStringLiteral("Начало работы в режиме Человек")) && t.elapsed() < kLong) {
            if (drive(QStringLiteral("msgbox Продолжить без синхронизации")).startsWith(QLatin1String("ok")))
                break;
            QTest::qWait(200);
        }
        QTRY_VERIFY_WITH_TIMEOUT(journal().contains(QStringLiteral("Начало работы в режиме Человек (human's mode)")),
                                 kLong);
        QTRY_COMPARE_WITH_TIMEOUT(journal().count(QStringLiteral("Изменение на состояние pause было обработано")), 3,
                                  kLong);
        // The night scene reached the station: 3 MTM entries and 2 RLI records.
        QTRY_VERIFY_WITH_TIMEOUT(!packetAt(packets).isEmpty(), kLong);
        C1_RLS::PacketHeader head{};
        std::memcpy(&head, packetAt(packets).constData(), sizeof head);
        const quint16 mtm = head.mtmCount, rli = head.rliCount;
        QCOMPARE(mtm, quint16(3));
        QCOMPARE(rli, quint16(2));

        QTRY_COMPARE_WITH_TIMEOUT(drive(QStringLiteral("enabled Work_Btn")), QStringLiteral("ok 1"), kLong);
        QVERIFY(driveOk(QStringLiteral("click Work_Btn")));
        QTRY_COMPARE_WITH_TIMEOUT(journal().count(QStringLiteral("Изменение на состояние run было обработано")), 2,
                                  kLong);
        QVERIFY(driveOk(QStringLiteral("click Work_Btn")));
        QTRY_COMPARE_WITH_TIMEOUT(journal().count(QStringLiteral("Изменение на состояние pause было обработано")), 4,
                                  kLong);
    }

    // A new IC goes back to preinit; closing the main window ends the launcher.
    void newIcAndClose()
    {
        QVERIFY(driveOk(QStringLiteral("click IC_Btn")));
        QVERIFY(driveOk(QStringLiteral("menu Polygon_day")));
        QTRY_COMPARE_WITH_TIMEOUT(drive(QStringLiteral("text IC_Btn")), QStringLiteral("ok Polygon_day"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(journal().count(QStringLiteral("Изменение на состояние preinit было обработано")) >= 1,
                                 kLong);
        QVERIFY(driveOk(QStringLiteral("close MainWindow")));
        QVERIFY(m_launcher.process->waitForFinished(kLong));
        const int exitCode = m_launcher.process->exitCode();
        QCOMPARE(exitCode, 0);

        const QStringList missing = orderedJournal({
            QStringLiteral("[ORVEX] Создание QApp"),
            QStringLiteral("[ORVEX] Создание MainWindow"),
            QStringLiteral("[ORVEX] Начало работы в режиме Протоколы (protocol's mode)"),
            QStringLiteral("[ORVEX] Изменение на состояние init было обработано"),
            QStringLiteral("[ORVEX] Изменение на состояние pause было обработано"),
            QStringLiteral("[ORVEX] Протоколы изменили состояние на: run"),
            QStringLiteral("[ORVEX] Изменение на состояние run было обработано"),
            QStringLiteral("[ORVEX] Протоколы изменили состояние на: pause"),
            QStringLiteral("[ORVEX] Начало работы в режиме Человек (human's mode)"),
            QStringLiteral("[ORVEX] Изменение на состояние run было обработано"),
            QStringLiteral("[ORVEX] Изменение на состояние preinit было обработано"),
            QStringLiteral("[ORVEX] Вызвался Terminate"),
            QStringLiteral("[ORVEX] Выгрузка (Release)"),
            // The window closed first, yet every module is released before the process ends.
            QStringLiteral("[Scenelink] Выгрузка (Release)"),
            QStringLiteral("[Plotter] Выгрузка (Release)"),
        });
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(" / "))));
    }
};

QTEST_GUILESS_MAIN(SystemRun)
#include "tst_system_run.moc"

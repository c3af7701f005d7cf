// The campaign driver's steps under QCoreApplication, over a station double, a fake complex, the
// shared state's double and a real run controller: runs that cannot start, a load that times out,
// the configuration switch, the wait for the remote computers, a human's-mode run to its end with
// its results folder and the host's log cut, the DD source of a protocol's-mode run (a shell plays
// the DD partner), the campaign's exit status, names that hold '%', results that cannot be kept,
// a campaign stopped mid-run, the retries of a stand's fault, the running run's status lines and
// the operator's interference.

#include "tests/model/FakeComplex.h"
#include "tests/support/FakeState.h"
#include "tests/support/SmallDisk.h"

#include "campaign/ArchiveSeries.h"
#include "campaign/CampaignDriver.h"
#include "campaign/StationPort.h"
#include "model/RunController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace campaign;

namespace {

constexpr int kFinishMs = 15000;

/// The complex's configurations and the word of their computers, as the test sets them. Selecting
/// a configuration gives the fake complex that configuration's DD connections.
class FakeStation : public StationPort {
public:
    FakeStation(FakeComplex &complex, QStringList names, QList<int> ddConnections)
        : names(std::move(names)), ddConnections(std::move(ddConnections)), m_complex(complex)
    {
    }

    QStringList names;
    QList<int> ddConnections; ///< per configuration
    int current = 0;
    /// The computers answer from this ask on (-1: never); each ask goes into the complex's calls.
    int settledFromAsk = 0;
    mutable int asks = 0;
    QStringList notRunning;
    QByteArray packet;

    QStringList configurationNames() const override { return names; }
    int currentConfiguration() const override { return current; }
    void selectConfiguration(int index) override
    {
        m_complex.calls << QStringLiteral("selectConfiguration(%1)").arg(index);
        current = index;
        m_complex.ddCount = ddConnections.value(index);
    }
    bool agentsSettled() const override
    {
        const bool settled = settledFromAsk >= 0 && asks++ >= settledFromAsk;
        m_complex.calls << (settled ? QStringLiteral("agentsSettled") : QStringLiteral("agentsNotSettled"));
        return settled;
    }
    QStringList programsNotRunning() const override { return notRunning; }
    QByteArray lastStationPacket() const override { return packet; }

private:
    FakeComplex &m_complex;
};

/// Every state the controller sets, in order.
class RecordingState : public FakeState {
public:
    QList<RunState> states;
    void setState(RunState state) override
    {
        FakeState::setState(state);
        if (states.isEmpty() || states.last() != state)
            states << state;
    }
};

C1_PEVM_DD::kpm_pack ddPacket(int32_t word)
{
    C1_PEVM_DD::kpm_pack p{};
    p.kpmState = word;
    return p;
}

constexpr int32_t kDdRun = 1;

Run humanRun(const QString &name, const QString &configuration, const QString &ic, double seconds = 0.2)
{
    Run run;
    run.name = name;
    run.configuration = configuration;
    run.ic = ic;
    run.mode = RunMode::Human;
    run.durationSeconds = seconds;
    return run;
}

Run ddRun(const QString &name, const QString &configuration, const QString &ic, const QString &schedule)
{
    Run run = humanRun(name, configuration, ic);
    run.mode = RunMode::Protocol;
    run.dd.kind = DdSource::Kind::Schedule;
    run.dd.schedule = schedule;
    return run;
}

/// One station: the doubles, a real run controller whose 1 s diagnosis ticks every 20 ms, an
/// engine that loads every IC but the stuck ones, and a DD partner that sends the word it is given.
struct Rig {
    QTemporaryDir dir;
    RecordingState state;
    FakeComplex complex;
    FakeStation station{complex, {QStringLiteral("Человек"), QStringLiteral("ДД")}, {0, 1}};
    std::unique_ptr<RunController> run;
    QTimer tick;
    QStringList stuckIcs;        ///< file names the engine never reports loaded
    int32_t ddWord = -1;         ///< the DD partner's state word; -1: it sends nothing
    QStringList lines;           ///< the driver's progress
    QList<qint64> lineTimes;     ///< ms since the rig was built, per line
    QElapsedTimer clock;
    std::function<void(const QString &)> onLine;
    DriverSetup setup;
    std::unique_ptr<CampaignDriver> driver;
    bool ready = false; ///< the station's files are written
    bool finished = false;
    int finishedCalls = 0;
    int exitStatus = -1;

    QString projectDir() const { return QDir::cleanPath(dir.filePath(QStringLiteral("project"))); }
    QString icFolder() const { return projectDir() + QStringLiteral("/IC"); }

    Rig()
    {
        clock.start();
        QFile conf(dir.filePath(QStringLiteral("ORVEX.conf")));
        const QByteArray settings("<ORVEX><ProjectDir></ProjectDir><InitCondDir>IC</InitCondDir></ORVEX>");
        ready = dir.isValid() && QDir().mkpath(icFolder()) && QDir().mkpath(dir.filePath(QStringLiteral("archive"))) &&
                conf.open(QIODevice::WriteOnly) && conf.write(settings) == settings.size() && conf.flush();
        conf.close();
        state.settings().setFilePath(conf.fileName());
        state.settings().read();
        state.moduleConfig().setModuleNames({QStringLiteral("Scenelink")});
        state.moduleConfig().buildLiveness(nullptr);
        run = std::make_unique<RunController>(complex, state, &state.moduleConfig());

        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout, &tick, [this] {
            const bool loads = !stuckIcs.contains(QFileInfo(state.icPath()).fileName());
            for (const ModuleLiveness &module : state.moduleConfig().liveness())
                module.alive.store(loads ? 1 : 0);
            run->diagnosticsStep();
            if (ddWord >= 0)
                emit complex.ddPacket(ddPacket(ddWord));
        });
        tick.start();

        setup.run = run.get();
        setup.station = &station;
        setup.state = &state;
        setup.reportPage = [](const CampaignResult &result) { return QByteArray("report of ") + result.name.toUtf8(); };
        setup.resultsRoot = dir.filePath(QStringLiteral("results"));
        setup.archiveDir = dir.filePath(QStringLiteral("archive"));
        setup.pollMs = 20;
        setup.loadTimeoutMs = 5000;
        setup.connectWaitMs = 300;
        setup.pausingWaitMs = 300;
        setup.sourceStopMs = 1000;
        setup.progress = [this](const QString &line) {
            lines << line;
            lineTimes << clock.elapsed();
            if (onLine)
                onLine(line);
        };
    }

    ~Rig()
    {
        tick.stop();
        driver.reset();
    }

    bool addIc(const QString &name)
    {
        QFile file(QDir(icFolder()).filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write("<IC/>") == 5;
    }

    Campaign campaign(const QVector<Run> &runs, const QString &name = QStringLiteral("проверка")) const
    {
        Campaign c;
        c.name = name;
        c.filePath = dir.filePath(QStringLiteral("campaign.json"));
        c.project = projectDir();
        c.runs = runs;
        return c;
    }

    void start(const Campaign &c)
    {
        driver = std::make_unique<CampaignDriver>(c, setup);
        driver->setFinished([this](int status) {
            finished = true;
            ++finishedCalls;
            exitStatus = status;
        });
        driver->start();
    }

    const RunResult &result(int index) const { return driver->result().runs.at(index); }
    QString resultsFile(const QString &name) const { return QDir(driver->resultsFolder()).filePath(name); }
    QByteArray read(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool append(const QString &path, const QByteArray &bytes) const
    {
        QFile file(path);
        return file.open(QIODevice::Append) && file.write(bytes) == bytes.size() && file.flush();
    }
    int line(const QString &text) const { return lines.indexOf(text); }
    /// The calls named so, in order.
    QStringList calls(const QString &prefix) const { return complex.calls.filter(QRegularExpression(QLatin1Char('^') + prefix)); }
};

} // namespace

Q_DECLARE_METATYPE(campaign::Verdict)

namespace {
QJsonObject summaryOf(const Rig &rig)
{
    return QJsonDocument::fromJson(rig.read(rig.resultsFile(QStringLiteral("summary.json")))).object();
}
QStringList verdictsOf(const QJsonObject &summary)
{
    QStringList verdicts;
    for (const QJsonValue &run : summary.value(QStringLiteral("runs")).toArray())
        verdicts << run.toObject().value(QStringLiteral("verdict")).toString();
    return verdicts;
}
} // namespace

class CampaignDriverTest : public QObject {
    Q_OBJECT

private slots:
    void runsWithoutAGuiApplication() { QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication")); }

    // A run that cannot start, or whose load never ends, is an error naming why; the next run
    // goes on and the campaign fails.
    void runThatCannotRun_data()
    {
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<QString>("ic");
        QTest::addColumn<bool>("loads"); ///< whether the failing run got as far as a Load
        QTest::addColumn<QString>("error"); ///< "<IC>" stands for the IC folder
        QTest::newRow("configuration not in the complex settings")
            << QStringLiteral("Нет такой") << QStringLiteral("полёт.xml") << false
            << QStringLiteral("configuration \"Нет такой\" is not in the complex settings");
        QTest::newRow("IC file missing") << QStringLiteral("Человек") << QStringLiteral("нет.xml") << false
                                         << QStringLiteral("IC <IC>/нет.xml does not exist");
        QTest::newRow("human's mode where the configuration has a DD connection")
            << QStringLiteral("ДД") << QStringLiteral("полёт.xml") << true
            << QStringLiteral("the configuration put ORVEX in protocol's mode; a human's-mode run needs one without DD connections");
        QTest::newRow("load time-out") << QStringLiteral("Человек") << QStringLiteral("застрял.xml") << true
                                       << QStringLiteral("load time-out: not loaded after 0.5 s (state init)");
    }
    void runThatCannotRun()
    {
        QFETCH(QString, configuration);
        QFETCH(QString, ic);
        QFETCH(bool, loads);
        QFETCH(QString, error);
        Rig rig;
        QVERIFY(rig.ready);
        QVERIFY(rig.addIc(QStringLiteral("полёт.xml")));
        QVERIFY(rig.addIc(QStringLiteral("застрял.xml")));
        rig.stuckIcs << QStringLiteral("застрял.xml");
        rig.setup.loadTimeoutMs = 500;
        rig.start(rig.campaign({humanRun(QStringLiteral("плохой"), configuration, ic),
                                humanRun(QStringLiteral("хороший"), QStringLiteral("Человек"), QStringLiteral("полёт.xml"))}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.finished, kFinishMs);

        error.replace(QStringLiteral("<IC>"), rig.icFolder());
        QCOMPARE(rig.result(0).error, error);
        QCOMPARE(rig.result(0).verdict(), Verdict::Error);
        QVERIFY(rig.line(QStringLiteral("  ERROR: ") + error) >= 0);
        QCOMPARE(rig.result(1).error, QString());
        QCOMPARE(rig.result(1).verdict(), Verdict::Pass);
        // One load for the good run, and one before it only when the bad run got that far.
        QCOMPARE(rig.complex.count(QStringLiteral("restartAllPrograms")), loads ? 2 : 1);
        QCOMPARE(rig.exitStatus, 1);
        QCOMPARE(rig.state.state(), RunState::Pause);
    }

    // A Load that ends without loading is recorded at once with the controller's reason, long before
    // the campaign's own load time-out: the synchronisation it waited for failed, or the engine did
    // not report the scene within the controller's time-out.
    void loadEndsWithItsReason_data()
    {
        QTest::addColumn<bool>("synchronisationFails");
        QTest::addColumn<QString>("error");
        QTest::newRow("the synchronisation failed")
            << true
            << QStringLiteral("the load did not complete: синхронизация не удалась: 10.0.0.5: сетевая папка "
                              "//10.0.0.5/Projects недоступна");
        QTest::newRow("the controller's load time-out")
            << false << QStringLiteral("the load did not complete: движок не сообщил о загрузке сцены");
    }
    void loadEndsWithItsReason()
    {
        QFETCH(bool, synchronisationFails);
        QFETCH(QString, error);
        Rig rig;
        QVERIFY(rig.ready);
        QVERIFY(rig.addIc(QStringLiteral("полёт.xml")));
        rig.setup.loadTimeoutMs = 10000;
        if (synchronisationFails) {
            // Unattended, the question takes its first answer: synchronise, then go on. The copy
            // holds the controls, then fails for the computer whose share is missing.
            rig.complex.unsynchronised = true;
            QObject::connect(rig.run.get(), &RunController::loadDecisionNeeded, rig.run.get(),
                             [&rig] { rig.run->continueLoad(RunController::LoadChoice::SynchroniseFirst); });
            QObject::connect(rig.run.get(), &RunController::synchronisationRequested, &rig.complex, [&rig] {
                rig.state.setState(RunState::Preinit);
                emit rig.complex.controlsHeld(true);
                QTimer::singleShot(100, &rig.complex, [&rig] {
                    emit rig.complex.controlsHeld(false);
                    emit rig.complex.loadDropped(QStringLiteral("10.0.0.5: сетевая папка //10.0.0.5/Projects недоступна"));
                });
            });
        } else {
            rig.stuckIcs << QStringLiteral("полёт.xml");
            rig.state.settings().loadTimeoutSeconds = 0.3;
        }
        QStringList warnings;
        QObject::connect(rig.run.get(), &RunController::operatorWarning, rig.run.get(),
                         [&warnings](const QString &title, const QString &) { warnings << title; });
        rig.start(rig.campaign({humanRun(QStringLiteral("прогон"), QStringLiteral("Человек"), QStringLiteral("полёт.xml"))}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.finished, kFinishMs);

        QCOMPARE(rig.result(0).error, error);
        QCOMPARE(rig.result(0).verdict(), Verdict::Error);
        const int load = rig.line(QStringLiteral("  load"));
        const int recorded = rig.line(QStringLiteral("  ERROR: ") + error);
        QVERIFY(load >= 0 && recorded > load);
        QVERIFY2(rig.lineTimes.at(recorded) - rig.lineTimes.at(load) < rig.setup.loadTimeoutMs / 2,
                 qPrintable(QString::number(rig.lineTimes.at(recorded) - rig.lineTimes.at(load))));
        // The operator is told too; a failed synchronisation starts no remote program.
        QCOMPARE(warnings, QStringList{synchronisationFails ? QStringLiteral("Загрузка не выполнена")
                                                            : QStringLiteral("Загрузка не завершена")});
        QCOMPARE(rig.complex.count(QStringLiteral("restartAllPrograms")), synchronisationFails ? 0 : 1);
        QCOMPARE(rig.state.state(), RunState::Preinit);
        QCOMPARE(rig.exitStatus, 1);
    }

    // An IC the engine cannot read ends the run at once as an error with the reading's reason,
    // not after the load time-out; it is the run's fault, so a retry does not try it again.
    void unreadableIcEndsAtOnce()
    {
        Rig rig;
        QVERIFY(rig.ready);
        QFile ic(QDir(rig.icFolder()).filePath(QStringLiteral("битый.xml")));
        QVERIFY(ic.open(QIODevice::WriteOnly) && ic.write("<IC><Scene>") == 11);
        ic.close();
        rig.setup.loadTimeoutMs = 20000;
        rig.state.settings().loadTimeoutSeconds = 20;
        Run run = humanRun(QStringLiteral("прогон"), QStringLiteral("Человек"), QStringLiteral("битый.xml"));
        run.retry = 2;
        rig.start(rig.campaign({run}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.finished, kFinishMs);

        const QString error = rig.result(0).error;
        QVERIFY2(error.startsWith(QStringLiteral("the engine cannot read IC %1/битый.xml: ").arg(rig.icFolder())), qPrintable(error));
        QVERIFY(error.size() > rig.icFolder().size() + 40); // the reading's own reason follows
        const int begun = rig.line(QStringLiteral("run 1/1 \"прогон\": configuration \"Человек\", IC битый.xml, human's mode, 0.2 s"));
        const int recorded = rig.line(QStringLiteral("  ERROR: ") + error);
        QVERIFY(begun >= 0 && recorded > begun);
        QVERIFY2(rig.lineTimes.at(recorded) - rig.lineTimes.at(begun) < 2000, qPrintable(QString::number(rig.lineTimes.at(recorded) - rig.lineTimes.at(begun))));
        // No Load for a scene the engine would refuse.
        QCOMPARE(rig.complex.count(QStringLiteral("restartAllPrograms")), 0);
        QVERIFY(rig.result(0).retries.isEmpty());
        QCOMPARE(rig.state.state(), RunState::Preinit);
    }

    // The configuration is selected before the Load, and only when it is not the current one.
    void configurationSwitch_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("runConfigurations");
        QTest::addColumn<QStringList>("selects");
        QTest::newRow("already current") << 0 << QStringList{QStringLiteral("Человек")} << QStringList{};
        QTest::newRow("another one") << 1 << QStringList{QStringLiteral("Человек")}
                                     << QStringList{QStringLiteral("selectConfiguration(0)")};
        QTest::newRow("none selected") << -1 << QStringList{QStringLiteral("Человек")}
                                       << QStringList{QStringLiteral("selectConfiguration(0)")};
        QTest::newRow("switched once for two runs") << 1 << QStringList{QStringLiteral("Человек"), QStringLiteral("Человек")}
                                                    << QStringList{QStringLiteral("selectConfiguration(0)")};
    }
    void configurationSwitch()
    {
        QFETCH(int, current);
        QFETCH(QStringList, runConfigurations);
        QFETCH(QStringList, selects);
        Rig rig;
        QVERIFY(rig.ready);
        rig.station.current = current;
        rig.complex.ddCount = rig.station.ddConnections.value(current);
        QVERIFY(rig.addIc(QStringLiteral("полёт.xml")));
        QVector<Run> runs;
        for (const QString &configuration : runConfigurations)
            runs << humanRun(QStringLiteral("прогон %1").arg(runs.size() + 1), configuration, QStringLiteral("полёт.xml"));
        rig.start(rig.campaign(runs));
        QTRY_VERIFY_WITH_TIMEOUT(rig.finished, kFinishMs);

        QCOMPARE(rig.calls(QStringLiteral("selectConfiguration")), selects);
        if (!selects.isEmpty())
            QVERIFY(rig.complex.calls.indexOf(selects.first()) < rig.complex.calls.indexOf(QStringLiteral("restartAllPrograms")));
        QCOMPARE(rig.complex.count(QStringLiteral("restartAllPrograms")), runs.size());
        QCOMPARE(rig.exitStatus, 0);
    }

    // The Load waits until every computer of the configuration has answered, or for the connect
    // wait when one never does.
    void waitsForTheComputers_data()
    {
        QTest::addColumn<int>("settledFromAsk");
        QTest::addColumn<int>("connectWaitMs");
        QTest::newRow("answered at once") << 0 << 10000;
        QTest::newRow("answered at the fourth look") << 3 << 10000;
        QTest::newRow("never answered") << -1 << 300;
    }
    void waitsForTheComputers()
    {
        QFETCH(int, settledFromAsk);
        QFETCH(int, connectWaitMs);
        Rig rig;
        QVERIFY(rig.ready);
        rig.station.settledFromAsk = settledFromAsk;
        rig.setup.connectWaitMs = connectWaitMs;
        QVERIFY(rig.addIc(QStringLiteral("полёт.xml")));
        rig.start(rig.campaign({humanRun(QStringLiteral("прогон"), QStringLiteral("Человек"), QStringLiteral("полёт.xml"))}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.finished, kFinishMs);

        const QStringList &calls = rig.complex.calls;
        const int load = calls.indexOf(QStringLiteral("restartAllPrograms"));
        QVERIFY(load > 0);
        const QStringList before = calls.mid(0, load).filter(QRegularExpression(QStringLiteral("^agents")));
        if (settledFromAsk >= 0) {
            QCOMPARE(before.count(QStringLiteral("agentsNotSettled")), settledFromAsk);
            QCOMPARE(before.last(), QStringLiteral("agentsSettled"));
        } else {
            QVERIFY(!before.contains(QStringLiteral("agentsSettled")));
            const int ic = rig.line(QStringLiteral("  IC полёт.xml"));
            const int loadLine = rig.line(QStringLiteral("  load"));
            QVERIFY(ic >= 0 && loadLine > ic);
            QVERIFY(rig.lineTimes.at(loadLine) - rig.lineTimes.at(ic) >= rig.setup.connectWaitMs);
        }
        // Nobody asks once the Load is under way.
        QVERIFY(calls.mid(load).filter(QRegularExpression(QStringLiteral("^agents"))).isEmpty());
        QCOMPARE(rig.result(0).verdict(), Verdict::Pass);
    }

    // A human's-mode run: Work into run and back, the expectations read while running, the
    // results folder, the finished call.
    void humanRunToItsEnd()
    {
        Rig rig;
        QVERIFY(rig.ready);
        rig.station.packet = QByteArray("head+body");
        QVERIFY(rig.addIc(QStringLiteral("полёт.xml")));
        // The host's log: the run's own lines are the ones written after it began.
        rig.setup.journalPath = rig.dir.filePath(QStringLiteral("host.log"));
        QVERIFY(rig.append(rig.setup.journalPath, "before the run\n"));
        bool journalled = false;
        rig.onLine = [&](const QString &line) {
            if (line == QLatin1String("  running"))
                journalled = rig.append(rig.setup.journalPath, "while running\n");
        };
        Run run = humanRun(QStringLiteral("прогон"), QStringLiteral("Человек"), QStringLiteral("полёт.xml"));
        run.expectProgramsRunning = true;
        run.expectProgramsId = QStringLiteral("REQ-7");
        rig.start(rig.campaign({run}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.finished, kFinishMs);

        const QList<RunState> road{RunState::Preinit, RunState::Init, RunState::Pause, RunState::Run, RunState::Pause};
        QCOMPARE(rig.state.states, road);
        QCOMPARE(rig.finishedCalls, 1);
        QCOMPARE(rig.exitStatus, 0);
        const RunResult &result = rig.result(0);
        QCOMPARE(result.verdict(), Verdict::Pass);
        QVERIFY2(result.durationSeconds >= 0.2, qPrintable(QString::number(result.durationSeconds)));
        QCOMPARE(result.expectations.size(), 1);
        QCOMPARE(result.expectations.first().detail, QStringLiteral("every remote program ran"));
        QCOMPARE(result.expectations.first().id, QStringLiteral("REQ-7"));
        for (const QString &line : {QStringLiteral("  load"), QStringLiteral("  run for 0.2 s"), QStringLiteral("  running"),
                                    QStringLiteral("  pause"), QStringLiteral("  verdict PASS")})
            QVERIFY2(rig.line(line) >= 0, qPrintable(line));

        QVERIFY(rig.driver->resultsFolder().startsWith(rig.setup.resultsRoot + QStringLiteral("/проверка-")));
        const QJsonObject summary = QJsonDocument::fromJson(rig.read(rig.resultsFile(QStringLiteral("summary.json")))).object();
        const QJsonArray runs = summary.value(QStringLiteral("runs")).toArray();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().toObject().value(QStringLiteral("verdict")).toString(), QStringLiteral("pass"));
        QVERIFY(rig.read(rig.resultsFile(QStringLiteral("junit.xml"))).contains("прогон"));
        QCOMPARE(rig.read(rig.resultsFile(QStringLiteral("report.html"))), QByteArray("report of проверка"));
        QCOMPARE(rig.read(rig.resultsFile(result.folder + QStringLiteral("/sent-to-stations.bin"))), QByteArray("head+body"));
        QVERIFY(journalled);
        QCOMPARE(rig.read(rig.resultsFile(result.folder + QStringLiteral("/journal.log"))), QByteArray("while running\n"));
        QVERIFY(rig.read(rig.resultsFile(QStringLiteral("progress.log"))).contains("verdict PASS"));
    }

    // The campaign's exit status: 0 when every run passed, 1 when one did not.
    void endOfTheCampaign_data()
    {
        QTest::addColumn<QStringList>("notRunning");
        QTest::addColumn<QString>("secondIc");
        QTest::addColumn<Verdict>("secondVerdict");
        QTest::addColumn<int>("exitStatus");
        QTest::newRow("every run passes") << QStringList{} << QStringLiteral("полёт.xml") << Verdict::Pass << 0;
        QTest::newRow("an expectation not met") << QStringList{QStringLiteral("пк2")} << QStringLiteral("полёт.xml")
                                                << Verdict::Fail << 1;
        QTest::newRow("a run that cannot start") << QStringList{} << QStringLiteral("нет.xml") << Verdict::Error << 1;
    }
    void endOfTheCampaign()
    {
        QFETCH(QStringList, notRunning);
        QFETCH(QString, secondIc);
        QFETCH(Verdict, secondVerdict);
        QFETCH(int, exitStatus);
        Rig rig;
        QVERIFY(rig.ready);
        QVERIFY(rig.addIc(QStringLiteral("полёт.xml")));
        Run second = humanRun(QStringLiteral("второй"), QStringLiteral("Человек"), secondIc);
        second.expectProgramsRunning = true;
        rig.onLine = [&rig, notRunning](const QString &line) {
            if (line.startsWith(QStringLiteral("run 2/2")))
                rig.station.notRunning = notRunning;
        };
        rig.start(rig.campaign({humanRun(QStringLiteral("первый"), QStringLiteral("Человек"), QStringLiteral("полёт.xml")), second}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.finished, kFinishMs);

        QCOMPARE(rig.finishedCalls, 1);
        QCOMPARE(rig.exitStatus, exitStatus);
        QCOMPARE(rig.result(0).verdict(), Verdict::Pass);
        QCOMPARE(rig.result(1).verdict(), secondVerdict);
        if (secondVerdict == Verdict::Fail)
            QCOMPARE(rig.result(1).expectations.first().detail, QStringLiteral("not running: пк2"));
        const QJsonArray runs = QJsonDocument::fromJson(rig.read(rig.resultsFile(QStringLiteral("summary.json"))))
                                    .object().value(QStringLiteral("runs")).toArray();
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs.at(1).toObject().value(QStringLiteral("verdict")).toString(), verdictName(secondVerdict));
        QVERIFY(rig.lines.last().startsWith(QStringLiteral("campaign проверка: %1 of 2 runs passed; report ")
                                                .arg(secondVerdict == Verdict::Pass ? 2 : 1)));
    }

    // Protocol's mode: the DD partner's program is started with the run's schedule and stopped at
    // its end; the DD state words run the complex. A shell stands in for the DD partner.
    void protocolRun_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("ddRuns"); ///< the partner sends run while it plays, pause once stopped
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QString>("detail"); ///< the error or the failed expectation
        QTest::newRow("the DD source runs the complex") << QStringLiteral(ORVEX_LONG_PROGRAM) << true << Verdict::Pass << QString();
        QTest::newRow("no DD state word puts ORVEX in run") << QStringLiteral(ORVEX_LONG_PROGRAM) << false << Verdict::Fail
                                                            << QStringLiteral("no DD state word put ORVEX in run");
        QTest::newRow("the DD partner does not start") << QStringLiteral("/нет/ddpartner") << true << Verdict::Error
                                                       << QStringLiteral("the DD partner /нет/ddpartner did not start: ");
    }
    void protocolRun()
    {
        QFETCH(QString, program);
        QFETCH(bool, ddRuns);
        QFETCH(Verdict, verdict);
        QFETCH(QString, detail);
        Rig rig;
        QVERIFY(rig.ready);
        rig.setup.ddPartner = program;
        // The partner stays up for 30 s and echoes the driver's own arguments, which follow.
        rig.setup.ddArguments = QStringList{QStringLiteral("30")};
        rig.onLine = [&rig, ddRuns](const QString &line) {
            if (ddRuns && line.startsWith(QStringLiteral("  DD schedule")))
                rig.ddWord = kDdRun;
            else if (line == QLatin1String("  DD source stopped"))
                rig.ddWord = C1_PEVM_DD::kPauseState;
        };
        QVERIFY(rig.addIc(QStringLiteral("полёт.xml")));
        rig.start(rig.campaign({ddRun(QStringLiteral("протокол"), QStringLiteral("ДД"), QStringLiteral("полёт.xml"),
                                            QStringLiteral("0=run"))}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.finished, kFinishMs);

        const RunResult &result = rig.result(0);
        QCOMPARE(result.verdict(), verdict);
        QCOMPARE(rig.calls(QStringLiteral("selectConfiguration")), QStringList{QStringLiteral("selectConfiguration(1)")});
        QVERIFY(!rig.run->humanMode());
        if (verdict == Verdict::Error) {
            QVERIFY2(result.error.startsWith(detail), qPrintable(result.error));
            return;
        }
        QCOMPARE(rig.read(rig.resultsFile(result.folder + QStringLiteral("/ddpartner.log"))), QByteArray("--schedule 0=run -r 50\n"));
        // Bound to the station: a killed station takes it along (the end-to-end test kills one).
        QVERIFY(rig.lines.filter(QStringLiteral("is not bound to the station")).isEmpty());
        QCOMPARE(rig.state.states.contains(RunState::Run), ddRuns);
        if (verdict == Verdict::Fail)
            QCOMPARE(result.expectations.last().detail, detail);
        QVERIFY(rig.line(QStringLiteral("  DD source stopped")) >= 0);
    }

    // Results that cannot be kept stop the campaign with exit 2 and the reason, never "results in"
    // a folder that holds nothing: a read-only disk, a folder name longer than the file system
    // takes, a full disk at the start, a disk that fills after the first run.
    void resultsThatCannotBeKept_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason"); ///< in the line that says why
        QTest::addColumn<int>("runsRun");    ///< runs that got as far as their Load
        QTest::newRow("read-only disk") << QStringLiteral("read-only") << QStringLiteral("Read-only file system") << 0;
        QTest::newRow("name of 300 characters") << QStringLiteral("long name") << QStringLiteral("File name too long") << 0;
        QTest::newRow("full disk") << QStringLiteral("full") << testsupport::diskFullText() << 0;
        QTest::newRow("disk full after the first run") << QStringLiteral("fills") << testsupport::diskFullText() << 1;
    }
    void resultsThatCannotBeKept()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QFETCH(int, runsRun);
        testsupport::SmallDisk disk(QStringLiteral("2m"));
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        Rig rig;
        QVERIFY(rig.ready);
        QVERIFY(rig.addIc(QStringLiteral("полёт.xml")));
        rig.setup.resultsRoot = disk.filePath(QStringLiteral("campaigns"));
        QString name = QStringLiteral("проверка");
        if (fault == QLatin1String("read-only"))
            QVERIFY(disk.makeReadOnly());
        else if (fault == QLatin1String("long name"))
            name = QString(300, QLatin1Char('n'));
        else if (fault == QLatin1String("full"))
            disk.fill();
        rig.onLine = [&](const QString &line) {
            if (fault == QLatin1String("fills") && line == QLatin1String("  verdict PASS"))
                disk.fill();
        };
        const Run run = humanRun(QStringLiteral("прогон"), QStringLiteral("Человек"), QStringLiteral("полёт.xml"));
        rig.start(rig.campaign({run, run, run}, name));
        QTRY_VERIFY_WITH_TIMEOUT(rig.finished, kFinishMs);

        QCOMPARE(rig.exitStatus, int(CampaignDriver::kResultsNotWritten));
        QCOMPARE(rig.finishedCalls, 1);
        QVERIFY2(rig.driver->resultsTrouble().contains(reason), qPrintable(rig.driver->resultsTrouble()));
        QVERIFY2(!rig.lines.filter(reason).isEmpty(), qPrintable(rig.lines.join(QLatin1Char('\n'))));
        QVERIFY(rig.lines.last().contains(QStringLiteral("the results could NOT be kept")) ||
                rig.lines.last().contains(QStringLiteral("the results could not be kept")));
        QVERIFY(rig.lines.filter(QStringLiteral("report ")).isEmpty());
        // Nothing runs for results nobody gets.
        QCOMPARE(rig.complex.count(QStringLiteral("restartAllPrograms")), runsRun);
        // A file that is there is whole: never a summary of 0 bytes.
        if (!rig.driver->resultsFolder().isEmpty() && QFile::exists(rig.resultsFile(QStringLiteral("summary.json"))))
            QVERIFY(!summaryOf(rig).isEmpty());
    }

    // Two campaigns of one name started in the same second get a folder each.
    void sameSecondSeparateFolders()
    {
        Rig rig;
        QVERIFY(rig.ready);
        QVERIFY(rig.addIc(QStringLiteral("полёт.xml")));
        const Campaign c = rig.campaign({humanRun(QStringLiteral("прогон"), QStringLiteral("Человек"), QStringLiteral("полёт.xml"))});
        QStringList folders;
        for (int i = 0; i < 3; ++i) {
            CampaignDriver driver(c, rig.setup);
            driver.start();
            folders << driver.resultsFolder();
            QVERIFY(QFileInfo(folders.last()).isDir());
        }
        QCOMPARE(QSet<QString>(folders.begin(), folders.end()).size(), 3);
        QVERIFY(folders.at(1).startsWith(folders.at(0) + QLatin1Char('-')));
    }

    // Stopped in its second run (Ctrl+C, the window closed), a campaign writes the first run, the
    // second as interrupted with why, and no more; the DD partner is stopped. Before that, the
    // files written as run 2 began already say run 2 was under way: a station killed there
    // leaves them true.
    void interruptedInTheSecondRun_data()
    {
        QTest::addColumn<bool>("protocol");
        QTest::newRow("human's mode") << false;
        QTest::newRow("protocol's mode, DD partner running") << true;
    }
    void interruptedInTheSecondRun()
    {
        QFETCH(bool, protocol);
        Rig rig;
        QVERIFY(rig.ready);
        QVERIFY(rig.addIc(QStringLiteral("полёт.xml")));
        rig.setup.ddPartner = QStringLiteral(ORVEX_LONG_PROGRAM);
        rig.setup.ddArguments = QStringList{QStringLiteral("30")};
        Run second = protocol ? ddRun(QStringLiteral("второй"), QStringLiteral("ДД"), QStringLiteral("полёт.xml"), QStringLiteral("0=run"))
                              : humanRun(QStringLiteral("второй"), QStringLiteral("Человек"), QStringLiteral("полёт.xml"));
        second.durationSeconds = 30;
        const Run other = humanRun(QStringLiteral("первый"), QStringLiteral("Человек"), QStringLiteral("полёт.xml"));
        QJsonObject checkpoint;
        qint64 partner = 0;
        rig.onLine = [&](const QString &line) {
            if (line.startsWith(QStringLiteral("  DD schedule")))
                rig.ddWord = kDdRun;
            if (line == QLatin1String("  running") && rig.line(QStringLiteral("run 2/3 \"второй\": configuration \"%1\", IC полёт.xml, %2 mode, 30 s")
                                                                     .arg(second.configuration, protocol ? QStringLiteral("protocol's") : QStringLiteral("human's"))) >= 0) {
                checkpoint = summaryOf(rig);
                const QList<QProcess *> processes = rig.driver->findChildren<QProcess *>();
                partner = processes.isEmpty() ? 0 : processes.first()->processId();
                QTimer::singleShot(300, rig.driver.get(), [&rig] { rig.driver->interrupt(QStringLiteral("Ctrl+C"), 130); });
            }
        };
        rig.start(rig.campaign({other, second, other}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.finished, kFinishMs);

        QVERIFY2(verdictsOf(checkpoint) == (QStringList{QStringLiteral("pass"), QStringLiteral("interrupted")}), qPrintable(rig.lines.join(QLatin1Char('\n'))));
        QCOMPARE(rig.exitStatus, 130);
        QCOMPARE(rig.finishedCalls, 1);
        rig.driver->interrupt(QStringLiteral("again"), 143); // after the end: nothing
        QCOMPARE(rig.finishedCalls, 1);
        const QJsonObject summary = summaryOf(rig);
        QCOMPARE(verdictsOf(summary), (QStringList{QStringLiteral("pass"), QStringLiteral("interrupted")}));
        QCOMPARE(summary.value(QStringLiteral("exitStatus")).toInt(), 130);
        QCOMPARE(summary.value(QStringLiteral("interrupted")).toString(), QStringLiteral("Ctrl+C; 1 of 3 runs not run"));
        QCOMPARE(rig.result(1).interrupted, QStringLiteral("Ctrl+C"));
        QVERIFY(rig.result(1).durationSeconds > 0.2);
        QVERIFY(rig.read(rig.resultsFile(QStringLiteral("junit.xml"))).contains("message=\"Ctrl+C\""));
        QCOMPARE(rig.read(rig.resultsFile(QStringLiteral("report.html"))), QByteArray("report of проверка"));
        QVERIFY(rig.result(1).progress.contains(QStringLiteral("  INTERRUPTED: Ctrl+C")));
        if (!protocol) // the run the campaign started by hand is paused again
            QCOMPARE(rig.state.state(), RunState::Pause);
        if (protocol) {
            QVERIFY(partner > 0);
#if defined(Q_OS_LINUX) // the process table as /proc shows it; a Windows process id is no Linux one
            QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1/cmdline").arg(partner)) ||
                    rig.read(QStringLiteral("/proc/%1/cmdline").arg(partner)).isEmpty());
#endif
        }
    }

    // A fault of the stand (a load that never completes, a DD partner that does not start) is
    // tried again up to the run's retry count, and each attempt's reason is recorded; a failed
    // check is never tried again.
    void retriesForTheStandsFaults_data()
    {
        QTest::addColumn<int>("retry");
        QTest::addColumn<int>("stuckLoads");   ///< Loads the engine never completes
        QTest::addColumn<bool>("checkFails");  ///< an expectation that is not met
        QTest::addColumn<int>("loads");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<int>("retries");
        QTest::newRow("no retry") << 0 << 1 << false << 1 << Verdict::Error << 0;
        QTest::newRow("second attempt loads") << 2 << 1 << false << 2 << Verdict::Pass << 1;
        QTest::newRow("every attempt times out") << 2 << 9 << false << 3 << Verdict::Error << 2;
        QTest::newRow("a failed check is not retried") << 2 << 0 << true << 1 << Verdict::Fail << 0;
    }
    void retriesForTheStandsFaults()
    {
        QFETCH(int, retry);
        QFETCH(int, stuckLoads);
        QFETCH(bool, checkFails);
        QFETCH(int, loads);
        QFETCH(Verdict, verdict);
        QFETCH(int, retries);
        Rig rig;
        QVERIFY(rig.ready);
        QVERIFY(rig.addIc(QStringLiteral("полёт.xml")));
        rig.setup.loadTimeoutMs = 400;
        if (stuckLoads > 0)
            rig.stuckIcs << QStringLiteral("полёт.xml");
        int started = 0;
        rig.onLine = [&](const QString &line) {
            if (line == QLatin1String("  load") && ++started > stuckLoads)
                rig.stuckIcs.clear();
        };
        Run run = humanRun(QStringLiteral("прогон"), QStringLiteral("Человек"), QStringLiteral("полёт.xml"));
        run.retry = retry;
        run.expectProgramsRunning = checkFails;
        if (checkFails)
            rig.station.notRunning = QStringList{QStringLiteral("пк2")};
        rig.start(rig.campaign({run}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.finished, kFinishMs);

        QCOMPARE(rig.complex.count(QStringLiteral("restartAllPrograms")), loads);
        QCOMPARE(rig.result(0).verdict(), verdict);
        QCOMPARE(rig.result(0).retries.size(), retries);
        for (const QString &why : rig.result(0).retries)
            QVERIFY2(why.startsWith(QStringLiteral("load time-out")), qPrintable(why));
        QCOMPARE(rig.lines.filter(QStringLiteral("  retry ")).size(), retries);
        if (retries > 0)
            QCOMPARE(summaryOf(rig).value(QStringLiteral("runs")).toArray().first().toObject().value(QStringLiteral("retries")).toArray().size(), retries);
    }

    // While it runs, a run says every few seconds how far it is and how much is left; its load
    // time and its lines are kept in its result.
    void runningRunSaysItsTime()
    {
        Rig rig;
        QVERIFY(rig.ready);
        QVERIFY(rig.addIc(QStringLiteral("полёт.xml")));
        rig.setup.statusEveryMs = 300;
        Run run = humanRun(QStringLiteral("прогон"), QStringLiteral("Человек"), QStringLiteral("полёт.xml"), 1.2);
        rig.start(rig.campaign({run}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.finished, kFinishMs);

        const QStringList status = rig.lines.filter(QRegularExpression(QStringLiteral("^  \\d+ s of 1.2 s, \\d+ s left$")));
        QVERIFY2(status.size() >= 2, qPrintable(rig.lines.join(QLatin1Char('\n'))));
        QVERIFY(rig.result(0).loadSeconds >= 0);
        QVERIFY(rig.result(0).progress.contains(status.first()));
        QVERIFY(rig.result(0).progress.contains(QStringLiteral("  verdict PASS")));
    }

    // An operator's hand in a run under way (a pause the campaign did not make, a Load, another
    // IC or configuration) marks the run interfered with what was done and when; a run left alone has no such note.
    void operatorInterference_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("note"); ///< how the note begins; empty: none
        QTest::newRow("left alone") << QString() << QString();
        QTest::newRow("paused") << QStringLiteral("pause") << QStringLiteral("the run was paused at ");
        QTest::newRow("another IC") << QStringLiteral("ic") << QStringLiteral("another IC was chosen at ");
        QTest::newRow("another configuration") << QStringLiteral("configuration")
                                               << QStringLiteral("the configuration \"ДД\" was selected at ");
    }
    void operatorInterference()
    {
        QFETCH(QString, action);
        QFETCH(QString, note);
        Rig rig;
        QVERIFY(rig.ready);
        QVERIFY(rig.addIc(QStringLiteral("полёт.xml")));
        QVERIFY(rig.addIc(QStringLiteral("другой.xml")));
        QString banner;
        rig.onLine = [&](const QString &line) {
            if (line != QLatin1String("  running"))
                return;
            banner = rig.driver->currentRun();
            if (action == QLatin1String("pause"))
                rig.run->toggleWork();
            else if (action == QLatin1String("ic"))
                rig.state.setIcPath(QDir(rig.icFolder()).filePath(QStringLiteral("другой.xml")));
            else if (action == QLatin1String("configuration"))
                rig.station.selectConfiguration(1);
        };
        rig.start(rig.campaign({humanRun(QStringLiteral("прогон"), QStringLiteral("Человек"), QStringLiteral("полёт.xml"), 0.6)}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.finished, kFinishMs);

        QCOMPARE(banner, QStringLiteral("1/1 \"прогон\""));
        QCOMPARE(rig.driver->currentRun(), QString());
        const QString interfered = rig.result(0).interfered;
        QVERIFY2(note.isEmpty() ? interfered.isEmpty() : interfered.startsWith(note), qPrintable(interfered));
        if (!note.isEmpty()) {
            QCOMPARE(rig.lines.filter(QStringLiteral("  INTERFERED: ")).size(), 1);
            QVERIFY(summaryOf(rig).value(QStringLiteral("runs")).toArray().first().toObject().value(QStringLiteral("interfered")).toString().startsWith(note));
        }
    }

    // The status lines read the archive as far as it is written: the present value of each
    // limited parameter, and FAIL with the bound and the worst value once a limit is broken; the
    // end of the run says the same.
    void statusLinesShowTheLimitsSoFar()
    {
        Rig rig;
        QVERIFY(rig.ready);
        QVERIFY(rig.addIc(QStringLiteral("полёт.xml")));
        rig.setup.statusEveryMs = 250;
        Run run = humanRun(QStringLiteral("прогон"), QStringLiteral("Человек"), QStringLiteral("полёт.xml"), 1.5);
        Limit dh;
        dh.parameter.archive = ArchiveKind::Dd;
        dh.parameter.object = QStringLiteral("Главный");
        dh.parameter.parameter = QStringLiteral("dh");
        dh.maximum = 2;
        run.limits << dh;
        run.record << dh.parameter;
        const QString archive = QDir(rig.setup.archiveDir).filePath(QStringLiteral("Полёт_dd.csv"));
        // ORVEX's DD archive: one object, its parameter lines, then time (ms) and values.
        const QByteArray object = QStringLiteral("Главный").toLocal8Bit();
        QByteArray header = object + ";\r\n";
        for (const QString &id : ddParameterIds())
            header += id.toLatin1() + ";name;double;description;unit;\r\n";
        header += "Time;";
        for (const QString &id : ddParameterIds())
            header += object + ", " + id.toLatin1() + ";";
        header += "\r\n";
        const int dhColumn = int(ddParameterIds().indexOf(QStringLiteral("dh")));
        QVERIFY(dhColumn >= 0);
        const auto line = [&](int ms, const char *dhValue) {
            QByteArray text = QByteArray::number(ms) + ";";
            for (int j = 0; j < ddParameterIds().size(); ++j)
                text += (j == dhColumn ? QByteArray(dhValue) : QByteArray("0,000000")) + ";";
            return text + "\r\n";
        };
        // A reference limit's present deviation from its recording is what its bound is on.
        QTemporaryDir referenceDir;
        QVERIFY(referenceDir.isValid());
        Limit follow;
        follow.parameter = dh.parameter;
        follow.reference = ReferenceBound{referenceDir.filePath(QStringLiteral("ref.csv")), 10};
        QVERIFY(rig.append(follow.reference->archivePath, header + line(0, "1,000000") + line(1000, "1,000000")));
        run.limits << follow;
        int step = 0;
        rig.onLine = [&](const QString &text) {
            if (text == QLatin1String("  running"))
                QVERIFY(rig.append(archive, header + line(0, "1,250000")));
            else if (text.contains(QStringLiteral(" s left")) && ++step == 1)
                QVERIFY(rig.append(archive, line(500, "5,000000")));
        };
        rig.start(rig.campaign({run}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.finished, kFinishMs);

        const QStringList status = rig.lines.filter(QStringLiteral(" s left; "));
        QVERIFY2(status.size() >= 2, qPrintable(rig.lines.join(QLatin1Char('\n'))));
        QVERIFY2(status.first().contains(QStringLiteral("; Главный, dh ≤ 2: now 1.25;")), qPrintable(status.first()));
        QVERIFY2(status.first().endsWith(QStringLiteral(": now 1.25, 0.25 from the reference")), qPrintable(status.first()));
        QVERIFY2(status.last().contains(QStringLiteral("; Главный, dh ≤ 2: FAIL, worst 5 at 0.50 s;")), qPrintable(status.last()));
        QVERIFY2(status.last().endsWith(QStringLiteral(": now 5, 4 from the reference")), qPrintable(status.last()));
        QVERIFY(rig.line(QStringLiteral("  Главный, dh ≤ 2: FAIL, worst 5 at 0.50 s")) >= 0);
        QCOMPARE(rig.result(0).verdict(), Verdict::Fail);
    }

    // Names and texts from the campaign file go into the progress lines as they are, '%' and all.
    void namesWithPercentSigns()
    {
        Rig rig;
        QVERIFY(rig.ready);
        rig.station.names = QStringList{QStringLiteral("к%1"), QStringLiteral("дд%2")};
        rig.setup.ddPartner = QStringLiteral(ORVEX_LONG_PROGRAM);
        rig.setup.ddArguments = QStringList{QStringLiteral("30")};
        QVERIFY(rig.addIc(QStringLiteral("и%1%2.xml")));
        Run replay = ddRun(QStringLiteral("п%1"), QStringLiteral("дд%2"), QStringLiteral("и%1%2.xml"), QString());
        replay.dd.kind = DdSource::Kind::Replay;
        replay.dd.replayPath = rig.dir.filePath(QStringLiteral("з%1%%.csv"));
        Run schedule = ddRun(QStringLiteral("с%%"), QStringLiteral("дд%2"), QStringLiteral("и%1%2.xml"), QStringLiteral("%1=run"));
        rig.start(rig.campaign({humanRun(QStringLiteral("р%2%1"), QStringLiteral("к%1"), QStringLiteral("и%1%2.xml")), replay, schedule},
                               QStringLiteral("к%1%2%%")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.finished, kFinishMs);

        const QString folder = rig.driver->resultsFolder();
        const QStringList expected{
            QStringLiteral("campaign к%1%2%%: 3 runs, results in ") + folder,
            QStringLiteral("run 1/3 \"р%2%1\": configuration \"к%1\", IC и%1%2.xml, human's mode, 0.2 s"),
            QStringLiteral("  DD replay of з%1%%.csv at 1×, 0.2 s"),
            QStringLiteral("  DD schedule %1=run, 0.2 s"),
            QStringLiteral("campaign к%1%2%%: 1 of 3 runs passed; report ") + folder + QStringLiteral("/report.html"),
        };
        for (const QString &line : expected)
            QVERIFY2(rig.line(line) >= 0, qPrintable(line + QStringLiteral("\n in\n") + rig.lines.join(QLatin1Char('\n'))));
        QVERIFY(QFileInfo(folder).fileName().startsWith(QStringLiteral("к%1%2%%-")));
    }
};

QTEST_GUILESS_MAIN(CampaignDriverTest)
#include "tst_campaign_driver.moc"

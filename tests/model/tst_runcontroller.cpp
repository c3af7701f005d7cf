// The run controller alone, under QCoreApplication: the road of one run in both modes, Work and
// the DD state words in every state, the load completion from Scenelink's liveness, the
// unsynchronised-changes decision, the held controls, the project and IC choices, the lights.

#include "tests/model/FakeComplex.h"
#include "tests/support/HostDouble.h"

#include "common/Journal.h"
#include "tests/support/FakeState.h"
#include "model/RunController.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

/// The engine's extension as far as the DD packets reach it.
class EngineDouble : public host::IOrvexExtension {
public:
    // One text line for a call of SetObjectParams, in call order, so a test can compare name,
    // values and number of calls in a single QCOMPARE. The other overrides return 0 and leave no
    // trace here.
    QStringList calls;
    int32_t answer = 0; ///< what the scene says to every object state (-1: refused)
    int32_t AddMenuItem(QMenu *) override { return 0; }
    int32_t GetMTMObjects(int *, std::vector<TypeLib::MTM_Object> *) override { return 0; }
    int32_t GetRLIstructs(unsigned *, std::vector<TypeLib::RLI> *) override { return 0; }
    // Records the call before giving the answer, so a refused call (-1) is listed just like an
    // accepted one. A test must look at the answer's effect on the complex to tell the two apart.
    int32_t SetObjectParams(const char *name, double p0, double p1, double p2, double p3, double p4,
                            double p5) override
    {
        // QString::arg prints a double in its short form, so 1.0 becomes "1" and the expected text
        // is "1 2 3 4 5 6" after the name. The name arrives as bytes in the local code page and is
        // decoded as such.
        calls << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(QString::fromLocal8Bit(name))
                     .arg(p0).arg(p1).arg(p2).arg(p3).arg(p4).arg(p5);
        return answer;
    }
};

// Base for the "_Alive" counters written by the tests: kNow - 10 = 49990 stands for a live module
// and kNow - 5000 = 45000 for a stale one. The arithmetic is unsigned, so a base below 5000 would
// wrap round to a huge count.
constexpr uint32_t kNow = 50000;

// A packet with a chosen state word and otherwise fixed content. The time 12.5 is what
// ddStateWords later expects from ddTime(), so changing it here breaks that check.
C1_PEVM_DD::kpm_pack packet(int32_t word)
{
    C1_PEVM_DD::kpm_pack p{};
    p.time = 12.5;
    // The parameters are 1, 2, 3 and so on, different at each position, so that a swapped or
    // shifted parameter shows up in the text EngineDouble records.
    for (int i = 0; i < C1_PEVM_DD::kParameterCount; ++i)
        p.params[i] = i + 1;
    p.kpmState = word;
    return p;
}

} // namespace

// QTest keeps table cells as QVariant values, so addColumn<RunState> and QFETCH(RunState, ...)
// need the type declared to the meta-type system. It has to stand at global scope and before the
// first use in the class below.
Q_DECLARE_METATYPE(RunState)

class RunControllerTest : public QObject {
    Q_OBJECT

private:
    // Replaced in init(), so a test starts with an empty folder of its own; replacing the pointer
    // deletes the folder of the test before.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A plain member that lives through the whole run, so init() clears it; otherwise a logged()
    // check could be satisfied by a line from an earlier test.
    hostdouble::LogDouble m_log;
    std::unique_ptr<hostdouble::RealTimeDouble> m_rt;
    std::unique_ptr<FakeState> m_state;
    std::unique_ptr<FakeComplex> m_complex;
    // Built on references to the complex and the state, so it must go before them. Being declared
    // last it is destroyed first, and cleanup() keeps the same order by hand.
    std::unique_ptr<RunController> m_run;

    FakeState &state() { return *m_state; }
    FakeComplex &complex() { return *m_complex; }
    RunController &run() { return *m_run; }
    const RunView &view() { return m_run->view(); }
    // Gives a path and creates nothing; a test makes the folder itself when it needs one. The last
    // component is also the project name the view is expected to show.
    QString projectDir() const { return m_dir->filePath(QStringLiteral("Проект1")); }
    // The two dots are deliberate input: from "Полёт.01.xml" the view is expected to show "Полёт",
    // without the ".01". The file is not created by chooseProjectAndIc(), so choosing an IC must
    // work on the path alone.
    QString icPath() const { return projectDir() + QStringLiteral("/IC/Полёт.01.xml"); }
    // Puts the prefix in front that init() hands to journal::attach; the two texts must stay the
    // same or no line would be found.
    bool logged(const QString &line) const { return m_log.contains(QStringLiteral("[ORVEX] ") + line); }

    /// The controller over a liveness list of these modules (none: no list at all).
    void make(const QStringList &modules = {QStringLiteral("Scenelink"), QStringLiteral("Plotter")})
    {
        ModuleConfig &config = state().moduleConfig();
        config.setModuleNames(modules);
        state().setRealTime(m_rt.get());
        // With no modules the list is never built, which is a case of its own: lights() expects
        // GlobalLight::Unset there, whatever the diagnosis says.
        if (!modules.isEmpty())
            config.buildLiveness(m_rt.get());
        m_complex = std::make_unique<FakeComplex>();
        // The constructor already acts on the settings: rememberedProject() stores a project
        // folder before make() and finds it checked right after. Anything a test wants the
        // constructor to see must therefore be set before make(). The number of DD connections may
        // follow later, since the mode is fixed at requestLoad().
        m_run = std::make_unique<RunController>(*m_complex, state(), &config);
    }

    /// One tick that finds Scenelink (and every other module) alive or silent.
    void liveness(bool scenelinkAlive, bool othersAlive = true)
    {
        // The flag can be stored through a const reference because it is mutable. Without a
        // liveness list the loop has nothing to visit and the call changes nothing.
        for (const ModuleLiveness &m : state().moduleConfig().liveness()) {
            const bool alive = m.name == QLatin1String("Scenelink") ? scenelinkAlive : othersAlive;
            // What the tick concludes from the module's field: the count the host's tick would leave.
            m_rt->write<uint32_t>((m.name + QStringLiteral("_Alive")).toStdString(), alive ? kNow - 10 : 0xFFFFFFFEu);
            // No tick runs here to derive the flag from the counter, so both are written and kept
            // in agreement: 49990 with 1, or 0xFFFFFFFE with 0.
            m.alive.store(alive ? 1 : 0);
        }
    }

    // Leaves the controller in preinit with a load pending. The IC folder must exist first,
    // because a project without one is answered with NoIcFolder and not taken. A failing QCOMPARE
    // in this helper returns from the helper alone, and the calling test runs on.
    void chooseProjectAndIc()
    {
        QDir().mkpath(projectDir() + QStringLiteral("/IC"));
        QCOMPARE(run().chooseProject(projectDir()), RunController::ProjectChoice::Chosen);
        QCOMPARE(run().chooseIc(icPath(), QStringLiteral("Полёт.01.xml")), RunController::IcChoice::Chosen);
    }

    /// Load, the engine's scene loaded, the pause handled.
    void loadToPause()
    {
        // The load goes to init here, and the step after it handles init: programs and exchange
        // are started before Scenelink reports anything.
        run().requestLoad();
        run().diagnosticsStep();
        liveness(true);
        // Finds Scenelink alive with a load pending in init, which completes the load: the state
        // becomes pause and the model time -1.
        run().diagnosticsStep();
        // Handles the pause entered by the step before. This second step is what sets the model
        // time to 0 and gives the controls back, so tests that start from a finished load need it.
        run().diagnosticsStep();
        QCOMPARE(state().state(), RunState::Pause);
    }

private slots:
    void init()
    {
        m_state = std::make_unique<FakeState>();
        m_log.clear();
        // Attached before make() builds the controller, so what its constructor writes is caught
        // as well.
        journal::attach(&m_log, "[ORVEX] ");
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QFile conf(m_dir->filePath(QStringLiteral("ORVEX.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // An empty ProjectDir means no remembered project, so the controller starts with nothing
        // chosen. InitCondDir is the folder name the controller appends to a project: with "IC" it
        // looks in projectDir() + "/IC".
        conf.write("<ORVEX><ProjectDir></ProjectDir><InitCondDir>IC</InitCondDir></ORVEX>");
        conf.close();
        state().settings().setFilePath(conf.fileName());
        state().settings().read();
        // The old double can be replaced here because the state that held a pointer to it was
        // destroyed in cleanup().
        m_rt = std::make_unique<hostdouble::RealTimeDouble>();
    }

    void cleanup()
    {
        // Controller first, then the complex and the state it refers to. In another order its
        // destructor would run with references to destroyed objects.
        m_run.reset();
        m_complex.reset();
        m_state.reset();
        // Detached last, so anything written while the objects above are destroyed still has a
        // valid sink, and nothing goes to it between tests.
        journal::attach(nullptr, "[ORVEX] ");
    }

    void runsWithoutAGuiApplication()
    {
        // inherits() compares class names as text, so the check needs no Qt Gui type. It holds as
        // long as the main macro at the end creates a plain QCoreApplication.
        QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
    }

    // The road of one run, with every call to the complex and what the window is told to show.
    void roadOfOneRun_data()
    {
        QTest::addColumn<int>("ddConnections");
        QTest::newRow("human's mode") << 0;
        QTest::newRow("protocol's mode") << 1;
    }
    // Walks one controller through preinit, init, pause, run and back to preinit. The spies are
    // never cleared, so their counts add up over the whole test, while the call list of the
    // complex is cleared before each stage that is compared.
    void roadOfOneRun()
    {
        QFETCH(int, ddConnections);
        const bool human = ddConnections == 0;
        make();
        // Must be set before requestLoad(), which fixes the mode for the run: 0 connections give
        // human's mode (mode() is 1), 1 connection gives protocol's mode (mode() is 0).
        complex().ddCount = ddConnections;
        QSignalSpy viewChanges(m_run.get(), &RunController::viewChanged);
        // The expected count grows by one at four places: the IC is chosen (1), init is handled
        // (2), a second IC is chosen (3), preinit is handled (4).
        QSignalSpy clockResets(m_run.get(), &RunController::clockReset);
        QSignalSpy loaded(m_run.get(), &RunController::loadCompleted);
        QSignalSpy ddStops(m_run.get(), &RunController::ddSendStopped);
        QSignalSpy synchroControls(m_run.get(), &RunController::synchroControlsEnabled);
        // Collects the states whose handling has finished. The preinit of the first step is not in
        // it, as that step only remembers the state, so the list compared at the end begins with
        // Init.
        QList<RunState> handled;
        connect(m_run.get(), &RunController::runStateHandled, this, [&](RunState s) { handled << s; });

        // Constructed: preinit, nothing chosen, nothing to load or run.
        QCOMPARE(state().state(), RunState::Preinit);
        QVERIFY(view().projectEnabled && !view().icEnabled && !view().loadEnabled && !view().workEnabled);
        QCOMPARE(view().icBorder, IcBorder::Preinit);
        QCOMPARE(view().status, RunStatus::None);
        // The first step only remembers preinit.
        run().diagnosticsStep();
        QVERIFY(complex().calls.isEmpty());
        QVERIFY(!logged(QStringLiteral("Изменение на состояние preinit было обработано")));

        chooseProjectAndIc();
        // One check although a project and an IC were chosen: the project choice starts it, the IC
        // choice adds none.
        QCOMPARE(complex().calls, QStringList({QStringLiteral("startChangeCheck(-1)")}));
        QCOMPARE(view().projectName, QStringLiteral("Проект1"));
        QVERIFY(view().icChosen);
        QCOMPARE(view().icName, QStringLiteral("Полёт"));
        QVERIFY(view().loadEnabled);
        QVERIFY(run().loadPending());
        QCOMPARE(state().icPath(), icPath());
        QCOMPARE(clockResets.count(), 1);

        // Scenelink still alive from an earlier scene completes no load in preinit.
        liveness(true);
        run().diagnosticsStep();
        QCOMPARE(state().state(), RunState::Preinit);
        QVERIFY(view().icEnabled && view().loadEnabled);
        // Scenelink must be silent before the load begins. Alive, it could complete the load in
        // the coming steps, before the checks on init have been made.
        liveness(false);

        run().requestLoad();
        QCOMPARE(state().state(), RunState::Init);
        QCOMPARE(state().mode(), human ? 1 : 0);
        QCOMPARE(run().humanMode(), human);
        QVERIFY(logged(human ? QStringLiteral("Начало работы в режиме Человек (human's mode)")
                             : QStringLiteral("Начало работы в режиме Протоколы (protocol's mode)")));
        // Drops what requestLoad() itself called, such as restartAllPrograms, so that the next
        // comparison holds just the calls made by handling init.
        complex().calls.clear();
        run().diagnosticsStep();
        QCOMPARE(complex().calls, QStringList({QStringLiteral("startDdExchange"), QStringLiteral("stopDdSend")}));
        QVERIFY(!view().projectEnabled && !view().icEnabled && !view().loadEnabled && !view().workEnabled);
        QCOMPARE(view().icBorder, IcBorder::Loaded);
        QCOMPARE(synchroControls.last().at(0).toBool(), false);
        QCOMPARE(ddStops.count(), 1);
        QCOMPARE(clockResets.count(), 2);
        QVERIFY(logged(QStringLiteral("Изменение на состояние init было обработано")));
        // Scenelink is silent and Plotter alive at this point, and one silent module is enough to
        // keep the light from AllAlive.
        QCOMPARE(view().globalLight, GlobalLight::SomeSilent);

        // Scenelink has the scene: pause; the scene goes to the stations before the DD starts.
        complex().calls.clear();
        liveness(true);
        run().diagnosticsStep();
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(state().state(), RunState::Pause);
        // -1 marks a scene that is loaded while its pause has not been handled yet; the next step
        // turns it into 0.
        QCOMPARE(state().currentModelTime(), -1);
        QVERIFY(!run().loadPending());
        QCOMPARE(complex().calls,
                 QStringList({QStringLiteral("sendSceneToAllStations"), QStringLiteral("startDdExchange")}));
        QVERIFY(view().sceneSettingsItemEnabled);
        QCOMPARE(view().dataViewItemEnabled, std::optional<bool>(true));
        QVERIFY(logged(QStringLiteral("Scenelink загрузился")));
        QCOMPARE(view().globalLight, GlobalLight::AllAlive);
        run().diagnosticsStep();
        QCOMPARE(state().currentModelTime(), 0);
        QVERIFY(view().projectEnabled && view().icEnabled && view().loadEnabled);
        // In protocol's mode the Work button stays off even in pause, because there the DD state
        // word starts and stops the run.
        QCOMPARE(view().workEnabled, human);
        QCOMPARE(view().status, RunStatus::Paused);
        QCOMPARE(view().work, WorkAction::Run);
        QVERIFY(complex().sending);
        QVERIFY(!view().clockRunning);

        // Run: Work in human's mode, the DD state word in protocol's mode.
        if (human)
            run().toggleWork();
        else
            emit complex().ddPacket(packet(0));
        QCOMPARE(state().state(), RunState::Run);
        QCOMPARE(logged(QStringLiteral("Протоколы изменили состояние на: run")), !human);
        // Counted after the state has already changed, so the increase below comes from
        // handleState() alone. Setting the state and showing it are two separate actions.
        const int changes = viewChanges.count();
        run().handleState();
        QVERIFY(viewChanges.count() > changes);
        QCOMPARE(view().status, RunStatus::Running);
        QCOMPARE(view().work, WorkAction::Pause);
        QCOMPARE(view().workEnabled, human);
        QVERIFY(!view().projectEnabled && !view().icEnabled && !view().loadEnabled);
        QVERIFY(view().clockRunning);
        QVERIFY(logged(QStringLiteral("Изменение на состояние run было обработано")));
        // An unchanged run is not handled again.
        const int unchanged = viewChanges.count();
        run().handleState();
        QCOMPARE(viewChanges.count(), unchanged);

        // A new IC while running: pause, then preinit; the next step stops everything.
        complex().calls.clear();
        // A single call takes the run from running to preinit, but the view keeps its running
        // look, clock included, until the next step has handled the new state.
        QCOMPARE(run().chooseIc(projectDir() + QStringLiteral("/IC/Второй.xml"), QStringLiteral("Второй.xml")),
                 RunController::IcChoice::Chosen);
        QCOMPARE(state().state(), RunState::Preinit);
        QCOMPARE(clockResets.count(), 3);
        QVERIFY(view().clockRunning); // until the step has handled preinit
        run().diagnosticsStep();
        // The list is compared in order: panels are reset first, then sending to the DD partner
        // stops, then the programs are stopped.
        QCOMPARE(complex().calls, QStringList({QStringLiteral("resetStationPanels"), QStringLiteral("stopDdSend"),
                                               QStringLiteral("stopAllPrograms")}));
        QVERIFY(!complex().sending);
        QCOMPARE(ddStops.count(), 2);
        QCOMPARE(clockResets.count(), 4);
        QVERIFY(!view().clockRunning && !view().workEnabled && !view().sceneSettingsItemEnabled);
        QVERIFY(view().projectEnabled && view().icEnabled && view().loadEnabled);
        QCOMPARE(view().icBorder, IcBorder::Preinit);
        QCOMPARE(view().status, RunStatus::None);
        QCOMPARE(view().work, WorkAction::Run);
        QCOMPARE(view().icName, QStringLiteral("Второй"));
        QVERIFY(logged(QStringLiteral("Изменение на состояние preinit было обработано")));
        QCOMPARE(handled, QList<RunState>({RunState::Init, RunState::Pause, RunState::Run, RunState::Preinit}));
    }

    void workInEachState_data()
    {
        QTest::addColumn<RunState>("before");
        QTest::addColumn<RunState>("after");
        QTest::newRow("preinit") << RunState::Preinit << RunState::Preinit;
        // Work pressed in init goes straight to run. toggleWork() does not look at whether the
        // button is enabled; that the view keeps it off during init is what prevents this in use.
        QTest::newRow("init") << RunState::Init << RunState::Run;
        QTest::newRow("pause") << RunState::Pause << RunState::Run;
        QTest::newRow("run") << RunState::Run << RunState::Pause;
        QTest::newRow("closed") << RunState::Closed << RunState::Closed;
    }
    // The state is set directly and never handled, so the result comes from toggleWork() alone.
    // Preinit and closed have no run to start or pause and must be left as they are.
    void workInEachState()
    {
        QFETCH(RunState, before);
        make();
        state().setState(before);
        run().toggleWork();
        QTEST(state().state(), "after");
    }

    // Word 3 means pause and the other words tried here (0, 1, 7) mean run. The word moves the
    // state between pause and run in protocol's mode; in init and preinit, and in human's mode,
    // the state stays.
    void ddStateWords_data()
    {
        QTest::addColumn<bool>("protocolMode");
        QTest::addColumn<RunState>("before");
        QTest::addColumn<int>("word");
        QTest::addColumn<RunState>("after");
        QTest::newRow("protocol pause, word 0") << true << RunState::Pause << 0 << RunState::Run;
        QTest::newRow("protocol pause, word 7") << true << RunState::Pause << 7 << RunState::Run;
        QTest::newRow("protocol pause, word 3") << true << RunState::Pause << 3 << RunState::Pause;
        QTest::newRow("protocol run, word 3") << true << RunState::Run << 3 << RunState::Pause;
        QTest::newRow("protocol run, word 1") << true << RunState::Run << 1 << RunState::Run;
        // A partner that is already running must not start a run before the scene is loaded, so
        // the word is ignored until the controller has reached pause.
        QTest::newRow("protocol init, word 0") << true << RunState::Init << 0 << RunState::Init;
        QTest::newRow("protocol preinit, word 0") << true << RunState::Preinit << 0 << RunState::Preinit;
        QTest::newRow("human pause, word 0") << false << RunState::Pause << 0 << RunState::Pause;
        QTest::newRow("human run, word 3") << false << RunState::Run << 3 << RunState::Run;
    }
    void ddStateWords()
    {
        QFETCH(bool, protocolMode);
        QFETCH(RunState, before);
        QFETCH(int, word);
        EngineDouble engine;
        state().setEngine(&engine);
        make();
        complex().ddCount = protocolMode ? 1 : 0;
        // No project is needed for this. The state it leaves does not matter, since the row's own
        // state is set two lines further down.
        run().requestLoad(); // fixes the mode
        QCOMPARE(run().protocolState(), 3); // before any packet: pause
        state().setState(before);
        // What counts for the controlled object is the state before the packet. In the row
        // "protocol run, word 3" the packet ends the run and its parameters still reach the
        // engine; in "protocol pause, word 0" it starts the run and they do not.
        emit complex().ddPacket(packet(word));
        QTEST(state().state(), "after");
        // The word and the packet's time are kept in every row, also where the state does not
        // follow them, so a later check can still use the last word.
        QCOMPARE(run().protocolState(), word);
        QCOMPARE(state().ddTime(), 12.5);
        // The controlled object moves only while running.
        QCOMPARE(engine.calls, before == RunState::Run ? QStringList({QStringLiteral("Главный_объект 1 2 3 4 5 6")})
                                                       : QStringList());
        // The scene's answer goes to the complex, whose DD light tells a refusal.
        QCOMPARE(complex().count(QStringLiteral("ddObjectFed(true)")), before == RunState::Run ? 1 : 0);
        // The same packet again, now with a scene that refuses the object. The state has to be set
        // back first, because the first packet may have changed it and the object is fed in run
        // alone.
        engine.answer = -1;
        state().setState(before);
        emit complex().ddPacket(packet(word));
        QCOMPARE(complex().count(QStringLiteral("ddObjectFed(false)")), before == RunState::Run ? 1 : 0);
        // The stations' answer runs the same check after going to the DD partner.
        state().setState(before);
        // Two of these values are followed: icId must arrive as 3 in the state sent to the DD
        // partner, and IC_AO as 1 in generalIC().
        complex().stationState = C1_IC::IC{C1_IC::kPacketId, 14, 3, 1, 1, 0, 1};
        // This signal carries no word of its own. The controller repeats its check with the last
        // word received, so the state must end as it did after the packet.
        emit complex().stationsChanged();
        QTEST(state().state(), "after");
        QCOMPARE(complex().sentStationStates.size(), 1);
        QCOMPARE(complex().sentStationStates.first().icId, uint16_t(3));
        QCOMPARE(run().generalIC().IC_AO, uint16_t(1));
    }

    void loadCompletion_data()
    {
        QTest::addColumn<RunState>("stateBefore");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("scenelinkAlive");
        QTest::addColumn<bool>("completes");
        QTest::newRow("init, pending, alive") << RunState::Init << true << true << true;
        QTest::newRow("init, pending, silent") << RunState::Init << true << false << false;
        QTest::newRow("preinit, pending, alive") << RunState::Preinit << true << true << false;
        QTest::newRow("pause, pending, alive") << RunState::Pause << true << true << false;
        QTest::newRow("init, nothing pending, alive") << RunState::Init << false << true << false;
    }
    // A load completes when three things meet: the state is init, a load is pending and Scenelink
    // is alive. The first row has all three, and each of the others lacks one.
    void loadCompletion()
    {
        QFETCH(RunState, stateBefore);
        QFETCH(bool, pending);
        QFETCH(bool, scenelinkAlive);
        QFETCH(bool, completes);
        make();
        if (pending)
            chooseProjectAndIc();
        state().setState(stateBefore);
        // Handles the row's state beforehand, so that whatever the step below changes is due to
        // the completion check and not to a newly entered state.
        run().handleState();
        complex().calls.clear();
        QSignalSpy loaded(m_run.get(), &RunController::loadCompleted);
        liveness(scenelinkAlive);
        run().diagnosticsStep();
        QCOMPARE(loaded.count(), completes ? 1 : 0);
        QCOMPARE(state().state(), completes ? RunState::Pause : stateBefore);
        QCOMPARE(run().loadPending(), pending && !completes);
        QCOMPARE(complex().count(QStringLiteral("sendSceneToAllStations")), completes ? 1 : 0);
        QCOMPARE(state().currentModelTime(), completes ? -1 : 0);
    }

    void unsynchronisedChanges_data()
    {
        QTest::addColumn<bool>("unsynchronised");
        QTest::addColumn<int>("choice"); // -1: no question
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("synchronises");
        const int first = int(RunController::LoadChoice::SynchroniseFirst);
        const int without = int(RunController::LoadChoice::WithoutSynchronisation);
        const int cancel = int(RunController::LoadChoice::Cancel);
        // In this row no question is asked, so the -1 never reaches continueLoad() and is never
        // turned into a LoadChoice.
        QTest::newRow("all copies good") << false << -1 << true << false;
        QTest::newRow("synchronise first") << true << first << false << true;
        QTest::newRow("continue without") << true << without << true << false;
        QTest::newRow("cancel") << true << cancel << false << false;
    }
    void unsynchronisedChanges()
    {
        QFETCH(bool, unsynchronised);
        QFETCH(int, choice);
        QFETCH(bool, loads);
        QFETCH(bool, synchronises);
        make();
        chooseProjectAndIc();
        complex().unsynchronised = unsynchronised;
        QStringList questions;
        // The connection is direct, so the answer is given from inside requestLoad(). When that
        // call returns, the decision has been carried out and the checks can follow at once.
        connect(m_run.get(), &RunController::loadDecisionNeeded, this, [&](const QString &project) {
            questions << project;
            run().continueLoad(RunController::LoadChoice(choice));
        });
        QSignalSpy synchronisations(m_run.get(), &RunController::synchronisationRequested);
        run().requestLoad();
        QCOMPARE(questions, unsynchronised ? QStringList({QStringLiteral("Проект1")}) : QStringList());
        QCOMPARE(state().state(), loads ? RunState::Init : RunState::Preinit);
        QCOMPARE(complex().count(QStringLiteral("restartAllPrograms")), loads ? 1 : 0);
        QCOMPARE(synchronisations.count(), synchronises ? 1 : 0);
        // Choosing to synchronise first leaves a mark in the complex that a load is waiting. The
        // state stays preinit meanwhile, and no program is restarted.
        QCOMPARE(complex().loadWaitsForSynchronisation, synchronises);
        if (synchronises) {
            // The synchronisation has ended well: the load goes on, asking nothing more.
            complex().loadWaitsForSynchronisation = false;
            // The complex must report good copies before it lets the load go on; a load that still
            // found changes would have reason to ask again, and the number of questions has to
            // stay 1.
            complex().unsynchronised = false;
            emit complex().loadMayContinue();
            QCOMPARE(questions.size(), 1);
            QCOMPARE(state().state(), RunState::Init);
        }
    }

    void heldControls()
    {
        make();
        chooseProjectAndIc();
        run().diagnosticsStep();
        QSignalSpy synchroControls(m_run.get(), &RunController::synchroControlsEnabled);
        // Reads the view anew at each call, so the same lambda shows the buttons as they are at
        // that moment.
        const auto buttons = [this] {
            return QList<bool>({view().projectEnabled, view().icEnabled, view().loadEnabled});
        };

        emit complex().controlsHeld(true);
        QVERIFY(run().controlsHeld());
        QCOMPARE(buttons(), QList<bool>({false, false, false}));
        QCOMPARE(synchroControls.takeFirst().at(0).toBool(), false);
        // A synchronisation takes the state to preinit: the preinit passes leave them off.
        state().setState(RunState::Pause);
        run().diagnosticsStep();
        emit complex().controlsHeld(true);
        state().setState(RunState::Preinit);
        // Two steps on purpose: the first handles the change from pause to preinit, the second
        // finds preinit unchanged. Both would normally set the buttons, and neither may do so
        // while they are held.
        run().diagnosticsStep();
        run().diagnosticsStep();
        QCOMPARE(buttons(), QList<bool>({false, false, false}));

        // While checksums are verified the synchronisation controls are left alone.
        synchroControls.clear();
        // Releasing the hold gives back the project, IC and load buttons, but sends no
        // synchroControlsEnabled while verification is going on.
        complex().verifying = true;
        emit complex().controlsHeld(false);
        QVERIFY(!run().controlsHeld());
        QCOMPARE(buttons(), QList<bool>({true, true, true}));
        QVERIFY(synchroControls.isEmpty());
        run().diagnosticsStep();
        QCOMPARE(buttons(), QList<bool>({true, true, true}));
    }

    void projectChoice_data()
    {
        QTest::addColumn<QString>("folder"); // under the test folder; "-": the dialog was cancelled
        QTest::addColumn<bool>("withIcFolder");
        QTest::addColumn<int>("outcome");
        QTest::newRow("cancelled") << "-" << false << int(RunController::ProjectChoice::Ignored);
        QTest::newRow("no such folder") << "нет" << false << int(RunController::ProjectChoice::Ignored);
        QTest::newRow("no IC folder") << "Проект2" << false << int(RunController::ProjectChoice::NoIcFolder);
        QTest::newRow("project") << "Проект2" << true << int(RunController::ProjectChoice::Chosen);
        // The stored folder and the project name must come out as without the separator. The part
        // after the last "/" of "Проект2/" is empty, so taking the name from the raw path would
        // show nothing.
        QTest::newRow("trailing separator") << "Проект2/" << true << int(RunController::ProjectChoice::Chosen);
    }
    // Starts from the first project in full run, so that a choice not taken can be seen to disturb
    // nothing: state, folder, settings, name and IC stay, and the complex is not called.
    void projectChoice()
    {
        QFETCH(QString, folder);
        QFETCH(bool, withIcFolder);
        QFETCH(int, outcome);
        make();
        chooseProjectAndIc();
        loadToPause();
        state().setState(RunState::Run);
        complex().calls.clear();
        const QString second = m_dir->filePath(QStringLiteral("Проект2"));
        QDir().mkpath(withIcFolder ? second + QStringLiteral("/IC") : second);
        // A null string is what a cancelled folder dialog hands over.
        const QString chosen = folder == QLatin1String("-") ? QString() : m_dir->filePath(folder);
        QCOMPARE(int(run().chooseProject(chosen)), outcome);
        const bool taken = outcome == int(RunController::ProjectChoice::Chosen);
        QCOMPARE(state().state(), taken ? RunState::Preinit : RunState::Run);
        QCOMPARE(run().projectDir(), taken ? second : projectDir());
        QCOMPARE(state().settings().projectDir, taken ? second : projectDir());
        QCOMPARE(view().projectName, taken ? QStringLiteral("Проект2") : QStringLiteral("Проект1"));
        QCOMPARE(view().icChosen, !taken);
        QCOMPARE(state().icPath(), icPath()); // stays until another IC is chosen
        QCOMPARE(complex().calls, taken ? QStringList({QStringLiteral("startChangeCheck(-1)")}) : QStringList());
        // Holds for every row: both projects lie directly in the test folder, so the parent is the
        // same whether or not the second one was taken.
        QCOMPARE(run().projectDialogStart(), m_dir->path()); // the project's parent folder
        if (taken) {
            run().diagnosticsStep();
            QVERIFY(view().icEnabled && !view().loadEnabled); // a project, no IC yet
        }
    }

    void rememberedProject_data()
    {
        QTest::addColumn<bool>("icFolderExists");
        QTest::newRow("with IC folder") << true;
        QTest::newRow("IC folder gone") << false;
    }
    void rememberedProject()
    {
        QFETCH(bool, icFolderExists);
        // In the second row the project folder itself still exists and just its IC folder is
        // absent, which is enough for the project to be dropped.
        QDir().mkpath(icFolderExists ? projectDir() + QStringLiteral("/IC") : projectDir());
        state().settings().projectDir = projectDir();
        make();
        QCOMPARE(run().projectDir(), icFolderExists ? projectDir() : QString());
        // The remembered folder is cleared in the settings as well, so settings and controller
        // never disagree about the project.
        QCOMPARE(state().settings().projectDir, icFolderExists ? projectDir() : QString());
        QCOMPARE(view().projectName, icFolderExists ? QStringLiteral("Проект1") : QString());
        QCOMPARE(view().icEnabled, icFolderExists);
        QCOMPARE(run().icFolder(), icFolderExists ? projectDir() + QStringLiteral("/IC") : QString());
    }

    void icPathTooLong()
    {
        make();
        state().setIcPath(QStringLiteral("/old.xml"));
        state().setState(RunState::Pause);
        // One byte over in the local code page, whatever width its Cyrillic letters take.
        const QString head = QStringLiteral("/ж/");
        // The path comes to exactly 256 bytes. In UTF-8 "/ж/" takes 4 bytes and 252 letters
        // follow; in a single-byte code page it takes 3 and 253 follow.
        const QString path = head + QString(256 - head.toLocal8Bit().size(), QLatin1Char('a'));
        QSignalSpy clockResets(m_run.get(), &RunController::clockReset);
        QCOMPARE(run().chooseIc(path, QStringLiteral("a.xml")), RunController::IcChoice::PathTooLong);
        QCOMPARE(state().icPath(), QStringLiteral("/old.xml"));
        QCOMPARE(state().state(), RunState::Pause);
        // A refused IC must change nothing: no load becomes pending, the clock is not reset, and
        // the old path and the pause stay as they were.
        QVERIFY(!run().loadPending() && !view().icChosen && clockResets.isEmpty());
    }

    // A load the engine never reports: after "LoadTimeout" the state is preinit again, the
    // operator is told why, and another IC can be chosen and loaded.
    void loadTimesOut_data()
    {
        QTest::addColumn<QByteArray>("icContent"); // empty: no such file
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("icFile");
        const QString ic = QStringLiteral("Полёт.01.xml");
        // The tags are left open, so the XML cannot be read and the message blames the IC. The
        // next row has a well-formed file, which leaves the engine's silence as the reason.
        QTest::newRow("unreadable IC") << QByteArray("<IC><Pipeline>") << QStringLiteral("исходное состояние не читается") << ic;
        QTest::newRow("engine silent") << QByteArray("<IC/>") << QStringLiteral("движок не сообщил о загрузке сцены") << ic;
        // The name is the operator's: its "%" must not take the later values.
        QTest::newRow("name with %1") << QByteArray("<IC/>") << QStringLiteral("движок не сообщил о загрузке сцены")
                                      << QStringLiteral("Полёт %1 %2 %%.xml");
    }
    void loadTimesOut()
    {
        QFETCH(QByteArray, icContent);
        QFETCH(QString, reason);
        QFETCH(QString, icFile);
        // Set before make(), and small so the test is quick. The same number appears in the texts
        // below as "0.05 с".
        state().settings().loadTimeoutSeconds = 0.05;
        make();
        QDir().mkpath(projectDir() + QStringLiteral("/IC"));
        const QString path = projectDir() + QStringLiteral("/IC/") + icFile;
        QCOMPARE(run().chooseProject(projectDir()), RunController::ProjectChoice::Chosen);
        QCOMPARE(run().chooseIc(path, icFile), RunController::IcChoice::Chosen);
        QFile ic(path);
        QVERIFY(ic.open(QIODevice::WriteOnly));
        ic.write(icContent);
        ic.close();
        QList<QStringList> warnings;
        connect(m_run.get(), &RunController::operatorWarning, this,
                [&](const QString &title, const QString &text) { warnings << QStringList{title, text}; });
        run().diagnosticsStep();
        run().requestLoad();
        run().diagnosticsStep();
        QCOMPARE(state().state(), RunState::Init);
        QVERIFY(!view().loadEnabled && !view().icEnabled);
        // Runs the event loop and looks at the state until it is preinit, for at most 2 seconds.
        // No diagnosticsStep() is called here, so the time-out must do its work, including
        // handling preinit, by itself.
        QTRY_COMPARE_WITH_TIMEOUT(state().state(), RunState::Preinit, 2000);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().at(0), QStringLiteral("Загрузка не завершена"));
        QVERIFY2(warnings.first().at(1).contains(reason), qPrintable(warnings.first().at(1)));
        QVERIFY2(warnings.first().at(1).startsWith(QStringLiteral("Исходное состояние ") + RunController::icShortName(icFile)
                                                   + QStringLiteral(" не загрузилось за 0.05 с: ")),
                 qPrintable(warnings.first().at(1)));
        // Put together with + and not with arg(), so that a "%1" in the path stays plain text and
        // the expected line is the literal one.
        const QString timedOut = QStringLiteral("E [ORVEX] Загрузка ") + path + QStringLiteral(" не завершилась за 0.05 с: ");
        const QStringList lines = m_log.texts();
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(),
                            [&](const QString &line) { return line.startsWith(timedOut) && line.contains(reason); }));
        // The preinit is handled at once: the operator may choose and load again.
        QVERIFY(view().projectEnabled && view().icEnabled && view().loadEnabled);
        QCOMPARE(view().icBorder, IcBorder::Preinit);
        // The same IC is taken again after the failure, and the load must reach init a second
        // time, so nothing of the timed-out load may block the next.
        QCOMPARE(run().chooseIc(path, icFile), RunController::IcChoice::Chosen);
        run().requestLoad();
        QCOMPARE(state().state(), RunState::Init);
    }

    // A load that completes in time stops its time-out: it never sends the state back.
    void completedLoadHasNoTimeOut()
    {
        state().settings().loadTimeoutSeconds = 0.05;
        make();
        chooseProjectAndIc();
        QSignalSpy warnings(m_run.get(), &RunController::operatorWarning);
        // Completes the load well inside the time-out, as Scenelink's liveness is set by hand
        // between two steps.
        loadToPause();
        QTest::qWait(150); // three times the time-out, and nothing comes back
        QCOMPARE(state().state(), RunState::Pause);
        QVERIFY(warnings.isEmpty());
    }

    // Load re-runs the quick change check first and decides on what it found.
    void loadRerunsTheChangeCheck()
    {
        make();
        chooseProjectAndIc();
        // Holds the callback that tells the controller the check has ended. By calling it later
        // the test decides how long the check runs, and can look at the state in between.
        std::function<void()> pendingDone;
        int checks = 0;
        RunController::LoadHooks hooks;
        hooks.checkChanges = [&](std::function<void()> done) {
            ++checks;
            pendingDone = std::move(done);
        };
        run().setLoadHooks(hooks);
        QStringList questions;
        connect(m_run.get(), &RunController::loadDecisionNeeded, this,
                [&](const QString &project) { questions << project; });
        run().requestLoad();
        QCOMPARE(checks, 1);
        // Nothing is decided while the check runs, and Load cannot be pressed again.
        QCOMPARE(state().state(), RunState::Preinit);
        QVERIFY(!view().loadEnabled);
        // A step in preinit would normally enable Load for a chosen IC; while the check runs it
        // must leave the button off.
        run().diagnosticsStep();
        QVERIFY(!view().loadEnabled);
        // A second request during the check is ignored, so the counter stays at 1 and a single
        // callback is outstanding.
        run().requestLoad();
        QCOMPARE(checks, 1);
        // The check finds a file changed after the last synchronisation: the question comes.
        complex().unsynchronised = true;
        pendingDone();
        QCOMPARE(questions, QStringList({QStringLiteral("Проект1")}));
        // The button comes back together with the question. The lambda above gives no answer, so
        // the state stays preinit and the load has not begun.
        QVERIFY(view().loadEnabled);
        QCOMPARE(state().state(), RunState::Preinit);
        // Nothing changed: the load goes on after the check.
        complex().unsynchronised = false;
        // Load may be requested again although the last question was left unanswered. It starts a
        // new check, the second, instead of relying on the earlier result.
        run().requestLoad();
        QCOMPARE(checks, 2);
        pendingDone();
        QCOMPARE(state().state(), RunState::Init);
        QCOMPARE(questions.size(), 1);
    }

    // An IC path without "/Projects" starts the remote programs without a project: the operator
    // is told at Load, naming the computers.
    void loadWarnsOfRemoteProgramsWithoutProject_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("computers");
        QTest::addColumn<bool>("warned");
        const QStringList two{QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3")};
        QTest::newRow("no /Projects") << QStringLiteral("/data/Demo/IC/a.xml") << two << true;
        QTest::newRow("with /Projects") << QStringLiteral("/data/Projects/Demo/IC/a.xml") << two << false;
        QTest::newRow("no remote computers") << QStringLiteral("/data/Demo/IC/a.xml") << QStringList() << false;
    }
    void loadWarnsOfRemoteProgramsWithoutProject()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, computers);
        QFETCH(bool, warned);
        make();
        RunController::LoadHooks hooks;
        // checkChanges is left unset here. A load without that hook goes on directly, which is why
        // the state is already init when requestLoad() returns.
        hooks.remoteComputers = [computers] { return computers; };
        run().setLoadHooks(hooks);
        // The path exists nowhere in the test folder and no project is chosen; the decision rests
        // on whether the text contains "/Projects".
        QCOMPARE(run().chooseIc(path, QStringLiteral("a.xml")), RunController::IcChoice::Chosen);
        QList<QStringList> warnings;
        connect(m_run.get(), &RunController::operatorWarning, this,
                [&](const QString &title, const QString &text) { warnings << QStringList{title, text}; });
        run().requestLoad();
        QCOMPARE(state().state(), RunState::Init); // the load goes on
        QCOMPARE(warnings.size(), warned ? 1 : 0);
        if (warned) {
            QVERIFY(warnings.first().at(1).contains(QStringLiteral("/Projects")));
            QVERIFY(warnings.first().at(1).contains(QStringLiteral("10.0.0.2, 10.0.0.3")));
        }
    }

    // A synchronisation holds Load, project and IC off until it ends: neither a pause or run
    // handled meanwhile nor a new IC gives them back.
    void heldControlsStayOff_data()
    {
        QTest::addColumn<RunState>("entered");
        QTest::newRow("pause") << RunState::Pause;
        QTest::newRow("run") << RunState::Run;
    }
    void heldControlsStayOff()
    {
        QFETCH(RunState, entered);
        make();
        chooseProjectAndIc();
        loadToPause();
        state().setState(RunState::Run);
        run().diagnosticsStep();
        emit complex().controlsHeld(true);
        const auto buttons = [this] {
            return QList<bool>({view().projectEnabled, view().icEnabled, view().loadEnabled});
        };
        // A state is handled when it changes, so for the "run" row the controller is first moved
        // away to init and then back to run. The "pause" row enters pause here already, and the
        // lines below find it unchanged.
        state().setState(entered == RunState::Pause ? RunState::Pause : RunState::Init);
        run().diagnosticsStep();
        state().setState(entered);
        run().diagnosticsStep();
        QCOMPARE(buttons(), QList<bool>({false, false, false}));
        // A new IC takes the state to preinit and would normally enable Load; the hold must
        // outlast that too.
        QCOMPARE(run().chooseIc(icPath(), QStringLiteral("Полёт.01.xml")), RunController::IcChoice::Chosen);
        QVERIFY(!view().loadEnabled);
        emit complex().controlsHeld(false);
        // The buttons return with the signal itself, without waiting for a diagnosticsStep().
        QCOMPARE(buttons(), QList<bool>({true, true, true}));
    }

    // The DD partner's state word of an earlier run does not start the next one.
    void protocolStateStartsAtPauseOnEveryLoad()
    {
        make();
        complex().ddCount = 1;
        chooseProjectAndIc();
        loadToPause();
        // Word 0 in pause starts the run and stays the last word received. It is this leftover
        // that must not survive into the next load.
        emit complex().ddPacket(packet(0));
        QCOMPARE(state().state(), RunState::Run);
        QCOMPARE(run().chooseIc(icPath(), QStringLiteral("Полёт.01.xml")), RunController::IcChoice::Chosen);
        run().diagnosticsStep();
        // Scenelink falls silent first, so that the second load is completed by its new report and
        // not by the one from the old scene.
        liveness(false);
        loadToPause();
        // The new load has put the word back to 3, pause. With 0 still in place, the stations'
        // answer below would start the run, as the row "protocol pause, word 0" of ddStateWords()
        // shows.
        QCOMPARE(run().protocolState(), 3);
        // The stations' answer runs the protocol check: with no new word it stays in pause.
        emit complex().stationsChanged();
        QCOMPARE(state().state(), RunState::Pause);
    }

    // The global light's tooltip names every module not alive (a module the launcher file names
    // but that never ticked is "not started", one that says it holds nothing is "not loaded"),
    // each connection in error and each warning as the complex words them; a new IC not yet
    // loaded is no green light.
    void globalLightHint()
    {
        // Four modules for four cases: Scenelink is alive, Plotter reports nothing loaded, Vistor
        // has a stale counter, and the field of "Призрак" is never written, which is what makes it
        // "not started".
        make({QStringLiteral("Scenelink"), QStringLiteral("Plotter"), QStringLiteral("Vistor"), QStringLiteral("Призрак")});
        m_rt->write<uint32_t>("Scenelink_Alive", kNow - 10);
        m_rt->write<uint32_t>("Plotter_Alive", 0xFFFFFFFEu); // -2: nothing loaded
        m_rt->write<uint32_t>("Vistor_Alive", kNow - 5000);  // stale
        for (const ModuleLiveness &m : state().moduleConfig().liveness())
            m.alive.store(m.name == QLatin1String("Scenelink") ? 1 : 0);
        const QString agentLine = QStringLiteral("Удалённый компьютер \"ПК1\" (10.0.0.2:35828): связь с агентом потеряна: "
                                                 "Connection reset by peer");
        // The three values are the overall health, the RLS state and the DD state, in that order.
        // The lists and hints not named here start empty, so an assignment like this also clears
        // what an earlier stage had put in.
        complex().diagnosis = ConnectionsDiagnosis{false, GlobalDiagnosticState::Error, GlobalDiagnosticState::Ok};
        complex().diagnosis.faults = QStringList{agentLine, QStringLiteral("Станция РЛС 10.0.0.7:7000: соединение разорвано")};
        run().diagnosticsStep();
        QCOMPARE(view().globalLight, GlobalLight::Fault);
        // Kept as a copy, because the view is rewritten by the later steps of this test.
        const QString hint = view().globalLightHint;
        QVERIFY2(hint.contains(QStringLiteral("Plotter: не загружен")), qPrintable(hint));
        QVERIFY2(hint.contains(QStringLiteral("Vistor: не отвечает")), qPrintable(hint));
        QVERIFY2(hint.contains(QStringLiteral("Призрак: не запущен")), qPrintable(hint));
        QVERIFY2(!hint.contains(QStringLiteral("Scenelink")), qPrintable(hint));
        QVERIFY2(hint.contains(QStringLiteral("Соединения с ошибкой:\n") + agentLine
                               + QStringLiteral("\nСтанция РЛС 10.0.0.7:7000: соединение разорвано")),
                 qPrintable(hint));

        // Everything alive and healthy: green, and the tooltip says so.
        complex().diagnosis = ConnectionsDiagnosis{true, GlobalDiagnosticState::Ok, GlobalDiagnosticState::Ok};
        liveness(true, true);
        run().diagnosticsStep();
        QCOMPARE(view().globalLight, GlobalLight::AllAlive);
        QCOMPARE(view().globalLightHint, QStringLiteral("Все модули в работе, соединения в норме"));

        // A warning of the complex makes it yellow and is said; the DD light's tooltip is the complex's.
        complex().diagnosis = ConnectionsDiagnosis{true, GlobalDiagnosticState::Ok, GlobalDiagnosticState::Warning};
        complex().diagnosis.warnings = QStringList{QStringLiteral("Время модели ДД не идёт вперёд")};
        complex().diagnosis.ddHint = QStringLiteral("Партнёр ДД: пакеты принимаются, но:");
        run().diagnosticsStep();
        // SomeSilent serves for warnings too: all modules are alive at this point, and the one
        // warning alone takes the light from AllAlive.
        QCOMPARE(view().globalLight, GlobalLight::SomeSilent);
        QCOMPARE(view().globalLightHint, QStringLiteral("Предупреждения:\nВремя модели ДД не идёт вперёд"));
        QCOMPARE(view().ddLight, GlobalDiagnosticState::Warning);
        QCOMPARE(view().ddLightHint, QStringLiteral("Партнёр ДД: пакеты принимаются, но:"));
        complex().diagnosis = ConnectionsDiagnosis{true, GlobalDiagnosticState::Ok, GlobalDiagnosticState::Ok};

        // A new IC chosen: Scenelink's counter is still fresh from the old scene, yet not green.
        chooseProjectAndIc();
        run().diagnosticsStep();
        QCOMPARE(view().globalLight, GlobalLight::SomeSilent);
        QVERIFY(view().globalLightHint.contains(QStringLiteral("Scenelink")));
    }

    // A project folder that cannot be saved is said, with the reason.
    void unsavedProjectIsSaid()
    {
        make();
        // Without the configuration file the project cannot be saved, which is how the failure is
        // brought about.
        QFile::remove(state().settings().filePath());
        QDir().mkpath(projectDir() + QStringLiteral("/IC"));
        QSignalSpy warnings(m_run.get(), &RunController::operatorWarning);
        // A failed save does not undo the choice: the project is taken and stays in the settings
        // in memory, and the operator gets one warning with the reason.
        QCOMPARE(run().chooseProject(projectDir()), RunController::ProjectChoice::Chosen);
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings.first().at(1).toString().contains(QStringLiteral("не найден")));
        QCOMPARE(state().settings().projectDir, projectDir());
    }

    void lights_data()
    {
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<bool>("healthy");
        QTest::addColumn<bool>("allAlive");
        QTest::addColumn<int>("light");
        const QStringList two{QStringLiteral("Scenelink"), QStringLiteral("Plotter")};
        // A connection fault outweighs the modules: all of them are alive in this row and the
        // light is still Fault.
        QTest::newRow("connection fault") << two << false << true << int(GlobalLight::Fault);
        QTest::newRow("all alive") << two << true << true << int(GlobalLight::AllAlive);
        QTest::newRow("one silent") << two << true << false << int(GlobalLight::SomeSilent);
        QTest::newRow("no liveness list") << QStringList() << false << true << int(GlobalLight::Unset);
    }
    void lights()
    {
        QFETCH(QStringList, modules);
        QFETCH(bool, healthy);
        QFETCH(bool, allAlive);
        make(modules);
        // The DD state is Error in every row, also where the overall health is good. The global
        // light goes by the health flag, while the DD light shows its own state.
        complex().diagnosis = ConnectionsDiagnosis{healthy, GlobalDiagnosticState::Ok, GlobalDiagnosticState::Error};
        liveness(true, allAlive);
        run().diagnosticsStep();
        QTEST(int(view().globalLight), "light");
        // The protocol lights follow the diagnosis also without a liveness list.
        QCOMPARE(view().rlsLight, GlobalDiagnosticState::Ok);
        QCOMPARE(view().ddLight, GlobalDiagnosticState::Error);
    }
};

// Creates a QCoreApplication, which gives the event loop the time-out tests wait in, and runs the
// private slots in order of declaration. The moc file is included after it because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(RunControllerTest)
#include "tst_runcontroller.moc"

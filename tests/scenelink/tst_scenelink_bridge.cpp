// Scenelink's frame with the engine stand-in: entry points, the tick by run state, the load of
// an IC, the liveness that tells ORVEX the load finished, and the catalogue after each load.

#include "tests/scenelink/SceneFixture.h"

#include <QTextCodec>

using namespace scenetest;

// Each slot builds its own Session, drives it with setState and tick, then checks the log texts,
// the recorded engine calls, the shared fields and the atomics of scenelink::bridge(). The alive
// field is the main signal: it reads -2 while a scene is loading and carries the value returned by
// tick() once the load is done.
class TestScenelinkBridge : public QObject {
    Q_OBJECT

private:
    // Holds the IC written by one test and is the parent of a path that another test needs to be
    // absent, so do not create missing.xml here.
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { configureEngine(); }

    void entryPoints()
    {
        Session s;
        QCOMPARE(s.log.texts().mid(0, 2),
                 (QStringList{QStringLiteral("[Scenelink] Инициализация (Initialize)"),
                              QStringLiteral("[Scenelink] Инициализация RealTime")}));
        const auto calls = s.host.calls();
        // The count is checked before indexing, because a failed QCOMPARE leaves the slot and so
        // guards the accesses below.
        QCOMPARE(int(calls.size()), 3);
        QCOMPARE(calls[0].interfaceId, std::string("TypeLib.Tellurn.IEngine"));
        QCOMPARE(calls[0].libraryOrClass, std::string("Tellurn.Engine"));
        QCOMPARE(calls[0].objectName, std::string("Engine"));
        QCOMPARE(calls[1].interfaceId, std::string("TypeLib.Tellurn.Maintance.ICallbackProvider"));
        QCOMPARE(calls[2].interfaceId, std::string("TypeLib.Tellurn.IConverter"));
        QCOMPARE(calls[2].libraryOrClass, std::string("Tellurn.Converter.Converter"));
        QCOMPARE(calls[2].objectName, std::string("Scenelink_Converter"));
        QVERIFY(scenelink::bridge().engine.load());
        QVERIFY(scenelink::bridge().converter.load());

        QCOMPARE(get_CountRequestInterfaces(), 6);
        host::InterfaceRequest records[6];
        // Prefilling with 0x7f exposes a record that RequestInterfaces leaves unwritten: its flag
        // would read 127, which matches neither 0 nor 1.
        std::memset(records, 0x7f, sizeof records);
        RequestInterfaces(records);
        // The third column carries the expected flag as the first byte of a string, so "\1"
        // compares as 1 and "\0" as 0.
        const char *expected[6][3] = {
            {"TypeLib.Tellurn.IEngine", "Tellurn.Engine", "\1"},
            {"TypeLib.Tellurn.Maintance.ICallbackProvider", "Tellurn.Engine", "\0"},
            {"TypeLib.Tellurn.IRTManager", "Tellurn.RTManager.Dispatcher", "\0"},
            {"TypeLib.Tellurn.ICamera", "Tellurn.Camera", "\0"},
            {"TypeLib.Tellurn.IChannel", "Tellurn.Channel", "\0"},
            {"TypeLib.Tellurn.IConverter", "Tellurn.Converter.Converter", "\1"},
        };
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(QByteArray(records[i].interfaceId), QByteArray(expected[i][0]));
            QCOMPARE(QByteArray(records[i].libraryName), QByteArray(expected[i][1]));
            QCOMPARE(records[i].flag, uint8_t(expected[i][2][0]));
        }

        QVERIFY(!scenelink::bridge().terminated.load());
        Terminate();
        QVERIFY(scenelink::bridge().terminated.load());
        Release();
        // mid(2) skips the two initialization lines checked at the top, leaving just what
        // Terminate and Release logged.
        QCOMPARE(s.log.texts().mid(2),
                 (QStringList{QStringLiteral("[Scenelink] Вызвался Terminate"),
                              QStringLiteral("[Scenelink] Выгрузка (Release)")}));
        QCOMPARE(UnloadedObject(nullptr, nullptr), 0);
    }

    // Each row takes away one thing the tick depends on. The first two refuse a shared field by
    // name, while the last skips setState so the structure has no content.
    void tickWithoutItsFieldsTouchesNothing_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<bool>("writeMainStruct");
        QTest::newRow("main structure field refused") << sharedfields::kMainStruct.name << true;
        QTest::newRow("time field refused") << sharedfields::kModelTime.name << true;
        QTest::newRow("main structure never written") << "" << false;
    }

    void tickWithoutItsFieldsTouchesNothing()
    {
        QFETCH(QString, refused);
        QFETCH(bool, writeMainStruct);
        Session s(true, {refused.toStdString()});
        if (writeMainStruct)
            s.setState(RunState::Init, demoIc("Polygon_day.xml"));
        for (int i = 0; i < 5; ++i)
            s.tick();
        QVERIFY(engineCalls().isEmpty());
        QVERIFY(!s.hasAlive());
        QCOMPARE(scenelink::bridge().publishedState.load(), 0);
    }

    void tenInitTicksIssueOneLoadAndLivenessFollowsTheLoad()
    {
        Session s;
        const QString ic = demoIc("Polygon_day.xml");
        s.setState(RunState::Init, ic);
        for (int i = 0; i < 10; ++i) {
            // The load can complete while a tick is running, and then either alive value is
            // legitimate. The flag is therefore sampled on both sides of the tick, and -2 is
            // demanded only when both samples are false.
            const bool loadedBefore = scenelink::bridge().engineLoaded.load();
            s.tick();
            if (!loadedBefore && !scenelink::bridge().engineLoaded.load())
                QCOMPARE(s.alive(), -2);
        }
        // Ten ticks in Init yield one Load, so the request follows the entry into Init and is not
        // repeated per tick.
        QCOMPARE(s.countCalls(QStringLiteral("Engine Load")), 1);
        QCOMPARE(s.countCalls(QStringLiteral("Engine SetInitialCondition ") + ic), 1);
        QVERIFY(s.log.contains(QStringLiteral("[Scenelink] Загрузка движка с исходным состоянием (IC): ") + ic));
        QCOMPARE(scenelink::bridge().currentIcPath(), ic.toLocal8Bit().toStdString());
        QVERIFY(scenelink::bridge().windowReloadPending.load());
        QCOMPARE(scenelink::bridge().publishedState.load(), 1);

        QElapsedTimer timer;
        timer.start();
        // Ticking goes on during the wait because alive is refreshed by ticks, and qWait lets
        // pending events run. The 15 second limit turns a stuck load into a failure instead of a
        // hang.
        while (!scenelink::bridge().engineLoaded.load() && timer.elapsed() < 15000) {
            s.tick();
            if (!scenelink::bridge().engineLoaded.load())
                QCOMPARE(s.alive(), -2);
            QTest::qWait(10);
        }
        QVERIFY(scenelink::bridge().engineLoaded.load());
        // A fresh tick is needed here, since the one during which the flag flipped may still have
        // written -2.
        const uint32_t now = s.tick();
        QCOMPARE(s.alive(), int32_t(now));
        QCOMPARE(s.countCalls(QStringLiteral("Engine Load")), 1);
        const QStringList lines = s.log.texts();
        const int pre = lines.indexOf(QStringLiteral("[Scenelink] OnEnginePreLoad начало... "));
        const int loaded = lines.indexOf(QStringLiteral("[Scenelink] OnEngineLoaded начало... "));
        // indexOf gives -1 for a missing line, so pre >= 0 together with loaded > pre proves that
        // both lines exist and are in order.
        QVERIFY(pre >= 0 && loaded > pre);
        QVERIFY(lines.contains(QStringLiteral("[Scenelink] ... OnEnginePreLoad конец. ")));
        QVERIFY(lines.contains(QStringLiteral("[Scenelink] ... OnEngineLoaded конец. ")));
        QVERIFY(scenelink::bridge().rtManager.load());
        QCOMPARE(int(scenelink::bridge().channels().size()), 2);

        // Pause and run keep the liveness going and the real-time manager ticking.
        s.setState(RunState::Run, ic);
        // Changing the state alone does not touch alive; it keeps the previous tick's value until
        // the next tick.
        QCOMPARE(s.alive(), int32_t(now));
        const uint32_t later = s.tick();
        QCOMPARE(s.alive(), int32_t(later));
        // Five scene objects at 32 bytes per name make 160 bytes.
        QCOMPARE(int(s.realTime.content(sharedfields::kSceneObjectNames.name).size()), 5 * 32);
    }

    void initAfterPauseReloadsAndRebuildsTheCatalogue()
    {
        Session s;
        QVERIFY(s.load(demoIc("Polygon_day.xml")));
        // Starting from -1 makes an output that was never written fail the comparison.
        int count = -1;
        std::vector<TypeLib::MTM_Object> mtm;
        GetMTMObjects(&count, &mtm);
        QCOMPARE(count, 5);
        unsigned rliCount = 0;
        std::vector<TypeLib::RLI> rli;
        GetRLIstructs(&rliCount, &rli);
        QCOMPARE(rliCount, 2u);

        const QString night = demoIc("Gulf_night.xml");
        s.setState(RunState::Init, night);
        s.tick();
        QCOMPARE(s.countCalls(QStringLiteral("Engine Load")), 2);
        QCOMPARE(s.countCalls(QStringLiteral("Engine SetInitialCondition ") + night), 1);
        QVERIFY(s.tickUntilLoaded());
        GetMTMObjects(&count, &mtm);
        QCOMPARE(count, 3);
        // The vector still held five entries from the first scene, so a size of 3 shows it was
        // replaced; appending would give 8.
        QCOMPARE(int(mtm.size()), 3);
        QCOMPARE(*mtm[0].modelPath, std::string("models/glavny.mtm"));
        GetRLIstructs(&rliCount, &rli);
        QCOMPARE(rliCount, 2u);
        // Both scenes report two RLI entries, so the count cannot reveal a stale list and an
        // element has to be inspected.
        QCOMPARE(uint16_t(rli[1].imitatorNumber), uint16_t(3));
        QCOMPARE(scenelink::bridge().currentIcPath(), night.toLocal8Bit().toStdString());
    }

    void preinitWritesMinusTwoAtOnce()
    {
        Session s;
        QVERIFY(s.load(demoIc("Polygon_day.xml")));
        QVERIFY(s.alive() > 0);
        s.setState(RunState::Preinit);
        s.tick();
        QCOMPARE(s.alive(), -2);
        QCOMPARE(scenelink::bridge().publishedState.load(), 0);
        // A later init loads again.
        s.setState(RunState::Init, demoIc("Polygon_day.xml"));
        s.tick();
        // The path is the same as before, yet the total rises from 1 to 2: leaving Init re-arms
        // the load, whatever the IC.
        QCOMPARE(s.countCalls(QStringLiteral("Engine Load")), 2);
    }

    void closedStateWritesNothing()
    {
        Session s;
        QVERIFY(s.load(demoIc("Polygon_day.xml")));
        const int32_t marker = 12345;
        // Plants a recognizable value, so that any write to alive by the ticks below would show.
        s.realTime.write(Session::aliveField(), marker);
        // The object's field name is looked up by its Windows-1251 bytes, not by UTF-8.
        const QByteArray objectField =
            QTextCodec::codecForName("Windows-1251")->fromUnicode(QStringLiteral("Корабль"));
        const double zeros[8] = {};
        // The array spans 64 bytes, of which the field takes 60.
        s.realTime.setContent(objectField.toStdString(), zeros, 60);
        s.setState(RunState::Closed, demoIc("Polygon_day.xml"));
        for (int i = 0; i < 3; ++i)
            s.tick();
        QCOMPARE(s.alive(), marker);
        QCOMPARE(QByteArray(s.realTime.content(objectField.toStdString()).data(), 60),
                 QByteArray(reinterpret_cast<const char *>(zeros), 60));
        // The run state is still published in Closed, even though the shared fields stay
        // untouched.
        QCOMPARE(scenelink::bridge().publishedState.load(), 4);
    }

    void zeroChannelsLeaveTheListEmpty()
    {
        Session s;
        const QString ic = writeIc(m_dir, "nochannels.xml",
                                   "<VistorSettings><SceneObject ItemHeader=\"a\"/></VistorSettings>");
        // The load must succeed first, otherwise an empty channel list would prove nothing.
        QVERIFY(s.load(ic));
        QVERIFY(scenelink::bridge().channels().empty());
    }

    void withoutAnEngineEveryLoadAttemptSaysSo()
    {
        Session s(false);
        QVERIFY(!scenelink::bridge().engine.load());
        const QString line =
            QStringLiteral("E [Scenelink] Engine потерян (Engine is null или EngineCallbackProv is null)!");
        s.setState(RunState::Init, demoIc("Polygon_day.xml"));
        for (int i = 0; i < 10; ++i)
            s.tick();
        // One line for ten ticks: the error is reported per load attempt, not per tick.
        QCOMPARE(s.log.texts().count(line), 1);
        QCOMPARE(s.alive(), -2);
        s.setState(RunState::Pause, demoIc("Polygon_day.xml"));
        // This tick lets the bridge see Pause. Without it the two Init periods would look like
        // one, and no second attempt would be made.
        s.tick();
        s.setState(RunState::Init, demoIc("Polygon_day.xml"));
        s.tick();
        QCOMPARE(s.log.texts().count(line), 2);
        QCOMPARE(s.alive(), -2);
        QVERIFY(!scenelink::bridge().windowReloadPending.load());
    }

    void anUnreadableIcNeverFinishesLoading()
    {
        Session s;
        // Drops earlier engine lines, so the failure found below belongs to this load.
        engineLog().clear();
        const QString missing = m_dir.filePath(QStringLiteral("missing.xml"));
        s.setState(RunState::Init, missing);
        s.tick();
        // The failure is reported some time after the tick, hence polling for up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            !engineLog().texts().filter(QStringLiteral("E [Tellurn] Сцена не загружена")).isEmpty(), 10000);
        QVERIFY(engineLog().texts().filter(QStringLiteral("E [Tellurn] Сцена не загружена")).first().contains(missing));
        // About 200 ms of further ticks give a late completion the chance to appear before the
        // flag is checked.
        for (int i = 0; i < 5; ++i) {
            s.tick();
            QTest::qWait(40);
        }
        QVERIFY(!scenelink::bridge().engineLoaded.load());
        QCOMPARE(s.alive(), -2);
    }
};

// No GUI is needed, but the application object is, as qWait and the QTRY polling process its
// events.
QTEST_GUILESS_MAIN(TestScenelinkBridge)
#include "tst_scenelink_bridge.moc"

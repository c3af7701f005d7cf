// What Scenelink does to a loaded scene of the engine stand-in: the controlled object's feed from
// the DD packets and the live operations the settings window applies.

#include "scenelink/LiveScene.h"
#include "tests/scenelink/SceneFixture.h"

using namespace scenetest;

namespace {
// Object, channel and observer names cross the interface in the local 8-bit encoding. When the
// result is passed straight into a call as a C string, the temporary lives until that call has
// ended.
QByteArray local(const QString &s)
{
    return s.toLocal8Bit();
}

const QString kMain = QStringLiteral("Главный_объект");
} // namespace

// Each test builds its own session, acts on it through the feed or the live operations, then
// compares the engine's call log and the journal as whole lists, so an extra call or line fails as
// well as a missing one.
class TestScenelinkScene : public QObject {
    Q_OBJECT

private:
    // Holds the IC files that tests write for themselves, and lives as long as the test object so
    // that they exist throughout a load.
    QTemporaryDir m_dir;

    /// A loaded session whose journal and call log start empty.
    std::unique_ptr<Session> loaded(const QString &ic)
    {
        auto s = std::make_unique<Session>();
        // A null result lets the calling test stop at its own QVERIFY; a QVERIFY in here would not
        // end the caller.
        if (!s->load(ic))
            return nullptr;
        // Loading writes journal lines and makes engine calls of its own. Both logs are emptied
        // after it so that the tests can compare them exactly.
        s->log.clear();
        TellurnEngine_ClearCallLog();
        return s;
    }

    // Runs each live operation once, in a fixed order that the expected lists depend on. The same
    // sequence is used before a load, where it must do nothing, and after one. The numbers in a
    // call all differ, so any swapped argument shows in the log.
    static void everyLiveOperation()
    {
        scenelink::applyChannelOffset(local(QStringLiteral("Канал_1")), 1, 2, 3, 4, 5, 6);
        scenelink::applyObserverPose(local(QStringLiteral("Наблюдатель_1")), 55, 37, 100, 10, 20, 30);
        scenelink::attachObserverToChannel(local(QStringLiteral("Канал_1")),
                                           local(QStringLiteral("Наблюдатель_2")));
        scenelink::attachLookAt(local(QStringLiteral("Наблюдатель_1")), local(kMain));
        scenelink::attachLookFrom(local(QStringLiteral("Наблюдатель_1")), local(kMain));
        scenelink::detachLookAt(local(QStringLiteral("Наблюдатель_1")));
        scenelink::detachLookFrom(local(QStringLiteral("Наблюдатель_1")));
        scenelink::applyTimeOfDay(scenelink::sliderHours(25));
        scenelink::applyRenderFlag(tellurn::kRenderWireframe, tellurn::toVariantBool(true));
    }

private slots:
    // Runs once, before the first test and therefore before any session is made.
    void initTestCase() { configureEngine(); }

    // ---------------------------------------------------------------- object feed

    void feedMovesTheNamedObjectWithAnglesReordered()
    {
        auto s = loaded(demoIc("Polygon_day.xml"));
        QVERIFY(s);
        // Position passes through unchanged, but the angles are rotated by one place: 10, 20, 30
        // reach the engine as 20 30 10. The position call comes before the orientation call.
        QCOMPARE(SetObjectParams(local(kMain), 2846000.5, 2195000.25, 5250000, 10, 20, 30), 0);
        QCOMPARE(engineCalls(),
                 (QStringList{QStringLiteral("Object Главный_объект SetPosition 2846000.5 2195000.25 5250000"),
                              QStringLiteral("Object Главный_объект SetOrientation 20 30 10")}));
        QVERIFY(s->log.texts().isEmpty());
    }

    void feedWithAnUnknownOrEmptyName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown") << "Нет_такого";
        QTest::newRow("empty") << "";
        // Names are matched with regard to case: only the first letter differs from the real
        // object's name, and the call is still refused.
        QTest::newRow("case differs") << "главный_объект";
    }

    void feedWithAnUnknownOrEmptyName()
    {
        QFETCH(QString, name);
        auto s = loaded(demoIc("Polygon_day.xml"));
        QVERIFY(s);
        // Three refusals for one cause leave a single line. The total is held back until the next
        // call with a different outcome, here the successful one below, which writes the line
        // again with a count of 3.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(SetObjectParams(local(name), 1, 2, 3, 4, 5, 6), -1);
        const QString line = QStringLiteral("E [Scenelink] Scenelink:: Объект с именем ") + name +
                             QStringLiteral(" не найден.");
        // Refused every tick, journalled once; the count follows when the cause changes.
        QCOMPARE(s->log.texts(), (QStringList{line}));
        QVERIFY(engineCalls().isEmpty());
        QCOMPARE(SetObjectParams(local(kMain), 1, 2, 3, 4, 5, 6), 0);
        QCOMPARE(s->log.texts(), (QStringList{line, line + QStringLiteral(" (всего: 3)")}));
    }

    // Follows the count through changes of cause: 150 refusals of one name give one line, the
    // first refusal of the next name writes the total of 150, and the first accepted call writes
    // the total of 2. The second accepted call has nothing left to report. A cause refused only
    // once gets no count line, which is why the last name appears just once.
    void repeatedRefusalsAreCountedPerCause()
    {
        auto s = loaded(demoIc("Polygon_day.xml"));
        QVERIFY(s);
        // Joins the parts with + and not with arg(), so that a "%2" inside the name is left as it
        // stands in the expected text too.
        const auto missing = [](const char *name) {
            return QStringLiteral("E [Scenelink] Scenelink:: Объект с именем ") + QString::fromUtf8(name) +
                   QStringLiteral(" не найден.");
        };
        for (int i = 0; i < 150; ++i) // three seconds of a 50 Hz feed
            SetObjectParams(local(QStringLiteral("Альфа")), 1, 2, 3, 4, 5, 6);
        // A name is the operator's text: its "%2" stays as typed in the count line too.
        for (int i = 0; i < 2; ++i)
            SetObjectParams(local(QStringLiteral("Бета %2")), 1, 2, 3, 4, 5, 6);
        QCOMPARE(SetObjectParams(local(kMain), 1, 2, 3, 4, 5, 6), 0);
        QCOMPARE(SetObjectParams(local(kMain), 1, 2, 3, 4, 5, 6), 0);
        SetObjectParams(local(QStringLiteral("Альфа")), 1, 2, 3, 4, 5, 6);
        QCOMPARE(SetObjectParams(local(kMain), 1, 2, 3, 4, 5, 6), 0);
        QCOMPARE(s->log.texts(),
                 (QStringList{missing("Альфа"), missing("Альфа") + QStringLiteral(" (всего: 150)"),
                              missing("Бета %2"), missing("Бета %2") + QStringLiteral(" (всего: 2)"),
                              missing("Альфа")}));
    }

    void feedIsRefusedWhileTheXorProtocolIsActive()
    {
        // The IC does name the controlled object, so the refusals below come from the active XOR
        // protocol and not from a failed name lookup.
        const QString ic = writeIc(m_dir, "xor.xml",
                                   "<VistorSettings><SceneObject ItemHeader=\"Главный_объект\"/>"
                                   "<IsXorProtocolActive>true</IsXorProtocolActive></VistorSettings>");
        auto s = loaded(ic);
        QVERIFY(s);
        for (int i = 0; i < 50; ++i) // a second of the feed: one line
            QCOMPARE(SetObjectParams(local(kMain), 1, 2, 3, 4, 5, 6), -1);
        QCOMPARE(s->log.texts(),
                 QStringList{QStringLiteral("E [Scenelink] Using DD protocol when XOR protocol is active!")});
        QVERIFY(engineCalls().isEmpty());
    }

    void feedWithoutASceneDoesNothing()
    {
        Session s;
        QCOMPARE(SetObjectParams(local(kMain), 1, 2, 3, 4, 5, 6), -1);
        // With no scene the feed returns -1 even for a null name, and it writes no refusal line.
        QCOMPARE(SetObjectParams(nullptr, 1, 2, 3, 4, 5, 6), -1);
        QCOMPARE(s.log.texts().size(), 2); // the two start-up lines only
        QVERIFY(engineCalls().isEmpty());
    }

    void feedWorksOnceThePreLoadCallbackGaveTheScene()
    {
        // The scene comes with the pre-load callback; the feed does not wait for the loaded event.
        Session s;
        s.setState(RunState::Init, demoIc("Polygon_day.xml"));
        s.tick();
        // QTRY keeps the event loop running while it polls, for up to ten seconds, so the callback
        // can arrive. This proves that the scene pointer is set before the test goes on to the
        // loaded event.
        QTRY_VERIFY_WITH_TIMEOUT(scenelink::bridge().scene.load() != nullptr, 10000);
        QVERIFY(s.tickUntilLoaded());
        // Drops the calls made by the load, so that the count of two below covers only the feed's
        // position and orientation.
        TellurnEngine_ClearCallLog();
        // All zeros is an ordinary pose: it is accepted and still sent to the engine.
        QCOMPARE(SetObjectParams(local(kMain), 0, 0, 0, 0, 0, 0), 0);
        QCOMPARE(engineCalls().size(), 2);
    }

    // ---------------------------------------------------------------- live operations

    void nothingBeforeTheEngineHasLoaded()
    {
        Session s;
        s.log.clear();
        everyLiveOperation();
        QVERIFY(s.log.texts().isEmpty());
        QVERIFY(engineCalls().isEmpty());
        QVERIFY(s.host.calls().size() == 3); // the start-up lookups only
    }

    void liveOperationsReachTheEngine()
    {
        auto s = loaded(demoIc("Polygon_day.xml"));
        QVERIFY(s);
        everyLiveOperation();
        // The expected list pins the argument order: channel offset angles 4, 5, 6 arrive as 5 6
        // 4, while observer angles keep their order and are sent ahead of the position. One render
        // flag request becomes one call for each of the two channels, with true passed on as -1.
        QCOMPARE(engineCalls(),
                 (QStringList{
                     QStringLiteral("Channel Канал_1 SetOffset 1 2 3 5 6 4"),
                     QStringLiteral("Camera Наблюдатель_1 SetOrientation 10 20 30"),
                     QStringLiteral("Camera Наблюдатель_1 SetPosition 55 37 100"),
                     QStringLiteral("Channel Канал_1 SetObserver Наблюдатель_2"),
                     QStringLiteral("Camera Наблюдатель_1 SetLookAt Главный_объект"),
                     QStringLiteral("Camera Наблюдатель_1 SetLookFrom Главный_объект"),
                     QStringLiteral("Camera Наблюдатель_1 ClearLookAt"),
                     QStringLiteral("Camera Наблюдатель_1 ClearLookFrom"),
                     QStringLiteral("Environment SetTimeOfDay 12.5"),
                     QStringLiteral("Channel Канал_1 SetRenderFlag 0x1 -1"),
                     QStringLiteral("Channel Канал_2 SetRenderFlag 0x1 -1"),
                 }));
        // Only the four LookAt and LookFrom operations announce themselves; the offset, pose,
        // observer, time and render flag calls succeed without a line.
        QCOMPARE(s->log.texts(),
                 (QStringList{
                     QStringLiteral("[Scenelink] Попытка установить LookAt для наблюдателя Наблюдатель_1 с объектом Главный_объект ..."),
                     QStringLiteral("[Scenelink] Попытка установить LookFrom для наблюдателя Наблюдатель_1 с объектом Главный_объект ..."),
                     QStringLiteral("[Scenelink] Попытка открепить LookAt для наблюдателя Наблюдатель_1 ..."),
                     QStringLiteral("[Scenelink] Попытка открепить LookFrom для наблюдателя Наблюдатель_1 ..."),
                 }));
    }

    void unknownNames()
    {
        auto s = loaded(demoIc("Polygon_day.xml"));
        QVERIFY(s);
        // An observer the host does not know: the attempt's line, no error, no call.
        scenelink::attachLookAt("nobody", local(kMain));
        scenelink::detachLookFrom("nobody");
        scenelink::applyObserverPose("nobody", 1, 2, 3, 4, 5, 6);
        scenelink::applyChannelOffset("nothing", 1, 2, 3, 4, 5, 6);
        scenelink::attachObserverToChannel("nothing", local(QStringLiteral("Наблюдатель_1")));
        scenelink::attachObserverToChannel(local(QStringLiteral("Канал_1")), "nobody");
        QVERIFY(engineCalls().isEmpty());
        QCOMPARE(s->log.texts(),
                 (QStringList{QStringLiteral("[Scenelink] Попытка установить LookAt для наблюдателя nobody с объектом Главный_объект ..."),
                              QStringLiteral("[Scenelink] Попытка открепить LookFrom для наблюдателя nobody ...")}));
        // A known observer and an unknown object: the error line.
        s->log.clear();
        // The attempt is journalled first and the failed object lookup after it, so the error is
        // the last line. The observer is known here, which is what lets the call get as far as
        // looking for the object.
        scenelink::attachLookFrom(local(QStringLiteral("Наблюдатель_2")), local(QStringLiteral("Призрак")));
        QCOMPARE(s->log.texts().last(), QStringLiteral("E [Scenelink] Объект с именем Призрак не найден."));
        QVERIFY(engineCalls().isEmpty());
    }

    void renderFlagsWithoutChannelsCallNothing()
    {
        // The IC has a scene object but no channels, so the flag has nothing to be applied to;
        // this must end quietly with no call.
        const QString ic = writeIc(m_dir, "nochannels.xml",
                                   "<VistorSettings><SceneObject ItemHeader=\"a\"/></VistorSettings>");
        auto s = loaded(ic);
        QVERIFY(s);
        scenelink::applyRenderFlag(tellurn::kRenderEnvironment, tellurn::toVariantBool(false));
        QVERIFY(engineCalls().isEmpty());
    }

    // One slider step is half an hour, so 25 gives 12.5. The rows cover both ends: 0 stays 0, and
    // 48 gives 24 and does not wrap round to 0.
    void timeSlider_data()
    {
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("call");
        QTest::newRow("0") << 0 << "Environment SetTimeOfDay 0";
        QTest::newRow("25") << 25 << "Environment SetTimeOfDay 12.5";
        QTest::newRow("48") << 48 << "Environment SetTimeOfDay 24";
    }

    void timeSlider()
    {
        QFETCH(int, slider);
        QFETCH(QString, call);
        auto s = loaded(demoIc("Gulf_night.xml"));
        QVERIFY(s);
        scenelink::applyTimeOfDay(scenelink::sliderHours(slider));
        QCOMPARE(engineCalls(), QStringList{call});
    }
};

QTEST_GUILESS_MAIN(TestScenelinkScene)
#include "tst_scenelink_scene.moc"

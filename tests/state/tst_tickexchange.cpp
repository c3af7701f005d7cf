// The tick: model time rules, the exchange of the main structure and the time field, the liveness
// test, and the main structure shared with writer threads.
#include "state/OrvexState.h"
#include "contracts/SharedFieldNames.h"
#include "tests/support/HostDouble.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

/// Holds the main structure's sequence odd, as a writer preempted half-way through would.
struct OrvexStateProbe {
    // Adding one turns an even sequence odd, which tells readers that a write is in progress, and
    // resumeWriter() makes it even again. The two calls must be paired, or the structure stays
    // marked as half written.
    static void stallWriter(OrvexState &s) { s.m_sequence.fetch_add(1); }
    static void resumeWriter(OrvexState &s) { s.m_sequence.fetch_add(1); }
};

namespace {
constexpr const char *kMain = sharedfields::kMainStruct.name;
constexpr const char *kTime = sharedfields::kModelTime.name;
const std::string kScenelinkAlive = sharedfields::aliveFieldName(sharedfields::kScenelinkModule);
const std::string kPlotterAlive = sharedfields::aliveFieldName(sharedfields::kPlotterModule);
} // namespace

// Most tests call wire(), set mode and state, then drive tick() with chosen millisecond counts and
// compare the model time with what reached the shared fields of the double. No real clock is
// involved, so each delta is exact. The threaded tests use an OrvexState of their own, without the
// double.
class TickExchangeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<hostdouble::HostDouble> h;
    // Holds a raw pointer into h. Being declared after h, it is destroyed first.
    std::unique_ptr<OrvexState> s;

    /// A state wired to the double with both fields created, as Initialize_RT leaves it.
    void wire(bool timeManager)
    {
        h = std::make_unique<hostdouble::HostDouble>();
        s = std::make_unique<OrvexState>();
        s->realTimeObject = &h->realTime;
        // -1 stands for "no field", the same value missingFieldsAreSkipped() sets by hand.
        int32_t main = -1, time = -1;
        h->realTime.CreateField(kMain, sharedfields::kFieldKind, sizeof(TORVEX_CM), 0, &main);
        h->realTime.CreateField(kTime, sharedfields::kFieldKind, 4, 0, &time);
        s->mainHandle = main;
        s->timeHandle = time;
        // Decides the direction of the time field: with a time manager the tick writes the model
        // time to it, without one the tick reads the model time from it.
        s->timeManager = timeManager;
    }
    int32_t publishedField() const
    {
        // No test expects 12345, so a read that leaves v untouched fails the comparison.
        int32_t v = 12345;
        h->realTime.read(kTime, v);
        return v;
    }

private slots:
    // The ticks 100, 110 and 125 add deltas of 100, 10 and 15, giving 125.
    void humanModeRunAddsDeltaPauseFreezes()
    {
        wire(true);
        s->setMode(1);
        s->setState(RunState::Run);
        s->tick(100); // first delta is from tickPrev 0
        QCOMPARE(s->modelTime.load(), 100);
        s->tick(110);
        s->tick(125);
        QCOMPARE(s->modelTime.load(), 125);
        QCOMPARE(s->publishedTime.load(), 125);
        QCOMPARE(publishedField(), 125);
        s->setState(RunState::Pause);
        s->tick(500);
        s->tick(900);
        QCOMPARE(s->modelTime.load(), 125);
        QCOMPARE(publishedField(), 125);
        s->setState(RunState::Run);
        // Paused ticks still move the previous tick time, so this delta is 910 - 900 = 10 and the
        // result is 135. If they did not, the delta would be 910 - 125 = 785 and the pause would
        // be added to the model time.
        s->tick(910);
        QCOMPARE(s->modelTime.load(), 135); // only the running tick's own delta
    }

    void tickTimeWrapsAround()
    {
        wire(true);
        s->setMode(1);
        // The state is not Run yet, so this tick only records the previous time, just below the
        // 32-bit limit.
        s->tick(0xFFFFFFF0u);
        s->setState(RunState::Run);
        // Unsigned subtraction gives 0x10 - 0xFFFFFFF0 = 0x20 modulo 2^32, that is 32 ms.
        s->tick(0x10u); // delta 0x20 across the wrap
        QCOMPARE(s->tickDelta, 0x20u);
        QCOMPARE(s->modelTime.load(), 0x20);
    }

    // In mode 0 the model time is the given seconds times 1000, cut to an integer: 1.2345678 s is
    // 1234.5678 ms and gives 1234, and -1.9 ms gives -1. NaN and infinity need a rule of their
    // own, because converting them to an integer is undefined in C++.
    void protocolModeTakesDdTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("expected");
        QTest::newRow("whole") << 12.0 << 12000;
        QTest::newRow("truncated toward zero") << 1.2345678 << 1234;
        QTest::newRow("negative truncated toward zero") << -0.0019 << -1;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0;
        // 4294967.297 s is 4294967297 ms, or 2^32 + 1, and its low 32 bits are 1.
        QTest::newRow("beyond 32 bits wraps") << 4294967.297 << 1;
    }
    void protocolModeTakesDdTime()
    {
        QFETCH(double, seconds);
        wire(true);
        s->setMode(0);
        s->setState(RunState::Run);
        s->setDdTime(seconds);
        s->tick(10);
        QTEST(s->modelTime.load(), "expected");
        QTEST(publishedField(), "expected");
    }

    void publishedTimeOutsideRun()
    {
        wire(true);
        s->setMode(1);
        s->setState(RunState::Run);
        s->tick(400);
        s->setState(RunState::Init);
        // In Init the 10 ms since the last tick are not added, so the field still shows 400.
        s->tick(410);
        QCOMPARE(publishedField(), 400); // keeps its value
        // A load completes: -1 on the next tick, 0 once the diagnostics have seen it.
        s->modelTime = -1;
        // Model time set from outside is published even though the state is not Run; only the
        // adding of deltas depends on Run.
        s->tick(420);
        QCOMPARE(publishedField(), -1);
        s->modelTime = 0;
        s->tick(430);
        QCOMPARE(publishedField(), 0);
    }

    // The state is never set to Run here, so the change can come only from the field.
    void withoutTimeManagerModelTimeFollowsTheField()
    {
        wire(false);
        s->setMode(1);
        s->tick(10); // nobody has written the time field: nothing changes
        QCOMPARE(s->modelTime.load(), 0);
        QVERIFY(h->realTime.write(kTime, int32_t(77777)));
        s->tick(20);
        QCOMPARE(s->modelTime.load(), 77777);
        QCOMPARE(publishedField(), 77777); // read, never written
    }

    void mainStructureReachesTheField()
    {
        wire(true);
        s->setMode(1);
        s->setState(RunState::Pause);
        QVERIFY(s->setIcPath(QStringLiteral("/ic/сцена.xml")));
        s->tick(10);
        const std::vector<char> c = h->realTime.content(kMain);
        // Two 4-byte integers, mode and state, are followed by a 256-byte path: 4 + 4 + 256 = 264.
        QCOMPARE(int(c.size()), 264);
        QByteArray expected(264, '\0');
        // Mode 1 and state Pause, which is 2, each sit in the lowest byte of a little-endian
        // integer at offsets 0 and 4.
        expected[0] = 1;
        expected[4] = 2;
        // The field holds the local 8-bit code page: Windows-1251 on the stations, UTF-8 on Linux.
        const QByteArray path = QStringLiteral("/ic/сцена.xml").toLocal8Bit();
        // The path starts at offset 8, and the remaining bytes must be zero, so leftovers behind
        // the text would fail the comparison.
        expected.replace(8, path.size(), path);
        QCOMPARE(QByteArray(c.data(), int(c.size())), expected);
    }

    void missingFieldsAreSkipped()
    {
        wire(true);
        // The fields themselves exist in the double; only the handles are cleared. Empty contents
        // below therefore show that the tick wrote nothing.
        s->mainHandle = -1;
        s->timeHandle = -1;
        s->setState(RunState::Run);
        s->setMode(1);
        s->tick(50);
        QCOMPARE(s->modelTime.load(), 50); // the time rules still run
        QVERIFY(h->realTime.content(kMain).empty());
        QVERIFY(h->realTime.content(kTime).empty());
        s->realTimeObject = nullptr; // no real-time object at all: no crash
        s->tick(60);
    }

    // A module is alive while now - counter, taken as unsigned 32-bit, is below 1000. One that is
    // 1 ahead gives 4294967295 and counts as dead. A counter of -2 is 999 behind at 997 and 1000
    // behind at 998.
    void liveness_data()
    {
        QTest::addColumn<uint>("now");
        QTest::addColumn<int>("counter"); // -999999: never written
        QTest::addColumn<int>("alive");
        QTest::newRow("999 behind") << 5000u << 4001 << 1;
        QTest::newRow("1000 behind") << 5000u << 4000 << 0;
        QTest::newRow("equal") << 5000u << 5000 << 1;
        QTest::newRow("ahead") << 5000u << 5001 << 0;
        QTest::newRow("-2 at 997") << 997u << -2 << 1;
        QTest::newRow("-2 at 998") << 998u << -2 << 0;
        QTest::newRow("-2 later") << 60000u << -2 << 0;
        // 100 - 0xFFFFFF00 is 356 modulo 2^32, so a counter written shortly before the wrap still
        // counts as alive.
        QTest::newRow("across the wrap") << 100u << int(0xFFFFFF00u) << 1;
        QTest::newRow("never written") << 5000u << -999999 << 0;
    }
    void liveness()
    {
        QFETCH(uint, now);
        QFETCH(int, counter);
        wire(true);
        ModuleConfig &cfg = s->moduleConfig();
        cfg.setModuleNames({QStringLiteral("Scenelink"), QStringLiteral("Plotter")});
        cfg.buildLiveness(&h->realTime);
        if (counter != -999999)
            QVERIFY(h->realTime.write(kScenelinkAlive, counter));
        // Its counter equals now in every row, so a result of 0 for Scenelink must not spread to
        // its neighbour.
        QVERIFY(h->realTime.write(kPlotterAlive, int32_t(now))); // the other one is alive
        s->tick(now);
        QTEST(int(cfg.liveness()[0].alive.load()), "alive");
        QCOMPARE(int(cfg.liveness()[1].alive.load()), 1);
    }

    void livenessFieldThatCouldNotBeCreated()
    {
        wire(true);
        h->realTime.refused.insert(kPlotterAlive);
        ModuleConfig &cfg = s->moduleConfig();
        cfg.setModuleNames({QStringLiteral("Plotter")});
        cfg.buildLiveness(&h->realTime);
        // The entry stays in the list with handle -1, so the list keeps matching the module names.
        QCOMPARE(cfg.liveness()[0].handle, -1);
        // Taking a missing counter as 0 would give 10 - 0 = 10, below 1000, and report the module
        // alive; the handle has to be respected instead.
        s->tick(10);
        QCOMPARE(int(cfg.liveness()[0].alive.load()), 0);
    }

    void icPathCountsEncodedBytes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fits");
        QTest::newRow("255 ASCII") << QString(255, QLatin1Char('a')) << true;
        QTest::newRow("256 ASCII") << QString(256, QLatin1Char('a')) << false;
        // A Cyrillic letter takes two bytes in UTF-8 (Linux) and one in Windows-1251 (the stations).
        const QChar zhe(0x0416);
        // Measuring the width at run time lets the same rows hit the limit in either encoding.
        const int width = QString(zhe).toLocal8Bit().size();
        // With two bytes a letter this is 127 letters or 254 bytes; one letter more makes 256 and
        // no longer fits.
        QTest::newRow("Cyrillic up to 255 bytes") << QString(255 / width, zhe) << true;
        QTest::newRow("Cyrillic over 255 bytes") << QString(255 / width + 1, zhe) << false;
        QTest::newRow("Cyrillic + 1 ASCII = 255 bytes") << QString(254 / width, zhe) + QLatin1Char('a') << true;
        QTest::newRow("empty") << QString() << true;
    }
    void icPathCountsEncodedBytes()
    {
        QFETCH(QString, path);
        QFETCH(bool, fits);
        OrvexState state;
        // A known earlier path shows that a refused one leaves the state unchanged and is not cut
        // to fit.
        QVERIFY(state.setIcPath(QStringLiteral("old")));
        QCOMPARE(OrvexState::icPathFits(path), fits);
        QCOMPARE(state.setIcPath(path), fits);
        QCOMPARE(state.icPath(), fits ? path : QStringLiteral("old"));
        const TORVEX_CM cm = state.mainStruct();
        // Index 255 is the last byte of the buffer, which is why at most 255 encoded bytes are
        // accepted.
        QCOMPARE(cm.icPath[255], '\0'); // always terminated
    }

    // Writers flip the whole structure between two patterns; every copy the reader takes must
    // be one of them, never a mix.
    void readerNeverSeesATornStructure()
    {
        OrvexState state;
        const QString a = QString(200, QLatin1Char('a'));
        const QString b = QString(100, QChar(0x0411)); // 200 bytes too
        std::atomic<bool> stop{false};
        // Mode, state and path are set by separate calls, so a copy may rightly pair one pattern's
        // mode with the other's path. The reader therefore checks each field by itself.
        const auto writer = [&] {
            for (int i = 0; !stop.load(); ++i) {
                const bool odd = i & 1;
                state.setMode(odd ? 1 : 0);
                state.setState(odd ? RunState::Run : RunState::Pause);
                state.setIcPath(odd ? a : b);
            }
        };
        // Two writers also compete with each other, so the test covers writers overlapping as well
        // as a reader overlapping a writer.
        std::thread w1(writer), w2(writer);
        const QByteArray ab = a.toLocal8Bit(), bb = b.toLocal8Bit();
        // Mismatches are counted and compared after the joins: a failed check inside the loop
        // would return while the threads are still joinable, and destroying such a std::thread
        // terminates the process.
        int torn = 0;
        for (int i = 0; i < 200000; ++i) {
            const TORVEX_CM cm = state.mainStruct();
            const QByteArray path(cm.icPath, int(records::textLength(cm.icPath, sizeof cm.icPath)));
            // An empty path is allowed because the reader can start before the first setIcPath().
            if (!path.isEmpty() && path != ab && path != bb)
                ++torn;
            if (cm.mode != 0 && cm.mode != 1)
                ++torn;
        }
        // Must precede the joins, since the writers loop until they see it.
        stop = true;
        w1.join();
        w2.join();
        QCOMPARE(torn, 0);
    }

    // The tick never spins behind a stalled writer: it uses its last consistent copy.
    void tickDoesNotWaitForAStalledWriter()
    {
        wire(true);
        s->setMode(1);
        s->setState(RunState::Run);
        QVERIFY(s->setIcPath(QStringLiteral("/ic/a.xml")));
        // Gives the tick a consistent copy to fall back on.
        s->tick(10);
        OrvexStateProbe::stallWriter(*s);
        // Clearing the field first proves that the next tick publishes the structure again, and
        // does not merely leave the old contents in place.
        h->realTime.write(kMain, TORVEX_CM{});
        s->tick(30);
        QCOMPARE(s->modelTime.load(), 30); // still running by the last copy
        TORVEX_CM published{};
        QVERIFY(h->realTime.read(kMain, published));
        QCOMPARE(published.state, int32_t(RunState::Run));
        QCOMPARE(QByteArray(published.icPath), QByteArray("/ic/a.xml"));
        // The sequence must be even again before setState() starts a write of its own.
        OrvexStateProbe::resumeWriter(*s);
        s->setState(RunState::Pause);
        s->tick(40);
        // The time stays at 30, so the tick has dropped its old copy and sees the new Pause.
        QCOMPARE(s->modelTime.load(), 30);
    }

    void ddTimeUnderItsLock()
    {
        OrvexState state;
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            for (int i = 0; !stop.load(); ++i)
                state.setDdTime(i & 1 ? 1.5 : -2.25);
        });
        for (int i = 0; i < 100000; ++i) {
            const double t = state.ddTime();
            // 0.0 is the value before the writer's first call; anything else would be a mix of two
            // written values.
            QVERIFY(t == 0.0 || t == 1.5 || t == -2.25);
        }
        stop = true;
        writer.join();
    }
};

QTEST_GUILESS_MAIN(TickExchangeTest)
#include "tst_tickexchange.moc"

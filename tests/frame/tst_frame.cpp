// The plug-in frame through the host double: the host's order phase by phase, calls out of order,
// fields the host refuses, the interface records, the journal's prefix, and the common exports
// over a module object.
#include "common/Journal.h"
#include "frame/PluginExports.h"
#include "frame/PluginFrame.h"
#include "tests/support/HostDouble.h"

#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <cstring>
#include <thread>
#include <vector>

using frame::Entry;
using frame::Failure;
using frame::Phase;
using frame::PluginFrame;

// Lets Phase be used as a test data column, also inside QVector, and be fetched again by QFETCH.
Q_DECLARE_METATYPE(frame::Phase)

namespace {

// The trailing space belongs to the prefix: expected journal lines are built by joining it
// directly to the text.
constexpr const char *kPrefix = "[Test] ";

/// Records what CreateField was asked for.
class RecordingFields : public hostdouble::RealTimeDouble {
public:
    // The name is kept as a std::string copy, so it stays valid after the caller's buffer is gone.
    struct Call {
        std::string name;
        int32_t kind, size;
        uint8_t flag;
    };
    std::vector<Call> calls;
    int32_t CreateField(const char *name, int32_t kind, int32_t size, uint8_t flag, int32_t *handle) override
    {
        // The request is recorded before it is passed on, so one that the base class refuses is
        // still listed. A null name is stored as an empty one.
        calls.push_back({name ? name : "", kind, size, flag});
        return RealTimeDouble::CreateField(name, kind, size, flag, handle);
    }
};

// One complete set of host objects. Tests declare it before the frame, so the objects outlive the
// frame that stores pointers to them.
struct Host {
    hostdouble::HostObjectDouble host;
    hostdouble::LogDouble log;
    RecordingFields realTime;
};

/// One host call through the frame, as a module's entry point makes it.
bool call(PluginFrame &f, Host &h, Entry entry)
{
    // Three entries bring arguments and have their own frame methods, while the others change the
    // phase through enter() alone. Interface requests pass no buffer and a count of 0, so only
    // their place in the order matters here.
    switch (entry) {
    case Entry::Initialize:
        return f.initialize(&h.host, &h.log);
    case Entry::InitializeRt:
        return f.initializeRt(&h.realTime);
    case Entry::RequestInterfaces:
        return f.requestInterfaces(nullptr, nullptr, 0);
    default:
        return f.enter(entry);
    }
}

using Calls = QVector<int>; // Entry values, in order
// Entries are kept as plain ints, so the list works as a test data column without registering
// Entry as a metatype. The tests cast each one back before making the call.
Calls calls(std::initializer_list<Entry> entries)
{
    Calls out;
    for (Entry e : entries)
        out.append(int(e));
    return out;
}

/// A module object for the export macro: records each call and answers a value of its own, or
/// throws when told to (a module's fault the host must never see as an exception).
struct RecordingModule {
    QStringList log;
    host::IHostObject *host = nullptr;
    bool throws = false;
    // The call is logged before the throw, so the log proves that the object was reached even when
    // the host only sees an error value.
    int32_t answer(const QString &call, int32_t value)
    {
        log << call;
        if (throws)
            throw std::runtime_error("module fault");
        return value;
    }
    // Keeps the host pointer so that a test can see the argument arrive. The answers 11 to 17
    // differ between methods, so an export wired to the wrong method returns a wrong number.
    int32_t initialize(host::IHostObject *h, host::ILogObject *) { host = h; return answer("initialize", 11); }
    int32_t initializeRt(void *, host::IRealTimeObject *) { return answer("initializeRt", 12); }
    int32_t requestInterfaces(host::InterfaceRequest *) { return answer("requestInterfaces", 13); }
    int32_t countRequestInterfaces() { return answer("count", 14); }
    int32_t run(uint32_t now) { return answer(QString("run %1").arg(now), 15); }
    int32_t terminate() { return answer("terminate", 16); }
    int32_t release() { return answer("release", 17); }
};
// The export functions work on this one object for the whole process, so a test that uses them
// assigns a fresh module first.
RecordingModule g_module;

} // namespace

// The eight exports as a plug-in library defines them.
ORVEX_PLUGIN_EXPORTS(g_module)

class FrameTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function and each data row. The journal is shared by the process and
    // would otherwise keep pointing at a log double that was destroyed with its test.
    void cleanup() { journal::attach(nullptr, kPrefix); }

    // The launcher's order, with and without interface records (it skips RequestInterfaces when
    // the count is 0) and with or without Terminate before Release.
    void phasesInTheHostsOrder_data()
    {
        QTest::addColumn<Calls>("sequence");
        QTest::addColumn<QVector<Phase>>("phases");
        // Each phase is the one expected after the call at the same position. Counting the
        // interfaces leaves the phase at RealTimeReady, and the second Run leaves it at Running.
        QTest::newRow("full order")
            << calls({Entry::Initialize, Entry::InitializeRt, Entry::CountRequestInterfaces,
                      Entry::RequestInterfaces, Entry::Run, Entry::Run, Entry::Terminate, Entry::Release})
            << QVector<Phase>{Phase::Initialised, Phase::RealTimeReady, Phase::RealTimeReady,
                              Phase::InterfacesRequested, Phase::Running, Phase::Running,
                              Phase::Terminated, Phase::Released};
        // Run may follow RealTimeReady directly, and Release may follow Running directly.
        QTest::newRow("no records, no Terminate")
            << calls({Entry::Initialize, Entry::InitializeRt, Entry::CountRequestInterfaces, Entry::Run,
                      Entry::Release})
            << QVector<Phase>{Phase::Initialised, Phase::RealTimeReady, Phase::RealTimeReady,
                              Phase::Running, Phase::Released};
        // Terminate is also in order when no Run has come before it.
        QTest::newRow("stopped before the first tick")
            << calls({Entry::Initialize, Entry::InitializeRt, Entry::Terminate, Entry::Release})
            << QVector<Phase>{Phase::Initialised, Phase::RealTimeReady, Phase::Terminated,
                              Phase::Released};
    }
    void phasesInTheHostsOrder()
    {
        QFETCH(Calls, sequence);
        QFETCH(QVector<Phase>, phases);
        Host h;
        PluginFrame f(kPrefix);
        QCOMPARE(f.phase(), Phase::NotLoaded);
        for (int i = 0; i < sequence.size(); ++i) {
            // The phase is compared after each step, so a wrong intermediate phase is caught even
            // if the last one is right. A refused call is reported by its entry name.
            QVERIFY2(call(f, h, Entry(sequence[i])), frame::entryName(Entry(sequence[i])));
            QCOMPARE(f.phase(), phases[i]);
        }
        QVERIFY(f.failures().empty());
        QVERIFY(h.log.texts().isEmpty()); // the frame adds no line of its own in order
        // The casts convert the doubles to the interface pointer types the frame stores, so that
        // both sides of the comparison have the same type.
        QCOMPARE(f.hostObject.load(), static_cast<host::IHostObject *>(&h.host));
        QCOMPARE(f.logObject.load(), static_cast<host::ILogObject *>(&h.log));
        QCOMPARE(f.realTimeObject.load(), static_cast<host::IRealTimeObject *>(&h.realTime));
    }

    void outOfOrder_data()
    {
        QTest::addColumn<Calls>("before");
        QTest::addColumn<int>("offending");
        QTest::addColumn<Phase>("phase"); // where the frame stays
        QTest::newRow("Run before Initialize_RT") << calls({Entry::Initialize}) << int(Entry::Run)
                                                  << Phase::Initialised;
        QTest::newRow("Run before Initialize") << calls({}) << int(Entry::Run) << Phase::NotLoaded;
        // The refused Initialize must not set a running frame back: the phase stays at Running.
        QTest::newRow("a second Initialize")
            << calls({Entry::Initialize, Entry::InitializeRt, Entry::Run}) << int(Entry::Initialize)
            << Phase::Running;
        QTest::newRow("Initialize_RT twice") << calls({Entry::Initialize, Entry::InitializeRt})
                                             << int(Entry::InitializeRt) << Phase::RealTimeReady;
        // Interface records belong before the first Run, so asking for them later is refused and
        // the frame stays in Running.
        QTest::newRow("records after the first tick")
            << calls({Entry::Initialize, Entry::InitializeRt, Entry::Run})
            << int(Entry::RequestInterfaces) << Phase::Running;
        QTest::newRow("Run after Terminate")
            << calls({Entry::Initialize, Entry::InitializeRt, Entry::Run, Entry::Terminate})
            << int(Entry::Run) << Phase::Terminated;
        // The first Release is in order straight after Initialize, so only the second one counts
        // as offending.
        QTest::newRow("Release twice") << calls({Entry::Initialize, Entry::Release}) << int(Entry::Release)
                                       << Phase::Released;
    }
    void outOfOrder()
    {
        QFETCH(Calls, before);
        QFETCH(int, offending);
        QFETCH(Phase, phase);
        Host h;
        PluginFrame f(kPrefix);
        // The preparing calls must all succeed. Otherwise the single failure counted below could
        // come from one of them.
        for (int e : before)
            QVERIFY(call(f, h, Entry(e)));
        const QString name = QString::fromLatin1(frame::entryName(Entry(offending)));
        // Repeated, as the tick repeats Run: refused each time, reported once.
        QVERIFY(!call(f, h, Entry(offending)));
        // The second refusal returns false again but adds neither a failure nor a journal line.
        QVERIFY(!call(f, h, Entry(offending)));
        QCOMPARE(f.phase(), phase);
        const std::vector<Failure> failures = f.failures();
        QCOMPARE(int(failures.size()), 1);
        QCOMPARE(failures[0].kind, Failure::Kind::OutOfOrder);
        // The failure records the phase in which the call was refused, and a refused call leaves
        // that phase unchanged.
        QCOMPARE(failures[0].phase, phase);
        QCOMPARE(failures[0].subject, name);
        const QString line = QStringLiteral("E [Test] Вызов %1 вне порядка (этап %2)")
                                 .arg(name, QLatin1String(frame::phaseName(phase)));
        // In the row with no preparing call the frame has not been given a log object, so the
        // failure can be read only through failures().
        if (before.isEmpty()) // no journal yet: the reason is only kept
            QVERIFY(h.log.texts().isEmpty());
        else
            QCOMPARE(h.log.texts(), QStringList{line});
    }

    // Initialize out of order still takes the host's new objects: they are the valid ones now.
    void aSecondInitializeTakesTheNewObjects()
    {
        // Two separate hosts make it visible which log and which host object the frame uses after
        // the second call.
        Host first, second;
        PluginFrame f(kPrefix);
        QVERIFY(f.initialize(&first.host, &first.log));
        // The call returns false for being out of order and still replaces the stored pointers, so
        // callers must not read false as "nothing changed".
        QVERIFY(!f.initialize(&second.host, &second.log));
        QCOMPARE(f.hostObject.load(), static_cast<host::IHostObject *>(&second.host));
        journal::info(QStringLiteral("после"));
        // The complaint about the second Initialize is already in the second log, so the journal
        // has to switch to the new object before the failure is reported.
        QCOMPARE(second.log.texts(),
                 (QStringList{"E [Test] Вызов Initialize вне порядка (этап Initialised)", "[Test] после"}));
        QVERIFY(first.log.texts().isEmpty());
    }

    // Many tick threads at the first tick: every one is in order, the phase moves once.
    void concurrentFirstTicks()
    {
        Host h;
        PluginFrame f(kPrefix);
        f.initialize(&h.host, &h.log);
        f.initializeRt(&h.realTime);
        // The threads only count refusals and the test thread compares the sum. A failed QCOMPARE
        // inside a worker would return from the lambda and not from the test.
        std::atomic<int> refused{0};
        std::vector<std::thread> ticks;
        // Four threads make 200 calls each, 800 in all. The calls that race to move the phase from
        // RealTimeReady to Running are the critical ones, and a loser of that race must not be
        // refused.
        for (int t = 0; t < 4; ++t)
            ticks.emplace_back([&] {
                for (int i = 0; i < 200; ++i)
                    refused += f.enter(Entry::Run) ? 0 : 1;
            });
        // All threads are joined before the counter and the frame are read, and a std::thread
        // destroyed while still joinable would end the process.
        for (std::thread &t : ticks)
            t.join();
        QCOMPARE(refused.load(), 0);
        QCOMPARE(f.phase(), Phase::Running);
        QVERIFY(f.failures().empty());
    }

    void openFieldBySpec()
    {
        Host h;
        PluginFrame f(kPrefix);
        f.initialize(&h.host, &h.log);
        f.initializeRt(&h.realTime);
        const frame::FieldResult names = f.openField(sharedfields::kSceneObjectNames);
        // A FieldResult converts to true when the field was opened. It then has a handle of 0 or
        // more and no failure.
        QVERIFY(names);
        QVERIFY(names.handle >= 0);
        QVERIFY(!names.failure);
        QCOMPARE(int(h.realTime.calls.size()), 1);
        // Name, kind, size and flag must reach CreateField exactly as the field's description
        // gives them.
        QCOMPARE(h.realTime.calls[0].name, std::string("SceneObjectsNames"));
        QCOMPARE(h.realTime.calls[0].kind, 12);
        QCOMPARE(h.realTime.calls[0].size, 32);
        QCOMPARE(int(h.realTime.calls[0].flag), 1);
        // The built name is held in a variable because named() receives only a character pointer,
        // which must stay valid while the field is opened.
        const std::string alive = sharedfields::aliveFieldName("Plotter");
        QVERIFY(f.openField(sharedfields::kAlive.named(alive.c_str())));
        QVERIFY(h.realTime.exists("Plotter_Alive"));
        QVERIFY(f.failures().empty());
    }

    void aFieldThatCannotBeCreated_data()
    {
        QTest::addColumn<bool>("withRealTime");
        QTest::addColumn<QString>("text");
        QTest::newRow("host refuses, with a journal text") << true << "Поле TORVEX_CM в Shared memory не создано";
        QTest::newRow("host refuses, kept silently") << true << "";
        // This row has no real-time object at all and must end with the same failure and the same
        // text as a refusal by the host.
        QTest::newRow("no real-time object") << false << "Поле TORVEX_CM в Shared memory не создано";
    }
    void aFieldThatCannotBeCreated()
    {
        QFETCH(bool, withRealTime);
        QFETCH(QString, text);
        Host h;
        // Both fields are refused by name, so the last step can fail on a different field than the
        // loop does.
        h.realTime.refused = {sharedfields::kMainStruct.name, sharedfields::kModelTime.name};
        PluginFrame f(kPrefix);
        f.initialize(&h.host, &h.log);
        // Even a null real-time object moves the phase on, since the failure below is expected to
        // carry RealTimeReady.
        f.initializeRt(withRealTime ? &h.realTime : nullptr);
        // Both attempts return the full failure to the caller, but the frame's list and the
        // journal take it only once. A module that retries on each tick therefore does not flood
        // the log.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const frame::FieldResult r = f.openField(sharedfields::kMainStruct, text);
            QVERIFY(!r);
            QCOMPARE(r.handle, -1);
            QVERIFY(r.failure);
            QCOMPARE(r.failure->kind, Failure::Kind::FieldNotCreated);
            QCOMPARE(r.failure->subject, QStringLiteral("ORVEX_MainStruct"));
            QCOMPARE(r.failure->phase, Phase::RealTimeReady);
        }
        QCOMPARE(int(f.failures().size()), 1);
        // An empty text keeps the journal silent, while the failure itself is still stored.
        QCOMPARE(h.log.texts(), text.isEmpty() ? QStringList{} : QStringList{"E [Test] " + text});
        // Another field's failure is a reason of its own.
        QVERIFY(!f.openField(sharedfields::kModelTime));
        // Repeats are recognised per field, so the refusal of kModelTime is added as a second
        // entry.
        QCOMPARE(int(f.failures().size()), 2);
    }

    void interfaceRecordsByteForByte()
    {
        const frame::RequestSpec wanted[] = {{"TypeLib.A", "A.dll", 1}, {"TypeLib.B", "Class.B", 0}};
        host::InterfaceRequest records[2];
        // The buffer starts full of 0x5A, so a byte the frame leaves unwritten behind a short name
        // shows up in the comparison.
        std::memset(records, 0x5A, sizeof records);
        PluginFrame f(kPrefix);
        // Out of order (no Initialize) the records are still written.
        QVERIFY(!f.requestInterfaces(records, wanted, 2));
        // A record takes 128 + 64 + 1 = 193 bytes, and the second must follow the first without
        // padding, 386 bytes in all.
        const QByteArray bytes(reinterpret_cast<const char *>(records), 2 * 193);
        const auto record = [](const QByteArray &id, const QByteArray &library, char flag) {
            // Each name is padded with zeros to its full field width, and the flag is the last
            // byte of the record.
            return id + QByteArray(128 - id.size(), '\0') + library + QByteArray(64 - library.size(), '\0') + flag;
        };
        QCOMPARE(bytes, record("TypeLib.A", "A.dll", '\1') + record("TypeLib.B", "Class.B", '\0'));
        f.requestInterfaces(nullptr, wanted, 2); // a host without a buffer gets nothing written
    }

    void lookupAsksTheHost()
    {
        Host h;
        int object = 0;
        h.host.registerInterface("TypeLib.X", "X.Class", "x", &object);
        PluginFrame f(kPrefix);
        // With no host object stored yet, lookup has to return null without calling anything.
        QCOMPARE(f.lookup("TypeLib.X", "X.Class", "x"), static_cast<void *>(nullptr)); // no host yet
        f.initialize(&h.host, &h.log);
        QCOMPARE(f.lookup("TypeLib.X", "X.Class", "x"), static_cast<void *>(&object));
        // Only the third string differs from the registered one, so it has to take part in the
        // match.
        QCOMPARE(f.lookup("TypeLib.X", "X.Class", "y"), static_cast<void *>(nullptr));
    }

    // The journal carries the module's prefix from Initialize on; reset() leaves it attached.
    void journalPrefix()
    {
        Host h;
        PluginFrame f(kPrefix);
        QCOMPARE(QByteArray(f.journalPrefix()), QByteArray(kPrefix));
        // This line is written before a log is attached and must not appear later: only the three
        // lines that follow Initialize are counted.
        journal::info(QStringLiteral("до"));
        f.initialize(&h.host, &h.log);
        journal::info(QStringLiteral("Инициализация (Initialize)"));
        journal::error(QStringLiteral("ошибка"));
        // The reset clears the phase and the host pointer but not the journal, so the next line
        // still arrives with its prefix.
        f.reset();
        QCOMPARE(f.phase(), Phase::NotLoaded);
        QVERIFY(!f.hostObject.load());
        journal::info(QStringLiteral("после сброса"));
        const std::vector<hostdouble::LogLine> lines = h.log.lines();
        QCOMPARE(int(lines.size()), 3);
        // The raw bytes are compared as well, because the host's log receives text in the local
        // 8-bit encoding and not in UTF-16.
        QCOMPARE(lines[0].bytes, QByteArray("[Test] ") + QStringLiteral("Инициализация (Initialize)").toLocal8Bit());
        QVERIFY(!lines[0].error);
        QCOMPARE(h.log.texts().mid(1), (QStringList{"E [Test] ошибка", "[Test] после сброса"}));
    }

    // Each export reaches the module object with its arguments and answers the object's value.
    void exportsOverAModuleObject()
    {
        Host h;
        // Starts from an empty call log and a null host, whatever an earlier test left in the
        // shared object.
        g_module = RecordingModule();
        int unused = 0;
        QCOMPARE(Initialize(&h.host, &h.log, &unused), 11);
        QCOMPARE(g_module.host, static_cast<host::IHostObject *>(&h.host));
        QCOMPARE(Initialize_RT(nullptr, &h.realTime), 12);
        QCOMPARE(get_CountRequestInterfaces(), 14);
        QCOMPARE(RequestInterfaces(nullptr), 13);
        // 4000000000 is above the largest signed 32-bit value, 2147483647. Passed on as a signed
        // number it would be logged as -294967296.
        QCOMPARE(Run(4000000000u), 15);
        QCOMPARE(Terminate(), 16);
        QCOMPARE(Release(), 17);
        // This export answers 0 and leaves no entry in the module's log, so the list below holds
        // seven calls and not eight.
        QCOMPARE(UnloadedObject(&unused, &unused), 0);
        QCOMPARE(g_module.log, (QStringList{"initialize", "initializeRt", "count", "requestInterfaces",
                                            "run 4000000000", "terminate", "release"}));
    }

    // An exception inside the module ends at the export: the host gets -1 from every entry point.
    void exportsKeepExceptionsFromTheHost()
    {
        Host h;
        g_module = RecordingModule();
        // Set after the fresh assignment, which would otherwise put the flag back to false.
        g_module.throws = true;
        QCOMPARE(Initialize(&h.host, &h.log, nullptr), -1);
        QCOMPARE(Initialize_RT(nullptr, &h.realTime), -1);
        QCOMPARE(get_CountRequestInterfaces(), -1);
        QCOMPARE(RequestInterfaces(nullptr), -1);
        QCOMPARE(Run(1), -1);
        QCOMPARE(Terminate(), -1);
        QCOMPARE(Release(), -1);
        // All seven calls reached the module, so each -1 comes from a caught exception and not
        // from an export that skipped the object.
        QCOMPARE(g_module.log.size(), 7);
    }
};

// The frame and its doubles need no widgets, so a core application without a display is enough.
QTEST_GUILESS_MAIN(FrameTest)
#include "tst_frame.moc"

// ORVEX's tick with 16 watched modules against the bare minimum of the same work, and the tick's
// tail latency while another thread changes the main structure 1000 times a second. Every run is
// repeated three times and the best counts; the verdicts follow the console report.
#include "bench/AimReport.h"
#include "contracts/SharedFieldNames.h"
#include "plugin/OrvexPlugin.h"
#include "state/OrvexState.h"
#include "platform/launcher/SharedFields.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kModules = 16;

/// The process-wide state wired to the launcher's real-time object with 16 live modules, as the
/// GUI thread leaves it; the GUI itself is never started (not initialised).
struct Rig {
    launcher::SharedFields fields;
    std::vector<int32_t> aliveHandles;
    int32_t mainHandle = -1;
    int32_t timeHandle = -1;

    Rig()
    {
        OrvexState &s = orvexState();
        s.reset();
        s.realTimeObject = &fields;
        fields.CreateField(sharedfields::kMainStruct.name, sharedfields::kFieldKind, sharedfields::kMainStruct.size, 0, &mainHandle);
        fields.CreateField(sharedfields::kModelTime.name, sharedfields::kFieldKind, sharedfields::kModelTime.size, 0, &timeHandle);
        s.mainHandle = mainHandle;
        s.timeHandle = timeHandle;
        s.timeManager = true;
        s.setMode(1);
        s.setState(RunState::Run);
        s.setIcPath(QStringLiteral("/data/project/IC/scene.xml"));
        QStringList names;
        for (int i = 0; i < kModules; ++i)
            names.append(QStringLiteral("Module%1").arg(i));
        s.moduleConfig().setModuleNames(names);
        s.moduleConfig().buildLiveness(&fields);
        for (const ModuleLiveness &m : s.moduleConfig().liveness()) {
            const uint32_t now = 0;
            fields.WriteField(m.handle, &now, 4);
            aliveHandles.push_back(m.handle);
        }
    }
    ~Rig() { orvexState().reset(); }
};

void BM_OrvexRun16Modules(benchmark::State &state)
{
    Rig rig;
    uint32_t now = 0;
    for (auto _ : state)
        orvexplugin::run(now += 10);
    benchmark::DoNotOptimize(orvexState().modelTime.load());
}
BENCHMARK(BM_OrvexRun16Modules)->Repetitions(3);

// The least a tick can do through the host: write the 264-byte structure, read 16 counters.
void BM_BareMinimumThroughHost(benchmark::State &state)
{
    Rig rig;
    TORVEX_CM cm{};
    for (auto _ : state) {
        rig.fields.WriteField(rig.mainHandle, &cm, int32_t(sizeof cm));
        for (int32_t h : rig.aliveHandles) {
            uint32_t counter;
            rig.fields.ReadField(h, &counter);
            benchmark::DoNotOptimize(counter);
        }
    }
}
BENCHMARK(BM_BareMinimumThroughHost)->Repetitions(3);

// The same bytes moved in plain memory: a 264-byte copy and 16 four-byte reads.
void BM_BareMinimumPlainMemory(benchmark::State &state)
{
    alignas(64) char source[sizeof(TORVEX_CM)] = {};
    alignas(64) char dest[sizeof(TORVEX_CM)];
    std::array<uint32_t, kModules> counters{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(source);
        std::memcpy(dest, source, sizeof dest);
        benchmark::DoNotOptimize(dest);
        for (const uint32_t &c : counters) {
            uint32_t v = c;
            benchmark::DoNotOptimize(v);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareMinimumPlainMemory)->Repetitions(3);

/// Latency histogram in 10 ns buckets up to 1 ms.
struct Histogram {
    static constexpr int kBuckets = 100000;
    std::vector<uint64_t> counts = std::vector<uint64_t>(kBuckets + 1, 0);
    uint64_t total = 0;
    void add(std::chrono::nanoseconds d)
    {
        const auto b = std::min<int64_t>(d.count() / 10, kBuckets);
        ++counts[std::size_t(b)];
        ++total;
    }
    double percentileUs(double p) const
    {
        const uint64_t rank = uint64_t(double(total) * p);
        uint64_t seen = 0;
        for (int b = 0; b <= kBuckets; ++b) {
            seen += counts[std::size_t(b)];
            if (seen > rank)
                return (b + 1) * 10 / 1000.0;
        }
        return kBuckets * 10 / 1000.0;
    }
};

/// Runs ticks back to back for the benchmark's duration while a writer changes the structure
/// (range 0: 1 = 1000 times a second, 0 = as fast as it can), and reports the per-tick p50 and
/// p99.99.
template <class Tick, class Change>
void tailUnderWriter(benchmark::State &state, Tick tick, Change change)
{
    std::atomic<bool> stop{false};
    const bool paced = state.range(0) != 0;
    std::thread writer([&] {
        for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
            change(i);
            if (paced)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    Histogram h;
    uint32_t now = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        tick(now += 10);
        h.add(std::chrono::steady_clock::now() - t0);
    }
    stop = true;
    writer.join();
    state.counters["p50_us"] = h.percentileUs(0.5);
    state.counters["p99.99_us"] = h.percentileUs(0.9999);
}

void BM_TickTailWithWriter(benchmark::State &state)
{
    Rig rig;
    tailUnderWriter(
        state, [](uint32_t now) { orvexplugin::run(now); },
        [](int i) {
            OrvexState &s = orvexState();
            s.setState(i & 1 ? RunState::Pause : RunState::Run);
            s.setIcPath(i & 1 ? QStringLiteral("/data/a.xml") : QStringLiteral("/data/project/b.xml"));
        });
}
BENCHMARK(BM_TickTailWithWriter)->Arg(1)->MinTime(0.7)->Repetitions(3)->UseRealTime();

// The same ticks with nobody writing: the machine's own noise in the tail.
void BM_TickTailAlone(benchmark::State &state)
{
    Rig rig;
    tailUnderWriter(state, [](uint32_t now) { orvexplugin::run(now); }, [](int) {});
}
BENCHMARK(BM_TickTailAlone)->Arg(1)->MinTime(0.7)->Repetitions(3)->UseRealTime();

// For comparison: the same copy guarded by a fair std::mutex. The writer builds the path text
// first and holds the lock only for its change of the structure, as the sequence lock's writer
// does; a lock held around the text conversion would make the reference look worse than it is.
void BM_MutexCopyTailWithWriter(benchmark::State &state)
{
    Rig rig;
    std::mutex lock;
    TORVEX_CM shared{};
    tailUnderWriter(
        state,
        [&](uint32_t) {
            TORVEX_CM copy;
            {
                std::lock_guard<std::mutex> g(lock);
                copy = shared;
            }
            rig.fields.WriteField(rig.mainHandle, &copy, int32_t(sizeof copy));
        },
        [&](int i) {
            const QByteArray path = (i & 1 ? QStringLiteral("/data/a.xml") : QStringLiteral("/data/project/b.xml")).toLocal8Bit();
            std::lock_guard<std::mutex> g(lock);
            shared.state = i & 1 ? 2 : 3;
            records::copyText(shared.icPath, sizeof shared.icPath, path.constData(), std::size_t(path.size()));
        });
}
BENCHMARK(BM_MutexCopyTailWithWriter)->Arg(1)->Arg(0)->MinTime(0.7)->Repetitions(3)->UseRealTime();

// The structure's copy alone through the sequence lock, with the same writers as above.
void BM_SeqlockCopyTailWithWriter(benchmark::State &state)
{
    Rig rig;
    tailUnderWriter(
        state,
        [&](uint32_t) {
            const TORVEX_CM copy = orvexState().mainStruct();
            rig.fields.WriteField(rig.mainHandle, &copy, int32_t(sizeof copy));
        },
        [](int i) {
            OrvexState &s = orvexState();
            s.setState(i & 1 ? RunState::Pause : RunState::Run);
            s.setIcPath(i & 1 ? QStringLiteral("/data/a.xml") : QStringLiteral("/data/project/b.xml"));
        });
}
BENCHMARK(BM_SeqlockCopyTailWithWriter)->Arg(1)->Arg(0)->MinTime(0.7)->Repetitions(3)->UseRealTime();

void printAims(const benchaim::Collector &c)
{
    benchaim::atMost("tick-cost", benchaim::ratio(c.cpuNs("BM_OrvexRun16Modules"), c.cpuNs("BM_BareMinimumThroughHost")), 2.0,
                     "the bare minimum through the host (CPU time per tick)");
    const char *p = "p99.99_us";
    benchaim::atMost("tick-tail-writer",
                     benchaim::ratio(c.counter("BM_TickTailWithWriter/1", p), c.counter("BM_TickTailAlone/1", p)), 2.0,
                     "the tick's p99.99 with nobody writing (writer at 1 kHz)");
    benchaim::atMost("seqlock-copy-tail",
                     benchaim::ratio(c.counter("BM_SeqlockCopyTailWithWriter/1", p), c.counter("BM_MutexCopyTailWithWriter/1", p)),
                     1.5, "a fair std::mutex's p99.99 (writer at 1 kHz)");
    // The fair reference costs the same per copy: say so, with the figures of this run.
    for (const char *arg : {"1", "0"}) {
        const double seq = c.realNs(std::string("BM_SeqlockCopyTailWithWriter/") + arg);
        const double mutex = c.realNs(std::string("BM_MutexCopyTailWithWriter/") + arg);
        const double r = benchaim::ratio(seq, mutex);
        const double tail = benchaim::ratio(c.counter(std::string("BM_SeqlockCopyTailWithWriter/") + arg, p),
                                            c.counter(std::string("BM_MutexCopyTailWithWriter/") + arg, p));
        if (r != r)
            continue;
        std::printf("note: %s writer: a fair std::mutex copy is %s the sequence lock's (%.0f ns against %.0f ns per copy, "
                    "%.2fx; p99.99 %.2fx); the sequence lock is kept so that the tick never waits for the GUI thread\n",
                    arg[0] == '1' ? "1 kHz" : "flooding", r <= 1.5 && r >= 1.0 / 1.5 ? "as fast as" : (r < 1.0 ? "slower than" : "faster than"),
                    mutex, seq, r, tail);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return benchaim::run(argc, argv, printAims);
}

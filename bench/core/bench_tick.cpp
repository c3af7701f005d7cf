// ORVEX's tick with 16 watched modules against the bare minimum of the same work, and the tick's
// tail latency while another thread changes the main structure 1000 times a second.
#include "contracts/SharedFieldNames.h"
#include "core/OrvexPlugin.h"
#include "core/OrvexState.h"
#include "platform/launcher/SharedFields.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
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
BENCHMARK(BM_OrvexRun16Modules);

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
BENCHMARK(BM_BareMinimumThroughHost);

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
BENCHMARK(BM_BareMinimumPlainMemory);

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
BENCHMARK(BM_TickTailWithWriter)->Arg(1)->MinTime(2.0)->UseRealTime();

// The same ticks with nobody writing: the machine's own noise in the tail.
void BM_TickTailAlone(benchmark::State &state)
{
    Rig rig;
    tailUnderWriter(state, [](uint32_t now) { orvexplugin::run(now); }, [](int) {});
}
BENCHMARK(BM_TickTailAlone)->Arg(1)->MinTime(2.0)->UseRealTime();

// For comparison: the same copy guarded by a plain mutex that the writer holds for its change,
// including building the path text (what a GUI-side lock naturally covers).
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
            std::lock_guard<std::mutex> g(lock);
            const QByteArray path = (i & 1 ? QStringLiteral("/data/a.xml") : QStringLiteral("/data/project/b.xml")).toLocal8Bit();
            shared.state = i & 1 ? 2 : 3;
            records::copyText(shared.icPath, sizeof shared.icPath, path.constData(), std::size_t(path.size()));
        });
}
BENCHMARK(BM_MutexCopyTailWithWriter)->Arg(1)->Arg(0)->MinTime(2.0)->UseRealTime();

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
BENCHMARK(BM_SeqlockCopyTailWithWriter)->Arg(1)->Arg(0)->MinTime(2.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

// What Scenelink costs the host's tick with a loaded demo scene (the tick itself and the engine's
// publishing of every object's values), and one walk of the scene into the catalogue. The
// reference is the host's tick period of 10 ms: report each figure as a share of it.

#include "contracts/SharedFieldNames.h"
#include "platform/engine/TellurnEngine.h"
#include "scenelink/Bridge.h"
#include "scenelink/BridgeState.h"
#include "scenelink/Exports.h"
#include "tests/support/HostDouble.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

class EngineHost : public hostdouble::HostObjectDouble {
public:
    int32_t GetInterface(const char *iid, const char *cls, const char *name, void **out) override
    {
        *out = HostProvider_GetInterface(iid, cls, name);
        return *out ? 0 : -1;
    }
};

struct LoadedScene {
    EngineHost host;
    hostdouble::LogDouble log;
    hostdouble::RealTimeDouble rt;
    uint32_t now = 5000;

    LoadedScene()
    {
        HostProvider_Configure("LoadingMs", "0", &log);
        Initialize(&host, &log, nullptr);
        Initialize_RT(nullptr, &rt);
        setState(RunState::Init);
        while (!scenelink::bridge().engineLoaded.load()) {
            Run(now += 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        setState(RunState::Pause);
    }
    void setState(RunState state)
    {
        TORVEX_CM cm{};
        cm.state = int32_t(state);
        const char path[] = ORVEX_SOURCE_DIR "/demo/project/IC/Polygon_day.xml";
        records::copyText(cm.icPath, sizeof cm.icPath, path, sizeof path - 1);
        rt.write(sharedfields::kMainStruct.name, cm);
        rt.write(sharedfields::kModelTime.name, int32_t(0));
    }
};

LoadedScene &scene()
{
    static LoadedScene s;
    return s;
}

void BM_TickWithLoadedScene(benchmark::State &state)
{
    LoadedScene &s = scene();
    for (auto _ : state)
        Run(s.now += 10);
}
BENCHMARK(BM_TickWithLoadedScene);

void BM_CatalogueWalk(benchmark::State &state)
{
    LoadedScene &s = scene();
    for (auto _ : state) {
        scenelink::buildCatalogue();
        state.PauseTiming();
        s.log.clear(); // the walk's journal lines would pile up in the double
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CatalogueWalk);

} // namespace

BENCHMARK_MAIN();

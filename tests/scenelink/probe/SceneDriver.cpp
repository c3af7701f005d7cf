// A probe module for launcher runs: it plays ORVEX's part towards Scenelink. It puts the main
// structure into init with the IC named by SCENE_DRIVER_IC, waits until Scenelink's liveness
// shows the load finished, switches to pause, asks Scenelink's extension for the catalogue and
// moves the controlled object named by SCENE_DRIVER_OBJECT once, then ends the run.

#include "contracts/HostInterface.h"
#include "contracts/ExchangeRecords.h"
#include "contracts/SharedFieldNames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
host::IHostObject *g_host = nullptr;
host::ILogObject *g_log = nullptr;
host::IRealTimeObject *g_rt = nullptr;
int32_t g_main = -1, g_time = -1, g_alive = -1;
int g_phase = 0;
int g_pauseTicks = 0;

void say(const std::string &line)
{
    if (g_log != nullptr)
        g_log->LogInfo(("SceneDriver: " + line).c_str());
}

void writeState(RunState state)
{
    TORVEX_CM cm{};
    cm.mode = 1;
    cm.state = int32_t(state);
    const char *ic = std::getenv("SCENE_DRIVER_IC");
    if (ic != nullptr)
        records::copyText(cm.icPath, sizeof cm.icPath, ic, std::strlen(ic));
    g_rt->WriteField(g_main, &cm, sizeof cm);
    const int32_t time = 0;
    g_rt->WriteField(g_time, &time, sizeof time);
}
} // namespace

ORVEX_EXPORT int32_t Initialize(host::IHostObject *hostObject, host::ILogObject *log, void *)
{
    g_host = hostObject;
    g_log = log;
    return 0;
}

ORVEX_EXPORT int32_t Initialize_RT(void *, host::IRealTimeObject *rt)
{
    g_rt = rt;
    using namespace sharedfields;
    const std::string alive = aliveFieldName(kScenelinkModule);
    rt->CreateField(kMainStruct.name, kFieldKind, kMainStruct.size, kMainStruct.flag, &g_main);
    rt->CreateField(kModelTime.name, kFieldKind, kModelTime.size, kModelTime.flag, &g_time);
    rt->CreateField(alive.c_str(), kFieldKind, kAlive.size, kAlive.flag, &g_alive);
    return 0;
}

ORVEX_EXPORT int32_t RequestInterfaces(host::InterfaceRequest *) { return 0; }
ORVEX_EXPORT int32_t get_CountRequestInterfaces() { return 0; }
ORVEX_EXPORT int32_t Terminate() { return 0; }
ORVEX_EXPORT int32_t Release() { return 0; }
ORVEX_EXPORT int32_t UnloadedObject(void *, void *) { return 0; }

ORVEX_EXPORT int32_t Run(uint32_t now)
{
    if (g_rt == nullptr || g_main == -1)
        return 0;
    if (g_phase == 0) {
        writeState(RunState::Init);
        int32_t size = 0;
        g_rt->QueryField(g_alive, &size);
        uint32_t alive = 0;
        if (size >= 4)
            g_rt->ReadField(g_alive, &alive);
        // -2 ("nothing loaded") would pass the age test while the host's clock is young.
        if (size >= 4 && int32_t(alive) != -2 && uint32_t(now - alive) < 1000u) {
            say("Scenelink loaded"); // ASCII: the host takes local 8-bit text, this source is UTF-8
            writeState(RunState::Pause);
            g_phase = 1;
        }
    } else if (g_phase == 1 && ++g_pauseTicks == 5) {
        void *out = nullptr;
        g_host->GetInterface(host::kExtensionInterfaceId, "Scenelink.dll", "Scenelink", &out);
        auto *extension = static_cast<host::IOrvexExtension *>(out);
        if (extension == nullptr) {
            say("no extension");
        } else {
            int mtm = -1;
            unsigned rli = 0;
            std::vector<TypeLib::MTM_Object> objects;
            std::vector<TypeLib::RLI> targets;
            extension->GetMTMObjects(&mtm, &objects);
            extension->GetRLIstructs(&rli, &targets);
            say("MTM " + std::to_string(mtm) + " RLI " + std::to_string(rli));
            // The name comes in the local 8-bit code page the host speaks, which the environment
            // gives on every platform (a literal in this UTF-8 source would not be it on Windows).
            const char *object = std::getenv("SCENE_DRIVER_OBJECT");
            extension->SetObjectParams(object != nullptr ? object : "", 1, 2, 3, 10, 20, 30);
        }
        g_phase = 2;
        g_host->NotifyGuiEnded();
    }
    return 0;
}

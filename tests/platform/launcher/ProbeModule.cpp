// A tiny plug-in for the launcher's tests. Its module name is its own file name without "lib" and
// ".so", so copies of one library play several modules. It logs each entry point, writes its
// liveness field on every tick, and is steered by the environment:
//   PROBE_STOP=<name>      that module calls NotifyGuiEnded on its fifth tick
//   PROBE_ASK=<name>       that module asks, on its first tick, for the extension of every module
//                          in PROBE_ASK_LIST (comma-separated) and for the provider's "ProbeClass"
#include "contracts/HostInterface.h"
#include "contracts/ExchangeRecords.h"
#include "contracts/SharedFieldNames.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Initialize sets g_host and g_log, Initialize_RT sets g_rt. Run uses g_host and g_rt without a
// null test, so both calls must come before the first tick. A copy loaded from another file has
// its own set of these variables.
host::IHostObject *g_host = nullptr;
host::ILogObject *g_log = nullptr;
host::IRealTimeObject *g_rt = nullptr;
// CreateField gets the address of this handle in Initialize_RT, and Run passes its value to
// WriteField.
int32_t g_alive = -1;
int g_ticks = 0;

// Asks the loader which library holds this function's own address, then trims the path:
// "/x/probes/libProbeA.so" becomes "libProbeA.so", then "ProbeA". The result is "?" if the loader
// cannot tell.
std::string selfName()
{
    std::string file;
#if defined(_WIN32)
    HMODULE self = nullptr;
    char path[MAX_PATH] = {};
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&selfName), &self)
        || GetModuleFileNameA(self, path, MAX_PATH) == 0)
        return "?";
    file = path;
    file = file.substr(file.find_last_of("\\/") + 1);
    const char *suffix = ".dll";
#else
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&selfName), &info) || !info.dli_fname)
        return "?";
    file = info.dli_fname;
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // kept.
    file = file.substr(file.find_last_of('/') + 1);
    const char *suffix = ".so";
#endif
    if (file.rfind("lib", 0) == 0)
        file = file.substr(3);
    const auto dot = file.find(suffix);
    return dot == std::string::npos ? file : file.substr(0, dot);
}

const std::string &name()
{
    static const std::string n = selfName();
    return n;
}

// Text logged before Initialize has stored the logger is dropped silently.
void log(const std::string &text)
{
    if (g_log)
        g_log->LogInfo(("[probe " + name() + "] " + text).c_str());
}

bool envIs(const char *var)
{
    const char *v = std::getenv(var);
    return v && name() == v;
}

// Cuts the list at its commas: "ProbeB,Missing" gives "ProbeB" and leaves "Missing", whose search
// finds no comma, so substr takes all of it and the loop ends. An unset list goes straight to the
// ProbeClass lookup.
void ask()
{
    const char *list = std::getenv("PROBE_ASK_LIST");
    std::string rest = list ? list : "";
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string module = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        // Starts non-null, so "none" is logged only if GetInterface itself writes null.
        void *out = reinterpret_cast<void *>(1);
        g_host->GetInterface(host::kExtensionInterfaceId, (module + ".dll").c_str(), module.c_str(), &out);
        log("extension " + module + (out ? ": found" : ": none"));
        // Six different numbers make a swapped or lost argument visible in the line the receiver
        // logs.
        if (out)
            static_cast<host::IOrvexExtension *>(out)->SetObjectParams(name().c_str(), 1, 2, 3, 4, 5, 6);
    }
    void *object = reinterpret_cast<void *>(1);
    g_host->GetInterface("IProbe", "ProbeClass", "probe object", &object);
    // The cast relies on ProbeProvider answering "ProbeClass" with a pointer to a C string.
    log(std::string("ProbeClass: ") + (object ? static_cast<const char *>(object) : "none"));
}

} // namespace

ORVEX_EXPORT int32_t Initialize(host::IHostObject *hostObject, host::ILogObject *logObject, void *)
{
    g_host = hostObject;
    g_log = logObject;
    log("Initialize");
    return 0;
}

ORVEX_EXPORT int32_t Initialize_RT(void *, host::IRealTimeObject *realTime)
{
    g_rt = realTime;
    const std::string alive = sharedfields::aliveFieldName(name());
    g_rt->CreateField(alive.c_str(), sharedfields::kFieldKind, sharedfields::kAlive.size,
                      sharedfields::kAlive.flag, &g_alive);
    log("Initialize_RT");
    return 0;
}

// Must equal the number of elements RequestInterfaces fills; it writes requests[0] alone.
ORVEX_EXPORT int32_t get_CountRequestInterfaces()
{
    return 1;
}

ORVEX_EXPORT int32_t RequestInterfaces(host::InterfaceRequest *requests)
{
    records::copyText(requests[0].interfaceId, sizeof requests[0].interfaceId, "IProbe", 6);
    records::copyText(requests[0].libraryName, sizeof requests[0].libraryName, "ProbeClass", 10);
    requests[0].flag = 1;
    log("RequestInterfaces");
    return 0;
}

ORVEX_EXPORT int32_t Run(uint32_t now)
{
    if (++g_ticks == 1) {
        log("first Run");
        if (envIs("PROBE_ASK"))
            ask();
    }
    // The equality test makes this a single request; later ticks go on writing the liveness field.
    if (g_ticks == 5 && envIs("PROBE_STOP")) {
        log("NotifyGuiEnded");
        g_host->NotifyGuiEnded();
    }
    g_rt->WriteField(g_alive, &now, 4);
    return 0;
}

ORVEX_EXPORT int32_t Terminate()
{
    log("Terminate");
    return 0;
}

ORVEX_EXPORT int32_t Release()
{
    log("Release");
    return 0;
}

ORVEX_EXPORT int32_t AddMenuItem(QMenu *)
{
    log("AddMenuItem");
    return 0;
}

ORVEX_EXPORT int32_t SetObjectParams(const char *object, double a, double b, double c, double d, double e, double f)
{
    // Longer text is cut to 199 characters plus the terminator.
    char text[200];
    std::snprintf(text, sizeof text, "SetObjectParams %s %g %g %g %g %g %g", object, a, b, c, d, e, f);
    log(text);
    return 0;
}

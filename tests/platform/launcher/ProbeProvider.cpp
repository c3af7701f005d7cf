// A provider library for the launcher's tests: logs its configuration and serves "ProbeClass".
#include "contracts/HostInterface.h"

#include <cstring>
#include <string>

namespace {
host::ILogObject *g_log = nullptr;
const char kObject[] = "provided";
} // namespace

ORVEX_EXPORT void HostProvider_Configure(const char *key, const char *value, host::ILogObject *log)
{
    g_log = log;
    const std::string line = key ? "[provider] " + std::string(key) + "=" + (value ? value : "") : "[provider] configured";
    g_log->LogInfo(line.c_str());
}

ORVEX_EXPORT void *HostProvider_GetInterface(const char *, const char *classId, const char *)
{
    if (classId && std::strcmp(classId, "ProbeClass") == 0)
        return const_cast<char *>(kObject);
    return nullptr;
}

#pragma once
// Exports of the engine stand-in besides the provider pair of contracts/HostInterface.h: the call log
// that tests read, and a reset for tests that start a new session in the same process.

#include "contracts/HostInterface.h"

#include <cstddef>

ORVEX_EXPORT void HostProvider_Configure(const char *key, const char *value,
                                         host::ILogObject *log);
ORVEX_EXPORT void *HostProvider_GetInterface(const char *interfaceId, const char *classId,
                                             const char *objectName);

/// Copies the call log (UTF-8 lines, each ending in '\n') into dest, at most capacity - 1 bytes
/// and NUL-terminated; answers the full length in bytes (without the NUL).
ORVEX_EXPORT std::size_t TellurnEngine_CallLog(char *dest, std::size_t capacity);
ORVEX_EXPORT void TellurnEngine_ClearCallLog();
/// Waits for a running load, then forgets the scene and every subscription.
ORVEX_EXPORT void TellurnEngine_Reset();

using TellurnCallLogFn = std::size_t (*)(char *, std::size_t);

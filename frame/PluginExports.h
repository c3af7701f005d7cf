#pragma once
// The eight entry points every plug-in exports, defined once over a module object:
//
//   ORVEX_PLUGIN_EXPORTS(plotter::module())
//
// The object (any expression, evaluated on each call) offers initialize(host, log),
// initializeRt(context, realTime), requestInterfaces(records), countRequestInterfaces(), run(now),
// terminate() and release(), each answering the export's int32_t. Initialize's third pointer and
// both arguments of UnloadedObject are not used by any module; UnloadedObject answers 0.
// EntryFunctions makes such an object of a module's free functions.
//
// Use it in exactly one source file of a plug-in library (it defines the C functions).
//
// The host is not built with our compiler: nothing may unwind into it. An exception that escapes a
// module ends at the entry point, which answers -1.

#include "contracts/HostInterface.h"

#include <cstdint>

namespace frame {

/// The entry point's answer, or -1 when the call threw.
template <typename Call>
int32_t guarded(Call call) noexcept
{
    try {
        return call();
    } catch (...) {
        return -1;
    }
}

/// A module object over seven free functions, for modules whose entry points are functions.
template <auto Initialize, auto InitializeRt, auto RequestInterfaces, auto CountRequestInterfaces,
          auto Run, auto Terminate, auto Release>
struct EntryFunctions {
    int32_t initialize(host::IHostObject *h, host::ILogObject *l) const { return Initialize(h, l); }
    int32_t initializeRt(void *c, host::IRealTimeObject *rt) const { return InitializeRt(c, rt); }
    int32_t requestInterfaces(host::InterfaceRequest *r) const { return RequestInterfaces(r); }
    int32_t countRequestInterfaces() const { return CountRequestInterfaces(); }
    int32_t run(uint32_t now) const { return Run(now); }
    int32_t terminate() const { return Terminate(); }
    int32_t release() const { return Release(); }
};

} // namespace frame

#define ORVEX_PLUGIN_EXPORTS(module)                                                              \
    ORVEX_EXPORT int32_t Initialize(host::IHostObject *hostObject, host::ILogObject *logObject,   \
                                    void *)                                                       \
    {                                                                                             \
        return frame::guarded([&] { return (module).initialize(hostObject, logObject); });    \
    }                                                                                             \
    ORVEX_EXPORT int32_t Initialize_RT(void *context, host::IRealTimeObject *realTime)            \
    {                                                                                             \
        return frame::guarded([&] { return (module).initializeRt(context, realTime); });      \
    }                                                                                             \
    ORVEX_EXPORT int32_t RequestInterfaces(host::InterfaceRequest *records)                       \
    {                                                                                             \
        return frame::guarded([&] { return (module).requestInterfaces(records); });           \
    }                                                                                             \
    ORVEX_EXPORT int32_t get_CountRequestInterfaces()                                             \
    {                                                                                             \
        return frame::guarded([&] { return (module).countRequestInterfaces(); });             \
    }                                                                                             \
    ORVEX_EXPORT int32_t Run(uint32_t nowMs)                                                      \
    {                                                                                             \
        return frame::guarded([&] { return (module).run(nowMs); });                           \
    }                                                                                             \
    ORVEX_EXPORT int32_t Terminate()                                                              \
    {                                                                                             \
        return frame::guarded([&] { return (module).terminate(); });                          \
    }                                                                                             \
    ORVEX_EXPORT int32_t Release()                                                                \
    {                                                                                             \
        return frame::guarded([&] { return (module).release(); });                            \
    }                                                                                             \
    ORVEX_EXPORT int32_t UnloadedObject(void *, void *)                                           \
    {                                                                                             \
        return 0;                                                                                 \
    }

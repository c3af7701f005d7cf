#pragma once
// The host's interface as the plug-ins use it: operation tables called by slot number (0-based).
// Slots a plug-in never calls are kept as reserved placeholders so every real operation stays at
// its slot. The table order is frozen: never insert, remove or reorder a virtual here.

#include <cstdint>
#include <type_traits>
#include <vector>

class QMenu;
namespace TypeLib {
struct MTM_Object;
struct RLI;
}

namespace host {

#define ORVEX_HOST_RESERVED(n) \
    virtual void reservedSlot##n() {}

// Host object: interface lookup and the end of ORVEX's GUI.
class IHostObject {
public:
    ORVEX_HOST_RESERVED(0)
    ORVEX_HOST_RESERVED(1)
    ORVEX_HOST_RESERVED(2)
    ORVEX_HOST_RESERVED(3)
    ORVEX_HOST_RESERVED(4)
    ORVEX_HOST_RESERVED(5)
    ORVEX_HOST_RESERVED(6)
    ORVEX_HOST_RESERVED(7)
    ORVEX_HOST_RESERVED(8)
    /// Slot 9. Always stores into *out: the interface object, or null.
    virtual int32_t GetInterface(const char *interfaceId, const char *libraryOrClass,
                                 const char *objectName, void **out) = 0;
    ORVEX_HOST_RESERVED(10)
    /// Slot 11. ORVEX's GUI event loop ended before Release.
    virtual void NotifyGuiEnded() = 0;

protected:
    ~IHostObject() = default;
};

// Log object: one NUL-terminated 8-bit line per call, from any thread.
class ILogObject {
public:
    ORVEX_HOST_RESERVED(0)
    ORVEX_HOST_RESERVED(1)
    ORVEX_HOST_RESERVED(2)
    ORVEX_HOST_RESERVED(3)
    ORVEX_HOST_RESERVED(4)
    ORVEX_HOST_RESERVED(5)
    ORVEX_HOST_RESERVED(6)
    /// Slot 7.
    virtual void LogInfo(const char *line) = 0;
    ORVEX_HOST_RESERVED(8)
    /// Slot 9.
    virtual void LogError(const char *line) = 0;

protected:
    ~ILogObject() = default;
};

// Real-time object: named shared-memory fields visible to every plug-in of the process.
class IRealTimeObject {
public:
    ORVEX_HOST_RESERVED(0)
    ORVEX_HOST_RESERVED(1)
    ORVEX_HOST_RESERVED(2)
    ORVEX_HOST_RESERVED(3)
    ORVEX_HOST_RESERVED(4)
    ORVEX_HOST_RESERVED(5)
    ORVEX_HOST_RESERVED(6)
    ORVEX_HOST_RESERVED(7)
    /// Slot 8. Creates or opens the field by name; stores its handle, or -1.
    /// kind is always 12; flag is 1 only for "SceneObjectsNames".
    virtual int32_t CreateField(const char *name, int32_t kind, int32_t size, uint8_t flag,
                                int32_t *handle) = 0;
    /// Slot 9. Copies the field's content into dest; the host copies no more than the size the
    /// caller declared for this handle in CreateField.
    virtual int32_t ReadField(int32_t handle, void *dest) = 0;
    ORVEX_HOST_RESERVED(10)
    /// Slot 11. Size of the content written so far (0 before the first write).
    virtual int32_t QueryField(int32_t handle, int32_t *size) = 0;
    /// Slot 12. Replaces the field's content, whatever its size.
    virtual int32_t WriteField(int32_t handle, const void *source, int32_t size) = 0;

protected:
    ~IRealTimeObject() = default;
};

// "TypeLib.ORVEX.Extensions": what Scenelink and Plotter offer ORVEX. The host builds one table per
// module from the library's exports of the same names.
class IOrvexExtension {
public:
    ORVEX_HOST_RESERVED(0)
    ORVEX_HOST_RESERVED(1)
    ORVEX_HOST_RESERVED(2)
    ORVEX_HOST_RESERVED(3)
    ORVEX_HOST_RESERVED(4)
    ORVEX_HOST_RESERVED(5)
    ORVEX_HOST_RESERVED(6)
    /// Slot 7.
    virtual int32_t AddMenuItem(QMenu *toolsMenu) = 0;
    /// Slot 8.
    virtual int32_t GetMTMObjects(int *count, std::vector<TypeLib::MTM_Object> *objects) = 0;
    /// Slot 9.
    virtual int32_t GetRLIstructs(unsigned *count, std::vector<TypeLib::RLI> *records) = 0;
    /// Slot 10. Position and attitude values of a DD packet, in packet order.
    virtual int32_t SetObjectParams(const char *objectName, double p0, double p1, double p2,
                                    double p3, double p4, double p5) = 0;

protected:
    ~IOrvexExtension() = default;
};

#undef ORVEX_HOST_RESERVED

inline constexpr const char *kExtensionInterfaceId = "TypeLib.ORVEX.Extensions";

// Entry points every plug-in exports with C linkage. Initialize takes a third pointer for every
// module (Scenelink's contract); ORVEX and Plotter ignore it.
using InitializeFn = int32_t (*)(IHostObject *host, ILogObject *log, void *extra);
using InitializeRtFn = int32_t (*)(void *context, IRealTimeObject *realTime);
struct InterfaceRequest;
using RequestInterfacesFn = int32_t (*)(InterfaceRequest *records);
using CountRequestInterfacesFn = int32_t (*)();
using RunFn = int32_t (*)(uint32_t nowMs);
using TerminateFn = int32_t (*)();
using ReleaseFn = int32_t (*)();
using UnloadedObjectFn = int32_t (*)(void *, void *);

// Extension exports (same names as the table's operations).
using AddMenuItemFn = int32_t (*)(QMenu *);
using GetMTMObjectsFn = int32_t (*)(int *, std::vector<TypeLib::MTM_Object> *);
using GetRLIstructsFn = int32_t (*)(unsigned *, std::vector<TypeLib::RLI> *);
using SetObjectParamsFn = int32_t (*)(const char *, double, double, double, double, double, double);

// A library that serves interfaces to the host by class id (the 3D engine stand-in). The launcher
// loads the providers its configuration names and forwards every lookup it cannot answer itself.
// Exports: "HostProvider_Configure" (each attribute of the Provider element, then once with
// key == nullptr when done) and "HostProvider_GetInterface".
using ProviderConfigureFn = void (*)(const char *key, const char *value, ILogObject *log);
using ProviderGetInterfaceFn = void *(*)(const char *interfaceId, const char *classId,
                                          const char *objectName);

} // namespace host

#if defined(_WIN32)
#define ORVEX_EXPORT extern "C" __declspec(dllexport)
#else
#define ORVEX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

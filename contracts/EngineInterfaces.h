#pragma once
// The 3D engine's interfaces as Scenelink uses them, and the automation-style types at their
// boundary. Every interface is a table of operations called in declaration order; results come
// back through out-parameters and the returned status is never relied on. Never insert, remove or
// reorder a virtual here: the engine library and Scenelink are built separately.
//
// Ownership across the boundary:
// - BSTR: allocated by the side that produces it (SysAllocString...), freed by the receiver with
//   SysFreeString. Both sides use the same C allocator, so either may free.
// - SAFEARRAY: produced by the callee, destroyed by the caller with SafeArrayDestroy. The array
//   carries its own destroy function, so it is always freed by the library that made it. The
//   interface pointers inside are borrowed: the engine keeps them valid until it unloads.
// - Interface objects handed out by the engine (scene, objects, cameras, channels ...) belong to
//   the engine and stay valid until the engine library unloads; callers never delete them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tellurn {

// ------------------------------------------------------------------ boundary types

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = -1;
inline constexpr HRESULT E_POINTER = -2;
inline constexpr HRESULT E_INVALIDARG = -3;

/// Boolean at the engine boundary: true only when it is exactly -1.
using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;
inline constexpr bool isTrue(VARIANT_BOOL value)
{
    return value == VARIANT_TRUE;
}
inline constexpr VARIANT_BOOL toVariantBool(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

/// UTF-16 text with its byte length stored in the 4 bytes before the first character and a
/// terminating NUL after the last; a null BSTR is the empty text.
using OLECHAR = char16_t;
using BSTR = OLECHAR *;

/// Copies length UTF-16 units into a new BSTR; null when length is negative or memory runs out.
inline BSTR SysAllocStringLen(const OLECHAR *text, int32_t length)
{
    if (length < 0 || length > (INT32_MAX - 16) / 2)
        return nullptr;
    auto *block = static_cast<char *>(std::malloc(sizeof(uint32_t) + (std::size_t(length) + 1) * 2));
    if (block == nullptr)
        return nullptr;
    const uint32_t bytes = uint32_t(length) * 2u;
    std::memcpy(block, &bytes, sizeof bytes);
    auto *chars = reinterpret_cast<OLECHAR *>(block + sizeof(uint32_t));
    if (length > 0 && text != nullptr)
        std::memcpy(chars, text, std::size_t(length) * 2);
    else if (length > 0)
        std::memset(chars, 0, std::size_t(length) * 2);
    chars[length] = 0;
    return chars;
}

inline BSTR SysAllocString(const OLECHAR *text)
{
    if (text == nullptr)
        return nullptr;
    int32_t n = 0;
    while (text[n] != 0 && n < INT32_MAX / 4)
        ++n;
    return SysAllocStringLen(text, n);
}

inline void SysFreeString(BSTR text)
{
    if (text != nullptr)
        std::free(reinterpret_cast<char *>(text) - sizeof(uint32_t));
}

/// Number of UTF-16 units (0 for a null BSTR).
inline uint32_t SysStringLen(const OLECHAR *text)
{
    if (text == nullptr)
        return 0;
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char *>(text) - sizeof(uint32_t), sizeof bytes);
    return bytes / 2;
}

/// Frees a BSTR at the end of its scope (receiver side).
class BstrHolder {
public:
    BstrHolder() = default;
    explicit BstrHolder(BSTR text) : m_text(text) {}
    BstrHolder(const BstrHolder &) = delete;
    BstrHolder &operator=(const BstrHolder &) = delete;
    ~BstrHolder() { SysFreeString(m_text); }
    BSTR *out()
    {
        SysFreeString(m_text);
        m_text = nullptr;
        return &m_text;
    }
    BSTR get() const { return m_text; }
    uint32_t length() const { return SysStringLen(m_text); }

private:
    BSTR m_text = nullptr;
};

/// One-dimensional array of interface pointers. Made by the callee, destroyed by the caller.
struct SAFEARRAY {
    uint16_t cDims;         // always 1
    uint16_t fFeatures;
    uint32_t cbElements;    // sizeof(void *)
    uint32_t cLocks;        // SafeArrayAccessData / UnaccessData nesting
    uint32_t cElements;     // number of elements
    int32_t lLbound;        // lower bound, 0
    void **pvData;          // null when the data cannot be accessed
    void (*destroy)(SAFEARRAY *); // frees the array in the library that made it
};

/// Gives the element pointer block; E_FAIL (and *data null) when the array or its data is missing.
inline HRESULT SafeArrayAccessData(SAFEARRAY *array, void ***data)
{
    if (data == nullptr)
        return E_POINTER;
    *data = nullptr;
    if (array == nullptr || array->cDims != 1 || array->pvData == nullptr)
        return E_FAIL;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

inline HRESULT SafeArrayUnaccessData(SAFEARRAY *array)
{
    if (array == nullptr || array->cLocks == 0)
        return E_FAIL;
    --array->cLocks;
    return S_OK;
}

inline uint32_t SafeArrayCount(const SAFEARRAY *array)
{
    return array == nullptr ? 0 : array->cElements;
}

inline HRESULT SafeArrayDestroy(SAFEARRAY *array)
{
    if (array == nullptr)
        return S_OK;
    if (array->destroy != nullptr)
        array->destroy(array);
    return S_OK;
}

/// Makes an array of count element slots (all null) that frees itself with the C allocator.
/// Used by whoever produces an array; the inline code lands in the producer's library.
inline SAFEARRAY *SafeArrayCreateVector(uint32_t count)
{
    if (count > (1u << 24))
        return nullptr;
    auto *array = static_cast<SAFEARRAY *>(std::calloc(1, sizeof(SAFEARRAY)));
    if (array == nullptr)
        return nullptr;
    array->cDims = 1;
    array->cbElements = sizeof(void *);
    array->cElements = count;
    array->pvData = static_cast<void **>(std::calloc(count == 0 ? 1 : count, sizeof(void *)));
    array->destroy = [](SAFEARRAY *self) {
        std::free(self->pvData);
        std::free(self);
    };
    if (array->pvData == nullptr) {
        std::free(array);
        return nullptr;
    }
    return array;
}

/// Destroys an array at the end of its scope (caller side).
class SafeArrayHolder {
public:
    SafeArrayHolder() = default;
    SafeArrayHolder(const SafeArrayHolder &) = delete;
    SafeArrayHolder &operator=(const SafeArrayHolder &) = delete;
    ~SafeArrayHolder() { SafeArrayDestroy(m_array); }
    SAFEARRAY **out()
    {
        SafeArrayDestroy(m_array);
        m_array = nullptr;
        return &m_array;
    }
    SAFEARRAY *get() const { return m_array; }

private:
    SAFEARRAY *m_array = nullptr;
};

/// Engine event callback: no arguments, called on the engine's own thread.
using EngineCallback = void (*)();

// Engine events a callback can subscribe to.
inline constexpr int32_t kEventBeforeLoading = 1;
inline constexpr int32_t kEventLoaded = 3;
inline constexpr int32_t kEventObjectUnloaded = 4;
/// Third argument of Subscribe as the bridge always passes it.
inline constexpr int32_t kSubscribeKind = 19;

// Coordinate types of IGCoordinates::GetType.
inline constexpr int32_t kCoordinatesCartesian = 0;
inline constexpr int32_t kCoordinatesSpherical = 1;

// Render flag masks of IChannel::SetRenderFlag.
inline constexpr int32_t kRenderWireframe = 0x1;
inline constexpr int32_t kRenderObserverInfo = 0x40;
inline constexpr int32_t kRenderEnvironment = 0x2000000;

// ------------------------------------------------------------------ lookup ids

inline constexpr const char *kIEngineId = "TypeLib.Tellurn.IEngine";
inline constexpr const char *kICallbackProviderId = "TypeLib.Tellurn.Maintance.ICallbackProvider";
inline constexpr const char *kIConverterId = "TypeLib.Tellurn.IConverter";
inline constexpr const char *kIRTManagerId = "TypeLib.Tellurn.IRTManager";
inline constexpr const char *kICameraId = "TypeLib.Tellurn.ICamera";
inline constexpr const char *kIChannelId = "TypeLib.Tellurn.IChannel";

inline constexpr const char *kEngineClass = "Tellurn.Engine";
inline constexpr const char *kConverterClass = "Tellurn.Converter.Converter";
inline constexpr const char *kRTManagerClass = "Tellurn.RTManager.Dispatcher";
inline constexpr const char *kCameraClass = "Tellurn.Camera";
inline constexpr const char *kChannelClass = "Tellurn.Channel";

inline constexpr const char *kEngineInstance = "Engine";
inline constexpr const char *kConverterInstance = "Scenelink_Converter";
inline constexpr const char *kRTManagerInstance = "RTManager";

// ------------------------------------------------------------------ operation tables

class IChannel;
class IGScene;
class IGEnvironment;
class IGProtocolState;
class IGSceneObject;
class IGMovableObject;
class IGCoordinates;
class IGCartesian;
class IGSpherical;
class IGLod;

#define TELLURN_INTERFACE(Name)                 \
public:                                         \
    Name() = default;                           \
    Name(const Name &) = delete;                \
    Name &operator=(const Name &) = delete;     \
                                                \
protected:                                      \
    ~Name() = default;                          \
                                                \
public:

class IEngine {
    TELLURN_INTERFACE(IEngine)
    /// IC file path as BSTR (the engine copies it; the caller keeps ownership).
    virtual HRESULT SetInitialCondition(BSTR icPath) = 0;
    /// Starts loading off the caller's thread: event 1, parse, event 3 when the scene is ready.
    virtual HRESULT Load() = 0;
    virtual HRESULT GetChannelCount(int32_t *count) = 0;
    /// Fills up to capacity ids, in the engine's channel order.
    virtual HRESULT GetChannelIds(int32_t capacity, int32_t *ids) = 0;
    virtual HRESULT GetChannel(int32_t id, IChannel **channel) = 0;
    virtual HRESULT GetScene(IGScene **scene) = 0;
    virtual HRESULT GetEnvironment(IGEnvironment **environment) = 0;
    virtual HRESULT GetProtocolState(IGProtocolState **state) = 0;
};

class ICallbackProvider {
    TELLURN_INTERFACE(ICallbackProvider)
    virtual HRESULT Subscribe(EngineCallback callback, int32_t event, int32_t kind,
                              int32_t *cookie) = 0;
};

class IRTManager {
    TELLURN_INTERFACE(IRTManager)
    /// The host's real-time object (host::IRealTimeObject*), used from Tick's thread only.
    virtual HRESULT AttachRealTime(void *realTimeObject) = 0;
    virtual HRESULT Tick(int32_t modelTimeMs) = 0;
};

class IConverter {
    TELLURN_INTERFACE(IConverter)
    /// WGS-84: latitude and longitude in degrees when inDegrees is true (radians otherwise),
    /// altitude in metres above the ellipsoid; x, y, z Earth-centred Cartesian in metres.
    virtual HRESULT SphericalToCartesian(double latitude, double longitude, double altitude,
                                         double *x, double *y, double *z,
                                         VARIANT_BOOL inDegrees, VARIANT_BOOL *success) = 0;
};

class ICamera {
    TELLURN_INTERFACE(ICamera)
    virtual HRESULT SetPosition(double latitude, double longitude, double altitude) = 0;
    virtual HRESULT SetOrientation(double yaw, double pitch, double roll) = 0;
    virtual HRESULT SetLookFrom(IGMovableObject *object) = 0;
    virtual HRESULT ClearLookFrom() = 0;
    virtual HRESULT SetLookAt(IGMovableObject *object) = 0;
    virtual HRESULT ClearLookAt() = 0;
};

class IChannel {
    TELLURN_INTERFACE(IChannel)
    virtual HRESULT SetRenderFlag(int32_t mask, VARIANT_BOOL on) = 0;
    virtual HRESULT SetOffset(double x, double y, double z, double pitch, double roll,
                              double yaw) = 0;
    virtual HRESULT SetObserver(ICamera *camera) = 0;
};

class IGScene {
    TELLURN_INTERFACE(IGScene)
    /// Name in the local 8-bit code page; *object null when the scene has no such object.
    virtual HRESULT FindObject(const char *name, IGMovableObject **object) = 0;
    /// Array of IGSceneObject*, destroyed by the caller.
    virtual HRESULT GetObjects(SAFEARRAY **objects) = 0;
};

class IGSceneObject {
    TELLURN_INTERFACE(IGSceneObject)
    virtual HRESULT GetCoordinates(IGCoordinates **coordinates) = 0;
    /// Array of IGLod*, destroyed by the caller.
    virtual HRESULT GetLods(SAFEARRAY **lods) = 0;
    virtual HRESULT HasLods(VARIANT_BOOL *has) = 0;
    virtual HRESULT IsRli(VARIANT_BOOL *isRli) = 0;
    virtual HRESULT GetNumber(uint16_t *number) = 0;
    virtual HRESULT GetX(double *x) = 0;
    virtual HRESULT GetY(double *y) = 0;
    virtual HRESULT GetZ(double *z) = 0;
    virtual HRESULT GetRadius(double *radius) = 0;
    virtual HRESULT GetStartTime(double *time) = 0;
    virtual HRESULT GetEndTime(double *time) = 0;
    virtual HRESULT GetAllIc(VARIANT_BOOL *allIc) = 0;
    virtual HRESULT GetImitatorNum(uint16_t *number) = 0;
};

class IGCoordinates {
    TELLURN_INTERFACE(IGCoordinates)
    /// kCoordinatesCartesian or kCoordinatesSpherical.
    virtual HRESULT GetType(int32_t *type) = 0;
    virtual HRESULT GetCartesian(IGCartesian **cartesian) = 0;
    virtual HRESULT GetSpherical(IGSpherical **spherical) = 0;
};

class IGCartesian {
    TELLURN_INTERFACE(IGCartesian)
    virtual HRESULT GetX(double *x) = 0;
    virtual HRESULT GetY(double *y) = 0;
    virtual HRESULT GetZ(double *z) = 0;
};

class IGSpherical {
    TELLURN_INTERFACE(IGSpherical)
    /// Degrees, degrees, metres.
    virtual HRESULT GetLatitude(double *latitude) = 0;
    virtual HRESULT GetLongitude(double *longitude) = 0;
    virtual HRESULT GetAltitude(double *altitude) = 0;
};

class IGLod {
    TELLURN_INTERFACE(IGLod)
    /// Model file path as written in the IC (relative to the IC's folder); freed by the caller.
    virtual HRESULT GetFileName(BSTR *fileName) = 0;
};

class IGMovableObject {
    TELLURN_INTERFACE(IGMovableObject)
    virtual HRESULT SetPosition(double x, double y, double z) = 0;
    /// Degrees.
    virtual HRESULT SetOrientation(double pitch, double roll, double yaw) = 0;
};

class IGEnvironment {
    TELLURN_INTERFACE(IGEnvironment)
    virtual HRESULT SetTimeOfDay(float hours) = 0;
};

class IGProtocolState {
    TELLURN_INTERFACE(IGProtocolState)
    virtual HRESULT IsXorProtocolActive(VARIANT_BOOL *active) = 0;
};

#undef TELLURN_INTERFACE

// ------------------------------------------------------------------ text helpers

/// UTF-16 units of a BSTR (or any NUL-terminated UTF-16 text when the length is unknown).
inline std::u16string toU16(BSTR text)
{
    return text == nullptr ? std::u16string() : std::u16string(text, SysStringLen(text));
}

} // namespace tellurn

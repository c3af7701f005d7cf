#pragma once
// The 3D engine's interfaces as Scenelink uses them, and the automation-style types at their
// boundary. Every interface is a table of operations called in declaration order; results come
// back through out-parameters and the returned status is never relied on. Never insert, remove or
// reorder a virtual here: the engine library and Scenelink are built separately.
//
// Ownership across the boundary (the same rules hold for the real engine and for our stand-in;
// both sides allocate through the OLE automation allocator, oleaut32 on Windows and the portable
// layer below elsewhere, so a block may be freed on either side of the library boundary):
// - BSTR in-parameter (IEngine::SetInitialCondition): the caller allocates it with
//   SysAllocString/SysAllocStringLen and frees it with SysFreeString after the call returns. The
//   callee only reads it (copying what it keeps) and never frees it.
// - BSTR out-parameter (IGLod::GetFileName): the callee allocates it with SysAllocStringLen; the
//   caller owns it from then on and frees it exactly once with SysFreeString (BstrHolder). A null
//   BSTR is the empty text and needs no free.
// - SAFEARRAY out-parameter (IGScene::GetObjects, IGSceneObject::GetLods): the callee creates it
//   with SafeArrayCreateVector; the caller owns it and destroys it exactly once with
//   SafeArrayDestroy (SafeArrayHolder), after balancing every SafeArrayAccessData with
//   SafeArrayUnaccessData (a locked array cannot be destroyed). No interface takes an array in.
// - The interface pointers inside an array are borrowed: SafeArrayDestroy frees only the pointer
//   block. They are not COM objects (no AddRef/Release), which is why the element type is a plain
//   pointer-sized integer and never VT_UNKNOWN/VT_DISPATCH.
// - Interface objects handed out by the engine (scene, objects, cameras, channels ...) belong to
//   the engine and stay valid until the engine library unloads; callers never delete them.

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <oleauto.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace tellurn {

// ------------------------------------------------------------------ boundary types
//
// The automation types the engine speaks, by their Win32 names and signatures. On Windows they
// are the system's own (oleaut32), so what either side allocates the other can free. Elsewhere a
// portable layer with the same names, signatures and one-dimensional layout stands in. Code above
// this section uses the names unqualified either way: S_OK, E_FAIL, VARIANT_TRUE and the like are
// macros on Windows and constants of this namespace elsewhere.

#ifdef _WIN32

using ::BSTR;
using ::HRESULT;
using ::LONG;
using ::OLECHAR;
using ::SAFEARRAY;
using ::SAFEARRAYBOUND;
using ::UINT;
using ::ULONG;
using ::VARIANT_BOOL;
using ::VARTYPE;

using ::SafeArrayAccessData;
using ::SafeArrayAllocDescriptor;
using ::SafeArrayCreateVector;
using ::SafeArrayDestroy;
using ::SafeArrayGetDim;
using ::SafeArrayGetElemsize;
using ::SafeArrayGetLBound;
using ::SafeArrayGetUBound;
using ::SafeArrayGetVartype;
using ::SafeArrayUnaccessData;
using ::SysAllocString;
using ::SysAllocStringLen;
using ::SysFreeString;
using ::SysStringLen;

#else

using HRESULT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using UINT = uint32_t;
using VARTYPE = uint16_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
inline constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
inline constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
inline constexpr HRESULT DISP_E_BADINDEX = HRESULT(0x8002000Bu);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = HRESULT(0x8002000Du);

/// Boolean at the engine boundary: true only when it is exactly -1.
using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Element types the portable arrays know (the values are the automation ones).
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_UI8 = 21;

inline constexpr uint16_t FADF_HAVEVARTYPE = 0x0080;
inline constexpr uint16_t FADF_CREATEVECTOR = 0x2000;

/// UTF-16 text with its byte length stored in the 4 bytes before the first character and a
/// terminating NUL after the last; a null BSTR is the empty text.
using OLECHAR = char16_t;
using BSTR = OLECHAR *;

/// Copies length UTF-16 units into a new BSTR (zeros when text is null); null when memory runs
/// out or the length cannot be stored.
inline BSTR SysAllocStringLen(const OLECHAR *text, UINT length)
{
    if (length > (UINT32_MAX - 16) / 2)
        return nullptr;
    auto *block = static_cast<char *>(std::malloc(sizeof(uint32_t) + (std::size_t(length) + 1) * 2));
    if (block == nullptr)
        return nullptr;
    const uint32_t bytes = length * 2u;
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
    UINT n = 0;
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
inline UINT SysStringLen(BSTR text)
{
    if (text == nullptr)
        return 0;
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char *>(text) - sizeof(uint32_t), sizeof bytes);
    return bytes / 2;
}

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

/// The Win32 descriptor, one dimension only. Blocks carry 16 bytes in front of the descriptor
/// where the element type is kept (the last 4 of them), as the system's arrays do.
struct SAFEARRAY {
    uint16_t cDims;
    uint16_t fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void *pvData;
    SAFEARRAYBOUND rgsabound[1];
};

namespace ole_detail {
inline constexpr std::size_t kPrefix = 16;
/// An array the stand-in or a test makes never needs more; it bounds what a count may allocate.
inline constexpr ULONG kMaxElements = 1u << 24;

inline ULONG elementSize(VARTYPE type)
{
    switch (type) {
    case VT_I4:
    case VT_UI4:
        return 4;
    case VT_I8:
    case VT_UI8:
        return 8;
    default:
        return 0;
    }
}

inline SAFEARRAY *newDescriptor(std::size_t dataBytes)
{
    auto *block = static_cast<char *>(std::calloc(1, kPrefix + sizeof(SAFEARRAY) + dataBytes));
    if (block == nullptr)
        return nullptr;
    auto *array = reinterpret_cast<SAFEARRAY *>(block + kPrefix);
    array->cDims = 1;
    return array;
}
} // namespace ole_detail

/// A descriptor without data (pvData null); only one dimension is supported.
inline HRESULT SafeArrayAllocDescriptor(UINT dims, SAFEARRAY **out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (dims != 1)
        return E_INVALIDARG;
    *out = ole_detail::newDescriptor(0);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

/// One block holding the descriptor and count zeroed elements of the given type.
inline SAFEARRAY *SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count)
{
    const ULONG size = ole_detail::elementSize(type);
    if (size == 0 || count > ole_detail::kMaxElements)
        return nullptr;
    SAFEARRAY *array = ole_detail::newDescriptor(std::size_t(count) * size);
    if (array == nullptr)
        return nullptr;
    const uint32_t storedType = type;
    std::memcpy(reinterpret_cast<char *>(array) - sizeof storedType, &storedType, sizeof storedType);
    array->fFeatures = FADF_HAVEVARTYPE | FADF_CREATEVECTOR;
    array->cbElements = size;
    array->pvData = array + 1;
    array->rgsabound[0] = SAFEARRAYBOUND{count, lowerBound};
    return array;
}

/// Frees the descriptor and its data; refused while the data is accessed.
inline HRESULT SafeArrayDestroy(SAFEARRAY *array)
{
    if (array == nullptr)
        return S_OK;
    if (array->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    if ((array->fFeatures & FADF_CREATEVECTOR) == 0)
        std::free(array->pvData);
    std::free(reinterpret_cast<char *>(array) - ole_detail::kPrefix);
    return S_OK;
}

/// Locks the array and gives its data (null when it has none).
inline HRESULT SafeArrayAccessData(SAFEARRAY *array, void **data)
{
    if (array == nullptr || data == nullptr)
        return E_INVALIDARG;
    if (array->cLocks == UINT32_MAX) {
        *data = nullptr;
        return E_UNEXPECTED;
    }
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

inline HRESULT SafeArrayUnaccessData(SAFEARRAY *array)
{
    if (array == nullptr)
        return E_INVALIDARG;
    if (array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

inline UINT SafeArrayGetDim(SAFEARRAY *array)
{
    return array == nullptr ? 0 : array->cDims;
}

inline UINT SafeArrayGetElemsize(SAFEARRAY *array)
{
    return array == nullptr ? 0 : array->cbElements;
}

inline HRESULT SafeArrayGetLBound(SAFEARRAY *array, UINT dim, LONG *bound)
{
    if (array == nullptr || bound == nullptr)
        return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims)
        return DISP_E_BADINDEX;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

inline HRESULT SafeArrayGetUBound(SAFEARRAY *array, UINT dim, LONG *bound)
{
    if (array == nullptr || bound == nullptr)
        return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims)
        return DISP_E_BADINDEX;
    *bound = LONG(int64_t(array->rgsabound[0].lLbound) + int64_t(array->rgsabound[0].cElements) - 1);
    return S_OK;
}

inline HRESULT SafeArrayGetVartype(SAFEARRAY *array, VARTYPE *type)
{
    if (array == nullptr || type == nullptr)
        return E_INVALIDARG;
    if ((array->fFeatures & FADF_HAVEVARTYPE) == 0)
        return E_INVALIDARG;
    uint32_t storedType = 0;
    std::memcpy(&storedType, reinterpret_cast<const char *>(array) - sizeof storedType, sizeof storedType);
    *type = VARTYPE(storedType);
    return S_OK;
}

#endif

// Both layouts as the engine's compiler lays them out: the reader below relies on them.
static_assert(sizeof(OLECHAR) == sizeof(char16_t), "OLECHAR holds one UTF-16 unit");
static_assert(sizeof(VARIANT_BOOL) == 2 && sizeof(HRESULT) == 4, "automation scalar sizes");
static_assert(sizeof(SAFEARRAYBOUND) == 8, "SAFEARRAYBOUND layout");
static_assert(offsetof(SAFEARRAY, cbElements) == 4 && offsetof(SAFEARRAY, cLocks) == 8,
              "SAFEARRAY layout");
static_assert(offsetof(SAFEARRAY, pvData) == (sizeof(void *) == 8 ? 16 : 12), "SAFEARRAY layout");
static_assert(offsetof(SAFEARRAY, rgsabound) == offsetof(SAFEARRAY, pvData) + sizeof(void *),
              "SAFEARRAY layout");
static_assert(sizeof(SAFEARRAY) == offsetof(SAFEARRAY, rgsabound) + sizeof(SAFEARRAYBOUND),
              "SAFEARRAY layout");

inline constexpr bool isTrue(VARIANT_BOOL value)
{
    return value == VARIANT_TRUE;
}
inline constexpr VARIANT_BOOL toVariantBool(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// ------------------------------------------------------------------ text

/// The UTF-16 units of a BSTR (empty for null). OLECHAR is wchar_t on Windows and char16_t
/// elsewhere, both UTF-16: these two helpers are the only place that converts.
inline std::u16string_view bstrText(BSTR text)
{
    if (text == nullptr)
        return {};
    return std::u16string_view(reinterpret_cast<const char16_t *>(text), SysStringLen(text));
}

/// A new BSTR holding text; null when memory runs out. The caller frees it with SysFreeString.
inline BSTR allocBstr(std::u16string_view text)
{
    if (text.size() > UINT32_MAX / 4)
        return nullptr;
    return SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.data()), UINT(text.size()));
}

inline std::u16string toU16(BSTR text)
{
    return std::u16string(bstrText(text));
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
    UINT length() const { return SysStringLen(m_text); }

private:
    BSTR m_text = nullptr;
};

// ------------------------------------------------------------------ arrays of interface pointers

/// Element type of the engine's arrays. They hold interface pointers that are not COM objects:
/// VT_UNKNOWN or VT_DISPATCH would make SafeArrayDestroy call Release on them. A plain unsigned
/// integer as wide as a pointer is copied and freed as bytes only.
inline constexpr VARTYPE kPointerVartype = sizeof(void *) == 8 ? VARTYPE(VT_UI8) : VARTYPE(VT_UI4);

/// Producer side: a new array of count pointers, element i being item(i) (an interface pointer
/// converted to void *). Null when it cannot be made; the receiver destroys it.
template <class Item>
SAFEARRAY *makePointerArray(ULONG count, Item item)
{
    SAFEARRAY *array = SafeArrayCreateVector(kPointerVartype, 0, count);
    if (array == nullptr)
        return nullptr;
    void *data = nullptr;
    if (SafeArrayAccessData(array, &data) != S_OK || (data == nullptr && count > 0)) {
        SafeArrayDestroy(array);
        return nullptr;
    }
    for (ULONG i = 0; i < count; ++i) {
        void *pointer = item(i);
        std::memcpy(static_cast<char *>(data) + std::size_t(i) * sizeof pointer, &pointer, sizeof pointer);
    }
    SafeArrayUnaccessData(array);
    return array;
}

/// Receiver side: locks a one-dimensional array of pointers and gives its elements and count.
/// Refuses (E_INVALIDARG, nothing locked, *data null, *count 0) an array of another shape, an
/// element size other than a pointer's, or one whose data is missing; each success is balanced
/// with SafeArrayUnaccessData.
inline HRESULT accessPointers(SAFEARRAY *array, void ***data, ULONG *count)
{
    if (data == nullptr || count == nullptr)
        return E_POINTER;
    *data = nullptr;
    *count = 0;
    if (array == nullptr || SafeArrayGetDim(array) != 1 ||
        SafeArrayGetElemsize(array) != sizeof(void *))
        return E_INVALIDARG;
    LONG lower = 0;
    LONG upper = -1;
    if (SafeArrayGetLBound(array, 1, &lower) != S_OK || SafeArrayGetUBound(array, 1, &upper) != S_OK)
        return E_INVALIDARG;
    const int64_t n = int64_t(upper) - int64_t(lower) + 1;
    if (n < 0 || n > int64_t(UINT32_MAX))
        return E_INVALIDARG;
    void *raw = nullptr;
    if (SafeArrayAccessData(array, &raw) != S_OK)
        return E_FAIL;
    if (raw == nullptr && n > 0) {
        SafeArrayUnaccessData(array);
        return E_INVALIDARG;
    }
    *data = static_cast<void **>(raw);
    *count = ULONG(n);
    return S_OK;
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

} // namespace tellurn

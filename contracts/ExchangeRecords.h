#pragma once
// Records that cross a wire or a library boundary: RLS protocol (stations), DD protocol (DD
// partner), the shared main structure and the host's interface requests. All little-endian, packed,
// copied as raw byte images. Builders append the image; parsers check the length first and never
// read past the bytes given.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "The exchange records are raw little-endian images; a big-endian build needs byte swapping"
#endif

#define ORVEX_RECORD_LAYOUT(T, size)                                          \
    static_assert(sizeof(T) == (size), #T " has the wrong size");             \
    static_assert(std::is_trivially_copyable<T>::value, #T " must be a plain record")
#define ORVEX_FIELD_AT(T, field, offset) \
    static_assert(offsetof(T, field) == (offset), #T "::" #field " is at the wrong offset")

#pragma pack(push, 1)

// ---------------------------------------------------------------- shared main structure
// Scoped: an unscoped enumerator "Run" would clash with every plug-in's exported entry point Run.
enum class RunState : int32_t { Preinit = 0, Init = 1, Pause = 2, Run = 3, Closed = 4 };

struct TORVEX_CM {
    int32_t mode;       // 1 human's mode, 0 protocol's mode
    int32_t state;      // RunState
    char icPath[256];   // local 8-bit code page, NUL-terminated, at most 255 bytes
};
ORVEX_RECORD_LAYOUT(TORVEX_CM, 264);
ORVEX_FIELD_AT(TORVEX_CM, mode, 0);
ORVEX_FIELD_AT(TORVEX_CM, state, 4);
ORVEX_FIELD_AT(TORVEX_CM, icPath, 8);

namespace host {
struct InterfaceRequest {
    char interfaceId[128];  // NUL-terminated
    char libraryName[64];   // library or class name, NUL-terminated
    uint8_t flag;
};
ORVEX_RECORD_LAYOUT(InterfaceRequest, 193);
ORVEX_FIELD_AT(InterfaceRequest, interfaceId, 0);
ORVEX_FIELD_AT(InterfaceRequest, libraryName, 128);
ORVEX_FIELD_AT(InterfaceRequest, flag, 192);
} // namespace host

// ---------------------------------------------------------------- RLS protocol
namespace C1_IC {
inline constexpr uint16_t kPacketId = 0x1602;
struct IC {
    uint16_t packetId;
    uint16_t packetSize;
    uint16_t icId;
    uint16_t IC_Got;
    uint16_t IC_Izl;
    uint16_t IC_NM;
    uint16_t IC_AO;
};
ORVEX_RECORD_LAYOUT(IC, 14);
ORVEX_FIELD_AT(IC, packetId, 0);
ORVEX_FIELD_AT(IC, packetSize, 2);
ORVEX_FIELD_AT(IC, icId, 4);
ORVEX_FIELD_AT(IC, IC_Got, 6);
ORVEX_FIELD_AT(IC, IC_Izl, 8);
ORVEX_FIELD_AT(IC, IC_NM, 10);
ORVEX_FIELD_AT(IC, IC_AO, 12);

/// The record ORVEX makes itself before any answer is known.
inline IC unknownState()
{
    return IC{0xFFFF, sizeof(IC), 0xFFFF, 0, 0, 0, 0};
}
} // namespace C1_IC

namespace C1_MTM {
struct Point {
    double x;
    double y;
    double z;
};
ORVEX_RECORD_LAYOUT(Point, 24);

struct Init_SK {
    Point TSt;        // start point: latitude, longitude (radians), height
    Point TP;         // aim point: latitude, longitude (radians), height
    double Pel;       // bearing, radians
    uint8_t flag_Pel; // 1 = use the bearing
};
ORVEX_RECORD_LAYOUT(Init_SK, 57);
ORVEX_FIELD_AT(Init_SK, TSt, 0);
ORVEX_FIELD_AT(Init_SK, TP, 24);
ORVEX_FIELD_AT(Init_SK, Pel, 48);
ORVEX_FIELD_AT(Init_SK, flag_Pel, 56);
} // namespace C1_MTM

namespace TypeLib {
struct RLI {
    double x;
    double y;
    double z;
    double radius;
    double startTime;
    double endTime;
    uint8_t allIc;
    uint16_t imitatorNumber;
};
ORVEX_RECORD_LAYOUT(RLI, 51);
ORVEX_FIELD_AT(RLI, x, 0);
ORVEX_FIELD_AT(RLI, y, 8);
ORVEX_FIELD_AT(RLI, z, 16);
ORVEX_FIELD_AT(RLI, radius, 24);
ORVEX_FIELD_AT(RLI, startTime, 32);
ORVEX_FIELD_AT(RLI, endTime, 40);
ORVEX_FIELD_AT(RLI, allIc, 48);
ORVEX_FIELD_AT(RLI, imitatorNumber, 49);
} // namespace TypeLib

namespace C1_RLS {
inline constexpr uint16_t kPacketId = 0x1601;

/// Head of the RLS data packet; MTM entries and RLI records follow.
struct PacketHeader {
    uint16_t packetId;
    uint32_t packetLength;  // whole packet, this header included
    C1_MTM::Init_SK initSk;
    uint16_t stationCount;
    uint16_t mtmCount;
    uint16_t rliCount;
};
ORVEX_RECORD_LAYOUT(PacketHeader, 69);
ORVEX_FIELD_AT(PacketHeader, packetId, 0);
ORVEX_FIELD_AT(PacketHeader, packetLength, 2);
ORVEX_FIELD_AT(PacketHeader, initSk, 6);
ORVEX_FIELD_AT(PacketHeader, stationCount, 63);
ORVEX_FIELD_AT(PacketHeader, mtmCount, 65);
ORVEX_FIELD_AT(PacketHeader, rliCount, 67);

/// Head of one MTM entry; the model file's bytes follow (no length on the wire).
struct MtmEntryHead {
    uint16_t carriageNumber;
    double x;
    double y;
    double z;
};
ORVEX_RECORD_LAYOUT(MtmEntryHead, 26);
ORVEX_FIELD_AT(MtmEntryHead, carriageNumber, 0);
ORVEX_FIELD_AT(MtmEntryHead, x, 2);
ORVEX_FIELD_AT(MtmEntryHead, y, 10);
ORVEX_FIELD_AT(MtmEntryHead, z, 18);
} // namespace C1_RLS

// ---------------------------------------------------------------- DD protocol
namespace C1_PEVM_DD {
inline constexpr int kParameterCount = 22;
inline constexpr int32_t kPauseState = 3;

struct kpm_pack {
    uint8_t head[4];  // not interpreted
    double time;      // partner's model time, seconds
    double params[kParameterCount];
    int32_t kpmState; // 3 = pause, anything else = run
    uint8_t tail[2];  // not interpreted
};
ORVEX_RECORD_LAYOUT(kpm_pack, 194);
ORVEX_FIELD_AT(kpm_pack, time, 4);
ORVEX_FIELD_AT(kpm_pack, params, 12);
ORVEX_FIELD_AT(kpm_pack, kpmState, 188);
ORVEX_FIELD_AT(kpm_pack, tail, 192);

inline bool isPause(const kpm_pack &p)
{
    return p.kpmState == kPauseState;
}

inline constexpr uint16_t kStatusPacketId = 0x2602;

/// Status datagram ORVEX sends to the DD partner: low bytes of the combined station flags.
struct StatusDatagram {
    uint16_t packetId;
    uint16_t packetSize;
    uint8_t IC_Got;
    uint8_t IC_Izl;
    uint8_t IC_NM;
    uint8_t IC_AO;
};
ORVEX_RECORD_LAYOUT(StatusDatagram, 8);
ORVEX_FIELD_AT(StatusDatagram, packetId, 0);
ORVEX_FIELD_AT(StatusDatagram, packetSize, 2);
ORVEX_FIELD_AT(StatusDatagram, IC_Got, 4);
ORVEX_FIELD_AT(StatusDatagram, IC_Izl, 5);
ORVEX_FIELD_AT(StatusDatagram, IC_NM, 6);
ORVEX_FIELD_AT(StatusDatagram, IC_AO, 7);

/// The status before any combined state is known: all four flags 0.
inline StatusDatagram initialStatus()
{
    return StatusDatagram{kStatusPacketId, sizeof(StatusDatagram), 0, 0, 0, 0};
}
} // namespace C1_PEVM_DD

#pragma pack(pop)

// Scene object with a model file, handed from Scenelink to ORVEX in a std::vector (not a wire
// record: only carriageNumber, x, y, z and the file's bytes reach the wire).
namespace TypeLib {
struct MTM_Object {
    uint16_t carriageNumber = 0;
    double x = 0;
    double y = 0;
    double z = 0;
    const std::string *modelPath = nullptr; // owned by Scenelink's catalogue
};
} // namespace TypeLib

// ---------------------------------------------------------------- builders and parsers
namespace records {

/// Appends the record's byte image to a byte container (QByteArray, std::string, ...).
template <class Bytes, class T>
void append(Bytes &out, const T &record)
{
    static_assert(std::is_trivially_copyable<T>::value, "raw images only");
    out.append(reinterpret_cast<const char *>(&record), static_cast<int>(sizeof(T)));
}

/// Copies a record from the start of data; false (record untouched) when fewer bytes are given.
template <class T>
bool read(const void *data, std::size_t size, T &record)
{
    static_assert(std::is_trivially_copyable<T>::value, "raw images only");
    if (data == nullptr || size < sizeof(T))
        return false;
    std::memcpy(&record, data, sizeof(T));
    return true;
}

/// Copies a record at offset; false when it would reach past size.
template <class T>
bool readAt(const void *data, std::size_t size, std::size_t offset, T &record)
{
    if (offset > size)
        return false;
    return read(static_cast<const char *>(data) + offset, size - offset, record);
}

/// Writes text into a fixed 8-bit field: cut to capacity - 1 bytes, always NUL-terminated.
inline void copyText(char *field, std::size_t capacity, const char *text, std::size_t length)
{
    if (capacity == 0)
        return;
    const std::size_t n = length < capacity - 1 ? length : capacity - 1;
    if (n > 0)
        std::memcpy(field, text, n);
    std::memset(field + n, 0, capacity - n);
}

/// Length of a fixed text field that may lack its NUL: never reads past capacity.
inline std::size_t textLength(const char *field, std::size_t capacity)
{
    const void *nul = std::memchr(field, 0, capacity);
    return nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - field) : capacity;
}

} // namespace records

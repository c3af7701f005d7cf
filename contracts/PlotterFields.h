#pragma once
// Byte layouts of the shared-memory fields Plotter reads: the names list (32 bytes per name), the
// descriptor table (seven 192-byte descriptors) and one 60-byte value field per object, named by
// the object's name. The fields' names, sizes and flags are in contracts/SharedFieldNames.h. The
// module that publishes them includes these headers too.

#include "contracts/ExchangeRecords.h"

#include <cstddef>
#include <cstdint>

namespace plotterfields {

inline constexpr int kParametersPerObject = 7;
inline constexpr int kTextSize = 32;
inline constexpr int kNameSize = 32;

#pragma pack(push, 1)

/// One name of the names list: Windows-1251, NUL-terminated unless it fills all 32 bytes.
struct ObjectName {
    char text[kNameSize];
};
ORVEX_RECORD_LAYOUT(ObjectName, 32);

/// One parameter description, Windows-1251 texts, each NUL-terminated within its 32 bytes.
struct ParameterDescriptorRecord {
    char id[kTextSize];
    char name[kTextSize];
    char type[kTextSize];
    char description[kTextSize];
    char unit[kTextSize];
    double minimum;
    double maximum;
    uint8_t unused[16];
};
ORVEX_RECORD_LAYOUT(ParameterDescriptorRecord, 192);
ORVEX_FIELD_AT(ParameterDescriptorRecord, id, 0);
ORVEX_FIELD_AT(ParameterDescriptorRecord, name, 32);
ORVEX_FIELD_AT(ParameterDescriptorRecord, type, 64);
ORVEX_FIELD_AT(ParameterDescriptorRecord, description, 96);
ORVEX_FIELD_AT(ParameterDescriptorRecord, unit, 128);
ORVEX_FIELD_AT(ParameterDescriptorRecord, minimum, 160);
ORVEX_FIELD_AT(ParameterDescriptorRecord, maximum, 168);
ORVEX_FIELD_AT(ParameterDescriptorRecord, unused, 176);

/// The descriptor table: the same seven descriptors for every object.
struct DescriptorTable {
    ParameterDescriptorRecord parameters[kParametersPerObject];
};
ORVEX_RECORD_LAYOUT(DescriptorTable, 1344);
/// Plotter accepts the table once the third descriptor's name is not empty.
inline constexpr std::size_t kThirdNameOffset = 2 * sizeof(ParameterDescriptorRecord) + 32;
static_assert(kThirdNameOffset == 416, "third descriptor's name is at 416");

/// One object's value field: the current values in descriptor order.
struct ObjectValues {
    double values[kParametersPerObject];
    uint8_t unused[4];
};
ORVEX_RECORD_LAYOUT(ObjectValues, 60);
ORVEX_FIELD_AT(ObjectValues, values, 0);
ORVEX_FIELD_AT(ObjectValues, unused, 56);

#pragma pack(pop)

} // namespace plotterfields

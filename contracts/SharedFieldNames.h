#pragma once
// The shared-memory fields the plug-ins and the stand-ins meet in, by name, kind, declared size and
// flag: ORVEX's main structure and model time, each module's liveness field, and the scene object
// fields Plotter reads. Every creator and reader takes them from here, so a name is spelt once.

#include "contracts/ExchangeRecords.h"
#include "contracts/PlotterFields.h"

#include <cstdint>
#include <string>

namespace sharedfields {

/// The kind every field is created with.
inline constexpr int32_t kFieldKind = 12;

/// One field as CreateField asks for it. A null name stands for fields named at run time (a
/// module's liveness field, an object's value field): named() gives the concrete one.
struct FieldSpec {
    const char *name;
    int32_t size; ///< bytes declared; the host copies no more than that into this handle's reader
    uint8_t flag; ///< 1 only for the names list
    constexpr FieldSpec named(const char *fieldName) const { return FieldSpec{fieldName, size, flag}; }
    constexpr FieldSpec sized(int32_t bytes) const { return FieldSpec{name, bytes, flag}; }
};

// ---------------------------------------------------------------- written by ORVEX

/// `TORVEX_CM`: mode, run state and IC path; read by Scenelink and Plotter.
inline constexpr FieldSpec kMainStruct{"ORVEX_MainStruct", int32_t(sizeof(TORVEX_CM)), 0};
/// Model time, signed 32-bit ms; -1 marks a freshly loaded IC.
inline constexpr FieldSpec kModelTime{"ORVEX_MainStruct_Time", int32_t(sizeof(int32_t)), 0};
static_assert(kMainStruct.size == 264 && kModelTime.size == 4, "field sizes are part of the contract");

// ---------------------------------------------------------------- liveness

/// Each module's last tick time in ms (-2 while it has nothing loaded), in "<Module>_Alive".
inline constexpr FieldSpec kAlive{nullptr, int32_t(sizeof(int32_t)), 0};
inline constexpr const char *kAliveSuffix = "_Alive";
inline std::string aliveFieldName(const std::string &module)
{
    return module + kAliveSuffix;
}

inline constexpr const char *kScenelinkModule = "Scenelink";
inline constexpr const char *kPlotterModule = "Plotter";

// ---------------------------------------------------------------- scene objects (read by Plotter)

/// The objects' names, 32 bytes each; created with one name's size, the content holds them all.
inline constexpr FieldSpec kSceneObjectNames{"SceneObjectsNames", plotterfields::kNameSize, 1};
/// Seven parameter descriptors, the same for every object.
inline constexpr FieldSpec kSceneObjectDesc{"SceneObjectDesc",
                                            int32_t(sizeof(plotterfields::DescriptorTable)), 0};
/// One object's current values, named by the object's name.
inline constexpr FieldSpec kObjectValues{nullptr, int32_t(sizeof(plotterfields::ObjectValues)), 0};
static_assert(kSceneObjectNames.size == 32 && kSceneObjectDesc.size == 1344 && kObjectValues.size == 60,
              "field sizes are part of the contract");

} // namespace sharedfields

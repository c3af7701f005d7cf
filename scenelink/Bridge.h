#pragma once
// The engine bridge behind Scenelink's exports: the host's entry points, the tick, the load of an
// IC into the engine, the engine's two callbacks, the scene object catalogue and the object feed.

#include "contracts/HostInterface.h"
#include "contracts/ExchangeRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace scenelink {

inline constexpr int kRequestedInterfaceCount = 6;
/// Liveness value while the engine holds no loaded scene.
inline constexpr int32_t kNotLoaded = -2;

// The entry points (the library's exports are these, through frame/PluginExports.h); each answers 0.
int32_t initialize(host::IHostObject *hostObject, host::ILogObject *logObject);
int32_t initializeRealTime(void *context, host::IRealTimeObject *realTime);
/// Fills kRequestedInterfaceCount records.
int32_t requestInterfaces(host::InterfaceRequest *records);
int32_t countRequestInterfaces();
int32_t tick(uint32_t nowMs);
int32_t terminate();
int32_t release();

/// Hands the IC (8-bit path in the local code page) to the engine and starts its load.
void issueLoad(const std::string &icPath);
/// Engine event 1.
void onEnginePreLoad();
/// Engine event 3.
void onEngineLoaded();
/// Walks the engine's scene into the catalogue (run by the loaded callback).
void buildCatalogue();

void getMtmObjects(int *count, std::vector<TypeLib::MTM_Object> *objects);
void getRliStructs(unsigned *count, std::vector<TypeLib::RLI> *records);
/// Moves the named scene object: position, then (angle2, angle3, angle1) as (pitch, roll, yaw).
/// Answers 0 when the object was moved, -1 when the call was refused or found nothing.
int32_t setObjectParams(const char *objectName, double x, double y, double z, double angle1,
                        double angle2, double angle3);

/// Text of the RLI journal line for one record.
std::string rliLine(const TypeLib::RLI &record);

} // namespace scenelink

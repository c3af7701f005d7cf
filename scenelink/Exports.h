#pragma once
// Scenelink's exports for the host (defined by frame/PluginExports.h) and for ORVEX's extension
// interface.

#include "contracts/HostInterface.h"

#include <cstdint>
#include <vector>

class QMenu;

ORVEX_EXPORT int32_t Initialize(host::IHostObject *hostObject, host::ILogObject *logObject,
                                void *unused);
ORVEX_EXPORT int32_t Initialize_RT(void *context, host::IRealTimeObject *realTime);
ORVEX_EXPORT int32_t RequestInterfaces(host::InterfaceRequest *records);
ORVEX_EXPORT int32_t get_CountRequestInterfaces();
ORVEX_EXPORT int32_t Run(uint32_t nowMs);
ORVEX_EXPORT int32_t Terminate();
ORVEX_EXPORT int32_t Release();
ORVEX_EXPORT int32_t UnloadedObject(void *, void *);
ORVEX_EXPORT int32_t AddMenuItem(QMenu *toolsMenu);
ORVEX_EXPORT int32_t GetMTMObjects(int *count, std::vector<TypeLib::MTM_Object> *objects);
ORVEX_EXPORT int32_t GetRLIstructs(unsigned *count, std::vector<TypeLib::RLI> *records);
ORVEX_EXPORT int32_t SetObjectParams(const char *objectName, double x, double y, double z,
                                     double angle1, double angle2, double angle3);

namespace scenelink {
/// Puts the settings window's item into ORVEX's Tools menu (the scene settings editor, MenuAdder.cpp).
int32_t addMenuItem(QMenu *toolsMenu);
} // namespace scenelink

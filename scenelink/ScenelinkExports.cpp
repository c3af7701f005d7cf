// The library's exports: the common ones over the bridge's entry functions, then the extension's.

#include "scenelink/Exports.h"

#include "common/QtTranslations.h"
#include "frame/PluginExports.h"
#include "scenelink/Bridge.h"

namespace {
using ScenelinkModule =
    frame::EntryFunctions<&scenelink::initialize, &scenelink::initializeRealTime,
                          &scenelink::requestInterfaces, &scenelink::countRequestInterfaces,
                          &scenelink::tick, &scenelink::terminate, &scenelink::release>;
} // namespace

ORVEX_PLUGIN_EXPORTS(ScenelinkModule{})

// The extension's exports are called through the launcher's table: no exception may unwind into it.

int32_t AddMenuItem(QMenu *toolsMenu)
try {
    qttranslations::install(QString()); // Qt's buttons in Russian unless the application chose already
    return scenelink::addMenuItem(toolsMenu);
} catch (...) {
    return -1;
}

int32_t GetMTMObjects(int *count, std::vector<TypeLib::MTM_Object> *objects)
try {
    scenelink::getMtmObjects(count, objects);
    return 0;
} catch (...) {
    return -1;
}

int32_t GetRLIstructs(unsigned *count, std::vector<TypeLib::RLI> *records)
try {
    scenelink::getRliStructs(count, records);
    return 0;
} catch (...) {
    return -1;
}

int32_t SetObjectParams(const char *objectName, double x, double y, double z, double angle1,
                        double angle2, double angle3)
try {
    return scenelink::setObjectParams(objectName, x, y, z, angle1, angle2, angle3);
} catch (...) {
    return -1;
}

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

int32_t AddMenuItem(QMenu *toolsMenu)
{
    qttranslations::install(QString()); // Qt's buttons in Russian unless the application chose already
    return scenelink::addMenuItem(toolsMenu);
}

int32_t GetMTMObjects(int *count, std::vector<TypeLib::MTM_Object> *objects)
{
    scenelink::getMtmObjects(count, objects);
    return 0;
}

int32_t GetRLIstructs(unsigned *count, std::vector<TypeLib::RLI> *records)
{
    scenelink::getRliStructs(count, records);
    return 0;
}

int32_t SetObjectParams(const char *objectName, double x, double y, double z, double angle1,
                        double angle2, double angle3)
{
    return scenelink::setObjectParams(objectName, x, y, z, angle1, angle2, angle3);
}

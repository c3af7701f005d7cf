// The library's exports: thin C entry points over the bridge.

#include "scenelink/Exports.h"

#include "scenelink/Bridge.h"

int32_t Initialize(host::IHostObject *hostObject, host::ILogObject *logObject, void *)
{
    scenelink::initialize(hostObject, logObject);
    return 0;
}

int32_t Initialize_RT(void *, host::IRealTimeObject *realTime)
{
    scenelink::initializeRealTime(realTime);
    return 0;
}

int32_t RequestInterfaces(host::InterfaceRequest *records)
{
    scenelink::requestInterfaces(records);
    return 0;
}

int32_t get_CountRequestInterfaces()
{
    return scenelink::kRequestedInterfaceCount;
}

int32_t Run(uint32_t nowMs)
{
    scenelink::tick(nowMs);
    return 0;
}

int32_t Terminate()
{
    scenelink::terminate();
    return 0;
}

int32_t Release()
{
    scenelink::release();
    return 0;
}

int32_t UnloadedObject(void *, void *)
{
    return 0;
}

int32_t AddMenuItem(QMenu *toolsMenu)
{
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

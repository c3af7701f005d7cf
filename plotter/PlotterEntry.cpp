// Plotter's exports for the host.

#include "contracts/HostInterface.h"
#include "plotter/PlotterModule.h"

ORVEX_EXPORT int32_t Initialize(host::IHostObject *hostObject, host::ILogObject *log, void *)
{
    plotter::module().initialize(hostObject, log);
    return 0;
}

ORVEX_EXPORT int32_t Initialize_RT(void *context, host::IRealTimeObject *realTime)
{
    plotter::module().initializeRt(context, realTime);
    return 0;
}

ORVEX_EXPORT int32_t RequestInterfaces(host::InterfaceRequest *)
{
    return 0;
}

ORVEX_EXPORT int32_t get_CountRequestInterfaces()
{
    return 0;
}

ORVEX_EXPORT int32_t Run(uint32_t now)
{
    plotter::module().run(now);
    return 0;
}

ORVEX_EXPORT int32_t Terminate()
{
    plotter::module().terminate();
    return 0;
}

ORVEX_EXPORT int32_t Release()
{
    plotter::module().release();
    return 0;
}

ORVEX_EXPORT int32_t UnloadedObject(void *, void *)
{
    return 0;
}

ORVEX_EXPORT int32_t AddMenuItem(QMenu *menu)
{
    return plotter::module().addMenuItem(menu);
}

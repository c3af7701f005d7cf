// ORVEX's exported entry points: thin C wrappers over the plug-in frame; the main window is
// handed to the frame as its window factory.
#include "contracts/HostInterface.h"
#include "core/OrvexPlugin.h"
// RunParts.h first: MainWindow.h converts a QPointer of a type it only declares.
#include "mainwindow/RunParts.h"
#include "mainwindow/MainWindow.h"

namespace {
QWidget *createMainWindow(ModuleConfig *config)
{
    auto *window = new MainWindow(config);
    window->installToolsMenu();
    return window;
}
} // namespace

ORVEX_EXPORT int32_t Initialize(host::IHostObject *host, host::ILogObject *log, void *)
{
    // Set here, not by a static initialiser: the frame's globals of another file may not exist yet.
    orvexplugin::setWindowFactory(&createMainWindow);
    return orvexplugin::initialize(host, log);
}

ORVEX_EXPORT int32_t Initialize_RT(void *context, host::IRealTimeObject *realTime)
{
    return orvexplugin::initializeRt(context, realTime);
}

ORVEX_EXPORT int32_t RequestInterfaces(host::InterfaceRequest *records)
{
    return orvexplugin::requestInterfaces(records);
}

ORVEX_EXPORT int32_t get_CountRequestInterfaces()
{
    return orvexplugin::countRequestInterfaces();
}

ORVEX_EXPORT int32_t Run(uint32_t nowMs)
{
    return orvexplugin::run(nowMs);
}

ORVEX_EXPORT int32_t Terminate()
{
    return orvexplugin::terminate();
}

ORVEX_EXPORT int32_t Release()
{
    return orvexplugin::release();
}

ORVEX_EXPORT int32_t UnloadedObject(void *, void *)
{
    return 0;
}

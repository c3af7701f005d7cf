// ORVEX's exported entry points: the common exports over the plug-in's entry functions; the main
// window is handed to the plug-in as its window factory.
#include "plugin/CampaignSession.h"
#include "plugin/OrvexPlugin.h"
#include "frame/PluginExports.h"
// RunParts.h first: MainWindow.h converts a QPointer of a type it only declares.
#include "mainwindow/RunParts.h"
#include "mainwindow/MainWindow.h"
#include "plugin/RealParts.h"
#include "state/OrvexState.h"

namespace {
QWidget *createMainWindow(ModuleConfig *config)
{
    auto *window = new MainWindow(orvexState(), config, realRunParts());
    window->installToolsMenu();
    // Started for a campaign, or open to one asked for later in the station's folder.
    if (!campaign::startCampaignSession(window, campaign::SessionSettings::fromEnvironment()))
        campaign::watchCampaignRequests(window, QStringLiteral("campaign.request"));
    return window;
}

int32_t initializeWithMainWindow(host::IHostObject *host, host::ILogObject *log)
{
    // Set here, not by a static initialiser: the plug-in's globals of another file may not exist yet.
    orvexplugin::setWindowFactory(&createMainWindow);
    return orvexplugin::initialize(host, log);
}

using OrvexModule = frame::EntryFunctions<&initializeWithMainWindow, &orvexplugin::initializeRt,
                                          &orvexplugin::requestInterfaces,
                                          &orvexplugin::countRequestInterfaces, &orvexplugin::run,
                                          &orvexplugin::terminate, &orvexplugin::release>;
} // namespace

ORVEX_PLUGIN_EXPORTS(OrvexModule{})

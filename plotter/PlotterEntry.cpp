// Plotter's exports for the host: the common ones over the module, then its menu for ORVEX.

#include "common/QtTranslations.h"
#include "frame/PluginExports.h"
#include "plotter/PlotterModule.h"

ORVEX_PLUGIN_EXPORTS(plotter::module())

ORVEX_EXPORT int32_t AddMenuItem(QMenu *menu)
{
    qttranslations::install(QString()); // Qt's buttons in Russian unless the application chose already
    return plotter::module().addMenuItem(menu);
}

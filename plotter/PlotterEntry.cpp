// Plotter's exports for the host: the common ones over the module, then its menu for ORVEX.

#include "frame/PluginExports.h"
#include "plotter/PlotterModule.h"

ORVEX_PLUGIN_EXPORTS(plotter::module())

ORVEX_EXPORT int32_t AddMenuItem(QMenu *menu)
{
    return plotter::module().addMenuItem(menu);
}

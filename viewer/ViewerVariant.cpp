/*
 * Supplies the two ready-made sets of viewer settings, one from the struct's defaults and one by
 * overriding them.
 */
#include "viewer/ViewerVariant.h"

namespace viewer {

ViewerVariant plotterVariant()
{
    return ViewerVariant{};
}

ViewerVariant builtInVariant()
{
    // Starts from Plotter's defaults, so a field newly added to the struct keeps Plotter's value
    // here until it is assigned below.
    ViewerVariant v;
    v.codec = nullptr;          // ORVEX's texts are its own, in the local code page
    v.textLimit = 0;
    v.naming = ArchiveNaming::IcPathChanged;
    v.writeOnlyInRun = false;   // every packet is archived
    v.descriptorFields = 5;
    v.descriptorsById = false;
    // Loads every data line, where the default of 20 loads one in twenty.
    v.dataStride = 1;
    v.minMaxColumns = false;
    v.timerRefreshesModels = false;
    v.deleteOnClose = false;
    v.icon = QStringLiteral(":/icon/ORVEX.ico");
    v.tableButtonAlwaysEnabled = true;
    v.tableButtonHiddenInLive = true;
    v.selectionLiveClose = CloseRule::Never;
    v.selectionArchiveClose = CloseRule::RunStateClosed;
    v.changeParamsVisible = false;
    v.tableStretch = false;
    v.viewLiveClose = CloseRule::RunStateClosed;
    v.viewArchiveClose = CloseRule::Never;
    v.chartDrawsOnlyInRun = true;
    v.firstRange = FirstRange::Logarithmic;
    return v;
}

} // namespace viewer

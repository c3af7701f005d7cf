#pragma once
// The state of a status light: what the main window's protocol indicators and the connections
// window's summaries show.

#include <QMetaType>

enum class GlobalDiagnosticState : int {
    Inactive = 0, // grey
    Warning = 1,  // yellow
    Error = 2,    // red
    Ok = 3,       // green
};

Q_DECLARE_METATYPE(GlobalDiagnosticState)

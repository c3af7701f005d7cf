#pragma once
// What the window keeps per row of the external-connections table, besides the cells.

#include "model/SynchroStatus.h"

#include <QList>
#include <QString>
#include <QStringList>

struct ExternalRowState {
    QString name;              // "Название" as last applied
    QString statusText;        // tooltip of the row's column-0 light
    QStringList sourceFiles;   // project files selected for synchronisation
    QStringList destinationFiles;
    SynchroStatus copiedStatus = SynchroStatus::Failed;  // under the copy-status lock
    SynchroStatus checkStatus = SynchroStatus::Failed;   // under the check-status lock
    QList<int> copyMarks;      // SynchroStatus values, one per source file
    QList<int> checkMarks;
};

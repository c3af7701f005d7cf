#pragma once
// What the connections window asks the operator around a synchronisation: the options of a run
// (the warning without a project, then the settings dialog) and whether to cancel it.

#include "synchro/SynchroController.h"

#include <QString>

#include <functional>

class QWidget;

class SynchroQuestions {
public:
    SynchroQuestions();

    /// The first steps of "Синхронизировать проекты": the warning when no project is chosen, then
    /// the settings dialog. False when the run must not start (a pending Load is then dropped).
    bool askOptions(QWidget *parent, const QString &projectDir, SynchroOptions &options);
    /// Replaces the settings dialog (tests). Returns accepted; fills the options.
    using OptionsDialog = std::function<bool(QWidget *parent, const QString &projectDir, SynchroOptions &options)>;
    void setOptionsDialog(OptionsDialog dialog);

    /// "Отмена синхронизации": true when the operator answered "Да".
    static bool askCancel(QWidget *parent);

private:
    OptionsDialog m_optionsDialog;
};

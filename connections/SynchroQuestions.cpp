/*
 * Runs the dialogs that stand before and during a synchronisation. The settings dialog sits behind
 * a replaceable function, so askOptions() keeps its own checks and order whichever dialog is
 * installed; askCancel() is static and uses no state.
 */
#include "connections/SynchroQuestions.h"

#include "common/OperatorDialogs.h"
#include "connections/DialogSynchroSettings.h"
#include "synchro/SynchroState.h"

#include <QCoreApplication>

namespace {

bool defaultOptionsDialog(QWidget *parent, const QString &projectDir, SynchroOptions &options)
{
    DialogSynchroSettings dialog(projectDir, parent);
    if (ui::runModal(dialog) != QDialog::Accepted)
        return false;
    // Written only after acceptance, so a rejected dialog leaves the caller's options as they
    // were.
    options.syncAllProjects = dialog.syncAllProjects();
    options.verifyChecksums = dialog.verifyChecksums();
    return true;
}

} // namespace

SynchroQuestions::SynchroQuestions() : m_optionsDialog(defaultOptionsDialog) {}

void SynchroQuestions::setOptionsDialog(OptionsDialog dialog)
{
    // An empty function brings the default dialog back, because askOptions() calls the member
    // without testing it.
    m_optionsDialog = dialog ? std::move(dialog) : OptionsDialog(defaultOptionsDialog);
}

bool SynchroQuestions::askOptions(QWidget *parent, const QString &projectDir, SynchroOptions &options)
{
    // Reset before any check, so a run refused for want of a project carries no choices over from
    // an earlier one.
    options = SynchroOptions();
    if (projectDir.isEmpty()) {
        // The texts keep the translation context they have always had.
        ui::dialogs().message(
            QMessageBox::Warning, parent, QCoreApplication::translate("SynchroController", "Настройки синхронизации"),
            QCoreApplication::translate("SynchroController", "Перед настройкой синхронизации укажите проект в главном окне"));
        return false;
    }
    if (!m_optionsDialog(parent, projectDir, options)) {
        return false;
    }
    return true;
}

bool SynchroQuestions::askCancel(QWidget *parent)
{
    const int answer = ui::dialogs().choice(
        QMessageBox::Question, parent, QCoreApplication::translate("SynchroController", "Отмена синхронизации"),
        QCoreApplication::translate("SynchroController", "Вы уверены, что хотите отменить синхронизацию проектов?"),
        {QCoreApplication::translate("SynchroController", "Да"), QCoreApplication::translate("SynchroController", "Нет")},
        1);
    // Index 0 is the first button, "Да"; even that answer does not count while ui::closing() is
    // true.
    return answer == 0 && !ui::closing();
}

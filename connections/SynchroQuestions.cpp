#include "connections/SynchroQuestions.h"

#include "common/OperatorDialogs.h"
#include "connections/DialogSynchroSettings.h"
#include "connections/SynchroState.h"

#include <QCoreApplication>

namespace {

// The texts keep the translation context they have always had.
QString tr(const char *text)
{
    return QCoreApplication::translate("SynchroController", text);
}

bool defaultOptionsDialog(QWidget *parent, const QString &projectDir, SynchroOptions &options)
{
    DialogSynchroSettings dialog(projectDir, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options.syncAllProjects = dialog.syncAllProjects();
    options.verifyChecksums = dialog.verifyChecksums();
    return true;
}

} // namespace

SynchroQuestions::SynchroQuestions() : m_optionsDialog(defaultOptionsDialog) {}

void SynchroQuestions::setOptionsDialog(OptionsDialog dialog)
{
    m_optionsDialog = dialog ? std::move(dialog) : OptionsDialog(defaultOptionsDialog);
}

bool SynchroQuestions::askOptions(QWidget *parent, const QString &projectDir, SynchroOptions &options)
{
    options = SynchroOptions();
    if (projectDir.isEmpty()) {
        ui::dialogs().message(QMessageBox::Warning, parent, tr("Настройки синхронизации"),
                              tr("Перед настройкой синхронизации укажите проект в главном окне"));
        synchro::setLoadAfterSync(false);
        return false;
    }
    if (!m_optionsDialog(parent, projectDir, options)) {
        synchro::setLoadAfterSync(false);
        return false;
    }
    return true;
}

bool SynchroQuestions::askCancel(QWidget *parent)
{
    const int answer = ui::dialogs().choice(
        QMessageBox::Question, parent, tr("Отмена синхронизации"),
        tr("Вы уверены, что хотите отменить синхронизацию проектов?"), {tr("Да"), tr("Нет")}, 1);
    return answer == 0;
}

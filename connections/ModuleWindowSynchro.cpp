// The project synchronisation controls of the connections window. The run, its row workers and the
// change check live in SynchroController and work on a snapshot taken here; what they report comes
// back through the window's queued signals to the slots below, on the GUI thread.

#include "connections/ModuleWindow.h"

#include "connections/ProgressBarSynchro.h"
#include "connections/SynchroController.h"
#include "connections/SynchroState.h"
#include "common/OperatorDialogs.h"
#include "core/OrvexState.h"
#include "ui_ModuleWindow.h"

#include <QMutexLocker>
#include <QTabBar>
#include <QTableWidget>

namespace {

struct StatusLook {
    GlobalDiagnosticState light;
    const char *text;
};

/// Column 2 (copy) and column 3 (check) show the same lights; only two of their texts differ.
StatusLook lookOf(SynchroStatus status, const char *notStarted, const char *inProgress)
{
    switch (status) {
    case SynchroStatus::Failed: return {GlobalDiagnosticState::Error, QT_TRANSLATE_NOOP("ModuleWindow", "Ошибка")};
    case SynchroStatus::NotStarted: return {GlobalDiagnosticState::Inactive, notStarted};
    case SynchroStatus::InProgress: return {GlobalDiagnosticState::Warning, inProgress};
    case SynchroStatus::Succeeded: return {GlobalDiagnosticState::Ok, QT_TRANSLATE_NOOP("ModuleWindow", "Успешно")};
    }
    return {GlobalDiagnosticState::Inactive, notStarted};
}

StatusLook copiedLook(SynchroStatus status)
{
    return lookOf(status, QT_TRANSLATE_NOOP("ModuleWindow", "Не копировались"),
                  QT_TRANSLATE_NOOP("ModuleWindow", "Копирование..."));
}

StatusLook checkedLook(SynchroStatus status)
{
    return lookOf(status, QT_TRANSLATE_NOOP("ModuleWindow", "Не проверялись"),
                  QT_TRANSLATE_NOOP("ModuleWindow", "Идет проверка..."));
}

} // namespace

void ModuleWindow::setUpSynchro()
{
    m_synchro = new SynchroController(this);
    ProgressBarSynchro *bar = m_ui->progressBarSynchro;
    ModuleSynchronization *module = m_synchro->module();
    connect(module, &ModuleSynchronization::signal_AddLoadedSizeProgBarSynchro, bar, &ProgressBarSynchro::addLoadedSize);
    connect(module, &ModuleSynchronization::signal_AddTotalSizeProgBarSynchro, bar, &ProgressBarSynchro::addTotalSize);
    connect(module, &ModuleSynchronization::signal_SetTotalSizeProgBarSynchro, bar, &ProgressBarSynchro::setTotalSize);
    connect(module, &ModuleSynchronization::signal_showMsgBoxWarn, this, &ModuleWindow::showMsgBoxWarn);
    connect(this, &ModuleWindow::signal_AddTotalSizeProgBarSynchro, bar, &ProgressBarSynchro::addTotalSize);
    connect(this, &ModuleWindow::signal_SetValueProgBarSynchro, bar, [bar](uint value) { bar->setValue(int(value)); });

    // The threads' reports become the window's own signals where they are emitted; the window's
    // queued connections (see the constructor) bring them to the slots on the GUI thread.
    connect(m_synchro, &SynchroController::copiedStatusChanged, this, &ModuleWindow::signalSetDBCopiedStatus,
            Qt::DirectConnection);
    connect(m_synchro, &SynchroController::checkStatusChanged, this, &ModuleWindow::signalSetDBVerifiedStatus,
            Qt::DirectConnection);
    connect(m_synchro, &SynchroController::signalSetStateWidgets_synchro, this,
            &ModuleWindow::signalSetStateWidgets_synchro, Qt::DirectConnection);
    connect(m_synchro, &SynchroController::signalSetButtonEnabled_inMain, this,
            &ModuleWindow::signalSetButtonEnabled_inMain, Qt::QueuedConnection);
    connect(m_synchro, &SynchroController::endOfCopying_synchro, this, &ModuleWindow::endOfCopying_synchro,
            Qt::DirectConnection);
    connect(m_synchro, &SynchroController::endOfChecking_synchro, this, &ModuleWindow::endOfChecking_synchro,
            Qt::DirectConnection);
    connect(m_synchro, &SynchroController::rowScanned, this, [this](int row, const SynchroFileLists &lists) {
        if (row < 0 || row >= m_rowStates.size())
            return;
        ExternalRowState &state = m_rowStates[row];
        state.sourceFiles = lists.sourceFiles;
        state.destinationFiles = lists.destinationFiles;
        state.copyMarks = lists.copyMarks;
        state.checkMarks = lists.checkMarks;
    });
    // Queued behind every status of the run: the buttons swap back.
    connect(m_synchro, &SynchroController::runFinished, this, [this] {
        m_ui->btnCancelSynchro->hide();
        m_ui->btnSynchro->show();
    });
}

void ModuleWindow::stopSynchro()
{
    // Cancels running copies and waits for the threads while the window they report to is whole.
    delete m_synchro;
    m_synchro = nullptr;
}

SynchroSnapshot ModuleWindow::synchroSnapshot() const
{
    SynchroSnapshot snapshot;
    const QTableWidget *table = m_ui->tableExternal;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *ip = table->item(row, ExtIp);
        const bool connected = row < m_rowStates.size() && m_rowStates.at(row).statusText == m_connectedText;
        snapshot.targets.append({row, ip ? ip->text() : QString(), connected});
    }
    snapshot.netFolderName = m_netFolderName;
    snapshot.projectDir = orvexState().settings().projectDir;
    return snapshot;
}

void ModuleWindow::synchroSettings_clicked()
{
    SynchroSnapshot snapshot = synchroSnapshot();
    SynchroOptions options;
    if (!m_synchro->askOptions(this, snapshot.projectDir, options))
        return;
    snapshot.syncAllProjects = options.syncAllProjects;
    snapshot.verifyChecksums = options.verifyChecksums;
    show();
    orvexState().setState(RunState::Preinit);
    m_ui->progressBarSynchro->resetCounters();
    m_ui->btnSynchro->hide();
    m_ui->btnCancelSynchro->show();
    m_synchro->startRun(snapshot);
}

void ModuleWindow::slotCancel_synchro()
{
    m_synchro->askCancel(this);
}

void ModuleWindow::SetDBCopiedStatus(int row, SynchroStatus status)
{
    if (row < 0 || row >= m_ui->tableExternal->rowCount() || row >= m_rowStates.size())
        return;
    const StatusLook look = copiedLook(status);
    setLight(m_ui->tableExternal, row, ExtCopied, look.light, tr(look.text));
    QMutexLocker lock(&m_copyStatusLock);
    m_rowStates[row].copiedStatus = status;
}

void ModuleWindow::SetDBVerifiedStatus(int row, SynchroStatus status)
{
    if (row < 0 || row >= m_ui->tableExternal->rowCount() || row >= m_rowStates.size())
        return;
    const StatusLook look = checkedLook(status);
    setLight(m_ui->tableExternal, row, ExtChecked, look.light, tr(look.text));
    QMutexLocker lock(&m_checkStatusLock);
    m_rowStates[row].checkStatus = status;
}

void ModuleWindow::checkEndOfCopying_synchro()
{
    QList<SynchroStatus> copied;
    {
        QMutexLocker lock(&m_copyStatusLock);
        for (const ExternalRowState &state : qAsConst(m_rowStates))
            copied.append(state.copiedStatus);
    }
    const SynchroController::CopyingEnd end = m_synchro->copyingEnded(copied);
    if (!end.finished)
        return;
    m_ui->btnOk->setEnabled(true);
    m_ui->btnCancel->setEnabled(true);
    m_ui->btnCancelSynchro->hide();
    m_ui->btnSynchro->show();
    if (end.allSucceeded)
        m_ui->progressBarSynchro->setValue(100);
    if (end.continueLoad)
        emit signalLoadTellurn();
}

void ModuleWindow::checkEndOfVerifying_synchro()
{
    QList<SynchroStatus> checked;
    {
        QMutexLocker lock(&m_checkStatusLock);
        for (const ExternalRowState &state : qAsConst(m_rowStates))
            checked.append(state.checkStatus);
    }
    SynchroController::checkingEnded(checked);
}

void ModuleWindow::setStateWidgets_synchro(bool enabled)
{
    QWidget *const widgets[] = {m_ui->btnAddSection, m_ui->btnDeleteSection, m_ui->btnReconnect,
                                m_ui->btnApplyNetFolder, m_ui->btnOk, m_ui->btnCancel, m_ui->btnSynchro,
                                m_ui->btnAddConnection, m_ui->btnDeleteConnection, m_ui->btnReboot,
                                m_ui->btnPowerOff, m_ui->comboBoxSections, m_ui->tabWidget->tabBar(),
                                m_ui->lineEditNetFolder};
    for (QWidget *widget : widgets)
        widget->setEnabled(enabled);
    // Back on: the tab's own rules for "Добавить соединение" and the computer buttons hold again.
    if (enabled)
        OnTabChanged(m_ui->tabWidget->currentIndex());
}

void ModuleWindow::setButtonSynchroEnabled(bool enabled)
{
    m_ui->btnSynchro->setEnabled(enabled);
}

void ModuleWindow::showMsgBoxWarn(const QString &msg)
{
    ui::dialogs().message(QMessageBox::Warning, this, tr("Синхронизация"), msg);
}

void ModuleWindow::startChangeCheck(int row)
{
    m_synchro->startChangeCheck(synchroSnapshot(), row);
}

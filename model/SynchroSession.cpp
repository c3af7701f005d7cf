#include "model/SynchroSession.h"

#include "synchro/SynchroModule.h"

SynchroSession::SynchroSession(std::function<QList<SynchroStatus>(bool)> statuses, QObject *parent)
    : QObject(parent), m_statuses(std::move(statuses)), m_controller(new SynchroController(this))
{
    // Queued: the threads report here, on the GUI thread, in the order they reported.
    const auto queued = Qt::QueuedConnection;
    ModuleSynchronization *module = m_controller->module();
    connect(module, &ModuleSynchronization::signal_AddLoadedSizeProgBarSynchro, this,
            &SynchroSession::progressLoadedAdded, queued);
    connect(module, &ModuleSynchronization::signal_AddTotalSizeProgBarSynchro, this,
            &SynchroSession::progressTotalAdded, queued);
    connect(module, &ModuleSynchronization::signal_SetTotalSizeProgBarSynchro, this,
            &SynchroSession::progressTotalSet, queued);
    connect(module, &ModuleSynchronization::signal_showMsgBoxWarn, this, &SynchroSession::warning, queued);
    SynchroController *c = m_controller;
    connect(c, &SynchroController::copiedStatusChanged, this, &SynchroSession::copiedStatusChanged, queued);
    connect(c, &SynchroController::checkStatusChanged, this, &SynchroSession::checkStatusChanged, queued);
    connect(c, &SynchroController::rowScanned, this, &SynchroSession::filesScanned, queued);
    connect(
        c, &SynchroController::signalSetStateWidgets_synchro, this,
        [this](bool enabled) { emit editingLocked(!enabled); }, queued);
    connect(
        c, &SynchroController::signalSetButtonEnabled_inMain, this,
        [this](bool enabled) { emit controlsHeld(!enabled); }, queued);
    connect(c, &SynchroController::endOfCopying_synchro, this, &SynchroSession::copyReported, queued);
    connect(c, &SynchroController::endOfChecking_synchro, this, &SynchroSession::checkReported, queued);
    connect(c, &SynchroController::runFinished, this, &SynchroSession::finished, queued);
    // Emitted on the GUI thread already, after the run's end.
    connect(c, &SynchroController::loadDropped, this, &SynchroSession::loadDropped);
}

SynchroSession::~SynchroSession()
{
    // The threads report to this object: they are waited for while it is whole.
    delete m_controller;
    m_controller = nullptr;
}

void SynchroSession::startRun(const SynchroSnapshot &snapshot)
{
    m_controller->startRun(snapshot);
}

void SynchroSession::startChangeCheck(const SynchroSnapshot &snapshot, int row)
{
    m_controller->startChangeCheck(snapshot, row);
}

void SynchroSession::cancel()
{
    m_controller->cancel();
}

void SynchroSession::copyReported()
{
    const SynchroController::CopyingEnd end = m_controller->copyingEnded(m_statuses(true));
    if (!end.finished)
        return;
    emit copyingEnded(end.allSucceeded);
    if (end.continueLoad)
        emit loadMayContinue();
}

void SynchroSession::checkReported()
{
    SynchroController::checkingEnded(m_statuses(false));
}

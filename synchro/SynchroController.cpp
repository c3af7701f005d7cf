/*
 * Runs project copies and change checks on background threads and turns their results into signals
 * and end-of-run decisions. startRun() notes which rows are served and whether a Load waits, then
 * launch() runs runBody(), which starts a rowWorker() per connected target and joins them. One
 * mutex keeps runs and checks apart, and a shared cancel flag is cleared at each start of a run.
 * The workers collect failures under a lock for runBody() and runEnded(). copyingEnded() and
 * checkingEnded() judge the table's statuses handed to them.
 */
#include "synchro/SynchroController.h"

#include "synchro/SynchroHash.h"
#include "synchro/SynchroState.h"
#include "common/Journal.h"

#include <QThread>

#include <mutex>
#include <thread>
#include <vector>

namespace {

QString networkFolderOf(const SynchroTarget &target, const SynchroSnapshot &snapshot)
{
    return QLatin1String("//") + target.address + QLatin1Char('/') + snapshot.netFolderName;
}

} // namespace

SynchroController::SynchroController(QObject *parent)
    : QObject(parent), m_module(nullptr, this)
{
    registerSynchroStatusType();
    qRegisterMetaType<SynchroFileLists>("SynchroFileLists");
    // Queued behind every status and end-of-copy signal of the run: a Load that did not go on by
    // now must not start on its own after some later run.
    connect(this, &SynchroController::runFinished, this, &SynchroController::runEnded);
}

SynchroController::~SynchroController()
{
    synchro::cancelFlag().store(true);
    // While this thread waits, the queued finished handlers cannot run, so m_threads does not
    // change under the loop. The jobs use this object, so their threads must end before its
    // members go.
    for (const QPointer<QThread> &thread : qAsConst(m_threads)) {
        if (thread) {
            thread->wait();
            delete thread.data();
        }
    }
}

void SynchroController::cancel()
{
    synchro::cancelFlag().store(true);
}

bool SynchroController::busy() const
{
    for (const QPointer<QThread> &thread : m_threads) {
        if (thread && thread->isRunning())
            return true;
    }
    return false;
}

void SynchroController::launch(std::function<void()> job)
{
    QThread *thread = QThread::create(std::move(job));
    m_threads.append(thread);
    // With this object as context the handler runs on its thread, so the worker threads never
    // touch m_threads and the list needs no lock.
    connect(thread, &QThread::finished, this, [this, thread] {
        m_threads.removeAll(thread);
        thread->deleteLater();
    });
    thread->start();
}

void SynchroController::startRun(const SynchroSnapshot &snapshot)
{
    synchro::cancelFlag().store(false);
    // Taken before the thread starts: a failing row worker may clear m_loadAfterRun, and
    // runEnded() must still know that a Load was waiting.
    m_loadWaited = m_loadAfterRun.load();
    m_loadContinued = false;
    {
        std::lock_guard<std::mutex> lock(m_failuresLock);
        m_rowFailures.clear();
        m_notCopied.clear();
    }
    // copyingEnded() judges only these rows, so an old failure shown in a row that is now
    // disconnected does not count.
    m_runRows.clear();
    for (const SynchroTarget &target : snapshot.targets) {
        if (target.connected)
            m_runRows.append(target.row);
    }
    // The snapshot is captured by value; the row workers refer to this copy, which outlives them
    // because runBody() joins them.
    launch([this, snapshot] { runBody(snapshot); });
}

void SynchroController::runBody(const SynchroSnapshot &snapshot)
{
    std::lock_guard<std::mutex> lock(synchro::runMutex());
    journal::info(QStringLiteral("Начало синхронизации"));
    emit signalSetStateWidgets_synchro(false);
    emit signalSetButtonEnabled_inMain(false);
    const QStringList sources = synchro::sourceFolders(snapshot.projectDir, snapshot.syncAllProjects);
    std::vector<std::thread> workers;
    for (const SynchroTarget &target : snapshot.targets) {
        if (target.connected)
            workers.emplace_back([this, target, sources, &snapshot] { rowWorker(target, sources, snapshot); });
    }
    for (std::thread &worker : workers)
        worker.join();
    QStringList notCopied;
    {
        std::lock_guard<std::mutex> lock(m_failuresLock);
        notCopied = m_notCopied;
    }
    // One box for the whole run, after every computer has had its files.
    if (!notCopied.isEmpty())
        emit m_module.signal_showMsgBoxWarn(ModuleSynchronization::failureSummary(notCopied));
    emit signalSetStateWidgets_synchro(true);
    emit signalSetButtonEnabled_inMain(true);
    journal::info(QStringLiteral("Конец синхронизации"));
    emit runFinished();
}

void SynchroController::rowWorker(const SynchroTarget &target, const QStringList &sources,
                                  const SynchroSnapshot &snapshot)
{
    const int row = target.row;
    emit copiedStatusChanged(row, SynchroStatus::NotStarted);
    emit checkStatusChanged(row, SynchroStatus::NotStarted);
    emit copiedStatusChanged(row, SynchroStatus::InProgress);

    // A share that is not mounted is an error of the row, never a folder made in its place.
    const QString share = networkFolderOf(target, snapshot);
    if (!m_module.networkFolderReachable(share, true)) {
        rowFailed(row, tr("%1: сетевая папка %2 недоступна").arg(target.address, share));
        continueLoadAfterRun(false);
        return;
    }

    SynchroFileLists lists;
    const quint64 total = synchro::scanProject(target.address, sources, snapshot.netFolderName, lists);
    emit rowScanned(row, lists);
    emit m_module.signal_AddTotalSizeProgBarSynchro(total);

    QStringList notCopied;
    // A false result has three readings, tested in this order: files were refused and are listed
    // in notCopied, the run was cancelled, or the journal holds the reason.
    if (!m_module.copyChangedFiles(lists.sourceFiles, lists.destinationFiles, lists.checkMarks,
                                   &lists.sourceHashFiles, &notCopied)) {
        // Refused names have told their own box; a cancel is the operator's.
        const QString what = !notCopied.isEmpty()
            ? tr("%1: не скопировано файлов: %n", nullptr, notCopied.size()).arg(target.address)
            : synchro::cancelFlag().load() ? tr("%1: синхронизация отменена").arg(target.address)
                                           : tr("%1: файлы проекта не копируются (см. журнал)").arg(target.address);
        rowFailed(row, what, notCopied);
        continueLoadAfterRun(false);
        return;
    }
    // The first scan's marks describe the files before the copy, so they are made anew; a Failed
    // mark now means the destination still differs.
    synchro::scanProject(target.address, sources, snapshot.netFolderName, lists);
    emit rowScanned(row, lists);
    if (lists.anyCopyMark(SynchroStatus::Failed)) {
        rowFailed(row, tr("%1: файлы отличаются и после копирования").arg(target.address));
        return;
    }
    emit copiedStatusChanged(row, SynchroStatus::Succeeded);
    emit endOfCopying_synchro();

    if (!snapshot.verifyChecksums)
        return;
    // Raised before the row shows InProgress; checkingEnded() clears it once no row is checking.
    synchro::setVerificationRunning(true);
    emit checkStatusChanged(row, SynchroStatus::InProgress);
    const bool matched = synchro::checksumStep(lists.sourceFiles, lists.destinationFiles, lists.checkMarks);
    emit rowScanned(row, lists);
    emit checkStatusChanged(row, matched ? SynchroStatus::Succeeded : SynchroStatus::Failed);
    emit endOfChecking_synchro();
}

// The text in what ends up in the reason of loadDropped(), while notCopied feeds the single
// warning box of runBody(), so a failure without file names opens no box there. The lock is
// released before the signals go out.
void SynchroController::rowFailed(int row, const QString &what, const QStringList &notCopied)
{
    {
        std::lock_guard<std::mutex> lock(m_failuresLock);
        m_rowFailures.append(what);
        m_notCopied += notCopied;
    }
    emit copiedStatusChanged(row, SynchroStatus::Failed);
    emit checkStatusChanged(row, SynchroStatus::Failed);
}

void SynchroController::runEnded()
{
    // Queued behind every status and end-of-copy signal of the run: a Load that did not go on by
    // now must not start on its own after some later run, and is told so.
    continueLoadAfterRun(false);
    if (!m_loadWaited || m_loadContinued)
        return;
    m_loadWaited = false;
    QStringList failures;
    {
        std::lock_guard<std::mutex> lock(m_failuresLock);
        failures = m_rowFailures;
    }
    // Two failed computers are joined as "first; second"; the list is empty when, for example, no
    // computer was connected.
    emit loadDropped(failures.isEmpty() ? tr("ни один компьютер не синхронизирован")
                                        : failures.join(QStringLiteral("; ")));
}

void SynchroController::startChangeCheck(const SynchroSnapshot &snapshot, int row)
{
    if (snapshot.projectDir.isEmpty() || row < -1 || row >= snapshot.targets.size())
        return;
    journal::info(QStringLiteral("Начало проверки проекта на изменения"));
    launch([this, snapshot, row] { changeCheckBody(snapshot, row); });
}

void SynchroController::changeCheckBody(const SynchroSnapshot &snapshot, int row)
{
    std::lock_guard<std::mutex> lock(synchro::runMutex());
    // Only the chosen project, whatever the dialog's "all projects" said last time.
    const QStringList sources = synchro::sourceFolders(snapshot.projectDir, false);
    for (const SynchroTarget &target : snapshot.targets) {
        if ((row != -1 && target.row != row) || !target.connected)
            continue;
        emit copiedStatusChanged(target.row, SynchroStatus::InProgress);
        emit checkStatusChanged(target.row, SynchroStatus::InProgress);
        if (!m_module.networkFolderReachable(networkFolderOf(target, snapshot), false)) {
            emit copiedStatusChanged(target.row, SynchroStatus::Failed);
            emit checkStatusChanged(target.row, SynchroStatus::Failed);
            // The first failing row ends the whole check: later rows keep their former status, and
            // changeCheckFinished() is still emitted.
            break;
        }
        SynchroFileLists lists;
        synchro::scanProject(target.address, sources, snapshot.netFolderName, lists);
        emit rowScanned(target.row, lists);
        if (lists.anyCopyMark(SynchroStatus::Failed)) {
            emit copiedStatusChanged(target.row, SynchroStatus::Failed);
            emit checkStatusChanged(target.row, SynchroStatus::Failed);
            break;
        }
        emit copiedStatusChanged(target.row, SynchroStatus::Succeeded);
        if (lists.anyCheckMark(SynchroStatus::Failed)) {
            emit checkStatusChanged(target.row, SynchroStatus::Failed);
            break;
        }
        // One file still marked NotStarted keeps the whole row at NotStarted, so Succeeded is not
        // shown for a partly checked project.
        emit checkStatusChanged(target.row, lists.anyCheckMark(SynchroStatus::NotStarted)
                                                 ? SynchroStatus::NotStarted
                                                 : SynchroStatus::Succeeded);
    }
    journal::info(QStringLiteral("Конец проверки проекта на изменения"));
    emit changeCheckFinished();
}

SynchroController::CopyingEnd SynchroController::copyingEnded(const QList<SynchroStatus> &copiedStatuses)
{
    QList<SynchroStatus> served;
    // Example: rows 0 and 2 were served and the statuses are Succeeded, InProgress, Failed. Row 1
    // is skipped, so the copying is finished, allSucceeded is false and no Load goes on.
    for (int row : qAsConst(m_runRows)) {
        if (row >= 0 && row < copiedStatuses.size())
            served.append(copiedStatuses.at(row));
    }
    CopyingEnd end;
    if (served.contains(SynchroStatus::InProgress))
        return end;
    // From here the waiting Load is used up either way: exchange() stands left of &&, so the flag
    // is cleared even after a failure.
    end.finished = true;
    end.allSucceeded = !served.contains(SynchroStatus::Failed);
    // A Load goes on only over copies that all succeeded; otherwise it stays dropped.
    end.continueLoad = m_loadAfterRun.exchange(false) && end.allSucceeded;
    // Accumulated, because a second call in the same run finds the flag already taken and gets
    // continueLoad false.
    m_loadContinued = m_loadContinued || end.continueLoad;
    return end;
}

// Unlike copyingEnded(), this looks at every status given, whether the last run served the row or
// not.
bool SynchroController::checkingEnded(const QList<SynchroStatus> &checkStatuses)
{
    if (checkStatuses.contains(SynchroStatus::InProgress))
        return false;
    synchro::setVerificationRunning(false);
    return true;
}

#pragma once
// The project synchronisation as the complex model runs it: the run and the change check of the
// synchronisation engine, whose threads' reports arrive here queued and leave, in the order they
// were made, as signals on the GUI thread. Decides when the copying has ended over all rows and
// whether a Load that waited for it may go on.

#include "synchro/SynchroController.h"
#include "synchro/SynchroStatus.h"

#include <QList>
#include <QObject>

#include <functional>

class SynchroSession : public QObject {
    Q_OBJECT

public:
    /// statuses(copied): the copied (true) or check (false) status of every row, in row order.
    explicit SynchroSession(std::function<QList<SynchroStatus>(bool copied)> statuses, QObject *parent = nullptr);
    /// Cancels running copies and waits for the threads.
    ~SynchroSession() override;

    void startRun(const SynchroSnapshot &snapshot);
    void startChangeCheck(const SynchroSnapshot &snapshot, int row);
    /// Every running copy stops after its current chunk.
    void cancel();
    SynchroController *controller() const { return m_controller; }

signals:
    void copiedStatusChanged(int row, SynchroStatus status);
    void checkStatusChanged(int row, SynchroStatus status);
    /// A row's file lists after a scan, the copy or the checksum step.
    void filesScanned(int row, const SynchroFileLists &lists);
    /// The run holds the configuration's editing off (true) or gives it back.
    void editingLocked(bool locked);
    /// The run holds the main window's Load, project and IC off (true) or gives them back.
    void controlsHeld(bool held);
    /// No row is copying any more; allSucceeded: none failed.
    void copyingEnded(bool allSucceeded);
    /// After copyingEnded: a Load asked for the run and every copy succeeded.
    void loadMayContinue();
    /// After the end of a run a Load asked for and that did not let it go on: what failed.
    void loadDropped(const QString &reason);
    /// Every row worker of the run has returned.
    void finished();
    void warning(const QString &text);
    void progressTotalAdded(qulonglong bytes);
    void progressTotalSet(qulonglong bytes);
    void progressLoadedAdded(qulonglong bytes);

private:
    void copyReported();
    void checkReported();

    std::function<QList<SynchroStatus>(bool)> m_statuses;
    SynchroController *m_controller = nullptr;
};

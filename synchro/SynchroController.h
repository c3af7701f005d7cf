#pragma once
// Runs the project synchronisation and the change check off the GUI thread: one run thread that
// starts one worker per connected remote computer, or one check thread. The threads work on a
// snapshot of plain data taken on the GUI thread and report only through this object's signals,
// which reach the complex model queued. The object lives on the GUI thread; it asks the operator
// nothing (the connections window does).

#include "synchro/SynchroFiles.h"
#include "synchro/SynchroModule.h"
#include "synchro/SynchroStatus.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

class QThread;

/// One row of the external-connections table as the threads see it.
struct SynchroTarget {
    int row = -1;
    QString address;        // the row's "IP"
    bool connected = false; // its agent is connected (column-0 text is the connected text)
};

/// What a run or a check reads from the window, copied on the GUI thread.
struct SynchroSnapshot {
    QList<SynchroTarget> targets; // every row of the table, in order
    QString netFolderName;
    QString projectDir;
    bool syncAllProjects = false;
    bool verifyChecksums = false;
};

/// The operator's two options of a run (asked by the connections window).
struct SynchroOptions {
    bool syncAllProjects = false;
    bool verifyChecksums = false;
};

class SynchroController : public QObject {
    Q_OBJECT

public:
    explicit SynchroController(QObject *parent = nullptr);
    /// Cancels running copies and waits for the threads.
    ~SynchroController() override;

    /// Emits the progress and warning signals of every copy.
    ModuleSynchronization *module() { return &m_module; }

    /// Sets the cancel flag: every running copy stops after its current chunk.
    void cancel();

    /// Starts a run (clears the cancel flag first). Waits behind a running change check.
    void startRun(const SynchroSnapshot &snapshot);
    /// Checks one row (or every row with -1) for changes without copying. Nothing happens for an
    /// empty project folder or a row outside the snapshot.
    void startChangeCheck(const SynchroSnapshot &snapshot, int row);

    /// True while a run or a check thread of this object is alive.
    bool busy() const;

    /// A Load waits for the next run: when it ends with every copy done, copyingEnded() says the
    /// Load goes on. A failed copy, the end of the run or false drop it; a run it waited for that
    /// ends without letting it go on says so with loadDropped().
    void continueLoadAfterRun(bool on) { m_loadAfterRun.store(on); }
    bool loadWaitsForRun() const { return m_loadAfterRun.load(); }

    /// The end of one row's copy, decided on the GUI thread from the copied status of every row
    /// of the table (indexed by row); rows the last run did not serve are not looked at.
    struct CopyingEnd {
        bool finished = false;      // no row is still copying: the buttons come back
        bool allSucceeded = false;  // none failed: the bar shows 100
        bool continueLoad = false;  // a Load waited for this run and every copy succeeded
    };
    CopyingEnd copyingEnded(const QList<SynchroStatus> &copiedStatuses);
    /// True when no row's check is running any more (verificationRunning is then cleared).
    static bool checkingEnded(const QList<SynchroStatus> &checkStatuses);

signals:
    void copiedStatusChanged(int row, SynchroStatus status);
    void checkStatusChanged(int row, SynchroStatus status);
    /// A row's lists after a scan, the copy or the checksum step.
    void rowScanned(int row, const SynchroFileLists &lists);
    void signalSetStateWidgets_synchro(bool enabled);
    void signalSetButtonEnabled_inMain(bool enabled);
    void endOfCopying_synchro();
    void endOfChecking_synchro();
    /// Every row worker of a run has returned.
    void runFinished();
    /// After runFinished, on the GUI thread: the run a Load waited for ended without letting it go
    /// on; reason: what failed, computer by computer.
    void loadDropped(const QString &reason);
    void changeCheckFinished();

private:
    void launch(std::function<void()> job);
    void runBody(const SynchroSnapshot &snapshot);
    void rowWorker(const SynchroTarget &target, const QStringList &sources, const SynchroSnapshot &snapshot);
    void changeCheckBody(const SynchroSnapshot &snapshot, int row);
    /// A row worker's failure, for the end of the run: what the row says, and the files not copied.
    void rowFailed(int row, const QString &what, const QStringList &notCopied = QStringList());
    void runEnded();

    ModuleSynchronization m_module;
    QList<QPointer<QThread>> m_threads;
    QList<int> m_runRows; // rows served by the last run
    std::atomic<bool> m_loadAfterRun{false}; // cleared by the row workers' failures too
    // GUI thread: a Load waited for the current run, and it went on.
    bool m_loadWaited = false;
    bool m_loadContinued = false;
    // The current run's failures, written by its row workers.
    std::mutex m_failuresLock;
    QStringList m_rowFailures; // one per failed computer
    QStringList m_notCopied;   // every file not copied, "destination: reason"
};

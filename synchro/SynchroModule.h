#pragma once
// The copy step of the project synchronisation: copies the files a scan found different, in 9 MiB
// chunks, reporting progress and warnings through signals. Used from the row workers' threads; the
// object itself holds no per-copy state, so one instance serves every row at once.

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>

class ModuleSynchronization : public QObject {
    Q_OBJECT

public:
    /// Size of one copy chunk (9 MiB); progress and cancel are seen after every chunk.
    static constexpr qint64 kChunkBytes = 0x900000;

    /// cancel: the flag that stops every running copy after its chunk (the process-wide one by default).
    explicit ModuleSynchronization(std::atomic<bool> *cancel = nullptr, QObject *parent = nullptr);

    /// Copies every file whose mark is Failed, a few at once. Copies nothing when a destination
    /// holds a name that Windows refuses (see namesAccepted). A file that cannot be copied gets a
    /// journal line and one text, "destination: reason", and the other files are still copied;
    /// a cancel stops the copies not yet begun. The texts go to `failures`; without it they are
    /// shown at the end in one warning (failureSummary). True when every file was copied.
    /// sourceHashFiles: the ".hash" files a scan has just seen beside the sources; without them
    /// each source folder is listed.
    bool copyChangedFiles(const QStringList &sources, const QStringList &destinations, const QList<int> &marks,
                          const QSet<QString> *sourceHashFiles = nullptr, QStringList *failures = nullptr);

    /// The warning that lists files not copied: their count, the first few texts, how many more.
    static QString failureSummary(const QStringList &notCopied);

    /// True when the network folder ("//address/folder") is there. Otherwise a journal line and,
    /// with `warn`, a warning say that it is not reachable: the share is never made locally.
    bool networkFolderReachable(const QString &networkFolder, bool warn);

    /// Copies one file: the destination is replaced only when the whole copy, with the source's
    /// modification time, has succeeded; a failed or cancelled copy leaves it as it was.
    bool copyFile(const QString &source, const QString &destination);

signals:
    void signal_AddLoadedSizeProgBarSynchro(qulonglong oSize);
    void signal_AddTotalSizeProgBarSynchro(qulonglong oSize);
    void signal_SetTotalSizeProgBarSynchro(qulonglong oSize);
    void signal_showMsgBoxWarn(QString msg);

private:
    /// copyFile with the destination's local path already resolved. On failure: the journal's
    /// line, and the operator's reason with the system's words (empty when cancelled).
    /// kernelCopy: shared by the copies of one run (see ChunkMover); null for a copy alone.
    bool copyResolved(const QString &source, const QString &destination, const QString &target, QString *line,
                      QString *reason, std::atomic<bool> *kernelCopy = nullptr);
    /// False (journal lines for every refused name, one warning) when a destination holds a name
    /// Windows refuses or two destinations differ only in letter case.
    bool namesAccepted(const QStringList &sources, const QStringList &destinations, int count);

    std::atomic<bool> *m_cancel;
};

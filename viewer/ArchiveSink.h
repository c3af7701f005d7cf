#pragma once
// The writing side of one feed's archive: every step's bytes appended and checked. A write the disk
// refuses (full, most often) is cut back to the file's last whole line, told once to the journal and
// to the operator, and the archive stops there; it goes on by itself once the disk takes data again.
// Before that happens the operator is told once that the disk runs short. Used by one writing
// thread at a time (the feed's steps never overlap); the setters may be called from any thread.
//
// The file stays open from one step to the next (a second at most, then it is opened afresh) and
// each step's bytes go to it in one unbuffered write: nothing waits in the process, so a kill
// loses no step that returned, and no step pays for opening and closing the file.

#include "viewer/ArchiveWriter.h"

#include <QObject>
#include <QString>

class QFile;

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace viewer {

/// What the operator is told about an archive's disk.
struct ArchiveNotice {
    QString title;
    QString text;
};

class ArchiveSink {
public:
    /// The low-space warning's default: ten minutes of the present write rate, at least this.
    static constexpr qint64 kDefaultMinimumFree = 100LL * 1024 * 1024;
    static constexpr qint64 kDefaultWarnSeconds = 600;
    /// A stopped archive is tried again once its disk has this much free (or free space is unknown).
    static constexpr qint64 kResumeFree = 64 * 1024;

    ArchiveSink();
    ~ArchiveSink();
    ArchiveSink(const ArchiveSink &) = delete;
    ArchiveSink &operator=(const ArchiveSink &) = delete;

    /// Creates the file when the step asks for it (claimed: the name it got), then appends the
    /// bytes. False when they are not in the file: refused, or dropped while the archive is stopped.
    bool write(const ArchiveWriter::Append &append, QString *claimed = nullptr);

    /// The low-space threshold in bytes; 0 keeps the default rule.
    void setWarnBytes(qint64 bytes) { m_warnBytes.store(bytes); }
    qint64 warnBytes() const { return m_warnBytes.load(); }
    /// Called on the GUI thread, through its event queue, with each notice (none: journal only).
    /// Set on the GUI thread: a notice still queued when the sink goes (a plug-in unloaded) is
    /// dropped with it.
    void setOperator(std::function<void(const ArchiveNotice &)> tell);
    /// Tests: the millisecond clock and the free bytes of a folder's disk (negative: unknown).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    void setFreeSpace(std::function<qint64(const QString &folder)> freeSpace) { m_freeSpace = std::move(freeSpace); }

    /// The archive that is stopped (empty when none); the writing thread's view.
    QString stoppedFile() const { return m_stopped; }
    /// Whether an archive is stopped, for any thread.
    bool isStopped() const { return m_isStopped.load(); }
    /// Steps dropped since the archive stopped.
    qint64 droppedSteps() const { return m_dropped; }
    /// The write rate over the last second measured, bytes per second.
    qint64 rate() const { return m_rate; }

private:
    bool appendBytes(const QString &fileName, const QByteArray &bytes, QString &error, qint64 &keptSize);
    /// Closes the open file; false (with why) when the close reports that written bytes failed.
    bool closeFile(QString &error);
    void stop(const QString &fileName, const QString &error, qint64 keptSize);
    void checkFreeSpace(const QString &fileName, qint64 written);
    void tell(const ArchiveNotice &notice);

    std::function<qint64()> m_clock;
    std::function<qint64(const QString &)> m_freeSpace;
    std::atomic<qint64> m_warnBytes{0};
    std::mutex m_tellLock;
    std::function<void(const ArchiveNotice &)> m_tell;
    std::unique_ptr<QObject> m_tellContext; ///< the GUI thread's receiver of the queued notices

    QString m_stopped;       ///< the stopped archive
    std::atomic<bool> m_isStopped{false};
    bool m_stopTold = false; ///< the operator was told of a stop (again once the disk has recovered)
    qint64 m_dropped = 0;
    bool m_lowTold = false;  ///< the low-space warning was given (again once free space recovers)
    qint64 m_windowStart = -1;
    qint64 m_windowBytes = 0;
    qint64 m_rate = 0;
    qint64 m_lastCheck = -1;

    std::unique_ptr<QFile> m_file; ///< the archive last written, while open
    qint64 m_openSize = 0;         ///< its size when opened
    qint64 m_size = 0;             ///< its size after the last step it took whole
    qint64 m_openedAt = 0;
};

} // namespace viewer

#pragma once
// A file written beside its final place and put there in one rename, so that a reader of the final
// path sees the old file or the whole new one, never a part: not after a failure, a cancel or the
// writing process being killed. Unlike QSaveFile it does not force the data to disk on commit;
// thousands of small project files would otherwise each wait for the disk.

#include <QFile>
#include <QFileDevice>
#include <QString>

class SynchroReplacingFile {
public:
    explicit SynchroReplacingFile(const QString &finalPath);
    ~SynchroReplacingFile(); // removes the temporary file unless committed

    SynchroReplacingFile(const SynchroReplacingFile &) = delete;
    SynchroReplacingFile &operator=(const SynchroReplacingFile &) = delete;

    /// Creates the temporary file (hidden, in the final path's folder, write-only, unbuffered)
    /// with the given rights.
    bool open(QFileDevice::Permissions permissions);
    /// The open temporary file's descriptor (-1 when not open).
    int handle() const;
    /// Writes all of `data`; false when the file took less.
    bool write(const char *data, qint64 size);
    /// Sets the modification time (nanoseconds since 1970 UTC) of the data written so far; call
    /// after the last write.
    bool setModified(qint64 nsecsSinceEpoch);
    /// Closes and renames over the final path; false leaves the final path untouched.
    bool commit();
    /// Drops what was written.
    void cancel();
    /// Why the last open() or commit() failed, in the system's words (empty when unknown).
    QString errorText() const { return m_error; }

    /// The temporary name for `finalPath` with the given random number, in the same folder:
    /// ".synchro." + the number (high bit set) in base 36. It does not carry the final name, so
    /// that it stays short (at most 16 units) however long that name is: a name component may
    /// hold 255 bytes on Linux and 255 UTF-16 units on Windows, and the final name may use them all.
    static QString temporaryPath(const QString &finalPath, quint32 random);
    /// True for a file name that only a temporary file of ours has: what a killed copy leaves
    /// (also the earlier form, "." + final name + "." + the number, that older copies left).
    static bool isTemporaryName(const QString &fileName);
    /// True while a SynchroReplacingFile of this process has `path` open as its temporary file.
    static bool isInUse(const QString &path);

private:
    QString m_finalPath;
    QString m_tempPath;
#ifdef Q_OS_UNIX
    // A plain descriptor from one open() with the rights it needs: a QTemporaryFile, or a QFile
    // wrapped around the descriptor, would ask the disk about the new file again.
    int m_fd = -1;
#else
    void *m_handle = nullptr; // the platform's file handle; created hidden
    QFileDevice::Permissions m_permissions;
#endif
    bool m_committed = false;
    QString m_error;
};

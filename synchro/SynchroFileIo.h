#pragma once
// The few file calls the checksum step makes per file, each in as few system calls as the platform
// allows: tens of thousands of small project files make their count the cost of the step.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>

#include <vector>

namespace synchro {

class SynchroFolder;

/// A file opened for reading: one open, then reads straight into the caller's memory.
class ReadOnlyFile {
public:
    enum class Opened { Ok, Missing, Failed };

    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    /// Missing: there is no such file (as opposed to one that cannot be opened).
    Opened open(const QString &path);
    /// Bytes read, 0 at the end, -1 on failure.
    qint64 read(char *data, qint64 limit);

private:
    friend class SynchroFolder;
#ifdef Q_OS_LINUX
    int m_fd = -1;
#else
    QFile m_file;
#endif
};

#ifdef Q_OS_LINUX
/// One read(2) that a signal does not cut short: bytes read, 0 at the end, -1 on failure.
qint64 readOnce(int fd, char *data, qint64 limit);
#endif

/// Writes `size` bytes as the file `path`, which must not exist yet; a reader of `path` sees no
/// file or the whole one, never a part, whatever happens to this process meanwhile. Where the
/// system allows, the file is written without a name and given its name complete (no temporary
/// file, no rename, nothing left behind by a kill); elsewhere through a temporary file and a rename.
/// Exists: `path` appeared meanwhile (another writer of the same content), and is left as it is.
/// Nothing is forced to the disk: a power cut may lose such a file or leave it empty, and a
/// checksum file that is missing is computed again, one that is empty never matches (its pair is
/// copied again); a flush per file would cost more than the whole checksum of a small one.
enum class NewFileResult { Written, Exists, Failed };
NewFileResult writeNewFile(const QString &path, const char *data, int size);

/// Existence, size and modification time (milliseconds, the precision a copy's time is set with),
/// links followed.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 msecs = 0;

    bool sameAs(const FileStamp &other) const
    {
        return exists && other.exists && size == other.size && msecs == other.msecs;
    }
};

/// One entry of a folder's listing.
struct FolderEntry {
    enum class Kind { File, Folder, LinkedFolder };
    QString name;
    Kind kind = Kind::File;
    int nativeName = -1; // where FolderListing::nativeNames holds the name as the system spells it
};

/// A folder's entries, and their names as the system gave them, so that the calls that follow
/// by name need not spell them again (none where the platform's calls take the text).
struct FolderListing {
    QVector<FolderEntry> entries;
    QByteArray nativeNames; // each name followed by a '\0'

    const char *nativeName(const FolderEntry &entry) const
    {
        return entry.nativeName >= 0 ? nativeNames.constData() + entry.nativeName : nullptr;
    }
};

/// A folder whose files one thread reads and writes in a row: opened once, so that its files are
/// then named from it (no walk along the whole path for every call), and listed once on the first
/// question about its names. Where the platform has no such calls it goes by whole paths.
class SynchroFolder {
public:
    SynchroFolder() = default;
    ~SynchroFolder();
    SynchroFolder(const SynchroFolder &) = delete;
    SynchroFolder &operator=(const SynchroFolder &) = delete;

    /// Makes this the folder `path` (closing the one before); a folder that cannot be opened is
    /// still used, by whole paths.
    void reset(const QString &path);
    const QString &path() const { return m_path; }

    /// The folder is not there (nothing in it exists): known from reset() without a further call.
    bool missing() const { return m_missing; }

    /// The entries that are not hidden and are files or folders (a link counts as what it leads
    /// to; a broken link, a device and the like are left out), unsorted. False when the folder
    /// cannot be listed.
    bool list(FolderListing &listing) const;
    /// The stamp of the folder's file `name` (not existing in a missing folder, without a call);
    /// `nativeName`, when given, is the same name as a listing spells it.
    FileStamp stampOf(const QString &name, const char *nativeName = nullptr) const;

    // `nativeName`, where given, is `name` as the system spells it (QFile::encodeName), made once
    // by a caller that names the same file more than once.

    /// False when the folder's listing shows no entry `name`; true when it does or cannot be listed.
    bool mayHold(const QString &name, const char *nativeName = nullptr);
    /// Whether the folder holds `name`: from the listing, or by a look when it cannot be listed.
    bool holds(const QString &name);
    /// ReadOnlyFile::open for the folder's file `name`.
    ReadOnlyFile::Opened openFile(const QString &name, ReadOnlyFile &file, const char *nativeName = nullptr);
    /// writeNewFile for the folder's file `name`.
    NewFileResult writeNewFile(const QString &name, const char *data, int size, const char *nativeName = nullptr);

private:
    void close();

    QString m_path;
#ifdef Q_OS_LINUX
    int m_fd = -1;
#endif
    bool m_missing = false;
    bool m_listed = false;
    bool m_listingFailed = false;
    QByteArray m_names;           // every name of the folder, each followed by a '\0'
    std::vector<int> m_nameOrder; // where each starts, in strcmp order
};

} // namespace synchro

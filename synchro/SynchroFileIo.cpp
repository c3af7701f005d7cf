/*
 * Reads, lists, stamps and creates files with few system calls on Linux and through Qt elsewhere.
 * A new file is written unnamed and then linked to its name, with a temporary file and rename as
 * the fallback. SynchroFolder::reset() opens a folder, and the later calls name files relative to
 * its descriptor, or by whole path when there is none. The folder's names are read once, at the
 * first mayHold(), and kept sorted until close() or the next reset().
 */
#include "synchro/SynchroFileIo.h"

#include "synchro/SynchroReplacingFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_LINUX
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace synchro {

namespace {

// The same rights as the 0644 used for unnamed files.
constexpr QFileDevice::Permissions kNewFileRights =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

/// The portable way: a temporary file beside `path`, renamed over it when complete.
NewFileResult writeThroughTemporary(const QString &path, const char *data, int size)
{
    SynchroReplacingFile out(path);
    if (!out.open(kNewFileRights) || !out.write(data, size) || !out.commit())
        return NewFileResult::Failed;
    return NewFileResult::Written;
}

#ifdef Q_OS_LINUX
// write() may take only part of the data: of 10000 bytes it may accept 4096, and the next turn
// sends the remaining 5904 from there. A result of 0 counts as failure, which keeps the loop from
// spinning.
bool writeAll(int fd, const char *data, int size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= int(n);
    }
    return true;
}

// Whether the kernel lets this process name an unnamed file straight from its descriptor (newer
// kernels, or the right to search any folder); otherwise the file is named through /proc.
std::atomic<bool> g_linkByDescriptor{true};

/// Names the unnamed file `fd` `name` in the folder `folderFd` (AT_FDCWD: `name` is a path); errno
/// on failure.
bool linkUnnamed(int fd, int folderFd, const char *name)
{
    // Relaxed order is enough because the flag only saves a call: a thread that still sees true
    // fails once and takes the /proc way too.
    if (g_linkByDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folderFd, name, AT_EMPTY_PATH) == 0)
            return true;
        // Other errors, such as EEXIST, would be the same through /proc, so they go to the caller
        // in errno.
        if (errno != ENOENT && errno != EPERM)
            return false;
        g_linkByDescriptor.store(false, std::memory_order_relaxed);
    }
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    // The /proc entry is a symbolic link; without AT_SYMLINK_FOLLOW the call would try to link
    // that entry instead of the file.
    return ::linkat(AT_FDCWD, procPath, folderFd, name, AT_SYMLINK_FOLLOW) == 0;
}

/// The Linux way of writeNewFile: an unnamed file of the folder (openat's `folderFd` and
/// `folderPath`: AT_FDCWD and the folder's path, or the open folder and "."), named when complete.
/// File systems without unnamed files (network ones) take the portable way, by the whole path
/// pathOf() makes.
template <typename PathOf>
NewFileResult writeUnnamedThenLink(int folderFd, const char *folderPath, const char *name, const PathOf &pathOf,
                                   const char *data, int size)
{
    // O_TMPFILE takes the folder, not a file name. When it fails for whatever reason, pathOf()
    // builds the whole path, which is otherwise not needed.
    const int fd = ::openat(folderFd, folderPath, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return writeThroughTemporary(pathOf(), data, size);
    const bool written = writeAll(fd, data, size);
    // Linking only after a full write is what keeps a partial file from getting a name.
    const bool linked = written && linkUnnamed(fd, folderFd, name);
    // Saved now because close() may overwrite errno.
    const int linkError = linked ? 0 : errno;
    ::close(fd); // an unnamed file that was not linked goes with its descriptor
    if (linked)
        return NewFileResult::Written;
    if (!written)
        return NewFileResult::Failed; // a full disk says so here already
    // linkat() does not replace an existing name, so a file that appeared meanwhile stays
    // untouched.
    if (linkError == EEXIST)
        return NewFileResult::Exists;
    return writeThroughTemporary(pathOf(), data, size); // no /proc, say: the portable way
}
#endif

} // namespace

ReadOnlyFile::~ReadOnlyFile()
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

ReadOnlyFile::Opened ReadOnlyFile::open(const QString &path)
{
#ifdef Q_OS_LINUX
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd >= 0)
        return Opened::Ok;
    return errno == ENOENT ? Opened::Missing : Opened::Failed;
#else
    m_file.setFileName(path);
    if (m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Opened::Ok;
    return QFile::exists(path) ? Opened::Failed : Opened::Missing;
#endif
}

#ifdef Q_OS_LINUX
// A result below limit is not yet the end of the file; only 0 is.
qint64 readOnce(int fd, char *data, qint64 limit)
{
    for (;;) {
        const ssize_t n = ::read(fd, data, size_t(limit));
        if (n >= 0 || errno != EINTR)
            return qint64(n);
    }
}
#endif

qint64 ReadOnlyFile::read(char *data, qint64 limit)
{
#ifdef Q_OS_LINUX
    return readOnce(m_fd, data, limit);
#else
    return m_file.read(data, limit);
#endif
}

NewFileResult writeNewFile(const QString &path, const char *data, int size)
{
#ifdef Q_OS_LINUX
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // "/data/a" gives "/data". For "/a" the slash is at 0 and left(0) would be empty, so the root
    // is named outright. The path therefore has to be absolute.
    const QByteArray folder = QFile::encodeName(slash > 0 ? path.left(slash) : QStringLiteral("/"));
    return writeUnnamedThenLink(AT_FDCWD, folder.constData(), QFile::encodeName(path).constData(),
                                [&path] { return path; }, data, size);
#else
    return writeThroughTemporary(path, data, size);
#endif
}

SynchroFolder::~SynchroFolder()
{
    close();
}

void SynchroFolder::close()
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
#endif
    m_missing = false;
    m_listed = false;
    m_listingFailed = false;
    m_names.clear();
    m_nameOrder.clear();
}

void SynchroFolder::reset(const QString &path)
{
    close();
    m_path = path;
#ifdef Q_OS_LINUX
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Other errors, such as a refused permission, leave m_missing false with no descriptor, and
    // the calls that follow try whole paths.
    m_missing = m_fd < 0 && (errno == ENOENT || errno == ENOTDIR);
#else
    m_missing = !QFileInfo(path).isDir();
#endif
}

#ifdef Q_OS_LINUX
namespace {

FileStamp stampFrom(const struct stat &st)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = qint64(st.st_size);
    // Nanoseconds are cut, not rounded: 12 s and 345678901 ns give 12345 ms.
    stamp.msecs = qint64(st.st_mtim.tv_sec) * 1000 + qint64(st.st_mtim.tv_nsec) / 1000000;
    return stamp;
}

} // namespace
#endif

#ifdef Q_OS_LINUX
namespace {

/// Calls entry(name, type) for every entry of the open folder `fd`, from its start, a whole
/// buffer of entries per system call; false when the listing fails.
template <typename Entry>
bool readEntries(int fd, const Entry &entry)
{
    // list() and mayHold() read through the same descriptor, so a second listing would otherwise
    // start where the first one stopped.
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    // Aligned because the entries are read in place as dirent64.
    alignas(struct dirent64) char buffer[32 << 10];
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (ssize_t at = 0; at < got;) {
            const auto *item = reinterpret_cast<const struct dirent64 *>(buffer + at);
            entry(static_cast<const char *>(item->d_name), item->d_type);
            // Entries vary in length, so each one tells where the next begins.
            at += item->d_reclen;
        }
    }
}

} // namespace
#endif

bool SynchroFolder::list(FolderListing &listing) const
{
    listing.entries.clear();
    listing.nativeNames.clear();
#ifdef Q_OS_LINUX
    if (m_fd < 0)
        return false;
    // The listing's own types tell files from folders; only links (and file systems that give no
    // type) need a look at the entry.
    return readEntries(m_fd, [&](const char *name, unsigned char type) {
        if (name[0] == '.') // hidden, ".", ".."
            return;
        FolderEntry item;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(m_fd, name, &st, 0) != 0)
                return; // a broken link
            // Remembered before type is overwritten with what the link leads to.
            const bool link = type == DT_LNK;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            if (type == DT_DIR && link)
                item.kind = FolderEntry::Kind::LinkedFolder;
            else if (type == DT_DIR)
                item.kind = FolderEntry::Kind::Folder;
        } else if (type == DT_DIR) {
            item.kind = FolderEntry::Kind::Folder;
        }
        if (type != DT_DIR && type != DT_REG)
            return;
        item.name = QFile::decodeName(name);
        // The offset is taken before the append: after "a.txt" at 0, the next name starts at 6,
        // past the '\0'.
        item.nativeName = listing.nativeNames.size();
        listing.nativeNames.append(name, int(std::strlen(name)) + 1);
        listing.entries.append(item);
    });
#else
    const QFileInfoList infos = QDir(m_path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &info : infos) {
        FolderEntry item;
        item.name = info.fileName();
        if (info.isDir())
            item.kind = info.isSymLink() ? FolderEntry::Kind::LinkedFolder : FolderEntry::Kind::Folder;
        listing.entries.append(item);
    }
    return !infos.isEmpty() || QFileInfo(m_path).isDir();
#endif
}

FileStamp SynchroFolder::stampOf(const QString &name, const char *nativeName) const
{
    if (m_missing)
        return FileStamp();
#ifdef Q_OS_LINUX
    struct stat st {};
    if (m_fd >= 0) {
        if (::fstatat(m_fd, nativeName ? nativeName : QFile::encodeName(name).constData(), &st, 0) != 0)
            return FileStamp();
    } else if (::stat(QFile::encodeName(m_path + QLatin1Char('/') + name).constData(), &st) != 0) {
        return FileStamp();
    }
    return stampFrom(st);
#else
    Q_UNUSED(nativeName)
    const QFileInfo info(m_path + QLatin1Char('/') + name);
    FileStamp stamp;
    if (!info.exists())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.msecs = info.lastModified().toMSecsSinceEpoch();
    return stamp;
#endif
}

bool SynchroFolder::mayHold(const QString &name, const char *nativeName)
{
#ifdef Q_OS_LINUX
    if (!m_listed) {
        // Set before reading, so a failed listing is not tried again until reset(). The list is a
        // picture of this moment: files created later, also by writeNewFile(), do not show in it.
        m_listed = true;
        m_listingFailed = m_fd < 0 || !readEntries(m_fd, [this](const char *entry, unsigned char) {
            m_nameOrder.push_back(m_names.size());
            m_names.append(entry, int(std::strlen(entry)) + 1);
        });
        // Taken after the last append, since growing m_names may move its data.
        const char *names = m_names.constData();
        // Only offsets are sorted: "b" at 0 and "a" at 2 become 2, 0.
        std::sort(m_nameOrder.begin(), m_nameOrder.end(),
                  [names](int a, int b) { return std::strcmp(names + a, names + b) < 0; });
    }
    if (m_listingFailed)
        return true;
    // Kept in a local because wanted points into it during the search.
    const QByteArray encoded = nativeName ? QByteArray() : QFile::encodeName(name);
    const char *wanted = nativeName ? nativeName : encoded.constData();
    const char *names = m_names.constData();
    // The comparison must match the sort's strcmp order, or the binary search would miss names.
    const auto at = std::lower_bound(m_nameOrder.begin(), m_nameOrder.end(), wanted,
                                     [names](int a, const char *b) { return std::strcmp(names + a, b) < 0; });
    return at != m_nameOrder.end() && std::strcmp(names + *at, wanted) == 0;
#else
    Q_UNUSED(name)
    Q_UNUSED(nativeName)
    return true; // asked by opening
#endif
}

bool SynchroFolder::holds(const QString &name)
{
    if (!mayHold(name))
        return false;
#ifdef Q_OS_LINUX
    if (!m_listingFailed)
        return true;
#endif
    // For a missing folder mayHold() answers true, as nothing could be listed, and stampOf() then
    // settles it as not existing.
    return stampOf(name).exists;
}

ReadOnlyFile::Opened SynchroFolder::openFile(const QString &name, ReadOnlyFile &file, const char *nativeName)
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        // The descriptor goes straight into file, which closes it in its destructor.
        file.m_fd = ::openat(m_fd, nativeName ? nativeName : QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
        if (file.m_fd >= 0)
            return ReadOnlyFile::Opened::Ok;
        return errno == ENOENT ? ReadOnlyFile::Opened::Missing : ReadOnlyFile::Opened::Failed;
    }
#else
    Q_UNUSED(nativeName)
#endif
    return file.open(m_path + QLatin1Char('/') + name);
}

NewFileResult SynchroFolder::writeNewFile(const QString &name, const char *data, int size, const char *nativeName)
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        const QByteArray encoded = nativeName ? QByteArray() : QFile::encodeName(name);
        // The folder is already open, so "." stands for it; the whole path is built only for the
        // fallback.
        return writeUnnamedThenLink(m_fd, ".", nativeName ? nativeName : encoded.constData(),
                                    [this, &name] { return m_path + QLatin1Char('/') + name; }, data, size);
    }
#else
    Q_UNUSED(nativeName)
#endif
    return synchro::writeNewFile(m_path + QLatin1Char('/') + name, data, size);
}

} // namespace synchro

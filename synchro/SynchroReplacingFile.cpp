#include "synchro/SynchroReplacingFile.h"

#include "common/AtomicWrite.h"
#include "common/WindowsNames.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <QRandomGenerator>
#include <QSet>

#include <atomic>
#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
mode_t modeOf(QFileDevice::Permissions permissions)
{
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
    mode_t mode = S_IRUSR | S_IWUSR; // we must be able to write it
    for (const auto &bit : bits) {
        if (permissions.testFlag(bit.first))
            mode |= bit.second;
    }
    return mode;
}
#endif

/// Hidden and unmistakable, in the same folder so that the rename stays on one file system.
QString temporaryPrefix(const QString &finalPath)
{
    return QFileInfo(finalPath).absolutePath() + QLatin1String("/.synchro.");
}

// The temporary files this process has open: a folder's clean-up never takes one of them (two rows
// of the table may name the same computer). Split in a few parts by the name, each with its own
// lock, so that the copying threads seldom wait for one another here.
struct InUsePart {
    std::mutex lock;
    QSet<QString> paths;
};
constexpr uint kInUseParts = 16;
InUsePart g_inUse[kInUseParts];

InUsePart &inUsePart(const QString &path)
{
    return g_inUse[qHash(path) % kInUseParts];
}

void markInUse(const QString &path, bool inUse)
{
    InUsePart &part = inUsePart(path);
    std::lock_guard<std::mutex> lock(part.lock);
    if (inUse)
        part.paths.insert(path);
    else
        part.paths.remove(path);
}

quint32 randomSuffix()
{
    // The shared generator takes a lock per number, which the copying threads would wait for: one
    // random start per process, then steps of a counter spread over the numbers (a name taken all
    // the same is met by the exclusive create, which tries the next).
    static const quint32 start = QRandomGenerator::global()->generate();
    static std::atomic<quint32> step{0};
    return start + step.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B1u;
}

} // namespace

QString SynchroReplacingFile::temporaryPath(const QString &finalPath, quint32 random)
{
    return temporaryPrefix(finalPath) + QString::number(random | 0x80000000u, 36);
}

bool SynchroReplacingFile::isInUse(const QString &path)
{
    InUsePart &part = inUsePart(path);
    std::lock_guard<std::mutex> lock(part.lock);
    return part.paths.contains(path);
}

bool SynchroReplacingFile::isTemporaryName(const QString &fileName)
{
    // "." + a non-empty name + "." + 2^31..2^32-1 in base 36 (6 or 7 lower-case letters and digits).
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (!fileName.startsWith(QLatin1Char('.')) || dot < 2)
        return false;
    const QString suffix = fileName.mid(dot + 1);
    if (suffix.size() < 6 || suffix.size() > 7)
        return false;
    for (const QChar c : suffix) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return false;
    }
    bool ok = false;
    const qulonglong value = suffix.toULongLong(&ok, 36);
    return ok && value >= 0x80000000ull && value <= 0xFFFFFFFFull;
}

#ifdef Q_OS_UNIX

SynchroReplacingFile::SynchroReplacingFile(const QString &finalPath) : m_finalPath(finalPath) {}

SynchroReplacingFile::~SynchroReplacingFile()
{
    if (!m_committed)
        cancel();
}

bool SynchroReplacingFile::open(QFileDevice::Permissions permissions)
{
    if (m_finalPath.isEmpty() || m_fd >= 0)
        return false;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = temporaryPath(m_finalPath, randomSuffix());
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              modeOf(permissions));
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_error = qt_error_string(errno);
            return false;
        }
        m_fd = fd;
        m_tempPath = name;
        markInUse(name, true);
        return true;
    }
    return false;
}

int SynchroReplacingFile::handle() const
{
    return m_fd;
}

bool SynchroReplacingFile::write(const char *data, qint64 size)
{
    if (m_fd < 0)
        return false;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool SynchroReplacingFile::setModified(qint64 nsecsSinceEpoch)
{
    if (m_fd < 0)
        return false;
    // Straight from the number: no local-time conversion (and its time-zone look-ups) per file.
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(nsecsSinceEpoch / 1000000000);
    times[1].tv_nsec = long(nsecsSinceEpoch % 1000000000);
    if (times[1].tv_nsec < 0) {
        times[1].tv_sec -= 1;
        times[1].tv_nsec += 1000000000;
    }
    return ::futimens(m_fd, times) == 0;
}

bool SynchroReplacingFile::commit()
{
    if (m_fd < 0)
        return false;
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0)
        m_error = qt_error_string(errno); // a network share may say only now that it is full
    if (closed != 0
        || !atomicwrite::moveOver(m_tempPath, m_finalPath, &m_error)) {
        cancel();
        return false;
    }
    markInUse(m_tempPath, false);
    m_tempPath.clear();
    m_committed = true;
    return true;
}

void SynchroReplacingFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        markInUse(m_tempPath, false);
    m_tempPath.clear();
    }
}

#else // Windows: a hidden file (a leading dot hides nothing there) and a replacing move

namespace {

/// The system's text of a path: backslashes, "\\?\" in front of a long one (a share's too).
std::wstring nativeOf(const QString &path)
{
    return winnames::nativeLongPath(path).toStdWString();
}

/// Creates `path` new, for writing, hidden: the platform's part of a temporary file.
HANDLE createHiddenNew(const QString &path)
{
    return CreateFileW(nativeOf(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_HIDDEN, nullptr);
}

} // namespace

SynchroReplacingFile::SynchroReplacingFile(const QString &finalPath) : m_finalPath(finalPath) {}

SynchroReplacingFile::~SynchroReplacingFile()
{
    if (!m_committed)
        cancel();
}

bool SynchroReplacingFile::open(QFileDevice::Permissions permissions)
{
    if (m_finalPath.isEmpty() || m_handle)
        return false;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = temporaryPath(m_finalPath, randomSuffix());
        const HANDLE handle = createHiddenNew(name);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS)
                continue;
            m_error = qt_error_string(int(error));
            return false;
        }
        m_handle = handle;
        m_tempPath = name;
        markInUse(name, true);
        m_permissions = permissions | QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        return true;
    }
    return false;
}

int SynchroReplacingFile::handle() const
{
    return -1; // no descriptor for the kernel copy: the caller copies through its buffer
}

bool SynchroReplacingFile::write(const char *data, qint64 size)
{
    if (!m_handle)
        return false;
    while (size > 0) {
        DWORD written = 0;
        const DWORD part = DWORD(qMin<qint64>(size, 1 << 30));
        if (!WriteFile(static_cast<HANDLE>(m_handle), data, part, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool SynchroReplacingFile::setModified(qint64 nsecsSinceEpoch)
{
    if (!m_handle)
        return false;
    // 100-nanosecond steps since 1601.
    const qint64 ticks = nsecsSinceEpoch / 100 + 116444736000000000LL;
    FILETIME time;
    time.dwLowDateTime = DWORD(quint64(ticks) & 0xFFFFFFFFu);
    time.dwHighDateTime = DWORD(quint64(ticks) >> 32);
    return SetFileTime(static_cast<HANDLE>(m_handle), nullptr, nullptr, &time) != 0;
}

bool SynchroReplacingFile::commit()
{
    if (!m_handle)
        return false;
    const bool closed = CloseHandle(static_cast<HANDLE>(m_handle)) != 0;
    if (!closed)
        m_error = qt_error_string(int(GetLastError()));
    m_handle = nullptr;
    // The final file is not hidden: the mark goes just before the move.
    // A final file that another program holds open cannot be replaced at once: moveOver waits a
    // little for it.
    const bool moved = closed && SetFileAttributesW(nativeOf(m_tempPath).c_str(), FILE_ATTRIBUTE_NORMAL) != 0
        && atomicwrite::moveOver(m_tempPath, m_finalPath, &m_error);
    if (!moved) {
        cancel();
        return false;
    }
    QFile::setPermissions(m_finalPath, m_permissions);
    markInUse(m_tempPath, false);
    m_tempPath.clear();
    m_committed = true;
    return true;
}

void SynchroReplacingFile::cancel()
{
    if (m_handle) {
        CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
    if (!m_tempPath.isEmpty()) {
        DeleteFileW(nativeOf(m_tempPath).c_str());
        markInUse(m_tempPath, false);
    m_tempPath.clear();
    }
}

#endif

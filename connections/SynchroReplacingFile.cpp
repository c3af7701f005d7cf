/*
 * Writes a new copy under a temporary name beside the destination and puts it in place only when
 * complete, so a failed or cancelled copy leaves the old file untouched. The order is open(), the
 * data, setModified(), then commit(); cancel() or the destructor drops an uncommitted copy. The
 * Unix branch works on a raw descriptor, the other on Qt's temporary file.
 */
#include "connections/SynchroReplacingFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QRandomGenerator>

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
    // For /data/a.txt this gives "/data/.a.txt."; the caller appends the unique part.
    const QFileInfo info(finalPath);
    return info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1Char('.');
}

} // namespace

#ifdef Q_OS_UNIX

SynchroReplacingFile::SynchroReplacingFile(const QString &finalPath) : m_finalPath(finalPath) {}

SynchroReplacingFile::~SynchroReplacingFile()
{
    if (!m_committed)
        cancel();
}

bool SynchroReplacingFile::open(QFileDevice::Permissions permissions)
{
    // A second open() is refused, since it would overwrite the descriptor and name of the first
    // temporary file.
    if (m_finalPath.isEmpty() || m_fd >= 0)
        return false;
    const QString prefix = temporaryPrefix(m_finalPath);
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The set top bit keeps the number at 2147483648 or more, so the base-36 suffix has six or
        // seven characters, from zik0zk to 1z141z3.
        const QString name = prefix + QString::number(QRandomGenerator::global()->generate() | 0x80000000u, 36);
        // O_EXCL makes an existing name fail with EEXIST instead of opening someone else's file;
        // only that error earns another try. The process umask may still narrow the mode.
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              modeOf(permissions));
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        m_fd = fd;
        m_tempPath = name;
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
    // The system may accept fewer bytes than asked, so the loop goes on from where it stopped; a
    // size of 0 succeeds at once.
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
    // Leaves the access time alone; only the modification time is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(nsecsSinceEpoch / 1000000000);
    times[1].tv_nsec = long(nsecsSinceEpoch % 1000000000);
    // Division truncates towards zero, so times before 1970 can leave a negative remainder, which
    // futimens rejects. For -1500000000 the pair -1 s, -500000000 ns becomes -2 s, 500000000 ns.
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
    // Closed before the rename because close() can still report a failed write, and such a copy
    // must not replace the old one.
    const int closed = ::close(m_fd);
    // Cleared even when close() failed, so that cancel() does not close the same number again.
    m_fd = -1;
    if (closed != 0
        || std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_finalPath).constData()) != 0) {
        cancel();
        return false;
    }
    // Forgets the name, which no longer exists after the rename, so a later cancel() has nothing
    // to unlink.
    m_tempPath.clear();
    m_committed = true;
    return true;
}

// Resets both members as it goes, so calling it again, as the destructor does after a failed
// commit(), does nothing.
void SynchroReplacingFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
    }
}

#else // Windows and others: Qt's temporary file and a replacing move

SynchroReplacingFile::SynchroReplacingFile(const QString &finalPath)
    : m_finalPath(finalPath), m_temp(temporaryPrefix(finalPath) + QLatin1String("XXXXXX"))
{
    m_temp.setAutoRemove(true);
}

SynchroReplacingFile::~SynchroReplacingFile()
{
    if (!m_committed)
        cancel();
}

bool SynchroReplacingFile::open(QFileDevice::Permissions permissions)
{
    if (m_finalPath.isEmpty() || !m_temp.open())
        return false;
    // The owner's read and write rights are added whatever the source had, as modeOf() does on
    // Unix.
    m_temp.setPermissions(permissions | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

int SynchroReplacingFile::handle() const
{
    return m_temp.isOpen() ? m_temp.handle() : -1;
}

bool SynchroReplacingFile::write(const char *data, qint64 size)
{
    return m_temp.isOpen() && m_temp.write(data, size) == size;
}

bool SynchroReplacingFile::setModified(qint64 nsecsSinceEpoch)
{
    // Flushed first, because buffered data written later would change the time again. Precision
    // here is milliseconds: 1500000999 ns is stored as 1500 ms.
    return m_temp.isOpen() && m_temp.flush()
        && m_temp.setFileTime(QDateTime::fromMSecsSinceEpoch(nsecsSinceEpoch / 1000000, Qt::UTC),
                              QFileDevice::FileModificationTime);
}

bool SynchroReplacingFile::commit()
{
    if (!m_temp.isOpen())
        return false;
    const QString tempPath = m_temp.fileName();
    m_temp.close();
    // close() returns nothing, so error() is what reveals a failed last write; the move is then
    // skipped and the old file stays.
    const bool moved = m_temp.error() == QFileDevice::NoError
        && MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(tempPath).utf16()),
                       reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(m_finalPath).utf16()),
                       MOVEFILE_REPLACE_EXISTING) != 0;
    if (!moved) {
        QFile::remove(tempPath);
        return false;
    }
    // The temporary file has become the destination, so automatic removal must no longer apply to
    // it.
    m_temp.setAutoRemove(false);
    m_committed = true;
    return true;
}

void SynchroReplacingFile::cancel()
{
    // After a failed commit() the file is already closed, and commit() has done the removal
    // itself.
    if (m_temp.isOpen())
        m_temp.remove();
}

#endif

#include "connections/SynchroReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#include <sys/stat.h>
#endif

namespace {

bool renameOver(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

QString temporaryTemplate(const QString &finalPath)
{
    const QFileInfo info(finalPath);
    // Hidden and unmistakable, in the same folder so that the rename stays on one file system.
    return info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1String(".XXXXXX");
}

} // namespace

SynchroReplacingFile::SynchroReplacingFile(const QString &finalPath)
    : m_finalPath(finalPath), m_temp(temporaryTemplate(finalPath))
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
    // The temporary file starts private to us; the copy gets the source's rights, as a copy would.
    m_temp.setPermissions(permissions | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool SynchroReplacingFile::setModified(qint64 nsecsSinceEpoch)
{
    // Buffered bytes written after the time stamp would move it again.
    if (!m_temp.isOpen() || !m_temp.flush())
        return false;
#ifdef Q_OS_UNIX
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
    return ::futimens(m_temp.handle(), times) == 0;
#else
    return m_temp.setFileTime(QDateTime::fromMSecsSinceEpoch(nsecsSinceEpoch / 1000000, Qt::UTC),
                              QFileDevice::FileModificationTime);
#endif
}

bool SynchroReplacingFile::commit()
{
    if (!m_temp.isOpen())
        return false;
    const QString tempPath = m_temp.fileName();
    m_temp.close();
    if (m_temp.error() != QFileDevice::NoError || !renameOver(tempPath, m_finalPath)) {
        QFile::remove(tempPath);
        return false;
    }
    m_temp.setAutoRemove(false);
    m_committed = true;
    return true;
}

void SynchroReplacingFile::cancel()
{
    if (m_temp.isOpen())
        m_temp.remove();
}

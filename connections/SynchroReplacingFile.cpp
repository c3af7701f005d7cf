#include "connections/SynchroReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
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

bool SynchroReplacingFile::setModified(const QDateTime &time)
{
    // Buffered bytes written after the time stamp would move it again.
    return m_temp.isOpen() && m_temp.flush() && m_temp.setFileTime(time, QFileDevice::FileModificationTime);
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

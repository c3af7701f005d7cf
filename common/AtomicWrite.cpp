#include "common/AtomicWrite.h"

#include "common/WindowsNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <io.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#endif

namespace atomicwrite {
namespace {

#ifdef Q_OS_WIN
constexpr int kRetryStepMs = 50;
#endif

/// Forces the written bytes to the disk before the move makes them the file.
bool flushToDisk(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    const intptr_t handle = _get_osfhandle(file.handle());
    return handle != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

/// Writes every byte. A disk that takes a write only in part reports no reason for it: the write
/// for the rest is the one that fails, with the system's words (the file is unbuffered for this).
bool writeAll(QFile &file, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

bool moveOver(const QString &from, const QString &to, QString *errorText, int patienceMs)
{
#ifdef Q_OS_WIN
    const std::wstring source = winnames::nativeLongPath(QFileInfo(from).absoluteFilePath()).toStdWString();
    const std::wstring target = winnames::nativeLongPath(QFileInfo(to).absoluteFilePath()).toStdWString();
    DWORD error = 0;
    for (int waited = 0;; waited += kRetryStepMs) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        error = GetLastError();
        // Held open by another program (or being scanned by one): worth waiting a little.
        const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
        if (!held || waited >= patienceMs)
            break;
        QThread::msleep(kRetryStepMs);
    }
    if (errorText) {
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            *errorText = QCoreApplication::translate("AtomicWrite", "файл %1 открыт другой программой или защищен от записи")
                             .arg(QDir::toNativeSeparators(to));
        else
            *errorText = QCoreApplication::translate("AtomicWrite", "файл %1 не заменен (ошибка Windows %2)")
                             .arg(QDir::toNativeSeparators(to)).arg(error);
    }
    return false;
#else
    Q_UNUSED(patienceMs)
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (errorText)
        *errorText = QString::fromLocal8Bit(std::strerror(errno));
    return false;
#endif
}

bool replaceFile(const QString &path, const QByteArray &bytes, QString *errorText)
{
    const QFileInfo info(path);
    const QString temporary = info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1Char('.')
        + QString::number(QRandomGenerator::global()->generate() | 0x80000000u, 36);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    if (info.exists())
        file.setPermissions(info.permissions()); // the new content keeps the file's rights
    const bool written = writeAll(file, bytes) && flushToDisk(file);
    if (errorText && !written)
        *errorText = file.errorString();
    file.close();
    if (written && file.error() == QFileDevice::NoError && moveOver(temporary, path, errorText))
        return true;
    QFile::remove(temporary);
    return false;
}

} // namespace atomicwrite

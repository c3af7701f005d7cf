#include "mainwindow/PlatformPrograms.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#if defined(Q_OS_WIN)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace platformprograms {

#if defined(Q_OS_WIN)
namespace {
/// A program of the system folder by its full path: a bare name would be looked for in the current
/// folder (a project's) before the system's.
QString systemProgram(const char *name)
{
    wchar_t folder[MAX_PATH] = {};
    const UINT size = GetSystemDirectoryW(folder, MAX_PATH);
    if (size == 0 || size >= MAX_PATH)
        return QString::fromLatin1(name);
    return QString::fromWCharArray(folder, int(size)) + QLatin1Char('\\') + QLatin1String(name);
}
} // namespace
#endif

Command delayedPowerOff()
{
#if defined(Q_OS_WIN)
    return {systemProgram("shutdown.exe"),
            {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-t"), QStringLiteral("50")}};
#else
    // A transient systemd timer gives the delay without a shell; --force powers off without
    // waiting for services, as the Windows "-f" closes programs without asking.
    return {QStringLiteral("systemd-run"),
            {QStringLiteral("--on-active=50"), QStringLiteral("systemctl"), QStringLiteral("poweroff"),
             QStringLiteral("--force")}};
#endif
}

Command textEditor(const QString &filePath)
{
#if defined(Q_OS_WIN)
    // Backslashes: the editor reads its command line as a Windows path.
    return {systemProgram("notepad.exe"), {QDir::toNativeSeparators(filePath)}};
#else
    // The desktop's own editor when one is installed; the desktop's opener otherwise.
    static const char *const editors[] = {"gnome-text-editor", "gedit", "kate", "mousepad",
                                          "xed", "pluma", "kwrite"};
    for (const char *editor : editors) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(editor));
        if (!path.isEmpty())
            return {path, {filePath}};
    }
    return {QStringLiteral("xdg-open"), {filePath}};
#endif
}

QString ownLibraryFolder()
{
#if defined(Q_OS_WIN)
    HMODULE module = nullptr;
    wchar_t path[MAX_PATH] = {};
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&ownLibraryFolder), &module)
        && GetModuleFileNameW(module, path, MAX_PATH) > 0)
        return QFileInfo(QString::fromWCharArray(path)).absolutePath();
    return QString();
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ownLibraryFolder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QString();
#endif
}

} // namespace platformprograms

#include "mainwindow/PlatformPrograms.h"

#include <QStandardPaths>

namespace platformprograms {

Command delayedPowerOff()
{
#if defined(Q_OS_WIN)
    return {QStringLiteral("shutdown"),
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
    return {QStringLiteral("notepad.exe"), {filePath}};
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

} // namespace platformprograms

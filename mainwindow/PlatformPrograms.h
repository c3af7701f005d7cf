#pragma once
// The programs the operator's actions start on this computer, by platform: the system's forced
// power-off after about 50 s, and the desktop's text editor. Windows keeps the system's own names.

#include <QString>
#include <QStringList>

namespace platformprograms {

struct Command {
    QString program;
    QStringList arguments;
};

/// Switches this computer off, forcing programs to close, after about 50 seconds.
Command delayedPowerOff();

/// Opens a text file in the desktop's text editor.
Command textEditor(const QString &filePath);

} // namespace platformprograms

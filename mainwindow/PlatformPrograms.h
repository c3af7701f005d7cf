#pragma once
// The platform bits of the main window: the programs the operator's actions start (the system's
// forced power-off after about 50 s, the desktop's text editor; on Windows the system folder's own
// shutdown.exe and notepad.exe, by their full paths) and where the plug-in's own library lies (its translations sit beside it).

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

/// The folder of the library (or program) this code is linked into; empty when unknown.
QString ownLibraryFolder();

} // namespace platformprograms

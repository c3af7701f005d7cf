#pragma once
// The build's own programs by name, with the platform's file suffix (".exe" on Windows), so a
// test can both check for the file and start it.

#include <QLatin1String>
#include <QString>

namespace testprograms {

/// A path of the build with its drive on Windows (Z: for a cross build's Unix path), since a test
/// may make another drive current.
inline QString onBuildDrive(const QString &path)
{
#if defined(Q_OS_WIN)
    if (path.startsWith(QLatin1Char('/')))
        return QStringLiteral("Z:") + path;
#endif
    return path;
}

/// The build's folder of programs.
inline QString binDir()
{
    return onBuildDrive(QStringLiteral(ORVEX_BIN_DIR));
}

inline QString program(const char *name)
{
#if defined(Q_OS_WIN)
    const QString suffix = QStringLiteral(".exe");
#else
    const QString suffix;
#endif
    return binDir() + QLatin1Char('/') + QLatin1String(name) + suffix;
}

} // namespace testprograms

#pragma once
// The build's own programs by name, with the platform's file suffix (".exe" on Windows), so a
// test can both check for the file and start it.

#include <QLatin1String>
#include <QString>

namespace testprograms {

/// The build's folder of programs. A cross build's tests run under wine, where the build's Unix
/// path is drive Z: — named so, since a test may make another drive current.
inline QString binDir()
{
    const QString dir = QStringLiteral(ORVEX_BIN_DIR);
#if defined(Q_OS_WIN)
    if (dir.startsWith(QLatin1Char('/')))
        return QStringLiteral("Z:") + dir;
#endif
    return dir;
}

/// A path of the build with its drive on Windows (Z: for a cross build's Unix path).
inline QString onBuildDrive(const QString &path)
{
#if defined(Q_OS_WIN)
    if (path.startsWith(QLatin1Char('/')))
        return QStringLiteral("Z:") + path;
#endif
    return path;
}

inline QString program(const char *name)
{
#if defined(Q_OS_WIN)
    return binDir() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".exe");
#else
    return binDir() + QLatin1Char('/') + QLatin1String(name);
#endif
}

} // namespace testprograms

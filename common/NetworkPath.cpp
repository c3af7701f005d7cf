/*
 * Tells network folder texts from ordinary paths and maps them to something the file calls can
 * open. resolve() depends on shareRoot(), which prefers the root kept by setShareRoot(), under a
 * lock so that the two may run on different threads. uncPath() and shareOf() work on the text
 * alone and never look at the root.
 */
#include "common/NetworkPath.h"

#include <QDir>

#include <mutex>

namespace netpath {
namespace {
std::mutex g_rootLock;
QString g_root;

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}
} // namespace

bool isNetworkPath(const QString &path)
{
    // The third character must not be a separator, so "///x" and a bare "//" are ordinary paths.
    return path.size() > 2 && isSeparator(path.at(0)) && isSeparator(path.at(1)) && !isSeparator(path.at(2));
}

QString shareRoot()
{
    {
        std::lock_guard<std::mutex> lock(g_rootLock);
        if (!g_root.isEmpty())
            return g_root;
    }
    const QString fromEnvironment = qEnvironmentVariable(kRootVariable);
#ifdef Q_OS_WIN
    return fromEnvironment; // empty: the shares are opened where they are
#else
    return fromEnvironment.isEmpty() ? QString::fromLatin1(kDefaultRoot) : fromEnvironment;
#endif
}

void setShareRoot(const QString &root)
{
    std::lock_guard<std::mutex> lock(g_rootLock);
    g_root = root;
}

QString resolve(const QString &path)
{
    if (!isNetworkPath(path))
        return path;
    QString rest = path.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "//host//rest" (an empty share name, say an unset network folder) names no share at all.
    const int hostEnd = rest.indexOf(QLatin1Char('/'));
    // A hostEnd of -1 means that the text ends after the host, as in "//host".
    if (hostEnd <= 0 || rest.midRef(hostEnd + 1).startsWith(QLatin1Char('/')))
        return QString();
    // Folded before it is joined to the root, so "../" parts cannot climb out of it.
    const QString folded = QDir::cleanPath(rest);
    if (folded.isEmpty() || folded == QLatin1String(".") || folded == QLatin1String("..")
        || folded.startsWith(QLatin1String("../"))
        || folded.startsWith(QLatin1Char('/')))
        return QString();
    QString root = shareRoot();
    if (root.isEmpty())
        return QLatin1String("//") + folded; // Windows: the share itself
    // With root "/mnt/", "//host/share/a/../b" becomes "/mnt/host/share/b". A lone "/" is kept and
    // gets no second slash below, because "//host/share" would read as a network path again.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root == QLatin1String("/") ? root + folded : root + QLatin1Char('/') + folded;
}

QString uncPath(const QString &path)
{
    if (!isNetworkPath(path))
        return QString();
    QString unc = path;
    unc.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return unc;
}

QString shareOf(const QString &path)
{
    if (!isNetworkPath(path))
        return QString();
    QString rest = path.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int hostEnd = rest.indexOf(QLatin1Char('/'));
    if (hostEnd <= 0)
        return QString();
    const int shareEnd = rest.indexOf(QLatin1Char('/'), hostEnd + 1);
    // A length of -1 takes everything to the end, for a text that stops at the share, as
    // "//host/share" does.
    const QString share = rest.mid(hostEnd + 1, shareEnd < 0 ? -1 : shareEnd - hostEnd - 1);
    if (share.isEmpty() || share == QLatin1String(".") || share == QLatin1String(".."))
        return QString();
    return QLatin1String("//") + rest.left(hostEnd) + QLatin1Char('/') + share;
}

} // namespace netpath

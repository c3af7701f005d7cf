#include "synchro/SynchroFiles.h"

#include "common/NetworkPath.h"
#include "synchro/SynchroParallel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVector>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

void SynchroFileLists::clear()
{
    sourceFiles.clear();
    destinationFiles.clear();
    copyMarks.clear();
    checkMarks.clear();
    sourceHashFiles.clear();
}

namespace synchro {
namespace {

// ".hash" files hold 32 bytes; anything much larger is not one of ours and is never read whole.
constexpr qint64 kMaxComparedSize = 4096;
// Files one thread of the scan looks at in a row (the files of a folder or two).
constexpr int kScanBlock = 128;

/// What a listing found: the selected files, with the time and size read while listing, and the
/// ".hash" files seen beside them (so that the scan need not ask the disk again).
struct Listing {
    QFileInfoList files;
    QSet<QString> hashFiles;
};

void collectProjectFiles(const QFileInfo &entry, const QString &netFolderName, Listing &out)
{
    if (!entry.isDir()) {
        out.files.append(entry);
        return;
    }
    const QFileInfoList children = QDir(entry.absoluteFilePath())
                                       .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                      QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &child : children) {
        const QString name = child.fileName();
        if (name.isEmpty())
            continue;
        if (name.contains(QLatin1String(".hash"))) {
            out.hashFiles.insert(child.absoluteFilePath());
            continue;
        }
        const QString path = child.absoluteFilePath();
        const bool selected = path.contains(QLatin1String("DB")) || path.contains(QLatin1String("IC"))
            || path.contains(QLatin1String("Resources")) || (!netFolderName.isEmpty() && name == netFolderName);
        if (!selected)
            continue;
        // A linked folder could lead back into the tree and never end; linked files are copied.
        if (child.isDir() && child.isSymLink())
            continue;
        collectProjectFiles(child, netFolderName, out);
    }
}

/// Existence, size and modification time (milliseconds, the precision a copy's time is set with)
/// in one look at the disk. Qt's local-time conversions would ask for the time zone several times
/// per file, which costs more than the scan itself over many small files.
struct Stamp {
    bool exists = false;
    qint64 size = 0;
    qint64 msecs = 0;

    bool sameAs(const Stamp &other) const { return exists && other.exists && size == other.size && msecs == other.msecs; }
};

Stamp stampOf(const QString &path)
{
    Stamp stamp;
    if (path.isEmpty())
        return stamp;
#ifdef Q_OS_LINUX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = qint64(st.st_size);
    stamp.msecs = qint64(st.st_mtim.tv_sec) * 1000 + qint64(st.st_mtim.tv_nsec) / 1000000;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.msecs = info.lastModified().toMSecsSinceEpoch();
#endif
    return stamp;
}

/// Looks of the destinations of one scan: below a folder found missing nothing exists, so a first
/// copy's scan asks the disk a few times per computer instead of once per file.
class DestinationStamps {
public:
    Stamp of(const QString &path)
    {
        if (!m_missing.isEmpty() && path.startsWith(m_missing) && path.size() > m_missing.size()
            && path.at(m_missing.size()) == QLatin1Char('/'))
            return Stamp();
        const Stamp stamp = stampOf(path);
        if (!stamp.exists) {
            // Climb to the highest missing folder (the share itself, on a computer never synchronised).
            QString folder = path;
            for (;;) {
                const int slash = folder.lastIndexOf(QLatin1Char('/'));
                if (slash <= 0)
                    break;
                const QString parent = folder.left(slash);
                if (parent == m_present)
                    break;
                if (stampOf(parent).exists) {
                    m_present = parent; // new files of an existing folder: asked about once
                    break;
                }
                m_missing = parent;
                folder = parent;
            }
        }
        return stamp;
    }

private:
    QString m_missing;
    QString m_present;
};

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString hashFileOf(const QString &path)
{
    return path + QLatin1String(".hash");
}

QStringList listProjectFiles(const QString &path, const QString &netFolderName)
{
    Listing listing;
    collectProjectFiles(QFileInfo(cleanAbsolute(path)), netFolderName, listing);
    QStringList files;
    files.reserve(listing.files.size());
    for (const QFileInfo &file : qAsConst(listing.files))
        files.append(file.absoluteFilePath());
    return files;
}

QString destinationPath(const QString &address, const QString &netFolderName, const QString &sourceFolder,
                        const QString &file)
{
    const QString folder = cleanAbsolute(sourceFolder);
    // The scan's files are absolute already; a file given otherwise ("/work/..." on Windows, where
    // the drive is still to come) is made so like the folder.
    const QString absolute = file.startsWith(folder) ? file : cleanAbsolute(file);
    const QString below = absolute.startsWith(folder) ? absolute.mid(folder.size()) : QString();
    return QLatin1String("//") + address + QLatin1Char('/') + netFolderName + QLatin1Char('/')
        + QFileInfo(folder).fileName() + below;
}

quint64 scanProject(const QString &address, const QStringList &sourceFolders, const QString &netFolderName,
                    SynchroFileLists &lists)
{
    lists.clear();
    quint64 total = 0;
    for (const QString &folder : sourceFolders) {
        Listing listing;
        const QFileInfo root(cleanAbsolute(folder));
        collectProjectFiles(root, netFolderName, listing);
        // A source that is a file has no listing of its folder to show its ".hash".
        if (!root.isDir() && QFileInfo::exists(hashFileOf(root.absoluteFilePath())))
            listing.hashFiles.insert(hashFileOf(root.absoluteFilePath()));
        // The looks at both sides go to a few threads at once; each block of files keeps its own
        // memory of missing folders, and the lists keep the listing's order.
        const int count = listing.files.size();
        const int first = lists.sourceFiles.size();
        QVector<int> copyMarks(count);
        QVector<int> checkMarks(count);
        QVector<quint64> toCopy(count, 0);
        for (const QFileInfo &source : qAsConst(listing.files)) {
            const QString file = source.absoluteFilePath();
            lists.sourceFiles.append(file);
            lists.destinationFiles.append(destinationPath(address, netFolderName, folder, file));
        }
        // Written through plain pointers: each block writes its own items, and nothing detaches.
        int *copyMark = copyMarks.data();
        int *checkMark = checkMarks.data();
        quint64 *bytes = toCopy.data();
        const auto examine = [&](int begin, int end) {
            DestinationStamps destinations;
            for (int i = begin; i < end; ++i) {
                const QString &file = lists.sourceFiles.at(first + i);
                const QString &destination = lists.destinationFiles.at(first + i);
                const Stamp local = stampOf(file);
                const quint64 size = quint64(qMax<qint64>(local.size, 0));
                if (destinations.of(netpath::resolve(destination)).sameAs(local)) {
                    copyMark[i] = int(SynchroStatus::Succeeded);
                    const QString localHash = hashFileOf(file);
                    const QString remoteHash = netpath::resolve(hashFileOf(destination));
                    if (listing.hashFiles.contains(localHash) && QFileInfo::exists(remoteHash)) {
                        const bool same = sameContent(localHash, remoteHash);
                        checkMark[i] = int(same ? SynchroStatus::Succeeded : SynchroStatus::Failed);
                        bytes[i] = same ? 0 : size;
                    } else {
                        checkMark[i] = int(SynchroStatus::NotStarted);
                    }
                } else {
                    copyMark[i] = int(SynchroStatus::Failed);
                    checkMark[i] = int(SynchroStatus::Failed);
                    bytes[i] = size;
                }
            }
        };
        parallelBlocks(count, kScanBlock, count >= 2 * kScanBlock ? workerThreads() : 1, examine);
        for (int i = 0; i < count; ++i) {
            lists.copyMarks.append(copyMarks.at(i));
            lists.checkMarks.append(checkMarks.at(i));
            total += toCopy.at(i);
        }
        lists.sourceHashFiles.unite(listing.hashFiles);
    }
    return total;
}

bool sameContent(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    if (first.size() != second.size() || first.size() == 0 || first.size() > kMaxComparedSize)
        return false;
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    const QByteArray left = first.readAll();
    return left.size() == first.size() && left == second.readAll();
}

QStringList sourceFolders(const QString &projectDir, bool allProjects)
{
    const QString project = cleanAbsolute(projectDir);
    if (!allProjects)
        return {project};
    QStringList folders;
    const QFileInfo info(project);
    const QFileInfoList entries = QDir(info.absolutePath())
                                      .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                     QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries)
        folders.append(entry.absoluteFilePath());
    return folders;
}

} // namespace synchro

#include "connections/SynchroFiles.h"

#include "connections/NetworkPath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

void SynchroFileLists::clear()
{
    sourceFiles.clear();
    destinationFiles.clear();
    copyMarks.clear();
    checkMarks.clear();
}

namespace synchro {
namespace {

// ".hash" files hold 32 bytes; anything much larger is not one of ours and is never read whole.
constexpr qint64 kMaxComparedSize = 4096;

void appendProjectFiles(const QFileInfo &entry, const QString &netFolderName, QStringList &out)
{
    if (!entry.isDir()) {
        out.append(entry.absoluteFilePath());
        return;
    }
    const QFileInfoList children = QDir(entry.absoluteFilePath())
                                       .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                      QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &child : children) {
        const QString name = child.fileName();
        if (name.isEmpty() || name.contains(QLatin1String(".hash")))
            continue;
        // A linked folder could lead back into the tree and never end; linked files are copied.
        if (child.isSymLink() && child.isDir())
            continue;
        const QString path = child.absoluteFilePath();
        const bool selected = path.contains(QLatin1String("DB")) || path.contains(QLatin1String("IC"))
            || path.contains(QLatin1String("Resources")) || (!netFolderName.isEmpty() && name == netFolderName);
        if (selected)
            appendProjectFiles(child, netFolderName, out);
    }
}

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
    QStringList files;
    appendProjectFiles(QFileInfo(cleanAbsolute(path)), netFolderName, files);
    return files;
}

QString destinationPath(const QString &address, const QString &netFolderName, const QString &sourceFolder,
                        const QString &file)
{
    const QString folder = cleanAbsolute(sourceFolder);
    const QString below = file.startsWith(folder) ? file.mid(folder.size()) : QString();
    return QLatin1String("//") + address + QLatin1Char('/') + netFolderName + QLatin1Char('/')
        + QFileInfo(folder).fileName() + below;
}

quint64 scanProject(const QString &address, const QStringList &sourceFolders, const QString &netFolderName,
                    SynchroFileLists &lists)
{
    lists.clear();
    quint64 total = 0;
    for (const QString &folder : sourceFolders) {
        const QStringList files = listProjectFiles(folder, netFolderName);
        lists.sourceFiles += files;
        for (const QString &file : files) {
            const QString destination = destinationPath(address, netFolderName, folder, file);
            lists.destinationFiles.append(destination);
            const QFileInfo source(file);
            const QFileInfo target(netpath::resolve(destination));
            const quint64 size = quint64(source.size());
            if (target.exists() && target.size() == source.size()
                && target.lastModified() == source.lastModified()) {
                lists.copyMarks.append(int(SynchroStatus::Succeeded));
                const QString localHash = hashFileOf(file);
                const QString remoteHash = netpath::resolve(hashFileOf(destination));
                if (QFileInfo::exists(localHash) && QFileInfo::exists(remoteHash)) {
                    if (sameContent(localHash, remoteHash)) {
                        lists.checkMarks.append(int(SynchroStatus::Succeeded));
                    } else {
                        lists.checkMarks.append(int(SynchroStatus::Failed));
                        total += size;
                    }
                } else {
                    lists.checkMarks.append(int(SynchroStatus::NotStarted));
                }
            } else {
                lists.copyMarks.append(int(SynchroStatus::Failed));
                lists.checkMarks.append(int(SynchroStatus::Failed));
                total += size;
            }
        }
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

#include "synchro/SynchroFiles.h"

#include "common/NetworkPath.h"
#include "synchro/SynchroFileIo.h"
#include "synchro/SynchroParallel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <memory>
#include <vector>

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

/// One selected folder of a source folder's tree, filled by the one thread that lists it: its
/// files' part of the scan's lists, in the listing's order, and its selected folders.
struct FolderNode {
    QString path;            // absolute, clean
    QString destination;     // its "//address/..." text ("" while only listing)
    /// What the listing and the comparison know of one file; dropped once the lists are made.
    struct File {
        QString name;
        int nativeName = -1; // in the listing's names
        FileStamp local;
        bool localHash = false;
        int copyMark = int(SynchroStatus::Failed);
        int checkMark = int(SynchroStatus::Failed);
        quint64 bytes = 0;
    };
    QVector<File> files;
    FolderListing listing;
    const char *nativeName(const File &file) const
    {
        return file.nativeName >= 0 ? listing.nativeNames.constData() + file.nativeName : nullptr;
    }
    // The folder's files' part of the lists, made on the folder's thread: the thread that joins
    // every folder's part only moves them.
    std::vector<QString> sourceFiles;
    std::vector<QString> destinationFiles;
    std::vector<int> copyMarks;
    std::vector<int> checkMarks;
    quint64 bytes = 0;
    std::vector<std::unique_ptr<FolderNode>> folders;
    /// The listing's order: >= 0 a file's index, < 0 the folder -1 - value.
    QVector<int> order;
    QStringList hashFiles; // the ".hash" files seen in it, absolute
};

bool holdsSelectingWord(const QString &text)
{
    return text.contains(QLatin1String("DB")) || text.contains(QLatin1String("IC"))
        || text.contains(QLatin1String("Resources"));
}

/// Lists one folder into `node`: the selected entries by name ignoring case, the ".hash" files
/// aside; the files' stamps with the folder open, named from it.
void listNode(FolderNode &node, const QString &netFolderName)
{
    SynchroFolder folder;
    folder.reset(node.path);
    FolderListing &listing = node.listing;
    folder.list(listing);
    const QVector<FolderEntry> &entries = listing.entries;
    // The order of the folder listing the files were always taken in: by lower-case name, the
    // exact name between names that differ only in case.
    QVector<QPair<QString, int>> keys;
    keys.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i)
        keys.append({entries.at(i).name.toLower(), i});
    std::sort(keys.begin(), keys.end(), [&entries](const QPair<QString, int> &x, const QPair<QString, int> &y) {
        const int byLower = x.first.compare(y.first);
        return byLower != 0 ? byLower < 0 : entries.at(x.second).name < entries.at(y.second).name;
    });
    // A word in the folder's own path selects every entry (no word holds a '/', so none spans the
    // folder's path and a name).
    const bool wholeFolder = holdsSelectingWord(node.path);
    QSet<QString> hashNames;
    node.files.reserve(entries.size());
    for (const auto &key : qAsConst(keys)) {
        const FolderEntry &entry = entries.at(key.second);
        const QString &name = entry.name;
        if (name.isEmpty())
            continue;
        if (name.contains(QLatin1String(".hash"))) {
            node.hashFiles.append(node.path + QLatin1Char('/') + name);
            hashNames.insert(name);
            continue;
        }
        if (!wholeFolder && !holdsSelectingWord(name) && (netFolderName.isEmpty() || name != netFolderName))
            continue;
        // A linked folder could lead back into the tree and never end; linked files are copied.
        if (entry.kind == FolderEntry::Kind::LinkedFolder)
            continue;
        if (entry.kind == FolderEntry::Kind::Folder) {
            auto child = std::make_unique<FolderNode>();
            child->path = node.path + QLatin1Char('/') + name;
            node.order.append(-1 - int(node.folders.size()));
            node.folders.push_back(std::move(child));
            continue;
        }
        FolderNode::File file;
        file.name = name;
        file.nativeName = entry.nativeName;
        file.local = folder.stampOf(name, listing.nativeName(entry));
        node.order.append(node.files.size());
        node.files.append(file);
    }
    if (!hashNames.isEmpty()) {
        for (FolderNode::File &file : node.files)
            file.localHash = hashNames.contains(file.name + QLatin1String(".hash"));
    }
}

/// Both ".hash" files are there, not empty, at most kMaxComparedSize bytes and the same.
bool sameHashFiles(SynchroFolder &localFolder, SynchroFolder &remoteFolder, const QString &name)
{
    const auto readSmall = [](SynchroFolder &folder, const QString &file, QByteArray &bytes) {
        ReadOnlyFile in;
        if (folder.openFile(file, in) != ReadOnlyFile::Opened::Ok)
            return false;
        bytes.resize(int(kMaxComparedSize) + 1);
        int size = 0;
        for (;;) {
            const qint64 got = in.read(bytes.data() + size, bytes.size() - size);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            size += int(got);
            if (size > kMaxComparedSize)
                return false;
        }
        bytes.resize(size);
        return size > 0;
    };
    QByteArray local;
    QByteArray remote;
    return readSmall(localFolder, name, local) && readSmall(remoteFolder, name, remote) && local == remote;
}

/// Compares one listed folder's files with their copies: the copy's folder is opened once (a
/// missing one answers for all its files at once) and its files named from it.
void examineNode(FolderNode &node)
{
    if (node.files.isEmpty())
        return;
    SynchroFolder remote;
    remote.reset(netpath::resolve(node.destination));
    SynchroFolder local; // opened only when some ".hash" file is to be read
    for (FolderNode::File &file : node.files) {
        const quint64 size = quint64(qMax<qint64>(file.local.size, 0));
        if (!remote.stampOf(file.name, node.nativeName(file)).sameAs(file.local)) {
            file.copyMark = int(SynchroStatus::Failed);
            file.checkMark = int(SynchroStatus::Failed);
            file.bytes = size;
            continue;
        }
        file.copyMark = int(SynchroStatus::Succeeded);
        const QString hashName = file.name + QLatin1String(".hash");
        if (file.localHash && remote.holds(hashName)) {
            if (local.path() != node.path)
                local.reset(node.path);
            const bool same = sameHashFiles(local, remote, hashName);
            file.checkMark = int(same ? SynchroStatus::Succeeded : SynchroStatus::Failed);
            file.bytes = same ? 0 : size;
        } else {
            file.checkMark = int(SynchroStatus::NotStarted);
        }
    }
}

/// The folder's part of the lists, made from what its thread found; that is then dropped, on
/// the same thread.
void makeLists(FolderNode &node, bool examined)
{
    const size_t count = size_t(node.files.size());
    node.sourceFiles.reserve(count);
    if (examined) {
        node.destinationFiles.reserve(count);
        node.copyMarks.reserve(count);
        node.checkMarks.reserve(count);
    }
    const QString sourceFolder = node.path + QLatin1Char('/');
    const QString destinationFolder = node.destination + QLatin1Char('/');
    for (const FolderNode::File &file : qAsConst(node.files)) {
        node.sourceFiles.push_back(sourceFolder + file.name);
        if (!examined)
            continue;
        node.destinationFiles.push_back(destinationFolder + file.name);
        node.copyMarks.push_back(file.copyMark);
        node.checkMarks.push_back(file.checkMark);
        node.bytes += file.bytes;
    }
    node.files = QVector<FolderNode::File>();
    node.listing = FolderListing();
}

/// Lists the tree below `root` (and, with a destination, compares each folder's files with their
/// copies), folder by folder, each folder whole on one thread: one level of the tree at a time.
void walkTree(FolderNode &root, const QString &netFolderName, bool examine)
{
    std::vector<FolderNode *> level{&root};
    while (!level.empty()) {
        parallelStretches(int(level.size()), level.size() > 1 ? workerThreads() : 1, [&](int i, int) {
            FolderNode &node = *level[size_t(i)];
            listNode(node, netFolderName);
            if (examine) {
                for (const auto &child : node.folders)
                    child->destination = node.destination + child->path.mid(node.path.size());
                examineNode(node);
            }
            makeLists(node, examine);
        });
        std::vector<FolderNode *> next;
        for (FolderNode *node : level) {
            for (const auto &child : node->folders)
                next.push_back(child.get());
        }
        level.swap(next);
    }
}

/// Calls visit(folder, file index) for the tree's files depth first, in each folder's listing order.
template <typename Visit>
void forEachFile(FolderNode &node, const Visit &visit)
{
    for (int item : qAsConst(node.order)) {
        if (item >= 0)
            visit(node, size_t(item));
        else
            forEachFile(*node.folders[size_t(-1 - item)], visit);
    }
}

template <typename Visit>
void forEachFolder(const FolderNode &node, const Visit &visit)
{
    visit(node);
    for (const auto &child : node.folders)
        forEachFolder(*child, visit);
}

/// Moves `text` to the end of `list` (no copy of its characters, no count of its users touched).
void moveTo(QStringList &list, QString &text)
{
    list.append(QString());
    list.last().swap(text);
}

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

/// The tree of `path` when it is a folder; a file alone is the one file of its own folder's node.
std::unique_ptr<FolderNode> projectTree(const QString &path, const QString &netFolderName, const QString &destination)
{
    auto root = std::make_unique<FolderNode>();
    const QFileInfo info(path);
    if (info.isDir()) {
        root->path = path;
        root->destination = destination;
        walkTree(*root, netFolderName, !destination.isEmpty());
        return root;
    }
    root->path = info.absolutePath();
    const int slash = destination.lastIndexOf(QLatin1Char('/'));
    root->destination = slash > 0 ? destination.left(slash) : QString();
    SynchroFolder folder;
    folder.reset(root->path);
    FolderNode::File file;
    file.name = info.fileName();
    file.local = folder.stampOf(file.name);
    const QString hashPath = hashFileOf(path);
    if (QFileInfo::exists(hashPath)) {
        file.localHash = true;
        root->hashFiles.append(hashPath);
    }
    root->order.append(0);
    root->files.append(file);
    if (!destination.isEmpty())
        examineNode(*root);
    makeLists(*root, !destination.isEmpty());
    return root;
}

} // namespace

QString hashFileOf(const QString &path)
{
    return path + QLatin1String(".hash");
}

QStringList listProjectFiles(const QString &path, const QString &netFolderName)
{
    const std::unique_ptr<FolderNode> tree = projectTree(cleanAbsolute(path), netFolderName, QString());
    QStringList files;
    forEachFile(*tree, [&files](FolderNode &folder, size_t file) { moveTo(files, folder.sourceFiles[file]); });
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
        const QString root = cleanAbsolute(folder);
        // Every folder is listed, and its files compared with their copies, by one thread; the
        // lists keep the listing's order, depth first.
        const std::unique_ptr<FolderNode> tree =
            projectTree(root, netFolderName, destinationPath(address, netFolderName, folder, root));
        int count = lists.sourceFiles.size();
        forEachFolder(*tree, [&](const FolderNode &node) {
            count += int(node.sourceFiles.size());
            total += node.bytes;
            for (const QString &hashFile : node.hashFiles)
                lists.sourceHashFiles.insert(hashFile);
        });
        lists.sourceFiles.reserve(count);
        lists.destinationFiles.reserve(count);
        lists.copyMarks.reserve(count);
        lists.checkMarks.reserve(count);
        forEachFile(*tree, [&](FolderNode &node, size_t file) {
            moveTo(lists.sourceFiles, node.sourceFiles[file]);
            moveTo(lists.destinationFiles, node.destinationFiles[file]);
            lists.copyMarks.append(node.copyMarks[file]);
            lists.checkMarks.append(node.checkMarks[file]);
        });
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

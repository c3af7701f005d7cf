#include "synchro/SynchroModule.h"

#include "common/NetworkPath.h"
#include "synchro/SynchroFileIo.h"
#include "synchro/SynchroFiles.h"
#include "synchro/SynchroParallel.h"
#include "synchro/SynchroReplacingFile.h"
#include "synchro/SynchroState.h"
#include "synchro/SynchroStatus.h"
#include "common/Journal.h"
#include "common/WindowsNames.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QVector>

#include <mutex>
#include <utility>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

/// The source of one copy, opened for reading, with its size, rights and modification time read
/// in the same look. On Linux a plain descriptor: a QFile would ask the disk about it once more.
class SourceFile {
public:
    SourceFile() = default;
    SourceFile(const SourceFile &) = delete;
    SourceFile &operator=(const SourceFile &) = delete;
    ~SourceFile()
    {
#ifdef Q_OS_LINUX
        if (m_fd >= 0)
            ::close(m_fd);
#endif
    }

    bool open(const QString &path)
    {
#ifdef Q_OS_LINUX
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode))
            return false;
        size = qint64(st.st_size);
        const std::pair<mode_t, QFileDevice::Permission> bits[] = {
            {S_IRUSR, QFileDevice::ReadOwner}, {S_IWUSR, QFileDevice::WriteOwner}, {S_IXUSR, QFileDevice::ExeOwner},
            {S_IRGRP, QFileDevice::ReadGroup}, {S_IWGRP, QFileDevice::WriteGroup}, {S_IXGRP, QFileDevice::ExeGroup},
            {S_IROTH, QFileDevice::ReadOther}, {S_IWOTH, QFileDevice::WriteOther}, {S_IXOTH, QFileDevice::ExeOther}};
        for (const auto &bit : bits) {
            if (st.st_mode & bit.first)
                permissions |= bit.second;
        }
        modifiedNsecs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
        return true;
#else
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        size = m_file.size();
        permissions = m_file.permissions();
        modifiedNsecs = m_file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch() * 1000000;
        return true;
#endif
    }

    int handle() const
    {
#ifdef Q_OS_LINUX
        return m_fd;
#else
        return m_file.handle();
#endif
    }

    /// Bytes read into `data`, 0 at the end, -1 on failure.
    qint64 read(char *data, qint64 limit)
    {
#ifdef Q_OS_LINUX
        return synchro::readOnce(m_fd, data, limit);
#else
        return m_file.read(data, limit);
#endif
    }

    qint64 size = 0;
    QFileDevice::Permissions permissions;
    qint64 modifiedNsecs = 0;

private:
#ifdef Q_OS_LINUX
    int m_fd = -1;
#else
    QFile m_file;
#endif
};

/// Moves up to `limit` bytes from `in` to `out`; the bytes moved, 0 at the end, -1 on failure.
/// On Linux the kernel copies (no pass through our memory) where the file systems allow it; the
/// buffer, this copy's own, is taken only when they do not.
class ChunkMover {
public:
    /// Either way the copy stops at the source's size when the copy started, without asking once
    /// more for the end of the file. kernelCopy: whether the kernel copy works between the two
    /// file systems, shared by the copies of one run so that only the first one finds out.
    ChunkMover(SourceFile &in, SynchroReplacingFile &out, std::atomic<bool> &kernelCopy)
        : m_in(in), m_out(out), m_left(in.size), m_kernelCopy(kernelCopy)
    {
    }

    qint64 move(qint64 limit)
    {
#ifdef Q_OS_LINUX
        if (m_kernelCopy.load(std::memory_order_relaxed)) {
            bool unsupported = false;
            const qint64 moved = kernelCopy(qMin(limit, m_left), unsupported);
            if (!unsupported) // done, or a real failure
                return moved;
            m_kernelCopy.store(false, std::memory_order_relaxed);
        }
#endif
        return bufferedCopy(limit);
    }

    /// After a failed move: what went wrong, in the operator's words with the system's reason.
    QString error() const { return m_error; }

private:
#ifdef Q_OS_LINUX
    qint64 kernelCopy(qint64 limit, bool &unsupported)
    {
        qint64 done = 0;
        while (done < limit) {
            const ssize_t n = ::copy_file_range(m_in.handle(), nullptr, m_out.handle(), nullptr,
                                                size_t(limit - done), 0);
            if (n > 0) {
                done += n;
                m_left -= n;
                continue;
            }
            if (n == 0)
                break;
            if (errno == EINTR)
                continue;
            if (done == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                              || errno == EPERM || errno == EBADF)) {
                unsupported = true; // this pair of file systems cannot: copy through the buffer
                return -1;
            }
            // The kernel does not say which side failed; a full or vanished destination is the
            // usual cause.
            m_error = ModuleSynchronization::tr("ошибка копирования: %1").arg(qt_error_string(errno));
            return -1;
        }
        return done;
    }
#endif

    qint64 bufferedCopy(qint64 limit)
    {
        limit = qMin(limit, m_left);
        if (limit <= 0)
            return 0;
        if (m_buffer.isEmpty())
            m_buffer.resize(int(qMin(ModuleSynchronization::kChunkBytes, m_left)));
        const qint64 got = m_in.read(m_buffer.data(), qMin<qint64>(limit, m_buffer.size()));
        if (got < 0)
            m_error = ModuleSynchronization::tr("ошибка чтения: %1").arg(qt_error_string(-1));
        if (got <= 0)
            return got;
        m_left -= got;
        if (m_out.write(m_buffer.constData(), got))
            return got;
        m_error = ModuleSynchronization::tr("ошибка записи: %1").arg(qt_error_string(-1));
        return -1;
    }

    SourceFile &m_in;
    SynchroReplacingFile &m_out;
    qint64 m_left;
    QByteArray m_buffer;
    std::atomic<bool> &m_kernelCopy;
    QString m_error;
};

/// The ".hash" files of one folder, found with one listing instead of one removal attempt per
/// copied file. Files come folder by folder, so the last folder's names are kept. A folder that a
/// copy writes (`removeLeftovers`) also loses, in the same listing, the temporary files that a
/// killed copy of ours left there; nothing else is touched.
class FolderHashFiles {
public:
    /// Whether `folder` holds `name`; `folderIsNew`: the folder was just made, so it holds nothing.
    bool contains(const QString &folder, const QString &name, bool folderIsNew = false, bool removeLeftovers = false)
    {
        if (folder != m_folder || folderIsNew) {
            m_folder = folder;
            m_names.clear();
            if (!folderIsNew) {
                // Matched by hand: a name filter would build a pattern matcher for every folder.
                QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
                while (it.hasNext()) {
                    it.next();
                    const QString name = it.fileName();
                    if (name.endsWith(QLatin1String(".hash")))
                        m_names.insert(name);
                    else if (removeLeftovers && SynchroReplacingFile::isTemporaryName(name)
                             && !SynchroReplacingFile::isInUse(it.filePath()) && QFile::remove(it.filePath()))
                        journal::info(QStringLiteral("Удален оставшийся временный файл: ") + it.filePath());
                }
            }
        }
        return m_names.contains(name);
    }

    /// Forgets a name that was removed.
    void remove(const QString &name) { m_names.remove(name); }

private:
    QString m_folder;
    QSet<QString> m_names;
};

/// Makes `directory` with its missing parents, but never `share` (the network folder) or anything
/// above it: a share that is not there is not made as a local folder. `created`: it did not exist
/// before (so nothing of ours is in it yet). Where the platform allows, one call tells both.
bool makeDirectory(const QString &directory, const QString &share, bool &created)
{
    created = false;
#ifdef Q_OS_LINUX
    if (::mkdir(QFile::encodeName(directory).constData(), 0777) == 0) {
        created = true;
        return true;
    }
    if (errno == EEXIST)
        return QFileInfo(directory).isDir();
    if (errno != ENOENT)
        return false;
#else
    if (QFileInfo(directory).isDir())
        return true;
#endif
    // (A local destination, without a share, may have every missing parent made.)
    if (!share.isEmpty() && (!directory.startsWith(share + QLatin1Char('/')) || !QFileInfo(share).isDir()))
        return false;
    created = QDir().mkpath(directory);
    return created;
}

/// One file to copy, prepared on the caller's thread.
struct CopyJob {
    int index = 0;
    QString target;          // the destination's local path
    bool sourceHash = false; // a ".hash" beside the source is to go
    bool targetHash = false; // a ".hash" beside the destination is to go
};

} // namespace

ModuleSynchronization::ModuleSynchronization(std::atomic<bool> *cancel, QObject *parent)
    : QObject(parent), m_cancel(cancel ? cancel : &synchro::cancelFlag())
{
}

bool ModuleSynchronization::networkFolderReachable(const QString &networkFolder, bool warn)
{
    const QString local = netpath::resolve(networkFolder);
    if (!local.isEmpty() && QFileInfo(local).isDir())
        return true;
    journal::error(QStringLiteral("Сетевая папка недоступна: ") + networkFolder);
    if (warn)
        emit signal_showMsgBoxWarn(tr("Сетевая папка %1 недоступна. Проверьте, что она подключена").arg(networkFolder));
    return false;
}

bool ModuleSynchronization::copyChangedFiles(const QStringList &sources, const QStringList &destinations,
                                              const QList<int> &marks, const QSet<QString> *sourceHashFiles,
                                              QStringList *failures)
{
    const int count = qMin(qMin(sources.size(), destinations.size()), marks.size());
    if (!namesAccepted(sources, destinations, count))
        return false;
    // Each file that cannot be copied is told (journal, and a line of the list) and the others go
    // on: one bad file must not keep the rest of the project, a large file among them, off the
    // computer. Only a cancel stops the copies not yet begun.
    QMap<int, QString> notCopied; // by the file's place in the list, whichever copy failed first
    const auto fail = [&notCopied, &destinations](int i, const QString &reason) {
        notCopied.insert(i, destinations.at(i) + QStringLiteral(": ") + reason);
    };
    // First, in order on this thread, what touches folders: each destination folder is made once
    // (files come folder by folder) and listed once. Then the copies themselves, several at once.
    QVector<CopyJob> jobs;
    QString madeDirectory;
    bool madeDirectoryIsNew = false;
    QString failedDirectory; // a folder that could not be made: its other files are not tried
    FolderHashFiles localHashes;
    FolderHashFiles remoteHashes;
    for (int i = 0; i < count; ++i) {
        if (marks.at(i) != int(SynchroStatus::Failed))
            continue;
        const QString &source = sources.at(i);
        const QString &destination = destinations.at(i);
        CopyJob job;
        job.index = i;
        job.target = netpath::resolve(destination);
        // The old copy stays in place until the new one is complete (see copyFile); only its folder
        // may have to be made (an existing folder is left as it is).
        const int slash = job.target.lastIndexOf(QLatin1Char('/'));
        const QString localDirectory = slash > 0 ? job.target.left(slash) : QString();
        const QString directory = QFileInfo(destination).path();
        if (job.target.isEmpty() || localDirectory.isEmpty() || localDirectory == failedDirectory) {
            if (localDirectory.isEmpty() || localDirectory != failedDirectory) // a folder is told once
                journal::error(QStringLiteral("Не удалось создать путь ") + directory);
            fail(i, tr("Не удалось создать путь %1. Проверьте доступ к сетевой папке").arg(directory));
            continue;
        }
        if (localDirectory != madeDirectory) {
            const QString share = netpath::isNetworkPath(destination) ? netpath::resolve(netpath::shareOf(destination))
                                                                      : QString();
            if (!makeDirectory(localDirectory, share, madeDirectoryIsNew)) {
                journal::error(QStringLiteral("Не удалось создать путь ") + directory);
                failedDirectory = localDirectory;
                fail(i, tr("Не удалось создать путь %1. Проверьте доступ к сетевой папке").arg(directory));
                continue;
            }
            madeDirectory = localDirectory;
        }
        // Both ".hash" files of the pair go before it is copied: they described the old copy.
        if (sourceHashFiles) {
            job.sourceHash = sourceHashFiles->contains(synchro::hashFileOf(source));
        } else {
            const QFileInfo sourceInfo(source);
            const QString sourceHashName = sourceInfo.fileName() + QLatin1String(".hash");
            if (localHashes.contains(sourceInfo.path(), sourceHashName)) {
                job.sourceHash = true;
                localHashes.remove(sourceHashName);
            }
        }
        const QString targetHashName = job.target.mid(slash + 1) + QLatin1String(".hash");
        if (remoteHashes.contains(localDirectory, targetHashName, madeDirectoryIsNew, true)) {
            job.targetHash = true;
            remoteHashes.remove(targetHashName);
        }
        madeDirectoryIsNew = false; // only the first file of a new folder skips its listing
        jobs.append(job);
    }

    std::atomic<bool> cancelled{false};
    // A share that went away in the middle fails every file after it, each perhaps after the
    // network's own wait: the copies not yet begun are not tried.
    std::atomic<bool> shareLost{false};
    QVector<char> tried(jobs.size(), 0); // each block writes its own items
    char *triedJob = tried.data();
    std::mutex failuresLock;
    std::atomic<bool> kernelCopy{true};
    const auto copyOne = [&](int j, int) {
        if (cancelled.load() || shareLost.load())
            return;
        const CopyJob &job = jobs.at(j);
        triedJob[j] = 1;
        if (job.sourceHash)
            QFile::remove(synchro::hashFileOf(sources.at(job.index)));
        if (job.targetHash)
            QFile::remove(synchro::hashFileOf(job.target));
        QString line;
        QString reason;
        if (copyResolved(sources.at(job.index), destinations.at(job.index), job.target, &line, &reason,
                         &kernelCopy))
            return;
        if (reason.isEmpty()) { // cancelled: said once, and nothing more begins
            if (!cancelled.exchange(true))
                journal::error(line);
            return;
        }
        journal::error(line);
        const QString &destination = destinations.at(job.index);
        if (netpath::isNetworkPath(destination) && !QFileInfo(netpath::resolve(netpath::shareOf(destination))).isDir())
            shareLost.store(true);
        std::lock_guard<std::mutex> lock(failuresLock);
        fail(job.index, reason);
    };
    // Each thread copies its own stretch of the list, so into folders of its own: the creations and
    // renames of one folder wait for one another.
    synchro::parallelStretches(jobs.size(), synchro::workerThreads(), copyOne);
    if (shareLost.load() && !cancelled.load()) {
        for (int j = 0; j < jobs.size(); ++j) {
            if (tried.at(j))
                continue;
            const QString share = netpath::shareOf(destinations.at(jobs.at(j).index));
            fail(jobs.at(j).index, tr("Сетевая папка %1 недоступна. Проверьте, что она подключена").arg(share));
        }
        journal::error(QStringLiteral("Сетевая папка недоступна, копирование остановлено: ")
                       + netpath::shareOf(destinations.at(jobs.constFirst().index)));
    }
    const QStringList lines = notCopied.values();
    if (failures)
        *failures += lines;
    else if (!lines.isEmpty())
        emit signal_showMsgBoxWarn(failureSummary(lines));
    return notCopied.isEmpty() && !cancelled.load();
}

QString ModuleSynchronization::failureSummary(const QStringList &notCopied)
{
    // The box stays readable with thousands of files (a share gone in the middle): the rest are
    // in the journal.
    constexpr int kShown = 10;
    QString text = tr("Не скопировано файлов: %n", nullptr, notCopied.size());
    for (int i = 0; i < notCopied.size() && i < kShown; ++i)
        text += QLatin1Char('\n') + notCopied.at(i);
    if (notCopied.size() > kShown)
        text += QLatin1Char('\n') + tr("Других таких файлов: %n (см. журнал)", nullptr, notCopied.size() - kShown);
    return text;
}

bool ModuleSynchronization::copyFile(const QString &source, const QString &destination)
{
    QString line;
    QString reason;
    if (copyResolved(source, destination, netpath::resolve(destination), &line, &reason))
        return true;
    journal::error(line);
    if (!reason.isEmpty())
        emit signal_showMsgBoxWarn(failureSummary({destination + QStringLiteral(": ") + reason}));
    return false;
}

bool ModuleSynchronization::namesAccepted(const QStringList &sources, const QStringList &destinations, int count)
{
    // The copies land on Windows shares, whatever this computer runs: a name Windows refuses, or two
    // names it takes for one, are told here instead of failing (or overwriting) on the share.
    QStringList refusals;
    QString firstWarning;
    QHash<QString, int> byKey;
    for (int i = 0; i < count; ++i) {
        const QString &destination = destinations.at(i);
        const QString share = netpath::shareOf(destination);
        // Below the host: the network folder's name and the project's names (a local destination
        // is checked from its first folder on).
        const QString below = !share.isEmpty() ? destination.mid(share.indexOf(QLatin1Char('/'), 2) + 1)
                                               : QDir::fromNativeSeparators(destination).section(QLatin1Char('/'), 1);
        const winnames::PathCheck check = winnames::checkRelativePath(below);
        QString warning;
        if (!check.ok()) {
            refusals.append(QStringLiteral("Недопустимое в Windows имя, файл не копируется: ") + destination
                            + QStringLiteral(" (") + winnames::reasonText(check.check) + QLatin1Char(')'));
            warning = tr("Файл %1 не может быть скопирован. %2. Переименуйте его в проекте")
                          .arg(sources.at(i), winnames::refusalText(check));
        } else {
            const QString key = winnames::caseKey(destination);
            const auto seen = byKey.constFind(key);
            if (seen != byKey.constEnd()) {
                refusals.append(QStringLiteral("Имена различаются только регистром букв, в Windows это один файл: ")
                                + sources.at(seen.value()) + QLatin1Char(' ') + sources.at(i));
                warning = tr("Файлы %1 и %2 различаются только регистром букв: в Windows это один файл. "
                             "Переименуйте один из них в проекте")
                              .arg(sources.at(seen.value()), sources.at(i));
            } else {
                byKey.insert(key, i);
            }
        }
        if (firstWarning.isEmpty())
            firstWarning = warning;
    }
    if (refusals.isEmpty())
        return true;
    for (const QString &line : qAsConst(refusals))
        journal::error(line);
    if (refusals.size() > 1)
        firstWarning += QLatin1Char('\n') + tr("Других таких файлов: %n (см. журнал)", nullptr, refusals.size() - 1);
    emit signal_showMsgBoxWarn(firstWarning);
    return false;
}

bool ModuleSynchronization::copyResolved(const QString &source, const QString &destination, const QString &target,
                                         QString *line, QString *reason, std::atomic<bool> *kernelCopy)
{
    SourceFile in;
    SynchroReplacingFile out(target);
    const bool sourceOpen = in.open(source);
    const QString sourceError = sourceOpen ? QString() : qt_error_string(-1);
    if (!sourceOpen || !out.open(in.permissions)) {
        *line = QStringLiteral("Не удалось открыть файлы для выполнения копирования: ") + source
            + QLatin1Char(' ') + destination;
        *reason = !sourceOpen ? tr("исходный файл %1 не открывается: %2").arg(source, sourceError)
                              : tr("не создаётся временный файл в папке назначения: %1").arg(out.errorText());
        *line += QStringLiteral(" (") + *reason + QLatin1Char(')');
        return false;
    }
    std::atomic<bool> ownKernelCopy{true};
    ChunkMover mover(in, out, kernelCopy ? *kernelCopy : ownKernelCopy);
    for (;;) {
        const qint64 moved = mover.move(kChunkBytes);
        if (moved == 0)
            break;
        const bool cancelled = moved > 0 && m_cancel->load();
        if (moved < 0 || cancelled) {
            out.cancel(); // nothing half written is left, under either name
            if (cancelled) {
                *line = QStringLiteral("Синхронизация отменена");
                reason->clear();
            } else {
                *reason = mover.error();
                *line = QStringLiteral("Неудачное копирование файла: ") + destination + QStringLiteral(" (") + *reason
                    + QLatin1Char(')');
            }
            return false;
        }
        emit signal_AddLoadedSizeProgBarSynchro(qulonglong(moved));
    }
    if (!out.setModified(in.modifiedNsecs)) {
        *reason = tr("не удалось установить время изменения: %1").arg(qt_error_string(-1));
        *line = QStringLiteral("Не удалось дозаписать файл: ") + destination + QStringLiteral(" (") + *reason
            + QLatin1Char(')');
        return false;
    }
    if (!out.commit()) {
        // The new copy is complete but could not take the old one's place.
        const bool replacing = QFileInfo::exists(target);
        *line = replacing ? QStringLiteral("Не удалось удалить существующий файл: ") + destination
                          : QStringLiteral("Неудачное копирование файла: ") + destination;
        *reason = tr("не удалось заменить файл: %1").arg(out.errorText());
        *line += QStringLiteral(" (") + *reason + QLatin1Char(')');
        return false;
    }
    return true;
}

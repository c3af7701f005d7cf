#include "connections/SynchroModule.h"

#include "connections/NetworkPath.h"
#include "connections/SynchroFiles.h"
#include "connections/SynchroReplacingFile.h"
#include "connections/SynchroState.h"
#include "connections/SynchroStatus.h"
#include "core/Journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

/// Moves up to `limit` bytes from `in` to `out`; the bytes moved, 0 at the end, -1 on failure.
/// On Linux the kernel copies (no pass through our memory) where the file systems allow it; the
/// buffer, this copy's own, is taken only when they do not.
class ChunkMover {
public:
    /// size: the source's size when the copy starts; the kernel copy stops there without asking
    /// once more for the end of the file.
    ChunkMover(QFile &in, QFileDevice &out, qint64 size) : m_in(in), m_out(out), m_left(size) {}

    qint64 move(qint64 limit)
    {
#ifdef Q_OS_LINUX
        if (m_kernelCopy) {
            const qint64 moved = kernelCopy(qMin(limit, m_left));
            if (moved >= 0 || m_kernelCopy) // done, or a real failure
                return moved;
        }
#endif
        return bufferedCopy(limit);
    }

private:
#ifdef Q_OS_LINUX
    qint64 kernelCopy(qint64 limit)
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
                m_kernelCopy = false; // this pair of file systems cannot: copy through the buffer
                return -1;
            }
            return -1;
        }
        return done;
    }
#endif

    qint64 bufferedCopy(qint64 limit)
    {
        if (m_buffer.isEmpty())
            m_buffer.resize(int(ModuleSynchronization::kChunkBytes));
        const qint64 got = m_in.read(m_buffer.data(), qMin<qint64>(limit, m_buffer.size()));
        if (got <= 0)
            return got;
        return m_out.write(m_buffer.constData(), got) == got ? got : -1;
    }

    QFile &m_in;
    QFileDevice &m_out;
    qint64 m_left;
    QByteArray m_buffer;
    bool m_kernelCopy = true;
};

} // namespace

ModuleSynchronization::ModuleSynchronization(std::atomic<bool> *cancel, QObject *parent)
    : QObject(parent), m_cancel(cancel ? cancel : &synchro::cancelFlag())
{
}

bool ModuleSynchronization::copyChangedFiles(const QStringList &sources, const QStringList &destinations,
                                              const QList<int> &marks)
{
    const int count = qMin(qMin(sources.size(), destinations.size()), marks.size());
    QString madeDirectory; // files come folder by folder: each folder is made once
    for (int i = 0; i < count; ++i) {
        if (marks.at(i) != int(SynchroStatus::Failed))
            continue;
        const QString &source = sources.at(i);
        const QString &destination = destinations.at(i);
        const QString target = netpath::resolve(destination);
        QFile::remove(synchro::hashFileOf(source));
        QFile::remove(netpath::resolve(synchro::hashFileOf(destination)));
        // The old copy stays in place until the new one is complete (see copyFile); only its folder
        // may have to be made (an existing folder is left as it is).
        const QString localDirectory = QFileInfo(target).absolutePath();
        if (target.isEmpty() || localDirectory != madeDirectory) {
            if (target.isEmpty() || !QDir().mkpath(localDirectory)) {
                const QString directory = QFileInfo(destination).path();
                journal::error(QStringLiteral("Не удалось создать путь ") + directory);
                emit signal_showMsgBoxWarn(
                    tr("Не удалось создать путь %1. Проверьте доступ к сетевой папке").arg(directory));
                return false;
            }
            madeDirectory = localDirectory;
        }
        if (!copyFile(source, destination))
            return false;
    }
    return true;
}


namespace {

/// Size, rights and modification time of the opened source, read in one look.
struct SourceFacts {
    qint64 size = 0;
    QFileDevice::Permissions permissions;
    qint64 modifiedNsecs = 0;
};

bool factsOf(QFile &in, SourceFacts &facts)
{
#ifdef Q_OS_LINUX
    struct stat st {};
    if (::fstat(in.handle(), &st) != 0)
        return false;
    facts.size = qint64(st.st_size);
    const mode_t mode = st.st_mode;
    const std::pair<mode_t, QFileDevice::Permission> bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner}, {S_IWUSR, QFileDevice::WriteOwner}, {S_IXUSR, QFileDevice::ExeOwner},
        {S_IRGRP, QFileDevice::ReadGroup}, {S_IWGRP, QFileDevice::WriteGroup}, {S_IXGRP, QFileDevice::ExeGroup},
        {S_IROTH, QFileDevice::ReadOther}, {S_IWOTH, QFileDevice::WriteOther}, {S_IXOTH, QFileDevice::ExeOther}};
    for (const auto &bit : bits) {
        if (mode & bit.first)
            facts.permissions |= bit.second;
    }
    facts.modifiedNsecs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
#else
    facts.size = in.size();
    facts.permissions = in.permissions();
    facts.modifiedNsecs = in.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch() * 1000000;
#endif
    return true;
}

} // namespace

bool ModuleSynchronization::copyFile(const QString &source, const QString &destination)
{
    QFile in(source);
    SynchroReplacingFile out(netpath::resolve(destination));
    SourceFacts facts;
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !factsOf(in, facts) || !out.open(facts.permissions)) {
        journal::error(QStringLiteral("Не удалось открыть файлы для выполнения копирования: ") + source
                       + QLatin1Char(' ') + destination);
        return false;
    }
    ChunkMover mover(in, out.device(), facts.size);
    for (;;) {
        const qint64 moved = mover.move(kChunkBytes);
        if (moved == 0)
            break;
        const bool cancelled = moved > 0 && m_cancel->load();
        if (moved < 0 || cancelled) {
            journal::error(cancelled ? QStringLiteral("Синхронизация отменена")
                                     : QStringLiteral("Неудачное копирование файла: ") + destination);
            out.cancel();
            return false;
        }
        emit signal_AddLoadedSizeProgBarSynchro(qulonglong(moved));
    }
    if (!out.setModified(facts.modifiedNsecs)) {
        journal::error(QStringLiteral("Не удалось дозаписать файл: ") + destination);
        return false;
    }
    if (!out.commit()) {
        // The new copy is complete but could not take the old one's place.
        const bool replacing = QFileInfo::exists(netpath::resolve(destination));
        journal::error(replacing ? QStringLiteral("Не удалось удалить существующий файл: ") + destination
                                 : QStringLiteral("Неудачное копирование файла: ") + destination);
        return false;
    }
    return true;
}

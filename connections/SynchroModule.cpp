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

#ifdef Q_OS_LINUX
#include <cerrno>
#include <unistd.h>
#endif

namespace {

/// Moves up to `limit` bytes from `in` to `out`; the bytes moved, 0 at the end, -1 on failure.
/// On Linux the kernel copies (no pass through our memory) where the file systems allow it; the
/// buffer, this copy's own, is taken only when they do not.
class ChunkMover {
public:
    ChunkMover(QFile &in, QFileDevice &out) : m_in(in), m_out(out) {}

    qint64 move(qint64 limit)
    {
#ifdef Q_OS_LINUX
        if (m_kernelCopy) {
            const qint64 moved = kernelCopy(limit);
            if (moved >= 0 || !m_kernelCopy)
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
    for (int i = 0; i < count; ++i) {
        if (marks.at(i) != int(SynchroStatus::Failed))
            continue;
        const QString &source = sources.at(i);
        const QString &destination = destinations.at(i);
        const QString target = netpath::resolve(destination);
        QFile::remove(synchro::hashFileOf(source));
        QFile::remove(netpath::resolve(synchro::hashFileOf(destination)));
        // The old copy stays in place until the new one is complete (see copyFile); only its folder
        // may have to be made.
        if (!QFileInfo::exists(target)) {
            const QString directory = QFileInfo(destination).path();
            const QString localDirectory = QFileInfo(target).absolutePath();
            if (target.isEmpty() || !QDir().mkpath(localDirectory)) {
                journal::error(QStringLiteral("Не удалось создать путь ") + directory);
                emit signal_showMsgBoxWarn(
                    tr("Не удалось создать путь %1. Проверьте доступ к сетевой папке").arg(directory));
                return false;
            }
        }
        if (!copyFile(source, destination))
            return false;
    }
    return true;
}

bool ModuleSynchronization::copyFile(const QString &source, const QString &destination)
{
    QFile in(source);
    SynchroReplacingFile out(netpath::resolve(destination));
    const bool replacing = QFileInfo::exists(netpath::resolve(destination));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !out.open(in.permissions())) {
        journal::error(QStringLiteral("Не удалось открыть файлы для выполнения копирования: ") + source
                       + QLatin1Char(' ') + destination);
        return false;
    }
    ChunkMover mover(in, out.device());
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
    if (!out.setModified(in.fileTime(QFileDevice::FileModificationTime))) {
        journal::error(QStringLiteral("Не удалось дозаписать файл: ") + destination);
        return false;
    }
    if (!out.commit()) {
        // The new copy is complete but could not take the old one's place.
        journal::error(replacing ? QStringLiteral("Не удалось удалить существующий файл: ") + destination
                                 : QStringLiteral("Неудачное копирование файла: ") + destination);
        return false;
    }
    return true;
}

#include "viewer/ArchiveSink.h"

#include "common/Journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <chrono>

namespace viewer {

namespace {
// Enough for every writer of one folder to make a name in the same second.
constexpr int kMaxNameSuffix = 100;
// How long the archive stays open between steps: a file renamed or deleted under it is written
// again by name within this time, and a close that reports a lost write is seen this often.
constexpr qint64 kReopenMs = 1000;

/// Creates the file, or one named with the first free suffix when a file of that name exists
/// already. False when it cannot be created.
bool claimFile(QString &fileName, QString &error)
{
    // The folder the file goes to, which is "Archive" of the working directory only when that
    // directory is itself named ORVEX; creating the one it is written to keeps every archive.
    const QFileInfo info(fileName);
    QDir().mkpath(info.path());
    for (int n = 1; n <= kMaxNameSuffix; ++n) {
        const QString name = n == 1 ? fileName
                                    : info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('_') +
                                          QString::number(n) + QLatin1Char('.') + info.suffix();
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            fileName = name;
            return true;
        }
        error = file.errorString();
        if (!QFileInfo(name).isFile())
            return false;
    }
    return false;
}

QString folderOf(const QString &fileName)
{
    return QFileInfo(fileName).absolutePath();
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("ArchiveSink", text);
}
} // namespace

ArchiveSink::ArchiveSink()
    : m_clock([] {
          return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
      }),
      m_freeSpace([](const QString &folder) {
          QStorageInfo storage(folder);
          return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : qint64(-1);
      })
{
}

ArchiveSink::~ArchiveSink() = default;

void ArchiveSink::setOperator(std::function<void(const ArchiveNotice &)> tell)
{
    std::lock_guard<std::mutex> lock(m_tellLock);
    m_tell = std::move(tell);
    if (!m_tellContext)
        m_tellContext = std::make_unique<QObject>();
}

void ArchiveSink::tell(const ArchiveNotice &notice)
{
    std::lock_guard<std::mutex> lock(m_tellLock);
    if (!m_tell || !m_tellContext || !QCoreApplication::instance())
        return;
    // The writer never waits for the GUI thread: the notice is queued there.
    std::function<void(const ArchiveNotice &)> tell = m_tell;
    QMetaObject::invokeMethod(m_tellContext.get(), [tell, notice] { tell(notice); }, Qt::QueuedConnection);
}

bool ArchiveSink::write(const ArchiveWriter::Append &append, QString *claimed)
{
    if (append.fileName.isEmpty() || append.bytes.isEmpty())
        return true;
    QString fileName = append.fileName;
    const bool stopped = m_stopped == fileName;
    if (stopped) {
        // While the disk is still full a try would only fill it again and be cut back.
        const qint64 free = m_freeSpace(folderOf(fileName));
        if (free >= 0 && free < qMax(kResumeFree, qint64(append.bytes.size()))) {
            ++m_dropped;
            return false;
        }
    }
    QString error;
    qint64 keptSize = 0;
    if (append.claim) {
        if (!claimFile(fileName, error)) {
            if (!stopped)
                stop(fileName, error, -1);
            ++m_dropped;
            return false;
        }
        if (claimed)
            *claimed = fileName;
    }
    if (!appendBytes(fileName, append.bytes, error, keptSize)) {
        if (!stopped)
            stop(fileName, error, keptSize);
        ++m_dropped;
        return false;
    }
    if (stopped || !m_stopped.isEmpty()) {
        journal::info(QStringLiteral("Запись архива %1 продолжена; пропущено шагов записи: %2")
                          .arg(fileName)
                          .arg(m_dropped));
        m_stopped.clear();
        m_isStopped.store(false);
        m_dropped = 0;
    }
    checkFreeSpace(fileName, append.bytes.size());
    return true;
}

bool ArchiveSink::closeFile(QString &error)
{
    if (!m_file)
        return true;
    m_file->close();
    const bool closed = m_file->error() == QFileDevice::NoError;
    if (!closed)
        error = m_file->errorString();
    m_file.reset();
    return closed;
}

bool ArchiveSink::appendBytes(const QString &fileName, const QByteArray &bytes, QString &error, qint64 &keptSize)
{
    const qint64 now = m_clock();
    if (m_file && (m_file->fileName() != fileName || now - m_openedAt >= kReopenMs || now < m_openedAt)) {
        const QString previous = m_file->fileName();
        QString why;
        if (!closeFile(why)) {
            // The system gave up bytes it had taken since the open: the file goes back to its
            // size then, which ended with a whole line.
            QFile::resize(previous, m_openSize);
            if (previous == fileName) {
                error = why;
                keptSize = m_openSize;
                return false;
            }
            journal::error(QStringLiteral("Архив %1 не сохранён системой целиком: %2. Файл обрезан до последней "
                                          "целой строки (%3 байт)")
                               .arg(previous, why)
                               .arg(m_openSize));
        }
    }
    if (!m_file) {
        auto file = std::make_unique<QFile>(fileName);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            error = file->errorString();
            keptSize = -1;
            return false;
        }
        m_file = std::move(file);
        m_openSize = m_size = m_file->size();
        m_openedAt = now;
    }
    keptSize = m_size;
    if (m_file->write(bytes) == bytes.size()) {
        m_size += bytes.size();
        return true;
    }
    // A full disk is the usual cause, and the file's own text often says nothing of it.
    const qint64 free = m_freeSpace(folderOf(fileName));
    error = free >= 0 && free < bytes.size() + kResumeFree
                ? tr("на диске нет места (свободно %1 байт)").arg(free)
                : m_file->errorString();
    // What reached the disk ends anywhere inside the step's lines (a full disk takes whole pages):
    // the file goes back to the end of the last step it took whole, so every line in it is whole
    // and the next step's line starts a line of its own.
    QString ignored;
    closeFile(ignored);
    if (!QFile::resize(fileName, keptSize)) {
        QFile check(fileName);
        journal::error(QStringLiteral("Не удалось обрезать архив %1 до последней целой строки (%2 байт): %3")
                           .arg(fileName)
                           .arg(keptSize)
                           .arg(check.errorString()));
    }
    return false;
}

void ArchiveSink::stop(const QString &fileName, const QString &error, qint64 keptSize)
{
    m_stopped = fileName;
    m_isStopped.store(true);
    m_dropped = 0;
    journal::error(QStringLiteral("Не удалось записать архив %1: %2. Запись архива остановлена%3; она продолжится, "
                                  "когда диск снова примет данные")
                       .arg(fileName, error,
                            keptSize >= 0 ? QStringLiteral(", файл обрезан до последней целой строки (%1 байт)").arg(keptSize)
                                          : QString()));
    if (m_stopTold)
        return;
    m_stopTold = true;
    tell({tr("Архив не записывается"),
          tr("Не удалось записать архив %1: %2.\n\nЗапись этого архива остановлена, записанное в нём читается. "
             "Освободите место на диске архива (папка %3): запись продолжится сама.")
              .arg(QDir::toNativeSeparators(QFileInfo(fileName).fileName()), error,
                   QDir::toNativeSeparators(folderOf(fileName)))});
}

void ArchiveSink::checkFreeSpace(const QString &fileName, qint64 written)
{
    const qint64 now = m_clock();
    if (m_windowStart < 0)
        m_windowStart = now;
    m_windowBytes += written;
    if (now - m_windowStart >= 1000) {
        m_rate = m_windowBytes * 1000 / (now - m_windowStart);
        m_windowStart = now;
        m_windowBytes = 0;
    }
    // Once a second, from the first second on, when the rate is known: the disk is asked far less
    // often than a fast run writes.
    if (m_rate == 0 && m_windowBytes > 0)
        return;
    if (m_lastCheck >= 0 && now - m_lastCheck < 1000)
        return;
    m_lastCheck = now;
    const QString folder = folderOf(fileName);
    const qint64 free = m_freeSpace(folder);
    if (free < 0)
        return;
    const qint64 set = m_warnBytes.load();
    const qint64 threshold = set > 0 ? set : qMax(kDefaultMinimumFree, m_rate * kDefaultWarnSeconds);
    // Told again only once the disk has clearly recovered, not each time the rate moves the line.
    if (free >= threshold + threshold / 10) {
        m_lowTold = false;
        m_stopTold = false;
    }
    if (free >= threshold)
        return;
    if (m_lowTold)
        return;
    m_lowTold = true;
    journal::error(QStringLiteral("Мало места на диске архива %1: свободно %2 МБ при пороге %3 МБ, запись %4 КБ/с")
                       .arg(folder, megabytes(free), megabytes(threshold))
                       .arg(m_rate / 1024));
    QString text = tr("На диске архива (папка %1) свободно %2 МБ, меньше порога %3 МБ.")
                       .arg(QDir::toNativeSeparators(folder), megabytes(free), megabytes(threshold));
    if (m_rate > 0)
        text += QLatin1Char(' ') + tr("При нынешней скорости записи (%1 КБ/с) места хватит примерно на %2 мин.")
                                       .arg(m_rate / 1024)
                                       .arg(QString::number(double(free) / double(m_rate) / 60.0, 'f', 1));
    text += QLatin1Char(' ') + tr("Освободите место на диске, пока запись архива не остановилась.");
    tell({tr("Мало места для архива"), text});
}

} // namespace viewer

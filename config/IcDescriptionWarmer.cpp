/*
 * Keeps IC descriptions ready by reading them on one worker thread. warmFolder() and the watcher's
 * signals put unread paths on a queue that work() drains, while list() and describe() answer from
 * the kept results and queue what is missing. The queue and m_queued change together under
 * m_mutex; m_folder and m_watcher have no lock, so the methods that reach them belong on the
 * object's own thread. The worker does not emit directly: it posts a call to that thread, which
 * emits described().
 */
#include "config/IcDescriptionWarmer.h"

#include "config/IcDescription.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QPointer>

IcDescriptionWarmer::IcDescriptionWarmer(QObject *parent) : QObject(parent)
{
}

IcDescriptionWarmer::~IcDescriptionWarmer()
{
    {
        // The flag changes under the mutex so that the worker cannot test it, miss the
        // notification and then sleep for good; as an atomic it also ends a read in progress.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

IcDescriptionWarmer &IcDescriptionWarmer::instance()
{
    // The application object deletes its child; the QPointer then turns null, so no dangling
    // pointer is reused.
    static QPointer<IcDescriptionWarmer> warmer;
    if (!warmer)
        warmer = new IcDescriptionWarmer(QCoreApplication::instance());
    return *warmer;
}

QFileInfoList IcDescriptionWarmer::icFiles(const QString &icFolder)
{
    // QDir takes an empty path as the current directory, whose files would then be listed.
    if (icFolder.isEmpty())
        return {};
    return QDir(icFolder).entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::NoSort);
}

QString IcDescriptionWarmer::pendingText()
{
    return tr("Чтение…");
}

void IcDescriptionWarmer::warmFolder(const QString &icFolder)
{
    watch(icFolder);
    for (const QFileInfo &file : icFiles(icFolder))
        if (!IcDescription::kept(file.absoluteFilePath()))
            enqueue(file.absoluteFilePath(), false);
}

QList<IcDescriptionWarmer::Item> IcDescriptionWarmer::list(const QString &icFolder)
{
    if (icFolder != m_folder)
        watch(icFolder);
    QList<Item> items;
    // Four files of 256 KiB use up the 1 MiB; a fifth stays pending. A file too big for the
    // remainder does not end the loop, so a smaller one after it may still fit.
    qint64 budget = kInPlaceBytes;
    for (const QFileInfo &file : icFiles(icFolder)) {
        Item item = describe(file);
        // Small files cost less read here than shown as being read: only large ones wait.
        if (item.pending && file.size() <= kInPlaceFileBytes && file.size() <= budget) {
            budget -= file.size();
            item.description = IcDescription::read(file.absoluteFilePath());
            item.pending = false;
        }
        items.append(item);
    }
    return items;
}

IcDescriptionWarmer::Item IcDescriptionWarmer::describe(const QFileInfo &file)
{
    Item item;
    item.file = file;
    if (const std::optional<QString> kept = IcDescription::kept(file.absoluteFilePath())) {
        item.description = *kept;
    } else {
        item.description = pendingText();
        item.pending = true;
        enqueue(file.absoluteFilePath(), true);
    }
    return item;
}

void IcDescriptionWarmer::enqueue(const QString &absolutePath, bool notify)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A path is queued once; a repeat can switch notify on but not off.
        const auto it = m_queued.find(absolutePath);
        if (it != m_queued.end()) {
            it.value() = it.value() || notify;
        } else {
            m_queued.insert(absolutePath, notify);
            // What an open waits for goes before the folder's other files.
            if (notify)
                m_queue.push_front(absolutePath);
            else
                m_queue.push_back(absolutePath);
        }
        if (!m_worker.joinable())
            m_worker = std::thread([this] { work(); });
    }
    m_wake.notify_one();
}

void IcDescriptionWarmer::work()
{
    for (;;) {
        QString path;
        bool notify = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            path = m_queue.front();
            m_queue.pop_front();
            // Leaving m_queued before the read lets a change noticed during it queue the path
            // again.
            notify = m_queued.take(path);
        }
        const bool wasKept = IcDescription::kept(path).has_value();
        if (!wasKept && !IcDescription::read(path, m_stop))
            return; // stopped
        // A path read here is announced even without notify. The queued call is dropped if this
        // object is destroyed first.
        if (notify || !wasKept)
            QMetaObject::invokeMethod(this, [this, path] { emit described(path); }, Qt::QueuedConnection);
    }
}

void IcDescriptionWarmer::watch(const QString &icFolder)
{
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        // Files added, removed or renamed: watch the new ones and read what is not kept.
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
                [this](const QString &) { warmFolder(m_folder); });
        // A file written in place: read it again before the next open.
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
            if (!IcDescription::kept(path))
                enqueue(QFileInfo(path).absoluteFilePath(), false);
        });
    }
    if (icFolder != m_folder) {
        const QStringList watched = m_watcher->directories() + m_watcher->files();
        if (!watched.isEmpty())
            m_watcher->removePaths(watched);
        m_folder = icFolder;
        if (!icFolder.isEmpty() && QDir(icFolder).exists())
            m_watcher->addPath(icFolder);
    }
    QStringList files;
    for (const QFileInfo &file : icFiles(m_folder))
        files.append(file.absoluteFilePath());
    // Only unwatched files are added. A file replaced by rename drops out of the watcher, and this
    // pass picks it up again.
    const QStringList already = m_watcher->files();
    for (const QString &path : already)
        files.removeOne(path);
    if (!files.isEmpty())
        m_watcher->addPaths(files);
}

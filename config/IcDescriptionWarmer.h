#pragma once
// The IC descriptions for the IC menu and the IC list without reading a large file on the
// caller's thread: a worker thread reads the IC folder's files into IcDescription's kept results
// whenever the folder becomes known or changes; an open shows what is kept, reads small unread
// files at once within a byte budget and shows the rest as being read until described() follows.

#include <QFileInfoList>
#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class QFileSystemWatcher;

class IcDescriptionWarmer : public QObject {
    Q_OBJECT
public:
    /// One IC file as an open shows it.
    struct Item {
        QFileInfo file;
        QString description; ///< pendingText() while pending
        bool pending = false; ///< not read yet: queued, described(path) follows
    };

    /// Unread files up to this size are read at once by an open, up to kInPlaceBytes per open.
    static constexpr qint64 kInPlaceFileBytes = 256 * 1024;
    static constexpr qint64 kInPlaceBytes = 1024 * 1024;

    explicit IcDescriptionWarmer(QObject *parent = nullptr);
    /// Stops the worker; a file being read is abandoned (nothing kept for it).
    ~IcDescriptionWarmer() override;

    /// The application's warmer (a child of the application object, made on first use; GUI thread).
    static IcDescriptionWarmer &instance();

    /// The IC files of a folder in listing order ("*.xml", files only).
    static QFileInfoList icFiles(const QString &icFolder);
    /// The text of a file still being read.
    static QString pendingText();

    /// The folder is the IC folder now (empty: none): its unread files go to the worker, and the
    /// folder and its files are watched so that a changed file is read again there.
    void warmFolder(const QString &icFolder);
    /// The IC files of a folder for an open, in listing order. Never reads a large file.
    QList<Item> list(const QString &icFolder);
    /// One file for an update after described(): kept, or pending and queued again.
    Item describe(const QFileInfo &file);

signals:
    /// A file's description was read (or was asked for by an open): describe() gives it now.
    /// Emitted on the warmer's thread.
    void described(const QString &absolutePath);

private:
    void enqueue(const QString &absolutePath, bool notify);
    void work();
    void watch(const QString &icFolder);

    QFileSystemWatcher *m_watcher = nullptr;
    QString m_folder;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QString> m_queue;
    QHash<QString, bool> m_queued; // path in m_queue -> described() wanted even when already kept
    std::atomic<bool> m_stop{false};
    std::thread m_worker; // started on the first file queued
};

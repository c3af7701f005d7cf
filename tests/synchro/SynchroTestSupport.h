#pragma once
// Fixtures of the synchronisation tests: a journal that records, and a temporary work folder with
// a project beside another one and a folder that plays the mounted network shares.

#include "common/NetworkPath.h"
#include "contracts/HostInterface.h"
#include "common/Journal.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

/// Journal lines as "I <text>" / "E <text>", without the prefix; written from any thread.
class RecordingLog : public host::ILogObject {
public:
    RecordingLog() { journal::attach(this, "[ORVEX] "); }
    ~RecordingLog() { journal::attach(nullptr, ""); }

    void LogInfo(const char *line) override { add('I', line); }
    void LogError(const char *line) override { add('E', line); }

    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }
    bool has(const QString &line) const { return lines().contains(line); }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.clear();
    }

private:
    void add(char level, const char *line)
    {
        QString text = QString::fromLocal8Bit(line);
        if (text.startsWith(QLatin1String("[ORVEX] ")))
            text = text.mid(8);
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.append(QString(QLatin1Char(level)) + QLatin1Char(' ') + text);
    }

    mutable std::mutex m_lock; // visible to the thread sanitizer, unlike QMutex
    QStringList m_lines;
};

/// <tmp>/Projects/Alpha (the project), <tmp>/Projects/Beta, <tmp>/shares (the share root, set as
/// the resolver's root). The temporary path itself never holds "DB", "IC" or "Resources", which
/// would select every file.
class SynchroWorkspace {
public:
    SynchroWorkspace()
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/synchro-XXXXXX"));
            const QString path = dir->path();
            if (!path.contains(QLatin1String("DB")) && !path.contains(QLatin1String("IC"))
                && !path.contains(QLatin1String("Resources"))) {
                m_dir = std::move(dir);
                break;
            }
        }
        root = m_dir->path();
        project = root + QStringLiteral("/Projects/Alpha");
        other = root + QStringLiteral("/Projects/Beta");
        shares = root + QStringLiteral("/shares");
        QDir().mkpath(project);
        QDir().mkpath(other);
        QDir().mkpath(shares);
        netpath::setShareRoot(shares);
    }
    ~SynchroWorkspace() { netpath::setShareRoot(QString()); }

    /// Writes a file below the project (or any absolute path) with a fixed time stamp.
    static void write(const QString &path, const QByteArray &content,
                      const QDateTime &time = QDateTime::fromSecsSinceEpoch(1600000000))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        file.flush(); // a later flush would move the time again
        file.setFileTime(time, QFileDevice::FileModificationTime);
    }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    /// The local folder of address's network folder `net`.
    QString share(const QString &address, const QString &net = QStringLiteral("Projects")) const
    {
        return shares + QLatin1Char('/') + address + QLatin1Char('/') + net;
    }
    /// Makes address's network folder, as a mounted share would be; returns its local folder.
    QString mount(const QString &address, const QString &net = QStringLiteral("Projects")) const
    {
        QDir().mkpath(share(address, net));
        return share(address, net);
    }
    /// A third project, <tmp>/Projects/gamma, beside a plain file that is no project; returns its folder.
    QString addThirdProject() const
    {
        const QString gamma = root + QStringLiteral("/Projects/gamma");
        QDir().mkpath(gamma);
        write(root + QStringLiteral("/Projects/file.txt"), "not a project");
        return gamma;
    }
    /// Every entry, hidden ones too, below a folder (left-over temporary files show here).
    static QStringList allEntries(const QString &folder)
    {
        QStringList out;
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            out.append(entry.absoluteFilePath());
            if (entry.isDir())
                out += allEntries(entry.absoluteFilePath());
        }
        return out;
    }

    QString root;
    QString project;
    QString other;
    QString shares;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

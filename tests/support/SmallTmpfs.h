#pragma once
// A small tmpfs mounted on a temporary folder for tests of a full disk: fill() takes its last free
// byte, so any further write fails with the system's own "no space" error. Mounting needs root
// and Linux; where it cannot be mounted (also on Windows), reason() says why and the test skips
// with it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

class SmallTmpfs {
public:
    explicit SmallTmpfs(const QString &size = QStringLiteral("256k"))
    {
        if (!m_dir.isValid()) {
            m_reason = QStringLiteral("no temporary folder to mount on");
            return;
        }
        // Where there is no mount program (Windows) or no right to mount, the start or the mount fails.
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_dir.path()});
        const bool ran = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit;
        if (ran && mount.exitCode() == 0)
            m_mounted = true;
        else
            m_reason = QStringLiteral("a small tmpfs cannot be mounted here (Linux, as root, only): %1")
                           .arg(ran ? QString::fromLocal8Bit(mount.readAllStandardError()).trimmed() : mount.errorString());
    }
    ~SmallTmpfs()
    {
        if (!m_mounted)
            return;
        QProcess umount;
        umount.start(QStringLiteral("umount"), {m_dir.path()});
        umount.waitForFinished(10000);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    /// Writes a filler file until the disk is full; true when the last write was refused for lack
    /// of space.
    bool fill()
    {
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        for (;;) {
            if (filler.write(block) != block.size())
                break;
        }
        // The last partial page too: one byte at a time until none fits.
        while (filler.write("x", 1) == 1) {
        }
        return filler.error() != QFileDevice::NoError;
    }

    /// The system's words for a full disk, as the writes report it.
    static QString noSpaceText() { return QString::fromLocal8Bit(std::strerror(ENOSPC)); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};

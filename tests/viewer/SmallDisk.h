#pragma once
// A small disk of its own for a test: a tmpfs of the given size mounted on a temporary folder, and
// unmounted when the test ends however it ends. Only where mounting is possible (Linux, as root);
// elsewhere why() is the test's skip message.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace fixtures {

class SmallDisk {
public:
    /// size as mount takes it ("256k", "20m").
    explicit SmallDisk(const QString &size)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("mount")).isEmpty()) {
            m_why = QStringLiteral("no mount program here: a tmpfs needs Linux (and root)");
            return;
        }
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder to mount on");
            return;
        }
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_dir.path()});
        if (!mount.waitForFinished(20000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
            m_why = QStringLiteral("mount -t tmpfs failed (needs root): ")
                    + QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (!m_mounted)
            return;
        QProcess umount;
        umount.start(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
        umount.waitForFinished(20000);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    /// Why it is not mounted (the test's skip message).
    QString why() const { return m_why; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

} // namespace fixtures

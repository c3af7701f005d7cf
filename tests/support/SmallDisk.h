#pragma once
// A small tmpfs for full-disk tests: mounted over a temporary folder (or a folder the test names),
// unmounted when the object goes however the test ends. Mounting needs root and Linux; where it
// cannot (no rights, no mount program, Windows), mounted() is false and why() says so for a QSKIP.
// fill() takes every free byte, so the next write fails as on a full disk; free() gives it back;
// makeReadOnly() makes the disk refuse every change (a file nobody may remove).

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

namespace testsupport {

/// Qt's words for a full disk, as a QFile's errorString() reports it.
inline QString diskFullText()
{
    return QCoreApplication::translate("QIODevice", "No space left on device");
}

/// The C library's words for a full disk, in the process's locale.
inline QString noSpaceText()
{
    return QString::fromLocal8Bit(std::strerror(ENOSPC));
}

class SmallDisk {
public:
    /// size as mount takes it ("256k", "20m"); mountPoint empty: a temporary folder of its own.
    explicit SmallDisk(const QString &size = QStringLiteral("256k"), const QString &mountPoint = QString())
        : m_point(mountPoint)
    {
        if (m_point.isEmpty()) {
            if (!m_dir.isValid()) {
                m_why = QStringLiteral("no temporary folder to mount on");
                return;
            }
            m_point = m_dir.path();
        } else if (!QDir().mkpath(m_point)) {
            m_why = QStringLiteral("cannot make the folder to mount on: ") + m_point;
            return;
        }
        QString output;
        if (!run(QStringLiteral("mount"),
                 {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=") + size,
                  QStringLiteral("tmpfs"), m_point},
                 &output)) {
            m_why = QStringLiteral("a small tmpfs cannot be mounted here (Linux, as root, only): ") + output;
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            run(QStringLiteral("umount"), {QStringLiteral("-l"), m_point}, nullptr);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_point; }
    QString filePath(const QString &name) const { return QDir(m_point).filePath(name); }

    /// Writes a filler file until the disk refuses another byte; true when it did refuse.
    bool fill() const
    {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        for (int chunk : {4096, 1}) {
            const QByteArray bytes(chunk, 'f');
            while (filler.write(bytes) == chunk) {
            }
        }
        return filler.write("f", 1) != 1;
    }
    bool free() const { return QFile::remove(fillerPath()); }
    /// The file fill() writes: a test may shrink it to leave exactly the room it wants.
    QString fillerPath() const { return filePath(QStringLiteral(".filler")); }

    bool makeReadOnly() const
    {
        return run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_point}, nullptr);
    }

private:
    static bool run(const QString &program, const QStringList &arguments, QString *output)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(20000)) {
            if (output)
                *output = process.errorString();
            process.kill();
            process.waitForFinished(1000);
            return false;
        }
        if (output)
            *output = QString::fromLocal8Bit(process.readAll()).trimmed();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    QString m_point;
    bool m_mounted = false;
    QString m_why;
};

} // namespace testsupport

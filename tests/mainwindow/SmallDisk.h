#pragma once
// A small tmpfs of the test's own, filled to the last byte (the full disk a stand meets) or made
// read-only (a file nobody may remove). Mounting
// needs the rights to (CI runs as root); where it cannot (no rights, no mount program, Windows),
// mounted() is false and why() says so, for the caller's QSKIP.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class SmallDisk {
public:
    explicit SmallDisk(int kibibytes = 256)
    {
        if (!m_point.isValid()) {
            m_why = QStringLiteral("no folder to mount on");
            return;
        }
        QString output;
        if (!run(QStringLiteral("mount"),
                 {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                  QStringLiteral("size=%1k").arg(kibibytes), QStringLiteral("tmpfs"), m_point.path()},
                 &output)) {
            m_why = QStringLiteral("cannot mount a tmpfs here (needs root on Linux): ") + output;
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            run(QStringLiteral("umount"), {QStringLiteral("-l"), m_point.path()}, nullptr);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString filePath(const QString &name) const { return QDir(m_point.path()).filePath(name); }

    /// Makes the disk refuse every change from now on (files open for writing included).
    bool makeReadOnly() const
    {
        return run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_point.path()}, nullptr);
    }

    /// Writes a filler file until the disk refuses another byte; true when it did refuse.
    bool fill() const
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        for (int chunk : {4096, 1}) {
            const QByteArray bytes(chunk, 'x');
            while (filler.write(bytes) == chunk) {
            }
        }
        return filler.write("x", 1) != 1;
    }

private:
    static bool run(const QString &program, const QStringList &arguments, QString *output)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(10000)) {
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

    QTemporaryDir m_point;
    bool m_mounted = false;
    QString m_why;
};

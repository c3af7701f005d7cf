#pragma once
// A small tmpfs for full-disk tests: mounted over a temporary folder, unmounted when the object
// goes. Mounting needs root and Linux; ok() is false otherwise and why() says so for a QSKIP.
// fill() takes every free byte, so the next write fails as on a full disk; free() gives it back.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

/// What a file's errorString() says on a full disk (Qt's own text for the system's error).
inline QString diskFullText()
{
    return QCoreApplication::translate("QIODevice", "No space left on device");
}

class SmallDisk {
public:
    explicit SmallDisk(const QString &size = QStringLiteral("256k"))
    {
#ifdef Q_OS_WIN
        Q_UNUSED(size)
        m_why = QStringLiteral("no tmpfs on Windows");
#else
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder");
            return;
        }
        const int rc = QProcess::execute(QStringLiteral("mount"),
                                         {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                          QStringLiteral("-o"), QStringLiteral("size=") + size,
                                          QStringLiteral("tmpfs"), m_dir.path()});
        m_mounted = rc == 0;
        if (!m_mounted)
            m_why = QStringLiteral("cannot mount a small tmpfs here (needs root): mount gave %1").arg(rc);
#endif
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool ok() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    /// Writes a filler file until the disk takes no more byte.
    void fill()
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write(block.constData(), 1) == 1) {
        }
    }
    void free() { QFile::remove(filePath(QStringLiteral(".filler"))); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

} // namespace testsupport

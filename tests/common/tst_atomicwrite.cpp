// A file replaced whole while another program holds it open, as an editor does. On Windows a handle
// without FILE_SHARE_DELETE blocks the replacing move: a short hold is waited out, a long one is
// reported and leaves the old file whole; elsewhere the move replaces an open file at once.

#include "common/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/HeldOpen.h"

#include <thread>

namespace {
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

class TstAtomicWrite : public QObject {
    Q_OBJECT

private slots:
    void replacesAndLeavesNothingBeside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ORVEX.conf"));
        QVERIFY(atomicwrite::replaceFile(path, "first"));
        QVERIFY(atomicwrite::replaceFile(path, "second"));
        QCOMPARE(contentOf(path), QByteArray("second"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ORVEX.conf")});
    }

    void missingFolderIsReported()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!atomicwrite::replaceFile(dir.filePath(QStringLiteral("gone/ORVEX.conf")), "x", &error));
        QVERIFY(!error.isEmpty());
    }

    void heldOpenBriefly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scene.xml"));
        QVERIFY(atomicwrite::replaceFile(path, "old"));
        HeldOpen editor(path);
        QVERIFY(editor.isOpen());
        std::thread closer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            editor.release();
        });
        QString error;
        const bool replaced = atomicwrite::replaceFile(path, "new", &error);
        closer.join();
        QVERIFY2(replaced, qPrintable(error));
        QCOMPARE(contentOf(path), QByteArray("new"));
    }

    void heldOpenThroughout()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scene.xml"));
        QVERIFY(atomicwrite::replaceFile(path, "old"));
        HeldOpen editor(path);
        QVERIFY(editor.isOpen());
        QString error;
        const bool replaced = atomicwrite::replaceFile(path, "new", &error);
#ifdef Q_OS_WIN
        // Told, with the file's name; the old content is whole and no temporary file stays.
        QVERIFY(!replaced);
        QVERIFY2(error.contains(QStringLiteral("scene.xml")), qPrintable(error));
        editor.release();
        QCOMPARE(contentOf(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("scene.xml")});
#else
        QVERIFY2(replaced, qPrintable(error));
        QCOMPARE(contentOf(path), QByteArray("new"));
#endif
    }
};

QTEST_GUILESS_MAIN(TstAtomicWrite)
#include "tst_atomicwrite.moc"

// The IC description's cache: kept while the file's size and modification time stay, read again
// when either changes; a large file is read by streaming and gives the same result as a small one.
#include "config/IcDescription.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void writeIc(const QString &path, const QByteArray &description, const QByteArray &tail = QByteArray())
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<S><Pipeline><Description>" + description + "</Description></Pipeline>" + tail + "</S>");
}

void setModified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

class IcDescriptionCacheTest : public QObject {
    Q_OBJECT
private slots:
    void keptWhileSizeAndTimeStay()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ic.xml"));
        const QDateTime first = QDateTime::currentDateTime().addSecs(-100);
        writeIc(path, "Один");
        setModified(path, first);
        QCOMPARE(IcDescription::read(path), QStringLiteral("Один"));
        // Another size: read again.
        writeIc(path, "Второй");
        setModified(path, first);
        QCOMPARE(IcDescription::read(path), QStringLiteral("Второй"));
        // Same size and time: the kept result, the file is not read.
        writeIc(path, "Третий");
        setModified(path, first);
        QCOMPARE(IcDescription::read(path), QStringLiteral("Второй"));
        // Another time: read again.
        setModified(path, first.addSecs(5));
        QCOMPARE(IcDescription::read(path), QStringLiteral("Третий"));
        // Gone: unusable, and back when it returns.
        QVERIFY(QFile::remove(path));
        QCOMPARE(IcDescription::read(path), QStringLiteral("Некорректный файл"));
        writeIc(path, "Четвёртый");
        QCOMPARE(IcDescription::read(path), QStringLiteral("Четвёртый"));
    }

    // A large file: the description near its start, megabytes of scene after it; a break at the
    // very end still makes it unusable.
    void largeFile_data()
    {
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("well-formed") << true;
        QTest::newRow("broken at the end") << false;
    }
    void largeFile()
    {
        QFETCH(bool, wellFormed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.xml"));
        QByteArray objects;
        objects.reserve(8 << 20);
        while (objects.size() < (8 << 20))
            objects += "<Object ItemHeader=\"Объект\"><Position><X>1.5</X><Y>2</Y><Z>3</Z></Position></Object>\n";
        writeIc(path, "Большая &amp; сцена", objects + (wellFormed ? "" : "<Unclosed>"));
        QCOMPARE(IcDescription::read(path), wellFormed ? QStringLiteral("Большая & сцена") : QStringLiteral("Некорректный файл"));
    }
};

QTEST_GUILESS_MAIN(IcDescriptionCacheTest)
#include "tst_icdescription_cache.moc"

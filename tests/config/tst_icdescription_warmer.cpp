// Opening the IC menu or list while a large IC file is unread: the open reads small files at
// once, shows the large one as being read and never reads it itself; the worker's described()
// then gives the description. A file changed after it was read (size or time) is read again.
#include "config/IcDescription.h"
#include "config/IcDescriptionWarmer.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The root S stays open while padding goes in, so a file of any size is one well-formed document
// as long as description is itself valid XML; it is inserted unescaped. With padTo left at 0 no
// padding is written. A failed QVERIFY leaves only this helper, not the calling test.
void writeIc(const QString &path, const QByteArray &description, qint64 padTo = 0)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<S><Pipeline><Description>" + description + "</Description></Pipeline>");
    const QByteArray object = "<Object ItemHeader=\"Объект\"><Position><X>1.5</X><Y>2</Y><Z>3</Z></Position></Object>\n";
    QByteArray chunk;
    while (chunk.size() < (64 << 10))
        chunk += object;
    // Stops before a chunk would reach padTo, so the file ends a little short of it. One object is
    // 91 bytes and a chunk 721 of them, 65,611 bytes; for padTo of 1 MiB fifteen chunks fit and
    // the sixteenth is refused.
    while (f.size() + chunk.size() < padTo)
        f.write(chunk);
    f.write("</S>");
}

// Call it after writeIc, because writing sets a new modification time. ReadWrite keeps the
// content.
void setModified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// The pointer refers into items and is valid only while that list lives unchanged; null when no
// file has the name.
const IcDescriptionWarmer::Item *itemNamed(const QList<IcDescriptionWarmer::Item> &items, const QString &name)
{
    for (const IcDescriptionWarmer::Item &item : items)
        if (item.file.fileName() == name)
            return &item;
    return nullptr;
}

} // namespace

class IcDescriptionWarmerTest : public QObject {
    Q_OBJECT
private slots:
    void largeUnreadFileIsPendingThenDescribed()
    {
        QTemporaryDir dir;
        const QString big = dir.filePath(QStringLiteral("big.xml"));
        writeIc(dir.filePath(QStringLiteral("small.xml")), "Малый");
        // The stray closing tag ends S while Description is still open, which makes the document
        // malformed.
        writeIc(dir.filePath(QStringLiteral("broken.xml")), "Оборвано</S>");
        writeIc(big, "Большой", 4 << 20);
        IcDescriptionWarmer warmer;
        // The spy must exist before list() starts any reading, or an early signal would be lost.
        QSignalSpy described(&warmer, &IcDescriptionWarmer::described);

        const QList<IcDescriptionWarmer::Item> items = warmer.list(dir.path());
        QCOMPARE(items.size(), 3);
        QVERIFY(itemNamed(items, QStringLiteral("small.xml")));
        QCOMPARE(itemNamed(items, QStringLiteral("small.xml"))->description, QStringLiteral("Малый"));
        QVERIFY(!itemNamed(items, QStringLiteral("small.xml"))->pending);
        QCOMPARE(itemNamed(items, QStringLiteral("broken.xml"))->description, QStringLiteral("Некорректный файл"));
        const IcDescriptionWarmer::Item *pending = itemNamed(items, QStringLiteral("big.xml"));
        QVERIFY(pending->pending);
        QCOMPARE(pending->description, QStringLiteral("Чтение…"));

        // The retry runs the event loop, which lets a signal from the worker arrive. The signal
        // carries the absolute path.
        QTRY_VERIFY_WITH_TIMEOUT(described.contains({QFileInfo(big).absoluteFilePath()}), 30000);
        // The items fetched earlier are a snapshot, so the new state has to be asked for again.
        const IcDescriptionWarmer::Item done = warmer.describe(QFileInfo(big));
        QVERIFY(!done.pending);
        QCOMPARE(done.description, QStringLiteral("Большой"));
        // The worker's result is also in the cache that IcDescription itself answers from.
        QCOMPARE(IcDescription::kept(big), std::optional<QString>(QStringLiteral("Большой")));
    }

    // Warming the folder reads it on the worker; the open that follows finds everything kept.
    void warmedFolderOpensWithoutReading()
    {
        QTemporaryDir dir;
        const QString big = dir.filePath(QStringLiteral("big.xml"));
        writeIc(big, "Большой", 2 << 20);
        IcDescriptionWarmer warmer;
        QSignalSpy described(&warmer, &IcDescriptionWarmer::described);
        warmer.warmFolder(dir.path());
        QTRY_COMPARE_WITH_TIMEOUT(described.count(), 1, 30000);
        const QList<IcDescriptionWarmer::Item> items = warmer.list(dir.path());
        QCOMPARE(items.size(), 1);
        QVERIFY(!items.first().pending);
        QCOMPARE(items.first().description, QStringLiteral("Большой"));
    }

    // After the file changes, the kept description no longer counts: the next open shows it as
    // being read and the worker reads it again (the folder's watcher may already have begun).
    void changedFileIsReadAgain_data()
    {
        QTest::addColumn<bool>("sameSize");
        QTest::newRow("other size") << false;
        QTest::newRow("same size, other time") << true;
    }
    void changedFileIsReadAgain()
    {
        QFETCH(bool, sameSize);
        QTemporaryDir dir;
        const QString big = dir.filePath(QStringLiteral("big.xml"));
        // An explicit time in the past lets the test decide whether the time differs, whatever the
        // clock's resolution.
        const QDateTime first = QDateTime::currentDateTime().addSecs(-100);
        writeIc(big, "Первый", 1 << 20);
        setModified(big, first);
        IcDescriptionWarmer warmer;
        QSignalSpy described(&warmer, &IcDescriptionWarmer::described);
        warmer.warmFolder(dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(!described.isEmpty(), 30000);
        QCOMPARE(warmer.list(dir.path()).first().description, QStringLiteral("Первый"));
        const qint64 sizeBefore = QFileInfo(big).size();

        // "Первый" and "Второй" both take 12 bytes in UTF-8, so the padding and the total size
        // come out equal; the longer text takes 28 bytes and makes the file 16 bytes larger.
        writeIc(big, sameSize ? "Второй" : "Второй, длиннее", 1 << 20);
        // Only one property changes per row: the time moves by 7 seconds when the size is equal,
        // and stays when the size differs.
        setModified(big, first.addSecs(sameSize ? 7 : 0));
        QVERIFY(QFileInfo(big).size() > IcDescriptionWarmer::kInPlaceFileBytes);
        // Proves that the row really set up the case it is named after.
        QCOMPARE(QFileInfo(big).size() == sizeBefore, sameSize);
        const IcDescriptionWarmer::Item again = warmer.describe(QFileInfo(big));
        if (again.pending)
            QCOMPARE(again.description, QStringLiteral("Чтение…"));
        const QString expected = sameSize ? QStringLiteral("Второй") : QStringLiteral("Второй, длиннее");
        // The expression is evaluated anew on each retry, so describe() is polled until the worker
        // has finished.
        QTRY_COMPARE_WITH_TIMEOUT(warmer.describe(QFileInfo(big)).description, expected, 30000);
        QVERIFY(!warmer.list(dir.path()).first().pending);
    }
};

QTEST_GUILESS_MAIN(IcDescriptionWarmerTest)
#include "tst_icdescription_warmer.moc"

/*
 * Checks that the guarded parser takes ordinary documents and refuses declared entities, broken
 * markup, too deep nesting and oversized files. Two of the tests run once per row of their _data
 * function, each time with a fresh QDomDocument: one compares the root's name, the other requires
 * that no root is left behind. The depth and size tests take their limits from the guard's own
 * constants, so they follow a change there. The file test goes through load, the others through
 * parse.
 */
#include "common/GuardedXml.h"

#include <QTemporaryDir>
#include <QtTest>

class TestGuardedXml : public QObject {
    Q_OBJECT
private slots:
    void acceptsPlainDocuments_data();
    void acceptsPlainDocuments();
    void refusesHostileOrBroken_data();
    void refusesHostileOrBroken();
    void deepNestingDoesNotCrash();
    void missingAndOversizedFiles();
};

void TestGuardedXml::acceptsPlainDocuments_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("rootName");
    QTest::newRow("simple") << QByteArray("<ORVEX><RLSport>4000</RLSport></ORVEX>") << "ORVEX";
    QTest::newRow("declaration and cyrillic")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Корень a=\"б\"/>") << QString::fromUtf8("Корень");
    QTest::newRow("doctype without entities") << QByteArray("<!DOCTYPE a><a/>") << "a";
    // These entities are built into XML and need no declaration, so refusing declared ones must
    // not refuse them.
    QTest::newRow("predefined entities") << QByteArray("<a>&lt;&amp;&gt;</a>") << "a";
}

void TestGuardedXml::acceptsPlainDocuments()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, rootName);
    QDomDocument doc;
    QString error;
    QVERIFY2(xmlguard::parse(xml, doc, &error), qPrintable(error));
    QCOMPARE(doc.documentElement().tagName(), rootName);
}

void TestGuardedXml::refusesHostileOrBroken_data()
{
    QTest::addColumn<QByteArray>("xml");
    // Each entity doubles the one before: ten levels expand to over a thousand copies.
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    // Each level refers twice to the one before, so lol9 stands for 2^9 = 512 copies of "lol",
    // 1536 characters from one reference.
    for (int i = 1; i < 10; ++i) {
        const QByteArray prev = "&lol" + QByteArray::number(i - 1) + ";";
        bomb += "<!ENTITY lol" + QByteArray::number(i) + " \"" + prev + prev + "\">";
    }
    bomb += "]><lolz>&lol9;</lolz>";
    QTest::newRow("entity expansion") << bomb;
    QTest::newRow("external entity")
        << QByteArray("<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>");
    QTest::newRow("not well-formed") << QByteArray("<a><b></a>");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text only") << QByteArray("hello");
}

void TestGuardedXml::refusesHostileOrBroken()
{
    QFETCH(QByteArray, xml);
    QDomDocument doc;
    QVERIFY(!xmlguard::parse(xml, doc));
    // A refused document must not leave a partial tree that a caller could go on to use.
    QVERIFY(doc.documentElement().isNull());
}

void TestGuardedXml::deepNestingDoesNotCrash()
{
    QByteArray deep;
    const int depth = 30000;
    // Seven bytes a level: three for the opening tag and four for the closing one.
    deep.reserve(depth * 7);
    for (int i = 0; i < depth; ++i)
        deep += "<a>";
    for (int i = 0; i < depth; ++i)
        deep += "</a>";
    QDomDocument doc;
    QString error;
    QVERIFY(!xmlguard::parse(deep, doc, &error));
    QVERIFY(error.contains(QString::number(xmlguard::kMaxDepth)));

    // The limit is inclusive: exactly kMaxDepth nested elements still parse.
    QByteArray allowed;
    for (int i = 0; i < xmlguard::kMaxDepth; ++i)
        allowed += "<a>";
    for (int i = 0; i < xmlguard::kMaxDepth; ++i)
        allowed += "</a>";
    QVERIFY(xmlguard::parse(allowed, doc));
}

void TestGuardedXml::missingAndOversizedFiles()
{
    QTemporaryDir dir;
    QDomDocument doc;
    QVERIFY(!xmlguard::load(dir.filePath("absent.xml"), doc));

    QFile big(dir.filePath("big.xml"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // One byte over the limit, reached by setting the length instead of writing content.
    QVERIFY(big.resize(xmlguard::kMaxFileBytes + 1));
    big.close();
    QString error;
    QVERIFY(!xmlguard::load(big.fileName(), doc, &error));
    QVERIFY(doc.documentElement().isNull());

    QFile good(dir.filePath("good.xml"));
    QVERIFY(good.open(QIODevice::WriteOnly));
    good.write("<r><k>v</k></r>");
    // Closing flushes the buffered bytes, so load sees the whole document.
    good.close();
    QVERIFY(xmlguard::load(good.fileName(), doc));
    QCOMPARE(doc.documentElement().firstChildElement("k").text(), QString("v"));
}

QTEST_APPLESS_MAIN(TestGuardedXml)
#include "tst_guardedxml.moc"

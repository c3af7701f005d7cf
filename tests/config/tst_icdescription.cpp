// The IC description reader: one small file per rule.

#include "config/IcDescription.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// read() is tested in two ways. The first table gives the expected text for each rule; the second
// gives no texts and compares read() on a file with describe() on the same bytes, so it can hold
// odd input without stating what should come out.
class IcDescriptionTest : public QObject {
    Q_OBJECT
private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("expected");
        // The text returned in place of a description when the file is broken or has no matching
        // one. isInvalid() recognises it.
        const QString invalid = QStringLiteral("Некорректный файл");
        QTest::newRow("plain") << QByteArray("<S><Pipeline><Description>Взлёт с полосы 2</Description></Pipeline></S>")
                               << QStringLiteral("Взлёт с полосы 2");
        // Spaces at both ends and the line break inside survive; nothing is trimmed or joined.
        QTest::newRow("any root name, text kept whole")
            << QByteArray("<Whatever><Pipeline><Description> две\nстроки </Description></Pipeline></Whatever>")
            << QStringLiteral(" две\nстроки ");
        // The text of inner elements is joined in document order: "a" and "c" give "ac".
        QTest::newRow("nested text counts") << QByteArray("<S><Pipeline><Description>a<b>c</b></Description></Pipeline></S>")
                                            << QStringLiteral("ac");
        // A description that is present but empty has its own text, different from the one for an
        // invalid file.
        QTest::newRow("empty description") << QByteArray("<S><Pipeline><Description/></Pipeline></S>")
                                           << QStringLiteral("[Нет описания]");
        // The number is checked and then stays in the result, since PipelineID is an inner element
        // like any other: "0" and "Ноль" give "0Ноль".
        QTest::newRow("PipelineID 0 counts")
            << QByteArray("<S><Pipeline><Description><PipelineID>0</PipelineID>Ноль</Description></Pipeline></S>")
            << QStringLiteral("0Ноль");
        // A number other than 0 rules out this description alone; the search goes on with the next
        // one in the same pipeline.
        QTest::newRow("PipelineID 1 skipped, search goes on")
            << QByteArray("<S><Pipeline><Description><PipelineID>1</PipelineID>Один</Description>"
                          "<Description>Главный</Description></Pipeline></S>")
            << QStringLiteral("Главный");
        QTest::newRow("non-numeric PipelineID reads as 0")
            << QByteArray("<S><Pipeline><Description><PipelineID>x</PipelineID>Икс</Description></Pipeline></S>")
            << QStringLiteral("xИкс");
        // The first number is 2, so the description is skipped and the 0 after it is not
        // considered. No other description follows, which makes the file invalid.
        QTest::newRow("only the first PipelineID counts")
            << QByteArray("<S><Pipeline><Description><PipelineID>2</PipelineID><PipelineID>0</PipelineID>Д</Description>"
                          "</Pipeline></S>")
            << invalid;
        QTest::newRow("second pipeline") << QByteArray("<S><Pipeline><Other/></Pipeline><Pipeline><Description>Второй</Description></Pipeline></S>")
                                         << QStringLiteral("Второй");
        // Document order decides, both within a pipeline and between pipelines.
        QTest::newRow("first match wins")
            << QByteArray("<S><Pipeline><Description>Первый</Description><Description>Второй</Description></Pipeline>"
                          "<Pipeline><Description>Третий</Description></Pipeline></S>")
            << QStringLiteral("Первый");
        // This row and the next two fix the place exactly: root, then Pipeline, then Description.
        // One level more or less does not match.
        QTest::newRow("outside every pipeline") << QByteArray("<S><Description>Вне</Description><Pipeline/></S>") << invalid;
        QTest::newRow("deeper than a pipeline's child")
            << QByteArray("<S><Pipeline><Group><Description>Глубоко</Description></Group></Pipeline></S>") << invalid;
        QTest::newRow("pipeline not under the root")
            << QByteArray("<S><Inner><Pipeline><Description>Нет</Description></Pipeline></Inner></S>") << invalid;
        QTest::newRow("tag is case-sensitive") << QByteArray("<S><pipeline><Description>Нет</Description></pipeline></S>") << invalid;
        // The description itself is complete and only the end of the file is missing. A reader
        // that returned it at the first match, without checking the rest, would fail here.
        QTest::newRow("malformed") << QByteArray("<S><Pipeline><Description>Оборвано</Description>") << invalid;
        QTest::newRow("not XML") << QByteArray("просто текст") << invalid;
        QTest::newRow("empty file") << QByteArray() << invalid;
        // The entities would expand to no more than 200 characters: ten letters, ten times, used
        // twice. The file is refused all the same, so the refusal does not depend on a large
        // result.
        QTest::newRow("entity expansion refused")
            << QByteArray("<!DOCTYPE S [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                          "<S><Pipeline><Description>&b;&b;</Description></Pipeline></S>")
            << invalid;
        // The good description comes first and the nesting after it, so it is the depth that gets
        // the file refused. Code that calls itself for each level could run out of stack on such
        // input.
        QByteArray deep;
        for (int i = 0; i < 30000; ++i)
            deep += "<d>";
        for (int i = 0; i < 30000; ++i)
            deep += "</d>";
        QTest::newRow("30000-deep nesting refused")
            << QByteArray("<S><Pipeline><Description>Д</Description></Pipeline>" + deep + "</S>") << invalid;
    }
    void read()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ic.xml"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xml);
        // Closing writes out what is still buffered, before read() opens the same path.
        f.close();
        QCOMPARE(IcDescription::read(path), expected);
        // The text for an empty description is not an invalid one; only the invalid text itself is
        // recognised.
        QCOMPARE(IcDescription::isInvalid(expected), expected == QStringLiteral("Некорректный файл"));
    }

    void quickCheckAgreesWithTheFullPass_data()
    {
        // A file whose plain form is checked at once and the stream reader stopped at the
        // description must read as the full pass reads it; anything the quick check is not sure
        // of goes to the full pass. Each text follows a good description.
        QTest::addColumn<QByteArray>("rest");
        // Both kinds of quotes, decimal and hexadecimal references and named entities in one row,
        // all of them well-formed.
        QTest::newRow("plain") << QByteArray("<O a=\"1\" b='&lt;2&#x41;&#65;'>t &amp; u<P/></O>");
        QTest::newRow("comments") << QByteArray("<!-- к --><O><!-- x --></O>");
        QTest::newRow("end tag with space") << QByteArray("<O></O  >");
        QTest::newRow("mismatched end tag") << QByteArray("<O></P>");
        QTest::newRow("unclosed") << QByteArray("<O>");
        QTest::newRow("duplicate attribute") << QByteArray("<O a=\"1\" a=\"2\"/>");
        // XML requires white space between attributes, which a simple scan from quote to quote can
        // easily overlook.
        QTest::newRow("attributes without space") << QByteArray("<O a=\"1\"b=\"2\"/>");
        QTest::newRow("unquoted attribute") << QByteArray("<O a=1/>");
        QTest::newRow("lt in attribute") << QByteArray("<O a=\"<\"/>");
        QTest::newRow("unknown entity") << QByteArray("<O>&nbsp;</O>");
        QTest::newRow("bare ampersand") << QByteArray("<O>a & b</O>");
        // The reference is written correctly, but XML 1.0 does not allow the character it stands
        // for.
        QTest::newRow("reference to a non-character") << QByteArray("<O>&#1;</O>");
        QTest::newRow("cdata end in text") << QByteArray("<O>]]></O>");
        QTest::newRow("double dash in comment") << QByteArray("<!-- a -- b -->");
        QTest::newRow("control character") << QByteArray("<O>\x01</O>");
        // 0xC3 opens a sequence of two bytes, and 0x28 is not a valid second byte.
        QTest::newRow("bad UTF-8") << QByteArray("<O>\xC3\x28</O>");
        // The two bytes would stand for "/", which UTF-8 allows only as a single byte.
        QTest::newRow("overlong UTF-8") << QByteArray("<O>\xC0\xAF</O>");
        QTest::newRow("cdata") << QByteArray("<O><![CDATA[<x>]]></O>");
        QTest::newRow("processing instruction") << QByteArray("<?pi data?><O/>");
        QTest::newRow("namespace") << QByteArray("<p:O xmlns:p=\"urn:x\"/>");
        // Acceptable as plain XML 1.0 but an error for a reader that handles namespaces, so the
        // two ways of reading could easily disagree here.
        QTest::newRow("undeclared prefix") << QByteArray("<p:O/>");
        QTest::newRow("non-ASCII name") << QByteArray("<Объект/>");
        QTest::newRow("name starting with a digit") << QByteArray("<1O/>");
        // Far fewer levels than the 30000 in the other table. No result is stated; only the
        // agreement is checked.
        QByteArray deep;
        for (int i = 0; i < 300; ++i)
            deep += "<d>";
        for (int i = 0; i < 300; ++i)
            deep += "</d>";
        QTest::newRow("too deep") << deep;
    }
    void quickCheckAgreesWithTheFullPass()
    {
        QFETCH(QByteArray, rest);
        // Each text is tried without a declaration and with two different ones. The bytes are
        // UTF-8 in all three cases, so under windows-1251 the Cyrillic letters decode to other
        // characters, and both ways of reading have to arrive at the same ones.
        for (const QByteArray &declaration :
             {QByteArray(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"),
              QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>")}) {
            const QByteArray xml = declaration + "<S><Pipeline><Description>Описание</Description></Pipeline>" + rest
                                   + "</S>\n";
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("ic.xml"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A short write would leave the file different from the bytes given to describe(), and
            // the comparison would mean nothing.
            QCOMPARE(f.write(xml), qint64(xml.size()));
            f.close();
            QCOMPARE(IcDescription::read(path), IcDescription::describe(xml));
        }
        // After the root, only comments and whitespace.
        const QByteArray after = "<S><Pipeline><Description>Д</Description></Pipeline></S>" + rest;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("after.xml"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(after), qint64(after.size()));
        f.close();
        // Placed after the closed root, the rows give a second top-level element or a faulty
        // comment. XML allows neither, even where the same text was fine inside the root.
        QCOMPARE(IcDescription::read(path), IcDescription::describe(after));
    }

    void missingFile()
    {
        // A file that cannot be opened gives the same text as a broken one, so callers have a
        // single case to handle.
        QCOMPARE(IcDescription::read(QStringLiteral("/nonexistent/ic.xml")), QStringLiteral("Некорректный файл"));
    }
};

QTEST_GUILESS_MAIN(IcDescriptionTest)
#include "tst_icdescription.moc"

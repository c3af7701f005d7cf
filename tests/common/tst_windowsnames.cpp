// The names Windows refuses, decided the same way on every platform (a project sent from Linux to a
// Windows share meets the same refusals), the safe form of a refused name, and the long-path form
// of the system's calls.

#include "common/WindowsNames.h"

#include <QtTest>

using winnames::Refusal;

// Lets the enum travel through QVariant, which the Refusal columns and QFETCH rely on. The macro
// has to stand at global scope, before the first use of the type as a column.
Q_DECLARE_METATYPE(winnames::Refusal)

class TstWindowsNames : public QObject {
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<QString>("safe");
        // The typed parameters turn the literals into QString before they are streamed, so what
        // goes into a row matches the declared column types.
        const auto row = [](const char *tag, const QString &name, Refusal refusal, const QString &safe) {
            QTest::newRow(tag) << name << refusal << safe;
        };
        row("plain", "start.xml", Refusal::None, "start.xml");
        row("cyrillic and spaces inside", "Сцена 1 (копия).xml", Refusal::None, "Сцена 1 (копия).xml");
        row("leading dot", ".hidden", Refusal::None, ".hidden");
        row("colon", "a:b.xml", Refusal::ReservedCharacter, "a_b.xml");
        row("asterisk", "a*.txt", Refusal::ReservedCharacter, "a_.txt");
        row("question mark", "??.csv", Refusal::ReservedCharacter, "__.csv");
        row("angle brackets", "<x>", Refusal::ReservedCharacter, "_x_");
        row("bar", "a|b", Refusal::ReservedCharacter, "a_b");
        row("quote", "say \"hi\"", Refusal::ReservedCharacter, "say _hi_");
        row("backslash inside a name", "a\\b", Refusal::ReservedCharacter, "a_b");
        // QChar(9) is a tab. Control characters have a refusal of their own, yet they are replaced
        // with the same underscore as reserved characters.
        row("control character", QStringLiteral("a") + QChar(9) + "b", Refusal::ControlCharacter, "a_b");
        row("trailing dot", "notes.", Refusal::TrailingDotOrSpace, "notes_");
        row("trailing space", "notes ", Refusal::TrailingDotOrSpace, "notes_");
        // The whole tail is replaced, not just the last character: dot, space and dot become three
        // underscores. Changing only the last one would give a different name from the expected
        // "a___".
        row("trailing dots and spaces", "a. .", Refusal::TrailingDotOrSpace, "a___");
        row("device", "CON", Refusal::ReservedDeviceName, "_CON");
        row("device in lower case with an extension", "con.txt", Refusal::ReservedDeviceName, "_con.txt");
        // The part before the first dot decides, so further extensions do not hide the device. The
        // safe form puts an underscore in front and keeps the rest of the name as it was.
        row("device with two extensions", "nul.tar.gz", Refusal::ReservedDeviceName, "_nul.tar.gz");
        // The part before the dot is "AUX" with a space after it; that space does not make it a
        // different name.
        row("device before spaces", "AUX .log", Refusal::ReservedDeviceName, "_AUX .log");
        row("numbered device", "COM1", Refusal::ReservedDeviceName, "_COM1");
        row("numbered device with an extension", "lpt9.dat", Refusal::ReservedDeviceName, "_lpt9.dat");
        // The numbered devices tested above are COM1 and LPT9. A zero or a second digit makes an
        // ordinary name, so a check for "COM followed by digits" would refuse too much.
        row("COM0 is a name", "COM0", Refusal::None, "COM0");
        row("COM10 is a name", "COM10", Refusal::None, "COM10");
        row("a device's name inside a longer one", "console.txt", Refusal::None, "console.txt");
        // The safe form of an empty name cannot itself be empty, because names() checks every safe
        // form again and expects it to be accepted.
        row("empty", "", Refusal::Empty, "_");
        // The limit is 255 characters inclusive: 256 are cut by one to 255, and the next row shows
        // that 255 pass unchanged.
        row("256 characters", QString(256, QLatin1Char('a')), Refusal::TooLong, QString(255, QLatin1Char('a')));
        row("255 characters", QString(255, QLatin1Char('a')), Refusal::None, QString(255, QLatin1Char('a')));
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(Refusal, refusal);
        QFETCH(QString, safe);
        const winnames::NameCheck check = winnames::checkName(name);
        QCOMPARE(check.refusal, refusal);
        // The reason is empty exactly when nothing was refused, so a refusal without an
        // explanation fails here, and so does an explanation without a refusal.
        QCOMPARE(winnames::reasonText(check).isEmpty(), refusal == Refusal::None);
        QCOMPARE(winnames::safeName(name), safe);
        QVERIFY2(winnames::checkName(safe).ok(), qPrintable(safe)); // the safe form is always taken
    }

    void paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("refusedName");
        QTest::addColumn<Refusal>("refusal");
        QTest::newRow("all taken") << "Projects/Alpha/IC/start.xml" << "" << Refusal::None;
        QTest::newRow("backslashes") << "Projects\\Alpha\\IC\\start.xml" << "" << Refusal::None;
        // Separators at the ends add no empty names, unlike the doubled separator inside the path
        // in the last row.
        QTest::newRow("separators at both ends") << "/Alpha/IC/" << "" << Refusal::None;
        QTest::newRow("a folder") << "Alpha/IC./start.xml" << "IC." << Refusal::TrailingDotOrSpace;
        QTest::newRow("the file") << "Alpha/IC/aux.xml" << "aux.xml" << Refusal::ReservedDeviceName;
        // Both "Al:pha" and "a?.xml" would be refused; the check goes from left to right and
        // reports the first.
        QTest::newRow("the first of two") << "Al:pha/IC/a?.xml" << "Al:pha" << Refusal::ReservedCharacter;
        // The refused name is the empty one between the separators, so the name column looks the
        // same as for an accepted path. Only the refusal tells the two apart.
        QTest::newRow("two separators") << "Alpha//start.xml" << "" << Refusal::Empty;
    }
    void paths()
    {
        QFETCH(QString, path);
        QFETCH(QString, refusedName);
        QFETCH(Refusal, refusal);
        const winnames::PathCheck check = winnames::checkRelativePath(path);
        QCOMPARE(check.check.refusal, refusal);
        QCOMPARE(check.name, refusedName);
        // Accepted paths have no refusal text to check. For the doubled separator the text still
        // has to contain the quotation marks, with nothing between them.
        if (!check.ok()) {
            // The operator reads which name and why.
            const QString text = winnames::refusalText(check);
            QVERIFY2(text.contains(QStringLiteral("«") + refusedName + QStringLiteral("»")), qPrintable(text));
            QVERIFY2(text.contains(winnames::reasonText(check.check)), qPrintable(text));
        }
    }

    void reasonsNameTheCharacter()
    {
        QVERIFY(winnames::reasonText(winnames::checkName("a:b")).contains(QLatin1Char(':')));
        // QChar(7) cannot be shown, so the reason has to give its number instead of the character.
        QVERIFY(winnames::reasonText(winnames::checkName(QStringLiteral("a") + QChar(7))).contains(QLatin1String("7")));
        // A control character never reaches the journal's line as it is.
        winnames::PathCheck check;
        // QChar(10) is a line feed, which would split one line of the journal in two. The check is
        // filled in by hand so that the name reaches refusalText() exactly as written here.
        check.name = QStringLiteral("a") + QChar(10) + QStringLiteral("b");
        check.check = winnames::checkName(check.name);
        QVERIFY(!winnames::refusalText(check).contains(QChar(10)));
    }

    void caseOnly()
    {
        QVERIFY(winnames::sameIgnoringCase("//h/P/Alpha/IC/a.xml", "//h/P/alpha/ic/A.XML"));
        // Folding ASCII letters alone would miss this pair; Cyrillic needs Unicode case rules.
        QVERIFY(winnames::sameIgnoringCase(QStringLiteral("Сцена.xml"), QStringLiteral("СЦЕНА.xml")));
        // One name being the beginning of the other is not enough, the lengths have to agree too.
        QVERIFY(!winnames::sameIgnoringCase("a.xml", "a.xml.bak"));
    }

    void longPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("native");
        // A single name of 300 characters puts any path it is added to over the limit, whatever
        // the prefix is.
        const QString deep = QStringLiteral("/") + QString(300, QLatin1Char('d'));
        QTest::newRow("short drive path") << "C:/Work/IC/a.xml" << "C:\\Work\\IC\\a.xml";
        QTest::newRow("short share") << "//10.0.0.5/Projects/a.xml" << "\\\\10.0.0.5\\Projects\\a.xml";
        QTest::newRow("long drive path") << QStringLiteral("C:/Work") + deep
                                        << QStringLiteral("\\\\?\\C:\\Work\\") + QString(300, QLatin1Char('d'));
        // For a share the two leading slashes are not kept after the prefix: "//host/share"
        // becomes "\\?\UNC\host\share".
        QTest::newRow("long share") << QStringLiteral("//host/share") + deep
                                    << QStringLiteral("\\\\?\\UNC\\host\\share\\") + QString(300, QLatin1Char('d'));
        // Windows does not resolve "." and ".." behind the "\\?\" prefix, so they have to be
        // folded before it is added: "C:/Work/x/../y/." becomes "C:\Work\y".
        QTest::newRow("long path folded first") << QStringLiteral("C:/Work/x/../y/.") + deep
                                               << QStringLiteral("\\\\?\\C:\\Work\\y\\") + QString(300, QLatin1Char('d'));
        // A path that already has the prefix comes back unchanged; a second prefix would make it
        // invalid.
        QTest::newRow("already long") << "\\\\?\\C:\\a" << "\\\\?\\C:\\a";
        // "C:/" and 244 letters make 247 characters, which still get the plain form. The next row
        // has 248 and gets the prefix: Windows limits a folder's path to less than the 260 allowed
        // for a file.
        QTest::newRow("just under the folder limit") << QStringLiteral("C:/") + QString(244, QLatin1Char('f'))
                                                    << QStringLiteral("C:\\") + QString(244, QLatin1Char('f'));
        QTest::newRow("at the folder limit") << QStringLiteral("C:/") + QString(245, QLatin1Char('f'))
                                            << QStringLiteral("\\\\?\\C:\\") + QString(245, QLatin1Char('f'));
    }
    void longPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, native);
        QCOMPARE(winnames::nativeLongPath(path), native);
    }

    // The name checks above give the same answers on every platform; this function alone depends
    // on the system the program is built for.
    void localRules()
    {
#ifdef Q_OS_WIN
        QVERIFY(winnames::localRulesApply());
#else
        QVERIFY(!winnames::localRulesApply());
#endif
    }
};

QTEST_GUILESS_MAIN(TstWindowsNames)
#include "tst_windowsnames.moc"

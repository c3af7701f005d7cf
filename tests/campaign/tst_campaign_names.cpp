// Names and texts a campaign file or an operator supplies ('%1', '%2', '%%' in campaign, run,
// configuration, IC and parameter names, file paths and error texts) come out of the report page,
// the JUnit file and the file's checks as they were written, with every count and number beside
// them where it belongs.

#include "campaign/CampaignFile.h"
#include "campaign/ReportPage.h"
#include "campaign/Results.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace campaign;

namespace {

// Fixed, as the expected texts depend on it: 10:05:07 in the page's table and 20261221-100507 in
// the folder names.
const QDateTime kStart(QDate(2026, 12, 21), QTime(10, 5, 7));

// Three runs, one each of passed, failed and in error, with arg() markers in their texts. Chained
// QString::arg() calls would spoil these: "%1 %2" given "к%1" becomes "к%1 %2", and a following 3
// then replaces the marker inside the name, giving "к3 %2".
CampaignResult percentResult()
{
    CampaignResult c;
    c.name = QStringLiteral("к%1%2%%");
    c.file = QStringLiteral("/кампании/ф%2%1.json");
    c.start = kStart;
    c.end = kStart.addSecs(30);

    // Has neither limits nor an error, which counts as passed; the table shows it as "0 of 0
    // held".
    RunResult pass;
    pass.name = QStringLiteral("р%1");
    pass.ic = QStringLiteral("и%2.xml");
    pass.configuration = QStringLiteral("к%1%%");
    pass.start = kStart;
    pass.durationSeconds = 1.5;
    pass.folder = QStringLiteral("01-р%1");

    // Copied for the IC, configuration, start and duration, so the rows differ in name and folder
    // and in what is set below. The copy has to come after those fields of `pass` are filled.
    RunResult fail = pass;
    fail.name = QStringLiteral("п%2");
    fail.folder = QStringLiteral("02-п%2");
    Limit limit;
    limit.parameter.object = QStringLiteral("о%1");
    limit.parameter.parameter = QStringLiteral("п%2");
    limit.maximum = 10.0;
    // Filled by hand, not by evaluateLimit(), so the fields must fit each other: 12 exceeds the
    // maximum of 10, and the first of the 2 violations is at 1 s. The duration of the violation is
    // not set, which the texts give as "one sample".
    LimitResult broken;
    broken.noData = false;
    broken.worst = 12;
    broken.worstAt = 1;
    broken.violations = 2;
    broken.firstViolationAt = 1;
    fail.limits = {{limit, broken}};

    // Again without limits; the error text alone turns the verdict from passed to error.
    RunResult error = pass;
    error.name = QStringLiteral("о%%");
    error.folder = QStringLiteral("03-о%%");
    error.error = QStringLiteral("IC /п%1/и%2.xml does not exist");

    c.runs = {pass, fail, error};
    return c;
}

} // namespace

// The cases put marked names through the report page, the JUnit file, the parser and the folder
// names, and compare with texts in which the markers still stand.
class CampaignNamesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is one fragment of the same page, so a failure names the part of the page that went
    // wrong.
    void reportPage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("heading") << QStringLiteral("<h1>Campaign к%1%2%% <span");
        QTest::newRow("the file") << QStringLiteral("<tr><th>Campaign file</th><td><code>/кампании/ф%2%1.json</code></td></tr>");
        // The counts are filled in beside the marked names, so a marker taken for a placeholder
        // would shift them or put them into the wrong text.
        QTest::newRow("the counts") << QStringLiteral("<tr><th>Runs</th><td>1 passed, 1 failed, 1 errors, 0 interrupted</td></tr>");
        // In the link the folder is percent-encoded: р becomes %D1%80 and the percent sign %25, so
        // 01-р%1 is written 01-%D1%80%251. A browser decodes this before it looks for the anchor;
        // with a bare % the link could miss its heading.
        QTest::newRow("row of the runs' table")
            << QStringLiteral("<tr><td><a href=\"#01-%D1%80%251\">р%1</a></td><td>и%2.xml</td><td>к%1%%</td><td>human's</td>"
                              "<td>10:05:07</td><td class=\"num\">0.0 s</td><td class=\"num\">1.5 s</td><td>0 of 0 held</td>"
                              "<td><span class=\"verdict\" style=\"background:#1b7f3b\">PASS</span></td></tr>");
        QTest::newRow("limit row") << QStringLiteral("<tr class=\"fail\"><td></td><td>о%1, п%2</td><td>≤ 10</td><td class=\"num\">12</td>"
                                                     "<td class=\"num\">1.00 s</td><td class=\"num\">—</td>"
                                                     "<td>at 1.00 s, one sample; 2 samples outside</td>");
        QTest::newRow("run's error") << QStringLiteral("<p class=\"note\"><b>Could not run:</b> IC /п%1/и%2.xml does not exist</p>");
        // The id, unlike the link to it, carries the folder's name without percent-encoding.
        QTest::newRow("run's heading") << QStringLiteral("<h2 id=\"03-о%%\">о%% <span");
    }
    void reportPage()
    {
        QFETCH(QString, text);
        const QString html = QString::fromUtf8(reportHtml(percentResult()));
        // The start of the page is enough for a failure's message; the whole of it would flood the
        // log.
        QVERIFY2(html.contains(text), qPrintable(html.left(2000)));
    }

    void junitFailure()
    {
        // Names, bound, worst value, times and count share one attribute here, so a single wrong
        // replacement would show in it.
        const QString junit = QString::fromUtf8(junitXml(percentResult()));
        QVERIFY2(junit.contains(QStringLiteral("<failure type=\"limit\" message=\"о%1, п%2 ≤ 10: worst 12 at 1.00 s, first outside at "
                                               "1.00 s for one sample, 2 samples outside\"")),
                 qPrintable(junit));
    }

    // Every error of a file and of its check starts with the file's path and line, as written.
    void fileErrors_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error"); ///< <F> stands for the file, <IC> for the IC folder
        QTest::newRow("unknown key") << QByteArray("{\n  \"name\": \"к%1\",\n  \"runs\": [{\"name\": \"р%2\", \"configuration\": \"к\", "
                                                   "\"ic\": \"и.xml\", \"mode\": \"human\", \"duration\": 5,\n  \"x%1\": 1}]\n}\n")
                                     << QStringLiteral("<F>:4: unknown key \"x%1\" (known: ");
        QTest::newRow("unknown IC") << QByteArray("{\n  \"name\": \"к%1\",\n  \"runs\": [\n  {\"name\": \"р%2\", \"configuration\": "
                                                  "\"к%1\", \"ic\": \"и%1%%.xml\", \"mode\": \"human\", \"duration\": 5}]\n}\n")
                                    << QStringLiteral("<F>:4: run \"р%2\": unknown IC \"и%1%%.xml\" (no such file in <IC>)");
        QTest::newRow("unknown configuration")
            << QByteArray("{\n  \"name\": \"к%1\",\n  \"runs\": [\n\n  {\"name\": \"р%2\", \"configuration\": \"к%2\", \"ic\": "
                          "\"и.xml\", \"mode\": \"human\", \"duration\": 5}]\n}\n")
            << QStringLiteral("<F>:5: run \"р%2\": unknown configuration \"к%2\" (known: к%1)");
    }
    void fileErrors()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The folders and the file carry markers as well, since their paths appear in the
        // messages.
        const QString folder = dir.filePath(QStringLiteral("п%1%%"));
        const QString icFolder = QDir(folder).filePath(QStringLiteral("IC%2"));
        QVERIFY(QDir().mkpath(icFolder));
        // Exists so that the row with the unknown configuration is not stopped by its IC as well,
        // which would give two errors. flush() hands the content to the system while the file is
        // still open.
        QFile ic(QDir(icFolder).filePath(QStringLiteral("и.xml")));
        QVERIFY(ic.open(QIODevice::WriteOnly) && ic.write("<IC/>") == 5 && ic.flush());
        const QString path = QDir(folder).filePath(QStringLiteral("ф%1%2.json"));
        // replace() takes the path literally, so the markers in it stay; arg() would read them as
        // placeholders. QFETCH made a local copy, which may therefore be altered.
        error.replace(QStringLiteral("<F>"), path).replace(QStringLiteral("<IC>"), icFolder);

        Campaign c;
        QString parseError;
        QStringList errors;
        // The unknown key is already refused by the parser. The other two texts parse and fail in
        // checkCampaign(), which knows the IC folder and the configurations. Either way exactly
        // one error is expected.
        if (parseCampaign(text, path, folder, c, parseError)) {
            Environment environment;
            environment.icFolder = icFolder;
            environment.configurations.insert(QStringLiteral("к%1"), QString());
            errors = checkCampaign(c, environment);
        } else {
            errors << parseError;
        }
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(error), qPrintable(errors.first()));
    }

    void fileTooLarge()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("к%1%2%%.json")));
        // One byte over 16 MiB: 16 * 1024 * 1024 = 16777216, so the message has to name 16777217.
        // resize() sets the length without the test writing that much data.
        constexpr qint64 kSize = 16 * 1024 * 1024 + 1;
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(kSize));
        file.close();
        Campaign c;
        QString error;
        QVERIFY(!readCampaign(file.fileName(), dir.path(), c, error));
        QCOMPARE(error, file.fileName() + QStringLiteral(": 16777217 bytes is too large for a campaign file"));
    }
    // Result folders are named after the campaign and its runs; where the disk is Windows' a name it
    // refuses is made safe and the reason is given, elsewhere every name stays as written.
    void resultFolderNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("windowsFolder");
        QTest::addColumn<QString>("windowsRun");
        QTest::newRow("plain") << "demo" << "demo-20261221-100507" << "01-demo";
        QTest::newRow("colon and slash") << "a:b/c" << "a_b_c-20261221-100507" << "01-a_b_c";
        // The date follows the campaign's name, so its dot is not at the end of the folder's name
        // and may stay. The run's name does end its folder's, and the dot becomes an underscore.
        QTest::newRow("trailing dot ends only the run's folder") << "v1." << "v1.-20261221-100507" << "01-v1_";
        QTest::newRow("a device's name is never the whole folder") << "con" << "con-20261221-100507" << "01-con";
        QTest::newRow("question marks") << "??" << "__-20261221-100507" << "01-__";
    }
    void resultFolderNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, windowsFolder);
        QFETCH(QString, windowsRun);
        QString why;
        // Called for the reason alone; the folder names themselves are taken from the two
        // functions below.
        folderNamePart(name, true, &why);
#ifdef Q_OS_WIN
        QCOMPARE(resultsFolderName(name, kStart), windowsFolder);
        QCOMPARE(runFolderName(1, name), windowsRun);
        // A reason is given exactly when the name was altered: "v1." becomes 01-v1_ and has one,
        // "con" is kept in 01-con and has none.
        QCOMPARE(why.isEmpty(), windowsRun == QStringLiteral("01-") + name);
        if (!why.isEmpty())
            QVERIFY2(why.contains(QStringLiteral("«") + name + QStringLiteral("»")), qPrintable(why));
        // The folders can be made.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(resultsFolderName(name, kStart) + QLatin1Char('/') + runFolderName(1, name)));
#else
        // The expected Windows names do not apply here, so the name has to come out unchanged
        // between its additions, even with a colon or a slash in it.
        Q_UNUSED(windowsFolder)
        Q_UNUSED(windowsRun)
        QCOMPARE(resultsFolderName(name, kStart), name + QStringLiteral("-20261221-100507"));
        QCOMPARE(runFolderName(1, name), QStringLiteral("01-") + name);
        QVERIFY(why.isEmpty());
#endif
    }
};

QTEST_MAIN(CampaignNamesTest)
#include "tst_campaign_names.moc"

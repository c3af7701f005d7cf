// summary.json and junit.xml as programs read them. The summary carries the first violation, units,
// margins, requirement ids, the exit status and the build, and a worst value that is not a number
// as null with the reason (JSON has no NaN). JUnit has a <testsuite> per run and a <testcase> per
// check, classname campaign.run, typed failures and errors, skipped checks of a run that could not
// start, the run's properties and its wall-clock time; a real CI reader (python3-junitparser) reads
// the demo's file as written.

#include "CampaignSample.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace campaign;

namespace {

// One <testcase> kept as text. The outcome is "passed" until a nested failure, error or skipped
// element replaces it with its own tag name, so type and message stay empty for a case that
// passed.
struct JunitCase {
    QString classname, name, time, outcome, type, message;
};
// Counts and times stay the strings found in the file, so a test can compare the exact text. An
// attribute that is absent reads as an empty string, not as zero.
struct JunitSuite {
    QString name, tests, failures, errors, skipped, time;
    QMap<QString, QString> properties;
    QVector<JunitCase> cases;
};

// Reads the XML in document order and keeps no stack: the last suite is the parent of each
// property and case, and the last case is the parent of each outcome. This relies on the writer
// nesting them that way, since last() needs a vector that is not empty.
QVector<JunitSuite> readJunit(const QByteArray &xml, QString *error)
{
    QVector<JunitSuite> suites;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        // End tags and text are passed over, so an outcome is known by its attributes alone and
        // body text inside a failure is not returned.
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = r.attributes();
        if (r.name() == QLatin1String("testsuite")) {
            // Aggregate initialisation: the values follow the order in which JunitSuite declares
            // its fields, and the two empty braces are the properties and the cases. A field added
            // in the middle shifts them.
            suites.append({a.value("name").toString(), a.value("tests").toString(), a.value("failures").toString(),
                           a.value("errors").toString(), a.value("skipped").toString(), a.value("time").toString(), {}, {}});
        } else if (r.name() == QLatin1String("property")) {
            suites.last().properties.insert(a.value("name").toString(), a.value("value").toString());
        } else if (r.name() == QLatin1String("testcase")) {
            // JUnit marks a pass by the absence of a child element, so each case starts as passed
            // and is changed only if an outcome element follows.
            suites.last().cases.append({a.value("classname").toString(), a.value("name").toString(), a.value("time").toString(),
                                        QStringLiteral("passed"), {}, {}});
        } else if (r.name() == QLatin1String("failure") || r.name() == QLatin1String("error") || r.name() == QLatin1String("skipped")) {
            JunitCase &c = suites.last().cases.last();
            c.outcome = r.name().toString();
            c.type = a.value("type").toString();
            c.message = a.value("message").toString();
        }
    }
    // Malformed XML also makes atEnd() true, so the loop stops there and the suites read so far
    // are still returned. The error text is written only in that case: callers pass in an empty
    // string and check it before they use the suites.
    if (r.hasError())
        *error = QStringLiteral("line %1: %2").arg(r.lineNumber()).arg(r.errorString());
    return suites;
}

// A missing key or an index past the end gives an empty object at each step, so a wrong path shows
// up as a failed comparison in the test and not as a crash.
QJsonObject limitOf(const QJsonObject &summary, int run, int limit)
{
    return summary.value("runs").toArray().at(run).toObject().value("limits").toArray().at(limit).toObject();
}

} // namespace

// The demo tests address the sample's runs by position: 0 passes, 1 breaks a limit, 2 strays from
// a reference and 3 never loads. Inserting or reordering a run in the sample shifts these indexes.
class CampaignResultsTest : public QObject {
    Q_OBJECT

private slots:
    void summaryCarriesWhatAPersonNeeds()
    {
        const QJsonObject summary = QJsonDocument::fromJson(summaryJson(sample::demoResult())).object();
        QCOMPARE(summary.value("build").toString(), QStringLiteral("1.0.0 (v1.0-42-g3ea33c3)"));
        QCOMPARE(summary.value("commit").toString(), QStringLiteral("3ea33c3b1f0d2a4e5c6b7a8d9e0f1a2b3c4d5e6f"));
        QCOMPARE(summary.value("host").toString(), QStringLiteral("stand-2"));
        // The default of -1 keeps a missing exit status apart from a written 0.
        QCOMPARE(summary.value("exitStatus").toInt(-1), 1);
        QCOMPARE(summary.value("wallSeconds").toDouble(), 192.0);
        const QJsonObject narrow = limitOf(summary, 1, 1);
        QCOMPARE(narrow.value("id").toString(), QStringLiteral("REQ-12"));
        QCOMPARE(narrow.value("unit").toString(), QStringLiteral("m"));
        QCOMPARE(narrow.value("check").toString(), QStringLiteral("Главный_объект, dh ≤ 2 from 2 s"));
        QCOMPARE(narrow.value("bound").toDouble(), 2.0);
        QVERIFY(narrow.value("margin").toDouble() < 0);
        QVERIFY(narrow.value("marginPercent").toDouble() < 0);
        const QJsonObject first = narrow.value("firstViolation").toObject();
        // The check applies from 2 s, so its first violation can only come later than that.
        QVERIFY(first.value("at").toDouble() > 2);
        QVERIFY(first.value("seconds").toDouble() > 1);
        // isNull() holds for a key written as null, not for an absent key, so a limit that was
        // kept must still carry firstViolation.
        QVERIFY(limitOf(summary, 1, 0).value("firstViolation").isNull());
        // This limit follows a reference: a deviation of 0.9 against a tolerance of 0.5 is the
        // failure that the JUnit test finds as type "reference".
        const QJsonObject follow = limitOf(summary, 2, 2);
        QCOMPARE(follow.value("reference").toObject().value("tolerance").toDouble(), 0.5);
        // The largest deviation from the reference: the sample strays by 0.9 at most.
        QVERIFY2(std::fabs(follow.value("deviation").toDouble() - 0.9) < 0.01, qPrintable(QString::number(follow.value("deviation").toDouble())));
        // The run that never loaded spent 120 s waiting, and that wait counts as its wall time
        // although nothing was run.
        const QJsonObject stuck = summary.value("runs").toArray().at(3).toObject();
        QCOMPARE(stuck.value("loadSeconds").toDouble(), 120.0);
        QCOMPARE(stuck.value("wallSeconds").toDouble(), 120.0);
        const QJsonObject ic = summary.value("runs").toArray().at(0).toObject().value("expectations").toArray().at(0).toObject();
        QCOMPARE(ic.value("id").toString(), QStringLiteral("REQ-3"));
    }

    // A worst value that is not a number is null with the reason, never a string a program takes
    // for a number's text.
    void nonFiniteWorst_data()
    {
        // The column type is double while NAN and INFINITY are float constants. QtTest wants the
        // row's type to match the column exactly, hence the casts in the rows.
        QTest::addColumn<double>("worst");
        QTest::addColumn<QString>("note");
        QTest::newRow("not a number") << double(NAN) << QStringLiteral("the worst value is not a number");
        QTest::newRow("infinity") << double(INFINITY) << QStringLiteral("the worst value is infinity");
        QTest::newRow("-infinity") << double(-INFINITY) << QStringLiteral("the worst value is -infinity");
    }
    void nonFiniteWorst()
    {
        QFETCH(double, worst);
        QFETCH(QString, note);
        CampaignResult c;
        RunResult r;
        LimitOutcome o;
        o.limit.maximum = 2.0;
        // With noData false, the null asked for below has to come from the value itself and not
        // from a limit that had no data.
        o.result.noData = false;
        o.result.worst = worst;
        // The margins are not finite in any row, whatever the worst value is, so each number has
        // to be turned into null on its own account.
        o.result.margin = -INFINITY;
        o.result.marginPercent = NAN;
        o.result.bound = 2;
        r.limits = {o};
        c.runs = {r};
        const QByteArray text = summaryJson(c);
        // Looks for a quote directly followed by nan or inf, with or without a minus. The note
        // "the worst value is -infinity" does not match, because its opening quote is followed by
        // "the".
        QVERIFY2(!QString::fromUtf8(text).contains(QRegularExpression(QStringLiteral("\"-?(nan|inf)"), QRegularExpression::CaseInsensitiveOption)),
                 text.constData());
        const QJsonObject l = limitOf(QJsonDocument::fromJson(text).object(), 0, 0);
        // A bare nan in the text would make the document unparsable and leave this object empty.
        // The value would then be undefined, which is not null, and the check would fail.
        QVERIFY(l.value("worst").isNull());
        QCOMPARE(l.value("note").toString(), note);
        QVERIFY(l.value("margin").isNull());
        QVERIFY(l.value("marginPercent").isNull());
    }

    void junitAsCiServersReadIt()
    {
        const CampaignResult c = sample::demoResult();
        QString error;
        const QVector<JunitSuite> suites = readJunit(junitXml(c), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The loop pairs suites and runs by index, so the counts must agree before any at(i) on
        // the runs.
        QCOMPARE(suites.size(), c.runs.size());
        for (int i = 0; i < suites.size(); ++i) {
            const JunitSuite &s = suites.at(i);
            const RunResult &r = c.runs.at(i);
            QCOMPARE(s.name, QStringLiteral("demo.") + r.name);
            // The run itself, then one case per check.
            QCOMPARE(s.cases.size(), 1 + r.limits.size() + r.expectations.size());
            QCOMPARE(s.tests.toInt(), s.cases.size());
            for (const JunitCase &k : s.cases)
                QCOMPARE(k.classname, s.name);
            QCOMPARE(s.properties.value("build"), c.build);
            QCOMPARE(s.properties.value("ic"), r.ic);
            QCOMPARE(s.properties.value("configuration"), r.configuration);
            QCOMPARE(s.properties.value("mode"), r.mode == RunMode::Human ? QStringLiteral("human") : QStringLiteral("protocol"));
            // The suite's time includes the load: for the run that never started it is 120 + 0
            // seconds.
            QCOMPARE(s.time.toDouble(), r.loadSeconds + r.durationSeconds);
        }
        // Case 0 is the run itself, so limit 1 of the run is case 2 here.
        const JunitCase &broken = suites.at(1).cases.at(2);
        QCOMPARE(broken.name, QStringLiteral("REQ-12 Главный_объект, dh ≤ 2 from 2 s"));
        QCOMPARE(broken.outcome, QStringLiteral("failure"));
        QCOMPARE(broken.type, QStringLiteral("limit"));
        QVERIFY2(broken.message.startsWith(QStringLiteral("Главный_объект, dh ≤ 2 from 2 s: worst 5.")), qPrintable(broken.message));
        // The numbers agree with each other: 116 samples over 11.60 s is one sample every 0.1 s.
        QVERIFY2(broken.message.contains(QStringLiteral(" % of the bound), first outside at 8.00 s for 11.60 s, 116 samples outside")),
                 qPrintable(broken.message));
        QCOMPARE(suites.at(1).failures, QStringLiteral("1"));
        // Limit 2 of this run, the one with the reference, moved up by one for the run's own case.
        QCOMPARE(suites.at(2).cases.at(3).type, QStringLiteral("reference"));
        // The run that could not load: an error, its checks skipped, its time the load it waited.
        const JunitSuite &stuck = suites.at(3);
        QCOMPARE(stuck.cases.at(0).outcome, QStringLiteral("error"));
        QCOMPARE(stuck.cases.at(0).type, QStringLiteral("run-error"));
        QCOMPARE(stuck.cases.at(0).message, c.runs.at(3).error);
        QCOMPARE(stuck.cases.at(0).time, QStringLiteral("120.000"));
        QCOMPARE(stuck.cases.at(1).outcome, QStringLiteral("skipped"));
        // One error and one skipped check account for both cases of this suite. A skipped check is
        // not counted as a failure.
        QCOMPARE(stuck.errors, QStringLiteral("1"));
        QCOMPARE(stuck.skipped, QStringLiteral("1"));
    }

    // An engine's reason may hold any byte; the file stays XML a CI server can read.
    void junitKeepsControlCharactersOut()
    {
        CampaignResult c;
        c.name = QStringLiteral("c\x01");
        RunResult r;
        // The hexadecimal escape ends at the bracket, which is no hex digit, so the name holds the
        // ESC character followed by plain text.
        r.name = QStringLiteral("r\x1b[0m");
        r.error = QStringLiteral("engine: bad byte \x02 in IC\x07");
        c.runs = {r};
        QString error;
        const QVector<JunitSuite> suites = readJunit(junitXml(c), &error);
        // The campaign and run names carry control characters as well. XML 1.0 forbids these, so a
        // single one left in any attribute would stop the reader with an error.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Each forbidden character becomes one U+FFFD, so the rest of the message keeps its place.
        // value(0) gives an empty default if the suite or case is absent, and the comparison then
        // fails cleanly.
        QCOMPARE(suites.value(0).cases.value(0).message, QStringLiteral("engine: bad byte \uFFFD in IC\uFFFD"));
    }

    // The demo's JUnit read by a CI server's reader: the cases, their results and messages come out
    // as written.
    void junitparserReadsTheDemo()
    {
#ifdef Q_OS_WIN
        QSKIP("python3-junitparser is Debian's: not on Windows");
#endif
        // Debian's python3 first: the package installs for it, not for a python3 of one's own that
        // may come first on PATH.
        QString python;
        for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
            if (candidate.isEmpty() || !QFileInfo(candidate).isExecutable())
                continue;
            QProcess probe;
            probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import junitparser")});
            // The import runs in the candidate itself, because having python3 does not mean that
            // this python3 has the module. A candidate that cannot start or takes over 30 s is
            // passed over like one without it.
            if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
                python = candidate;
                break;
            }
        }
        if (python.isEmpty())
            QSKIP("python3-junitparser is not installed (scripts/deps installs it): the JUnit file is not read as a CI server reads it");

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("junit.xml"));
        sample::keepFile(path, junitXml(sample::demoResult()));
        // Prints one line per suite and per case, with fields split by a pipe. Outcomes are joined
        // as kind:type:message, and "or ''" turns an absent type into nothing, which gives the
        // double colon in "Skipped::".
        const QString script = QStringLiteral(
            "import sys\n"
            "from junitparser import JUnitXml, Failure, Error, Skipped\n"
            "xml = JUnitXml.fromfile(sys.argv[1])\n"
            "for suite in xml:\n"
            "    props = {p.name: p.value for p in suite.properties()}\n"
            "    print('suite|%s|%d|%d|%d|%d|%.3f|%s|%s' % (suite.name, suite.tests, suite.failures, suite.errors, suite.skipped,\n"
            "          suite.time, props.get('ic'), props.get('mode')))\n"
            "    for case in suite:\n"
            "        kinds = [type(r).__name__ + ':' + (r.type or '') + ':' + (r.message or '') for r in case.result]\n"
            "        print('case|%s|%s|%s' % (case.classname, case.name, ';'.join(kinds)))\n");
        QProcess reader;
        // With -c, Python puts the first argument after the script in sys.argv[1], which is the
        // path of the XML file.
        reader.start(python, {QStringLiteral("-c"), script, path});
        QVERIFY(reader.waitForFinished(30000));
        const QString err = QString::fromUtf8(reader.readAllStandardError());
        QVERIFY2(reader.exitCode() == 0, qPrintable(err));
        // The output is taken as UTF-8, so the Cyrillic names match only if Python writes its
        // output in that encoding.
        const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.contains(QStringLiteral("suite|demo.day-by-hand|4|0|0|0|18.600|Polygon_day.xml|human")), qPrintable(lines.join('\n')));
        QVERIFY2(lines.contains(QStringLiteral("suite|demo.night-schedule|4|1|0|0|23.100|Gulf_night.xml|protocol")), qPrintable(lines.join('\n')));
        QVERIFY2(lines.contains(QStringLiteral("suite|demo.night-at-sea|2|0|1|1|120.000|Gulf_night.xml|human")), qPrintable(lines.join('\n')));
        // The empty field after the last pipe means that the reader found no outcome element: the
        // case passed.
        QVERIFY(lines.contains(QStringLiteral("case|demo.day-by-hand|REQ-3 expect stations IC_Got|")));
        QVERIFY(lines.contains(QStringLiteral("case|demo.night-at-sea|run|Error:run-error:load time-out: not loaded after 120 s (state init)")));
        QVERIFY(lines.contains(QStringLiteral("case|demo.night-at-sea|REQ-7 Главный_объект, Alt 0 … 20000|Skipped::the run could not start")));
        bool failure = false;
        // Only the start of the line is compared, as the digits of the worst value and the text
        // after it follow from the sample's data.
        for (const QString &l : lines)
            failure = failure || l.startsWith(QStringLiteral("case|demo.night-schedule|REQ-12 Главный_объект, dh ≤ 2 from 2 s|Failure:limit:"
                                                              "Главный_объект, dh ≤ 2 from 2 s: worst "));
        QVERIFY2(failure, qPrintable(lines.join('\n')));
    }
};

QTEST_MAIN(CampaignResultsTest)
#include "tst_campaign_results.moc"

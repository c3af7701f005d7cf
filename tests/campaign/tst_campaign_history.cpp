// Campaigns run before: the index of a results root (every campaign with its date, build and
// counts, per run name its verdicts over time linking to each report, a folder without a summary
// named as such) and what changed between two results folders, as orvex-campaign compare and
// scripts/campaign --compare print it.

#include "CampaignSample.h"
#include "campaign/CampaignHistory.h"
#include "../support/Programs.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace campaign;

namespace {

/// A results folder of the demo begun `minutes` after the sample's start; `change` alters it first.
QString keepResults(const QString &root, int minutes, const std::function<void(CampaignResult &)> &change = {})
{
    CampaignResult c = sample::demoResult();
    // Start and end move together, so the campaign keeps its length while its folder gets another
    // name: `minutes` 0 gives demo-20270102-080005 and 10 gives demo-20270102-081005. Two calls
    // with the same minutes and name would write into one folder, the later summary meeting the
    // earlier one.
    c.start = c.start.addSecs(minutes * 60);
    c.end = c.end.addSecs(minutes * 60);
    // An empty std::function tests false, so the default argument leaves the sample as it is. The
    // change has to come before the folder is named and the summary written, as both are made from
    // the altered result.
    if (change)
        change(c);
    const QString folder = QDir(root).filePath(resultsFolderName(c.name, c.start));
    // qFatal ends the whole test program. QVERIFY cannot stand here: it leaves by a plain return,
    // and this function returns a QString.
    if (!QDir().mkpath(folder))
        qFatal("cannot make %s", qPrintable(folder));
    // No report.html is made beside the summary, so the index cases compare the links to it as
    // text and cannot follow them.
    sample::keepFile(QDir(folder).filePath(QStringLiteral("summary.json")), summaryJson(c));
    return folder;
}

/// The narrow dh limit of night-schedule held this time, with a smaller worst.
void nightHeld(CampaignResult &c)
{
    // The reference writes straight into `c`. The positions are fixed: the second run and its
    // second limit, so the sample's order matters. Fields not set here, such as the time of the
    // worst sample, keep the sample's values.
    LimitResult &r = c.runs[1].limits[1].result;
    r.passed = true;
    r.violations = 0;
    r.worst = 1.5;
}

// What a finished program left behind. An exit code of -1 stands for a program that did not start,
// did not finish in time or crashed, and so matches none of the expected 0, 1 and 2.
struct Output {
    int exitCode = -1;
    QString out, err;
};

Output run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    Output o;
    // Also false when the program could not be started. The untouched Output then fails the
    // caller's comparison of the exit code; a process still running is killed as `p` is destroyed.
    if (!p.waitForFinished(60000))
        return o;
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned into
    // -1.
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // In the local code page, as the program writes for a console.
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

} // namespace

// The cases share no members: each makes its own temporary root and fills it through
// keepResults(). The index is written by a direct call to the library, the comparisons run as
// separate processes.
class CampaignHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void indexAfterThreeCampaigns()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Three campaigns ten minutes apart: the limit held, the sample unaltered with its limit
        // broken, then held again under another build. That gives night-schedule the history PASS,
        // FAIL, PASS.
        const QString first = QFileInfo(keepResults(root.path(), 0, nightHeld)).fileName();
        const QString second = QFileInfo(keepResults(root.path(), 10)).fileName();
        const QString third = QFileInfo(keepResults(root.path(), 20, [](CampaignResult &c) {
                                  nightHeld(c);
                                  c.build = QStringLiteral("1.0.1");
                                  // The last run of the sample is the one that ends in an error,
                                  // so the third campaign's third count is 0 where the first
                                  // campaign's is 1. The removal also makes the gap looked for at
                                  // the end.
                                  c.runs.removeLast();
                              })).fileName();
        // An empty folder with a campaign's name: it must still get a row, with a link to the
        // folder itself in place of a report.
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("demo-20270102-090000")));
        QString error;
        QVERIFY2(writeCampaignIndex(root.path(), &error), qPrintable(error));
        QFile file(QDir(root.path()).filePath(QStringLiteral("index.html")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString index = QString::fromUtf8(file.readAll());

        // Newest first, with the build and the counts.
        const int rowThird = index.indexOf(QStringLiteral("<td>2027-01-02 08:20:05</td><td>demo</td><td>1.0.1</td><td class=\"num\">2</td>"
                                                          "<td class=\"num\">1</td><td class=\"num\">0</td><td class=\"num\">0</td>"
                                                          "<td class=\"num\">1</td><td><a href=\"") + third + QStringLiteral("/report.html\">"));
        const int rowFirst = index.indexOf(QStringLiteral("<td>2027-01-02 08:00:05</td><td>demo</td><td>1.0.0 (v1.0-42-g3ea33c3)</td>"
                                                          "<td class=\"num\">2</td><td class=\"num\">1</td><td class=\"num\">1</td>"));
        // indexOf gives -1 for a missing row. The first condition rules that out for the newest
        // row, and the second then does so for the oldest too, since -1 cannot be greater.
        QVERIFY2(rowThird > 0 && rowFirst > rowThird, qPrintable(index));
        QVERIFY(index.contains(QStringLiteral("<td colspan=\"7\" class=\"muted\">no summary.json</td><td><a href=\"demo-20270102-090000/\">")));
        // night-schedule: PASS, FAIL, PASS from the oldest, each linking to its run in its report.
        const QString mark = QStringLiteral("<a href=\"%1/report.html#02-night-schedule\" style=\"background:%2\" title=\"%1: %3\">%4</a>");
        // The three marks are searched as one string together with the row's start and the cell's
        // end, so their order is checked as well and no further mark can stand between them. %1
        // occurs twice in the pattern: the folder goes into both the link and the title.
        QVERIFY2(index.contains(QStringLiteral("<tr><td>night-schedule</td><td class=\"marks\">")
                                + mark.arg(first, QStringLiteral("#1b7f3b"), QStringLiteral("PASS"), QStringLiteral("P"))
                                + mark.arg(second, QStringLiteral("#b3261e"), QStringLiteral("FAIL"), QStringLiteral("F"))
                                + mark.arg(third, QStringLiteral("#1b7f3b"), QStringLiteral("PASS"), QStringLiteral("P")) + QStringLiteral("</td>")),
                 qPrintable(index));
        // A run the last campaign did not have is a gap in its row.
        QVERIFY(index.contains(QStringLiteral("<span title=\"%1: not run\">·</span></td><td><span class=\"muted\">not in the last</span>").arg(third)));
    }

    void compare_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("exitCode");
        // Each entry is a regular expression for one whole printed line, which is why the brackets
        // of the expected text are escaped.
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("the same") << false << 0 << QStringList{QStringLiteral("no change: 4 runs, the same verdicts and worst values")};
        QTest::newRow("a verdict and a worst value")
            << true << 1
            << QStringList{QStringLiteral("night-schedule: FAIL -> PASS"),
                           // The check's text as the console's code page can show it.
                           QStringLiteral("  REQ-12 .+ 2 from 2 s: FAIL -> PASS, worst 5.[0-9]+ m -> 1.5 m \\(-[0-9.]+\\)"),
                           QStringLiteral("night-at-sea: only in A \\(ERROR\\)"), QStringLiteral("2 runs changed, 2 unchanged")};
    }
    void compare()
    {
        QFETCH(bool, changed);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString a = keepResults(root.path(), 0);
        // B begins ten minutes after A in both rows, so the row without changes also shows that
        // another start time does not count as a change.
        const QString b = keepResults(root.path(), 10, [changed](CampaignResult &c) {
            if (!changed)
                return;
            nightHeld(c);
            c.runs[1].limits[1].result.passed = true;
            c.runs.removeLast();
        });
        const Output o = run(testprograms::program("orvex-campaign"), {QStringLiteral("compare"), a, b});
        QCOMPARE(o.exitCode, exitCode);
        // Console output on Windows ends its lines with \r\n; a carriage return left over would
        // keep the closing `$` from matching. Empty lines are dropped, so the heading is entry 0,
        // and value(0) gives an empty string if nothing was printed at all.
        const QStringList printed = QString(o.out).remove(QLatin1Char('\r')).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(printed.value(0).startsWith(QStringLiteral("A %1: campaign demo, 2027-01-02 08:00:05, build 1.0.0").arg(QFileInfo(a).fileName())),
                 qPrintable(o.out));
        for (const QString &line : lines) {
            // Anchored at both ends, so a line with more text than expected does not pass. The
            // order of the lines and further lines are not checked.
            const QRegularExpression re(QLatin1Char('^') + line + QLatin1Char('$'));
            QVERIFY2(std::any_of(printed.begin(), printed.end(), [&](const QString &p) { return re.match(p).hasMatch(); }),
                     qPrintable(line + QStringLiteral("\nnot in:\n") + o.out));
        }
    }

    void compareRefusesWhatIsNoResult()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString a = keepResults(root.path(), 0);
        // The root holds a results folder but has no summary.json of its own. Exit code 2 keeps
        // unusable input apart from 1, which reports a difference.
        const Output o = run(testprograms::program("orvex-campaign"), {QStringLiteral("compare"), a, root.path()});
        QCOMPARE(o.exitCode, 2);
        QVERIFY2(o.err.contains(QStringLiteral(": no summary.json")), qPrintable(o.err));
    }

    // The script's option hands the folders, named from where it was called, to the comparison.
    void scriptCompares()
    {
#ifdef Q_OS_WIN
        QSKIP("scripts/campaign is a bash script: run on Linux");
#endif
        const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
        if (bash.isEmpty())
            QSKIP("no bash");
        QTemporaryDir root;
        QVERIFY(root.isValid());
        keepResults(root.path(), 0);
        keepResults(root.path(), 10, nightHeld);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The parent of the programs' folder: a binDir of /b/bin gives /b.
        env.insert(QStringLiteral("BUILD_DIR"), QFileInfo(testprograms::binDir()).absolutePath());
        QProcess p;
        p.setProcessEnvironment(env);
        // The two names below are relative and exist only under this root: they are the folders
        // keepResults() made for minutes 0 and 10. Started elsewhere, the script could not find
        // them.
        p.setWorkingDirectory(root.path());
        p.start(bash, {QStringLiteral(ORVEX_SOURCE_DIR "/scripts/campaign"), QStringLiteral("--compare"), QStringLiteral("demo-20270102-080005"),
                       QStringLiteral("demo-20270102-081005")});
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // 1 is the wanted result: the campaigns differ, and the script has to pass the
        // comparison's exit code on to its caller.
        QVERIFY2(p.exitCode() == 1, qPrintable(out + QString::fromUtf8(p.readAllStandardError())));
        QVERIFY2(out.contains(QStringLiteral("night-schedule: FAIL -> PASS")), qPrintable(out));
    }
};

QTEST_MAIN(CampaignHistoryTest)
#include "tst_campaign_history.moc"

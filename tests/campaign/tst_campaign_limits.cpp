// Limit evaluation over recorded values: the worst sample and when, the limit's start, values that
// are not numbers, a window without samples; and the verdicts and files a campaign's results give.

#include "campaign/ReportPage.h"
#include "campaign/Results.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>

using namespace campaign;

using Bound = std::optional<double>;
// Test data columns are kept as QVariant, so addColumn and QFETCH need both types declared. The
// macro specialises a Qt template and has to stand outside any namespace, hence before the
// anonymous one.
Q_DECLARE_METATYPE(Bound)
Q_DECLARE_METATYPE(campaign::Series)

namespace {
// One sample a second from 0 s on, so a value's index is also its time: in {1, 7, 9, 2} the 9
// stands at 2 s. Unit and start time keep their defaults.
Series series(std::initializer_list<double> values)
{
    Series s;
    double t = 0;
    for (double v : values) {
        s.seconds.append(t);
        s.values.append(v);
        t += 1;
    }
    return s;
}

// A limit on one fixed parameter. An empty bound leaves that side open, and `from` is given in the
// seconds of the series; samples before it are not judged.
Limit limit(Bound min, Bound max, double from = 0)
{
    Limit l;
    l.parameter.object = QStringLiteral("Главный");
    l.parameter.parameter = QStringLiteral("Zo");
    l.minimum = min;
    l.maximum = max;
    l.fromSeconds = from;
    return l;
}

// As an expected value it means that the result must be no number. NaN compares unequal even to
// itself, so the checks look for it with std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const Bound kNone;
} // namespace

// The first cases feed short series to evaluateLimit() and compare the fields of its result; the
// later ones build whole campaign results from such evaluations and look at the verdicts, files
// and chart made from them.
class CampaignLimitsTest : public QObject {
    Q_OBJECT
private slots:
    void evaluates_data()
    {
        QTest::addColumn<Series>("values");
        QTest::addColumn<Bound>("min");
        QTest::addColumn<Bound>("max");
        QTest::addColumn<double>("from");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<double>("worst");
        // Not compared in the rows whose worst is NaN: evaluates() then checks only that the worst
        // is no number, and the 0 or 1 given there has no effect.
        QTest::addColumn<double>("worstAt");
        QTest::addColumn<int>("outside");

        QTest::newRow("max held, worst is the highest") << series({1, 5, 3}) << kNone << Bound(5) << 0.0 << true << 5.0 << 1.0 << 0;
        // Both 7 and 9 exceed 5, so two samples are outside; the farther one, 9 at 2 s, is the
        // worst.
        QTest::newRow("max broken") << series({1, 7, 9, 2}) << kNone << Bound(5) << 0.0 << false << 9.0 << 2.0 << 2;
        QTest::newRow("min broken") << series({4, -2, 3}) << Bound(0) << kNone << 0.0 << false << -2.0 << 1.0 << 1;
        // With two bounds the worst is the sample with the least room left: 9.5 is 0.5 from the
        // upper bound, 0.2 is 0.2 from the lower, so 0.2 at 2 s wins although nothing is broken.
        QTest::newRow("both, closest to either bound") << series({5, 9.5, 0.2}) << Bound(0) << Bound(10) << 0.0 << true << 0.2 << 2.0 << 0;
        // The samples at 0 s and 1 s are left out. The worst time stays on the clock of the
        // series: 3 s, not 1 s after the start.
        QTest::newRow("break before the start does not count") << series({100, 100, 1, 2}) << kNone << Bound(5) << 2.0 << true << 2.0 << 3.0 << 0;
        QTest::newRow("start between samples") << series({100, 1, 100}) << kNone << Bound(5) << 1.5 << false << 100.0 << 2.0 << 1;
        // Bounds belong to the permitted range. Of two equally bad samples the earlier is kept,
        // hence 0 s.
        QTest::newRow("equal to the bound holds") << series({5, 5}) << Bound(5) << Bound(5) << 0.0 << true << 5.0 << 0.0 << 0;
        // NaN neither exceeds nor undercuts a bound in a plain comparison, so it needs its own
        // treatment: it counts as one violation and becomes the worst, ahead of the finite 2.
        QTest::newRow("not a number breaks it") << series({1, kNaN, 2}) << kNone << Bound(5) << 0.0 << false << kNaN << 1.0 << 1;
        QTest::newRow("infinity breaks it") << series({1, std::numeric_limits<double>::infinity()}) << Bound(0) << kNone << 0.0 << false << std::numeric_limits<double>::infinity() << 1.0 << 0;
        // Without a sample nothing shows that the limit held, so this is a failure with no
        // violation counted. The next row gets the same result from a start at 3 s, after the last
        // sample at 1 s.
        QTest::newRow("no sample fails") << series({}) << kNone << Bound(5) << 0.0 << false << kNaN << 0.0 << 0;
        QTest::newRow("no sample after the start fails") << series({1, 2}) << kNone << Bound(5) << 3.0 << false << kNaN << 0.0 << 0;
    }

    void evaluates()
    {
        QFETCH(Series, values);
        QFETCH(Bound, min);
        QFETCH(Bound, max);
        QFETCH(double, from);
        QFETCH(bool, passed);
        QFETCH(double, worst);
        QFETCH(double, worstAt);
        QFETCH(int, outside);
        const LimitResult r = evaluateLimit(limit(min, max, from), values);
        QCOMPARE(r.passed, passed);
        if (std::isnan(worst)) {
            QVERIFY(std::isnan(r.worst));
        } else {
            QCOMPARE(r.worst, worst);
            QCOMPARE(r.worstAt, worstAt);
        }
        if (std::isinf(worst))
            QCOMPARE(r.violations, 1); // infinity is outside, counted as such
        else
            QCOMPARE(r.violations, outside);
        // Worked out from the input, not kept in a column: no data means an empty series or a
        // start after its last sample. {1, 2} ends at 1 s, so a start at 3 s gives true; {100, 1,
        // 100} ends at 2 s, so 1.5 s gives false.
        QCOMPARE(r.noData, values.values.isEmpty() || from > values.seconds.value(values.seconds.size() - 1, -1));
    }

    // What the report explains: the bound nearest the worst sample, the room left to it (negative:
    // by how much it broke) and as a percentage of the bound, the first violation and how long it
    // lasted (to the first sample back within, or to the last sample), the archive's unit.
    void explainsTheWorst_data()
    {
        QTest::addColumn<Series>("values");
        QTest::addColumn<Bound>("min");
        QTest::addColumn<Bound>("max");
        QTest::addColumn<double>("bound");
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("marginPercent");
        // -1 says that no sample was outside; the duration beside it is then 0.
        QTest::addColumn<double>("firstAt");
        QTest::addColumn<double>("lasted");
        // The worst is 8, so 10 - 8 = 2 is left, which is 20 % of the bound 10.
        QTest::newRow("held, 20 % below the max") << series({1, 8, 3}) << kNone << Bound(10) << 10.0 << 2.0 << 20.0 << -1.0 << 0.0;
        // 14 at 2 s is the first sample outside and 2 at 3 s the first back within, so the
        // violation lasts 1 s. The margin is 10 - 14 = -4.
        QTest::newRow("broken by 4, back after 2 s") << series({1, 7, 14, 2, 9}) << kNone << Bound(10) << 10.0 << -4.0 << -40.0 << 2.0 << 1.0;
        // The first violation and the worst sample are found independently: 12 and 11 are outside
        // from 1 s until the 3 at 3 s, while the worst, 20, belongs to the second violation at 4
        // s.
        QTest::newRow("first of two violations") << series({1, 12, 11, 3, 20}) << kNone << Bound(10) << 10.0 << -10.0 << -100.0 << 1.0 << 2.0;
        QTest::newRow("never back: to the last sample") << series({1, 12, 13, 14}) << kNone << Bound(10) << 10.0 << -4.0 << -40.0 << 1.0 << 2.0;
        // -1 breaks the lower bound, so the margin is measured to 0. A percentage of a zero bound
        // does not exist and is given as NaN.
        QTest::newRow("the nearer of both bounds") << series({5, -1, 4}) << Bound(0) << Bound(10) << 0.0 << -1.0 << kNaN << 1.0 << 1.0;
        // -9 lies 1 above -10. Divided by the bound's absolute value this is 10 %; with the sign
        // kept, a limit that held would show a negative margin.
        QTest::newRow("negative bound, percentage of its size") << series({-5, -9}) << Bound(-10) << kNone << -10.0 << 1.0 << 10.0 << -1.0 << 0.0;
        QTest::newRow("not a number: no margin") << series({1, kNaN, 2}) << kNone << Bound(5) << 5.0 << kNaN << kNaN << 1.0 << 1.0;
    }

    void explainsTheWorst()
    {
        QFETCH(Series, values);
        QFETCH(Bound, min);
        QFETCH(Bound, max);
        QFETCH(double, bound);
        QFETCH(double, margin);
        QFETCH(double, marginPercent);
        QFETCH(double, firstAt);
        QFETCH(double, lasted);
        values.unit = QStringLiteral("м/с");
        const LimitResult r = evaluateLimit(limit(min, max), values);
        // Two NaN count as the same here, as several rows expect one. The tolerance is absolute
        // because the margins come from subtractions and divisions.
        const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) < 1e-9; };
        QVERIFY2(same(r.bound, bound), qPrintable(QString::number(r.bound)));
        QVERIFY2(same(r.margin, margin), qPrintable(QString::number(r.margin)));
        QVERIFY2(same(r.marginPercent, marginPercent), qPrintable(QString::number(r.marginPercent)));
        QCOMPARE(r.firstViolationAt, firstAt);
        QCOMPARE(r.firstViolationSeconds, lasted);
        QCOMPARE(r.unit, QStringLiteral("м/с"));
    }

    // Against a reference recording: each sample is compared with the reference at the same model
    // time (linear between its lines), the largest deviation is the worst, samples outside the
    // reference's time span are not compared, and the reference on the run's times comes back for
    // the chart.
    void followsAReference()
    {
        Limit l = limit(kNone, kNone);
        // Neither minimum nor maximum is set: the permitted deviation of 0.5 to either side is the
        // whole limit. The file named is not opened, as the reference series is handed over
        // directly.
        l.reference = ReferenceBound{QStringLiteral("unused.csv"), 0.5};
        Series run;
        run.startSeconds = 10; // the run's archive starts at model time 10 s
        run.seconds = {0, 1, 2, 3, 4};
        run.values = {100, 101.2, 102, 104, 200};
        Series reference;
        reference.startSeconds = 9; // the reference's one second earlier, and ends at 13 s
        reference.seconds = {0, 1, 1, 2, 4};
        // In model time the reference has 100 at 10 s, 102 at 11 s and 104 at 13 s, which puts 103
        // at 12 s. The run's 100, 101.2, 102 and 104 thus deviate by 0, -0.8, -1 and 0.
        reference.values = {0, 99, 100, 102, 104}; // at 10 s it stood (a pause): its last line holds
        const LimitResult r = evaluateLimit(l, run, reference);
        // The reference comes back on the run's own clock, starting at 0, and without the run's
        // last sample: that one is at model time 14 s, after the reference's end at 13 s.
        QCOMPARE(r.reference.seconds, (QVector<double>{0, 1, 2, 3}));
        QCOMPARE(r.reference.values, (QVector<double>{100, 102, 103, 104}));
        QVERIFY(!r.passed);
        QCOMPARE(r.violations, 2); // -0.8 at 1 s and -1 at 2 s; 200 at 4 s is past the reference
        // The deviation keeps its sign, so a run below its reference is measured against -0.5. The
        // margin is 0.5 - 1 = -0.5, or -100 % of the permitted deviation.
        QCOMPARE(r.worst, -1.0);
        QCOMPARE(r.worstAt, 2.0);
        QCOMPARE(r.bound, -0.5);
        QCOMPARE(r.margin, -0.5);
        QCOMPARE(r.marginPercent, -100.0);
        QCOMPARE(r.firstViolationAt, 1.0);
        // Outside from 1 s until the sample at 3 s, which agrees with the reference again.
        QCOMPARE(r.firstViolationSeconds, 2.0);
        // No common model time: nothing shows it held.
        run.startSeconds = 100;
        const LimitResult apart = evaluateLimit(l, run, reference);
        QVERIFY(apart.noData && !apart.passed);
    }

    void resultsGiveVerdictsAndFiles()
    {
        CampaignResult c;
        c.name = QStringLiteral("demo");
        c.start = QDateTime(QDate(2026, 12, 21), QTime(10, 5, 7));
        c.end = c.start.addSecs(90);
        RunResult pass, fail, error;
        pass.name = QStringLiteral("day");
        // The result comes from the real evaluation of the same limit, so limit and result belong
        // together. 2 stays under 5 here; in the failing run 9 exceeds it.
        pass.limits.append({limit(kNone, 5.0), evaluateLimit(limit(kNone, 5.0), series({1, 2}))});
        pass.recorded.insert(pass.limits.first().limit.parameter.key(), series({1, 2}));
        // The name holds all three characters that XML and HTML reserve, so the JUnit file and the
        // page must both escape it.
        fail.name = QStringLiteral("night <&>");
        fail.limits.append({limit(kNone, 5.0), evaluateLimit(limit(kNone, 5.0), series({1, 9, 2}))});
        fail.recorded.insert(fail.limits.first().limit.parameter.key(), series({1, 9, 2}));
        fail.expectations.append({QStringLiteral("stations IC_Got"), true, QStringLiteral("IC_Got 1"), QString()});
        error.name = QStringLiteral("broken");
        error.error = QStringLiteral("load time-out");
        // The list takes copies: a change to one of the three runs after this line would not reach
        // the campaign.
        c.runs = {pass, fail, error};

        QCOMPARE(pass.verdict(), Verdict::Pass);
        QCOMPARE(fail.verdict(), Verdict::Fail);
        QCOMPARE(error.verdict(), Verdict::Error);
        // One run that did not pass is enough for exit status 1; a campaign of passing runs alone
        // gives 0.
        QCOMPARE(c.exitStatus(), 1);
        CampaignResult allPass;
        allPass.runs = {pass};
        QCOMPARE(allPass.exitStatus(), 0);
        QCOMPARE(resultsFolderName(c.name, c.start), QStringLiteral("demo-20261221-100507"));

        // The summary is parsed before it is compared, so neither the order of its keys nor its
        // spacing matters to the test.
        const QJsonObject summary = QJsonDocument::fromJson(summaryJson(c)).object();
        QCOMPARE(summary.value("passed").toInt(), 1);
        QCOMPARE(summary.value("failed").toInt(), 1);
        QCOMPARE(summary.value("errors").toInt(), 1);
        const QJsonArray runs = summary.value("runs").toArray();
        QCOMPARE(runs.at(1).toObject().value("verdict").toString(), QStringLiteral("fail"));
        const QJsonObject broken = runs.at(1).toObject().value("limits").toArray().at(0).toObject();
        QCOMPARE(broken.value("worst").toDouble(), 9.0);
        QCOMPARE(broken.value("worstAt").toDouble(), 1.0);
        QCOMPARE(runs.at(2).toObject().value("error").toString(), QStringLiteral("load time-out"));

        const QByteArray junit = junitXml(c);
        // The 6 tests fit three runs, two limits and one expectation. The expectation holds, so
        // the broken limit is the only failure, and the run that did not load is counted as an
        // error instead.
        QVERIFY(junit.contains("<testsuites name=\"demo\" tests=\"6\" failures=\"1\" errors=\"1\""));
        QVERIFY(junit.contains("<failure type=\"limit\" message=\"Главный, Zo ≤ 5: worst 9 at 1.00 s"));
        QVERIFY(junit.contains("name=\"demo.night &lt;&amp;&gt;\""));
        QVERIFY(junit.contains("<error type=\"run-error\" message=\"load time-out\""));

        const QByteArray html = reportHtml(c);
        QVERIFY(html.contains("night &lt;&amp;&gt;"));
        // One chart for each of the two runs with a limit and recorded values; the run that did
        // not load has neither.
        QCOMPARE(html.count("data:image/png;base64,"), 2);
        QVERIFY(html.contains(">PASS<") && html.contains(">FAIL<") && html.contains(">ERROR<"));
    }

    void chartShowsTheLimit()
    {
        // The limit line is drawn in red across the plot, above the values that stay under it.
        const Limit l = limit(kNone, 10.0);
        // The values end at 3 while the limit is 10, so the chart's scale has to reach beyond the
        // values for the line to be seen at all.
        const QImage chart = renderLimitChart(QStringLiteral("Zo"), series({0, 1, 2, 3}), {l, evaluateLimit(l, series({0, 1, 2, 3}))}, QSize(400, 200));
        QCOMPARE(chart.size(), QSize(400, 200));
        int red = 0;
        for (int y = 0; y < chart.height(); ++y) {
            // A line across the plot crosses the middle column at whatever height it is drawn, so
            // scanning that one column is enough. The thresholds leave room for edges blended with
            // the background.
            const QRgb px = chart.pixel(chart.width() / 2, y);
            red += qRed(px) > 150 && qGreen(px) < 80 && qBlue(px) < 80;
        }
        QVERIFY(red >= 1);
    }
};

// Not the guiless form: painting text into a QImage needs a GUI application object.
QTEST_MAIN(CampaignLimitsTest)
#include "tst_campaign_limits.moc"

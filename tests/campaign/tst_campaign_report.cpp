// The report as a person reads it: per check its requirement, bound, worst value with its unit and
// time, margin, first violation and a red FAIL on a failing row; the header's build, commit, host,
// campaign file, wall-clock total and exit status; per run its load time, step lines and links to
// its raw files; and charts that keep the values' own spread in view, shade what was outside and
// draw a reference; the ground track of each run with its broken limits marked where they broke.

#include "CampaignSample.h"
#include "campaign/ArchiveSeries.h"
#include "campaign/ReportPage.h"
#include "situation/SituationPainter.h"
#include "viewer/ArchiveWriter.h"
#include "viewer/ViewerFeed.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace campaign;

Q_DECLARE_METATYPE(campaign::LimitOutcome)
Q_DECLARE_METATYPE(campaign::Series)

namespace {

Limit limit(std::optional<double> min, std::optional<double> max, double from = 0, const QString &id = QString())
{
    Limit l;
    l.parameter.object = QStringLiteral("Главный_объект");
    l.parameter.parameter = QStringLiteral("dh");
    l.minimum = min;
    l.maximum = max;
    l.fromSeconds = from;
    l.id = id;
    return l;
}

LimitResult seen(double worst, double at, double bound, double margin, double percent, int violations = 0, double firstAt = -1,
                 double firstSeconds = 0)
{
    LimitResult r;
    r.noData = false;
    r.passed = violations == 0;
    r.worst = worst;
    r.worstAt = at;
    r.bound = bound;
    r.margin = margin;
    r.marginPercent = percent;
    r.violations = violations;
    r.firstViolationAt = firstAt;
    r.firstViolationSeconds = firstSeconds;
    r.unit = QStringLiteral("m");
    return r;
}

QString html(const CampaignResult &c)
{
    return QString::fromUtf8(reportHtml(c));
}

CampaignResult oneRun(const QVector<LimitOutcome> &limits)
{
    CampaignResult c;
    c.name = QStringLiteral("t");
    RunResult r;
    r.name = QStringLiteral("r");
    r.folder = QStringLiteral("01-r");
    r.limits = limits;
    c.runs = {r};
    return c;
}

/// Pixels of a chart that are of a colour.
int countPixels(const QImage &image, const std::function<bool(QRgb)> &is)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += is(image.pixel(x, y));
    return n;
}

bool valueBlue(QRgb p)
{
    return qBlue(p) > 150 && qRed(p) < 90 && qGreen(p) < 130;
}

/// A DD archive of the controlled object flying east at 100 m/s over the demo polygon, ten lines a
/// second from model time 5 s on (so the run's seconds and the model time differ); dh breaks 2 m/s
/// from 8 s to 10 s and from 14 s to 15 s of the run.
struct Flight {
    static constexpr qint64 kStartMs = 5000;
    static constexpr double kSeconds = 20;
    situation::LocalPlane plane{situation::GeoPoint{55.745, 37.61, 0}};

    static bool broken(double seconds) { return (seconds >= 8 && seconds < 10) || (seconds >= 14 && seconds < 15); }
    situation::EarthPoint at(double seconds) const { return plane.toEarth(situation::LocalPoint{100 * seconds, 0, 1000}); }

    QByteArray archive() const
    {
        QByteArray text = viewer::ArchiveWriter::header({viewer::ddObject(QStringLiteral("Главный_объект"))}, viewer::builtInVariant());
        for (int i = 0; i <= int(kSeconds * 10); ++i) {
            const double t = i / 10.0;
            double params[C1_PEVM_DD::kParameterCount] = {};
            const situation::EarthPoint p = at(t);
            params[0] = p.x;
            params[1] = p.y;
            params[2] = p.z;
            params[3] = 90;
            params[9] = broken(t) ? 4 : 0;
            text += QByteArray::number(kStartMs + i * 100) + ';';
            for (double v : params)
                text += viewer::ArchiveWriter::formatNumber(v) + ';';
            text += "\r\n";
        }
        return text;
    }
};

/// A run as the driver leaves it: its archives in its folder, the dh limit evaluated over them.
CampaignResult flightRun(const QString &folder, const QMap<QString, QByteArray> &files)
{
    CampaignResult c = oneRun({});
    c.folder = folder;
    RunResult &r = c.runs[0];
    r.durationSeconds = Flight::kSeconds;
    const QDir dir(QDir(folder).filePath(r.folder));
    dir.mkpath(QStringLiteral("."));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        sample::keepFile(dir.filePath(it.key()), it.value());
    Limit dh = limit({}, 2.0, 0, QStringLiteral("REQ-4"));
    const QString dd = dir.filePath(QStringLiteral("dd-flight.csv"));
    r.recorded.insert(dh.parameter.key(), QFileInfo(dd).isFile() ? readSeries(dd, dh.parameter) : Series());
    r.limits.append({dh, evaluateLimit(dh, r.recorded.value(dh.parameter.key()))});
    return c;
}

/// The situation drawing's limit mark (pure red) and the controlled object's track (a lighter,
/// translucent red over the ground's colour), told apart.
bool markColour(QRgb p)
{
    return qRed(p) > 190 && qGreen(p) < 40 && qBlue(p) < 40;
}
bool trackColour(QRgb p)
{
    return qRed(p) - qGreen(p) > 40 && qRed(p) - qBlue(p) > 40 && !markColour(p);
}

/// Plotter's archive of objects standing still at geodetic points (latitude, longitude), over the
/// flight's time.
QByteArray standingObjects(const QVector<QPair<QString, QPointF>> &objects)
{
    const QList<QByteArray> ids{"Lat", "Lon", "Alt", "v", "Yaw", "Pitch", "Roll"};
    QByteArray text;
    for (const auto &o : objects)
        text += o.first.toUtf8() + ';';
    text += "\r\n";
    for (const QByteArray &id : ids)
        text += id + ';' + id + ";double;" + id + ";;-1000000,000000;1000000,000000\r\n";
    text += "Time";
    for (const auto &o : objects)
        for (const QByteArray &id : ids)
            text += ';' + o.first.toUtf8() + ", " + id;
    text += ";\r\n";
    for (int i = 0; i <= int(Flight::kSeconds); ++i) {
        text += QByteArray::number(Flight::kStartMs + i * 1000) + ';';
        for (const auto &o : objects)
            text += viewer::ArchiveWriter::formatNumber(o.second.x()) + ';' + viewer::ArchiveWriter::formatNumber(o.second.y())
                    + ";0,000000;0,000000;0,000000;0,000000;0,000000;";
        text += "\r\n";
    }
    return text;
}
QByteArray standingObject(const QString &name, double latitude, double longitude)
{
    return standingObjects({{name, QPointF(latitude, longitude)}});
}

/// A ground track's picture in a page (by its title); null when there is none.
QImage groundTrackOf(const QString &page, const QString &title = QStringLiteral("Ground track"))
{
    const QRegularExpression img(QStringLiteral("<img class=\"track\" alt=\"%1\" src=\"data:image/png;base64,([^\"]+)\">")
                                     .arg(QRegularExpression::escape(title)));
    const QRegularExpressionMatch m = img.match(page);
    return m.hasMatch() ? QImage::fromData(QByteArray::fromBase64(m.captured(1).toLatin1()), "PNG") : QImage();
}

} // namespace

class CampaignReportTest : public QObject {
    Q_OBJECT

private slots:
    void checkRows_data()
    {
        QTest::addColumn<LimitOutcome>("outcome");
        QTest::addColumn<QString>("row");
        QTest::newRow("broken, with its requirement")
            << LimitOutcome{limit({}, 2.0, 2, QStringLiteral("REQ-12")), seen(5, 15, 2, -3, -150, 93, 9, 9.2)}
            << QStringLiteral("<tr class=\"fail\"><td>REQ-12</td><td>Главный_объект, dh</td><td>≤ 2 from 2 s</td><td class=\"num\">5 m</td>"
                              "<td class=\"num\">15.00 s</td><td class=\"num\">-3 m (-150.0 %)</td><td>at 9.00 s, lasted 9.20 s; 93 samples "
                              "outside</td><td><span class=\"verdict\" style=\"background:#b3261e\">FAIL</span></td></tr>");
        QTest::newRow("held")
            << LimitOutcome{limit(-6.0, 6.0), seen(5, 15, 6, 1, 16.6667)}
            << QStringLiteral("<tr><td></td><td>Главный_объект, dh</td><td>-6 … 6</td><td class=\"num\">5 m</td><td class=\"num\">15.00 s</td>"
                              "<td class=\"num\">1 m (16.7 %)</td><td>—</td><td><span class=\"verdict\" style=\"background:#1b7f3b\">PASS</span></td></tr>");
        QTest::newRow("a bound of zero has no percentage")
            << LimitOutcome{limit(0.0, {}), seen(0.5, 1, 0, 0.5, NAN)}
            << QStringLiteral("<td class=\"num\">0.5 m</td><td class=\"num\">1.00 s</td><td class=\"num\">0.5 m</td><td>—</td>");
        QTest::newRow("no value recorded")
            << LimitOutcome{limit({}, 2.0), LimitResult()}
            << QStringLiteral("<tr class=\"fail\"><td></td><td>Главный_объект, dh</td><td>≤ 2</td><td class=\"num\">—</td><td class=\"num\">—</td>"
                              "<td class=\"num\">—</td><td>—</td><td><span class=\"verdict\" style=\"background:#b3261e\">FAIL</span> no value recorded</td></tr>");
        QTest::newRow("not a number")
            << LimitOutcome{limit({}, 2.0), seen(NAN, 3, 2, -INFINITY, -INFINITY, 1, 3, 0)}
            << QStringLiteral("<td class=\"num\">not a number</td><td class=\"num\">3.00 s</td><td class=\"num\">—</td><td>at 3.00 s, one sample; 1 samples outside</td>");
        Limit follow = limit({}, {});
        follow.reference = ReferenceBound{QStringLiteral("/архив/day-flight.csv"), 0.5};
        QTest::newRow("reference")
            << LimitOutcome{follow, seen(1.9, 6.8, 1.5, -0.4, -80, 11, 6.5, 1.1)}
            << QStringLiteral("<td>within ±0.5 of day-flight.csv<br><span class=\"muted path\">/архив/day-flight.csv</span></td>"
                              "<td class=\"num\">1.9 m, 0.9 m from the reference</td>");
    }
    void checkRows()
    {
        QFETCH(LimitOutcome, outcome);
        QFETCH(QString, row);
        const QString page = html(oneRun({outcome}));
        QVERIFY2(page.contains(row), qPrintable(page.mid(page.indexOf(QStringLiteral("<table class=\"checks\">")), 1500)));
    }

    void expectationRows()
    {
        CampaignResult c = oneRun({});
        c.runs[0].expectations = {{QStringLiteral("stations IC_Got"), false, QStringLiteral("IC_Got 0"), QStringLiteral("REQ-3")}};
        QVERIFY(html(c).contains(QStringLiteral("<tr class=\"fail\"><td>REQ-3</td><td>expect stations IC_Got</td><td colspan=\"5\">IC_Got 0</td>"
                                                "<td><span class=\"verdict\" style=\"background:#b3261e\">FAIL</span></td></tr>")));
    }

    void header_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("build") << QStringLiteral("<tr><th>Build</th><td>1.0.0 (v1.0-42-g3ea33c3)</td></tr>");
        QTest::newRow("commit") << QStringLiteral("<tr><th>Commit</th><td><code>3ea33c3b1f0d2a4e5c6b7a8d9e0f1a2b3c4d5e6f</code></td></tr>");
        QTest::newRow("host") << QStringLiteral("<tr><th>Host</th><td>stand-2</td></tr>");
        QTest::newRow("wall-clock") << QStringLiteral("<tr><th>Wall-clock total</th><td>3 min 12.0 s</td></tr>");
        QTest::newRow("exit status") << QStringLiteral("<tr><th>Exit status</th><td>1 (a run failed, could not run or was interrupted)</td></tr>");
        QTest::newRow("counts") << QStringLiteral("<tr><th>Runs</th><td>1 passed, 2 failed, 1 errors, 0 interrupted</td></tr>");
        QTest::newRow("the index beside it") << QStringLiteral("<a href=\"../index.html\">");
        QTest::newRow("the file, folded") << QStringLiteral("<details><summary>The campaign file as it ran (");
        QTest::newRow("the file's text, escaped") << QStringLiteral("&quot;name&quot;: &quot;day-by-hand&quot;,");
        QTest::newRow("load time in the runs' table") << QStringLiteral("<td class=\"num\">120.0 s</td><td class=\"num\">0.0 s</td><td>0 of 1 held</td>");
        QTest::newRow("the run's facts") << QStringLiteral("; loaded in 2.9 s; ran 20.2 s of 20 s</p>");
        QTest::newRow("step lines, folded") << QStringLiteral("<details><summary>Progress (6 lines)</summary><pre>run 2/4 &quot;night-schedule&quot;");
        QTest::newRow("a raw file") << QStringLiteral("<li><a href=\"02-night-schedule/dd-ORVEX_20270102.csv\">dd-ORVEX_20270102.csv</a> "
                                                      "<span class=\"muted\">DD archive, 12 bytes</span></li>");
        QTest::newRow("the journal") << QStringLiteral("<a href=\"04-night-at-sea/journal.log\">journal.log</a> <span class=\"muted\">the journal");
        QTest::newRow("a chart per limit, named with its requirement") << QStringLiteral("<img alt=\"REQ-20: Главный_объект, dh within ±0.5 of day-flight.csv — FAIL\"");
    }
    void header()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString page = html(sample::demoResult(dir.path()));
        QVERIFY2(page.contains(text), qPrintable(page.left(6000)));
    }

    // The sample as a browser shows it, kept where asked.
    void keepSampleForALook()
    {
        const QString keep = qEnvironmentVariable("ORVEX_CAMPAIGN_SAMPLE_DIR");
        if (keep.isEmpty())
            QSKIP("ORVEX_CAMPAIGN_SAMPLE_DIR is not set: the sample report is not kept");
        const QString folder = QDir(keep).filePath(resultsFolderName(QStringLiteral("demo"), sample::kStart()));
        QVERIFY(QDir().mkpath(folder));
        const CampaignResult c = sample::demoResult(folder);
        sample::keepFile(QDir(folder).filePath(QStringLiteral("report.html")), reportHtml(c));
        sample::keepFile(QDir(folder).filePath(QStringLiteral("summary.json")), summaryJson(c));
        sample::keepFile(QDir(folder).filePath(QStringLiteral("junit.xml")), junitXml(c));
    }

    // Names a run or a file may carry ('#', '%', '&', spaces) stay links to that file.
    void rawFileLinksAreEncoded()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        CampaignResult c = oneRun({});
        c.folder = dir.path();
        c.runs[0].folder = QStringLiteral("01-a#b %1&c");
        QVERIFY(QDir(dir.path()).mkpath(c.runs[0].folder));
        sample::keepFile(QDir(dir.filePath(c.runs[0].folder)).filePath(QStringLiteral("journal.log")), "x");
        const QString page = html(c);
        QVERIFY2(page.contains(QStringLiteral("<a href=\"01-a%23b%20%251%26c/journal.log\">journal.log</a>")), qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("<a href=\"#01-a%23b%20%251%26c\">r</a>")));
        QVERIFY(page.contains(QStringLiteral("<h2 id=\"01-a#b %1&amp;c\">")));
    }

    void operatorAndInterruption()
    {
        CampaignResult c = oneRun({});
        c.runs[0].interfered = QStringLiteral("ПАУЗА pressed at 11.0 s");
        c.runs[0].interrupted = QStringLiteral("Ctrl+C");
        c.runs[0].retries = QStringList{QStringLiteral("load time-out"), QStringLiteral("load time-out")};
        c.interrupted = QStringLiteral("Ctrl+C; 1 of 2 runs not run");
        const QString page = html(c);
        QVERIFY(page.contains(QStringLiteral("<tr><th>Stopped</th><td>Ctrl+C; 1 of 2 runs not run</td></tr>")));
        QVERIFY(page.contains(QStringLiteral("<p class=\"note\"><b>The operator changed the run:</b> ПАУЗА pressed at 11.0 s</p>")));
        QVERIFY(page.contains(QStringLiteral("<p class=\"note\"><b>Interrupted:</b>")));
        QVERIFY(page.contains(QStringLiteral("started again 2 times after errors of the stand")));
        QVERIFY(page.contains(QStringLiteral(">INTERRUPTED</span>")));
    }

    // The track lies where the archive's positions are, and the broken limit is marked on it where
    // it broke (its first violation at 8 s of the run, its next excursion at 14 s: model time 13 s
    // and 19 s), not at those seconds counted from model time 0 nor where it held. With the scene
    // far away (an object of Plotter's 600 km off) the whole picture holds the flight in a few
    // pixels: its close-up shows the same.
    void groundTrackMarksWhereTheLimitBroke_data()
    {
        QTest::addColumn<bool>("farScene");
        QTest::addColumn<QString>("picture");
        QTest::newRow("alone") << false << QStringLiteral("Ground track");
        QTest::newRow("the scene far away") << true << QStringLiteral("Ground track, close-up of Главный_объект");
    }
    void groundTrackMarksWhereTheLimitBroke()
    {
        QFETCH(bool, farScene);
        QFETCH(QString, picture);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Flight flight;
        QMap<QString, QByteArray> files{{QStringLiteral("dd-flight.csv"), flight.archive()}};
        if (farScene)
            files.insert(QStringLiteral("plotter-scene.csv"), standingObject(QStringLiteral("Beacon"), 59.93, 30.25));
        const QString page = html(flightRun(dir.path(), files));
        QVERIFY(!groundTrackOf(page).isNull());
        const QImage track = groundTrackOf(page, picture);
        QVERIFY2(!track.isNull(), qPrintable(page.left(4000)));
        QVERIFY(page.contains(QStringLiteral("REQ-4 dh at 8.00 s")));
        // The same drawing's frame over the same positions gives where each moment is on the picture.
        situation::SituationModel model;
        model.setTrackMinutes(1);
        for (int i = 0; i <= int(Flight::kSeconds * 10); ++i)
            model.place(QStringLiteral("Главный_объект"), situation::ObjectKind::Controlled, flight.at(i / 10.0), Flight::kStartMs + i * 100);
        const situation::ViewTransform view = situation::fitAll(model, track.size());
        const auto pixelsNear = [&](double seconds, const std::function<bool(QRgb)> &is) {
            const QPoint c = view.toScreen(model.plane().toLocal(flight.at(seconds))).toPoint();
            int n = 0;
            for (int y = c.y() - 5; y <= c.y() + 5; ++y)
                for (int x = c.x() - 5; x <= c.x() + 5; ++x)
                    n += track.valid(x, y) && is(track.pixel(x, y));
            return n;
        };
        for (double t : {2.0, 8.0, 11.5, 14.0})
            QVERIFY2(pixelsNear(t, trackColour) > 0, qPrintable(QStringLiteral("no track at %1 s").arg(t)));
        for (double t : {8.0, 14.0})
            QVERIFY2(pixelsNear(t, markColour) >= 8, qPrintable(QStringLiteral("no mark at %1 s").arg(t)));
        for (double t : {3.0, 11.5})
            QVERIFY2(pixelsNear(t, markColour) == 0, qPrintable(QStringLiteral("a mark at %1 s").arg(t)));
    }

    // A scene larger than a window's frame lays out at once: the report's picture is finished, every
    // name of 300 objects beside its symbol.
    void groundTrackOfALargeScene()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVector<QPair<QString, QPointF>> objects;
        for (int i = 0; i < 300; ++i)
            objects.append({QStringLiteral("o%1").arg(i), QPointF(55.70 + 0.006 * (i / 20), 37.50 + 0.012 * (i % 20))});
        const QString page = html(flightRun(dir.path(), {{QStringLiteral("plotter-scene.csv"), standingObjects(objects)}}));
        const QImage track = groundTrackOf(page);
        QVERIFY2(!track.isNull(), qPrintable(page.left(4000)));
        situation::SituationModel model;
        for (const auto &o : objects)
            model.place(o.first, situation::ObjectKind::Model, situation::GeoPoint{o.second.x(), o.second.y(), 0}, Flight::kStartMs);
        const situation::ViewTransform view = situation::fitAll(model, track.size());
        const auto dark = [](QRgb p) { return qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100; };
        QStringList nameless;
        for (const situation::SituationObject &o : model.objects()) {
            // The name starts a few pixels right of the symbol, over it.
            const QPoint at = view.toScreen(o.at).toPoint();
            int ink = 0;
            for (int y = at.y() - 14; y <= at.y() - 2; ++y)
                for (int x = at.x() + 8; x <= at.x() + 20; ++x)
                    ink += track.valid(x, y) && dark(track.pixel(x, y));
            if (ink < 3)
                nameless.append(o.name);
        }
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QLatin1Char(' '))));
    }

    // Whatever the archives are, the report is built, and says what the ground track lacks.
    void groundTrackNotes_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("no archive") << QStringList() << false
                                    << QStringList{QStringLiteral("No ground track: the run recorded no position (its folder holds no archive).")};
        QTest::newRow("an unreadable archive") << QStringList{QStringLiteral("dd-flight.csv:garbage")} << false
                                               << QStringList{QStringLiteral("dd-flight.csv cannot be read: "),
                                                              QStringLiteral("No ground track: none of the run's archives could be read.")};
        QTest::newRow("the torn last line of an interrupted run") << QStringList{QStringLiteral("dd-flight.csv:torn")} << true << QStringList{};
        QTest::newRow("one of two unreadable") << QStringList{QStringLiteral("dd-flight.csv:flight"), QStringLiteral("plotter-p.csv:garbage")} << true
                                               << QStringList{QStringLiteral("plotter-p.csv cannot be read: ")};
    }
    void groundTrackNotes()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, picture);
        QFETCH(QStringList, notes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QMap<QString, QByteArray> contents;
        for (const QString &f : files) {
            const QStringList parts = f.split(QLatin1Char(':'));
            const QByteArray flight = Flight().archive();
            contents.insert(parts.at(0), parts.at(1) == QLatin1String("flight") ? flight
                                         : parts.at(1) == QLatin1String("torn") ? flight.left(flight.size() - 40)
                                                                                 : QByteArray("Time;Lat\n0;x\n"));
        }
        const QString page = html(flightRun(dir.path(), contents));
        QVERIFY(page.endsWith(QStringLiteral("</body></html>\n")));
        QVERIFY(page.contains(QStringLiteral("<table class=\"checks\">")));
        QCOMPARE(!groundTrackOf(page).isNull(), picture);
        QStringList seen;
        for (auto it = QRegularExpression(QStringLiteral("<p class=\"muted\">[^<]*")).globalMatch(page); it.hasNext();)
            seen.append(it.next().captured());
        for (const QString &note : notes)
            QVERIFY2(page.contains(QStringLiteral("<p class=\"muted\">") + note), qPrintable(seen.join(QLatin1Char('\n'))));
    }

    // The value axis: the values' own spread, with a bound only where taking it in keeps the
    // curve readable; a bound the values cross is always in it.
    void chartRange_data()
    {
        QTest::addColumn<Series>("values");
        QTest::addColumn<LimitOutcome>("outcome");
        QTest::addColumn<bool>("minimumShown");
        QTest::addColumn<bool>("maximumShown");
        const Series alt = sample::series(15, [](double t) { return 480 + 30 * std::sin(t); });
        QTest::newRow("far bounds stay out") << alt << LimitOutcome{limit(0.0, 20000.0), LimitResult()} << false << false;
        QTest::newRow("a near bound is in") << alt << LimitOutcome{limit(400.0, 20000.0), LimitResult()} << true << false;
        QTest::newRow("the nearer one of two") << alt << LimitOutcome{limit(0.0, 560.0), LimitResult()} << false << true;
        QTest::newRow("a crossed bound is in") << alt << LimitOutcome{limit({}, 500.0), LimitResult()} << true << true;
        const Series flat = sample::series(5, [](double) { return 0.0; });
        QTest::newRow("a flat curve shows both") << flat << LimitOutcome{limit(-6.0, 6.0), LimitResult()} << true << true;
        QTest::newRow("no values: the bounds") << Series() << LimitOutcome{limit(-6.0, 6.0), LimitResult()} << true << true;
    }
    void chartRange()
    {
        QFETCH(Series, values);
        QFETCH(LimitOutcome, outcome);
        QFETCH(bool, minimumShown);
        QFETCH(bool, maximumShown);
        const ChartRange range = campaign::chartRange(values, outcome);
        QCOMPARE(range.minimumShown, minimumShown);
        QCOMPARE(range.maximumShown, maximumShown);
        double lo = INFINITY, hi = -INFINITY;
        for (double v : values.values) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (hi > lo)
            QVERIFY2((hi - lo) / (range.hi - range.lo) >= 0.2, qPrintable(QStringLiteral("%1 … %2").arg(range.lo).arg(range.hi)));
    }

    // What a chart shows: a curve that fills its height (not flattened against far limits), the
    // excursion shaded only where the limit broke, the reference drawn only for a reference limit.
    void chartMarks()
    {
        const QSize size(820, 300);
        const Series alt = sample::series(15, [](double t) { return 480 + 30 * std::sin(t); });
        const Limit wide = limit(0.0, 20000.0);
        const QImage held = renderLimitChart(QStringLiteral("alt"), alt, {wide, evaluateLimit(wide, alt)}, size);
        // The blue curve spans most of the plot's height.
        int top = size.height(), bottom = 0;
        for (int y = 0; y < held.height(); ++y)
            for (int x = 90; x < held.width() - 30; ++x)
                if (valueBlue(held.pixel(x, y))) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        QVERIFY2(bottom - top > (size.height() - 94) / 2, qPrintable(QStringLiteral("curve from %1 to %2").arg(top).arg(bottom)));

        // Columns of the plot tinted red over most of its height.
        const auto shadedColumns = [](const QImage &chart) {
            int columns = 0;
            for (int x = 0; x < chart.width(); ++x) {
                int tinted = 0;
                for (int y = 0; y < chart.height(); ++y) {
                    const QRgb p = chart.pixel(x, y);
                    tinted += qRed(p) > 225 && qGreen(p) > 195 && qGreen(p) < 235 && qBlue(p) > 190 && qBlue(p) < 230 && qRed(p) - qGreen(p) > 15;
                }
                columns += tinted > chart.height() / 3;
            }
            return columns;
        };
        QCOMPARE(shadedColumns(held), 0);
        const Limit narrow = limit({}, 500.0);
        const QImage broken = renderLimitChart(QStringLiteral("alt"), alt, {narrow, evaluateLimit(narrow, alt)}, size);
        QVERIFY2(shadedColumns(broken) > 100, qPrintable(QString::number(shadedColumns(broken))));

        const auto green = [](QRgb p) { return qGreen(p) > 100 && qRed(p) < 90 && qBlue(p) < 90; };
        QCOMPARE(countPixels(broken, green), 0);
        Limit follow = limit({}, {});
        follow.reference = ReferenceBound{QStringLiteral("ref.csv"), 5};
        LimitOutcome o{follow, evaluateLimit(follow, alt)};
        o.result.reference = sample::series(15, [](double t) { return 478 + 30 * std::sin(t); });
        QVERIFY(countPixels(renderLimitChart(QStringLiteral("alt"), alt, o, size), green) > 200);

        // A run that repeats its reference exactly (a replay of the recording it is checked
        // against): the reference is still seen over the values, and the largest deviation is
        // marked on the curve, not at the deviation's own value far below it.
        LimitOutcome same{follow, evaluateLimit(follow, alt, alt)};
        const QImage repeated = renderLimitChart(QStringLiteral("alt"), alt, same, size);
        QVERIFY2(countPixels(repeated, green) > 200, qPrintable(QString::number(countPixels(repeated, green))));
        const auto red = [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 80 && qBlue(p) < 80; };
        const QImage plot = repeated.copy(84, 48, size.width() - 104, size.height() - 94); // the legend has a red dot too
        QVERIFY2(countPixels(plot, red) > 30, qPrintable(QString::number(countPixels(plot, red))));
    }
};

QTEST_MAIN(CampaignReportTest)
#include "tst_campaign_report.moc"

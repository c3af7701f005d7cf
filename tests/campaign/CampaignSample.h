#pragma once
// The demo campaign's results as a person would find them after a run: demo/campaigns/demo.json's
// runs and limits (a requirement id on some, a reference recording on one) with hand-made values, a
// broken limit, a run that could not load, step lines and raw files. The report, JUnit and summary
// tests read it; the report test keeps its page in ORVEX_CAMPAIGN_SAMPLE_DIR when that is set, to
// look at in a browser.

#include "campaign/CampaignFile.h"
#include "campaign/Results.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cmath>

namespace sample {

using namespace campaign;

inline const QDateTime kStart()
{
    return QDateTime(QDate(2027, 1, 2), QTime(8, 0, 5));
}

/// Samples at 10 per second over `seconds`.
template <typename F>
Series series(double seconds, F value)
{
    Series s;
    for (int i = 0; i <= int(seconds * 10); ++i) {
        s.seconds.append(i / 10.0);
        s.values.append(value(i / 10.0));
    }
    return s;
}

/// The nearest bound, the margin and how long the first violation lasted, as the evaluation gives
/// them, worked out here from the samples.
inline LimitOutcome outcome(const Limit &limit, const Series &s, const QString &unit, const Series &reference = Series())
{
    // A reference limit is evaluated against the reference given here, not a file read from disk.
    LimitOutcome o{limit, limit.reference ? evaluateLimit(limit, s, reference) : evaluateLimit(limit, s)};
    LimitResult &r = o.result;
    r.unit = unit;
    r.reference = reference;
    const auto outside = [&](int i) {
        const double v = s.values.at(i);
        if (s.seconds.at(i) < limit.fromSeconds)
            return false;
        if (limit.reference)
            return std::fabs(v - reference.values.at(i)) > limit.reference->tolerance;
        return (limit.minimum && v < *limit.minimum) || (limit.maximum && v > *limit.maximum);
    };
    if (limit.reference) {
        // The largest deviation from the reference is the worst.
        double most = -1;
        r.violations = 0;
        r.firstViolationAt = -1;
        for (int i = 0; i < s.values.size(); ++i) {
            const double d = std::fabs(s.values.at(i) - reference.values.at(i));
            if (d > most) {
                most = d;
                r.worst = s.values.at(i);
                r.worstAt = s.seconds.at(i);
                r.bound = reference.values.at(i) + (s.values.at(i) >= reference.values.at(i) ? 1 : -1) * limit.reference->tolerance;
            }
            if (outside(i) && r.violations++ == 0)
                r.firstViolationAt = s.seconds.at(i);
        }
        r.margin = limit.reference->tolerance - most;
        r.marginPercent = r.margin / limit.reference->tolerance * 100;
        r.passed = r.violations == 0;
    } else {
        const double toMin = limit.minimum ? r.worst - *limit.minimum : INFINITY;
        const double toMax = limit.maximum ? *limit.maximum - r.worst : INFINITY;
        r.bound = toMin <= toMax ? *limit.minimum : *limit.maximum;
        r.margin = std::min(toMin, toMax);
        r.marginPercent = r.bound != 0 ? r.margin / std::fabs(r.bound) * 100 : NAN;
    }
    for (int i = 0; i < s.values.size(); ++i)
        if (s.seconds.at(i) == r.firstViolationAt) {
            int j = i;
            while (j + 1 < s.values.size() && outside(j + 1))
                ++j;
            r.firstViolationSeconds = s.seconds.at(std::min(j + 1, int(s.values.size()) - 1)) - r.firstViolationAt;
            break;
        }
    return o;
}

inline void keepFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

/// The demo's results; with `folder`, the results folder holds the runs' raw files too.
inline CampaignResult demoResult(const QString &folder = QString())
{
    const QString file = QStringLiteral(ORVEX_SOURCE_DIR "/demo/campaigns/demo.json");
    Campaign campaign;
    QString error;
    if (!readCampaign(file, QStringLiteral(ORVEX_SOURCE_DIR "/demo"), campaign, error))
        qFatal("%s", qPrintable(error));
    CampaignResult c;
    c.name = campaign.name;
    c.file = file;
    c.start = kStart();
    c.end = kStart().addSecs(192);
    c.build = QStringLiteral("1.0.0 (v1.0-42-g3ea33c3)");
    c.commit = QStringLiteral("3ea33c3b1f0d2a4e5c6b7a8d9e0f1a2b3c4d5e6f");
    c.host = QStringLiteral("stand-2");
    QFile text(file);
    if (text.open(QIODevice::ReadOnly))
        c.fileText = text.readAll();
    c.folder = folder;

    const auto base = [&](int index, double loadSeconds) {
        const Run &run = campaign.runs.at(index);
        RunResult r;
        r.name = run.name;
        r.configuration = run.configuration;
        r.ic = run.ic;
        r.mode = run.mode;
        r.plannedSeconds = run.durationSeconds;
        r.durationSeconds = run.durationSeconds + 0.2;
        r.loadSeconds = loadSeconds;
        r.start = kStart().addSecs(5 + index * 40);
        r.folder = runFolderName(index + 1, run.name);
        r.progress << QStringLiteral("run %1/4 \"%2\": configuration \"%3\", IC %4").arg(QString::number(index + 1), run.name, run.configuration, run.ic)
                   << QStringLiteral("  IC %1").arg(run.ic) << QStringLiteral("  load")
                   << QStringLiteral("  loaded in %1 s").arg(loadSeconds, 0, 'f', 1) << QStringLiteral("  running");
        return r;
    };

    // Day by hand: the altitude well inside its wide limits.
    RunResult day = base(0, 3.4);
    const Series alt = series(15, [](double t) { return 480 + 30 * std::sin(t / 2.2) + 4 * std::sin(t * 3); });
    Limit altLimit = campaign.runs.at(0).limits.at(0);
    altLimit.id = QStringLiteral("REQ-7");
    day.limits = {outcome(altLimit, alt, QStringLiteral("m"))};
    day.recorded.insert(altLimit.parameter.key(), alt);
    day.expectations = {{QStringLiteral("stations IC_Got"), true, QStringLiteral("IC_Got 1 in the stations' combined answer"), QStringLiteral("REQ-3")},
                        {QStringLiteral("programs running"), true, QStringLiteral("every remote program ran"), QString()}};

    // Night on a schedule: dh climbs past its bound of 2 after 2 s.
    RunResult night = base(1, 2.9);
    const auto climb = [](double t) { return 0.3 * t * (1 + 0.05 * std::sin(t * 4)) - 0.4; };
    const Series dh = series(20, [climb](double t) { return t < 18 ? climb(t) : climb(18) - 2 * (t - 18); });
    Limit wide = campaign.runs.at(1).limits.at(0);
    Limit narrow = campaign.runs.at(1).limits.at(1);
    narrow.id = QStringLiteral("REQ-12");
    night.limits = {outcome(wide, dh, QStringLiteral("m")), outcome(narrow, dh, QStringLiteral("m"))};
    night.recorded.insert(wide.parameter.key(), dh);
    night.expectations = {{QStringLiteral("stations IC_Got"), true, QStringLiteral("IC_Got 1 in the stations' combined answer"), QStringLiteral("REQ-3")}};

    // The day's replay against the recording of an earlier campaign: dh strays for a second.
    RunResult replay = base(2, 3.1);
    const Series psi = series(14, [](double t) { return 42 + 6 * t; });
    const Series recorded = series(14, [](double t) { return 1.2 * std::sin(t / 1.5) + (t > 6.2 && t < 7.4 ? 0.9 * std::sin((t - 6.2) / 1.2 * 3.14159265358979) : 0); });
    const Series reference = series(14, [](double t) { return 1.2 * std::sin(t / 1.5); });
    Limit follow;
    follow.parameter = campaign.runs.at(2).limits.at(1).parameter;
    follow.reference = ReferenceBound{QStringLiteral(ORVEX_SOURCE_DIR "/demo/campaigns/replays/day-flight.csv"), 0.5};
    follow.id = QStringLiteral("REQ-20");
    replay.limits = {outcome(campaign.runs.at(2).limits.at(0), psi, QStringLiteral("deg")),
                     outcome(campaign.runs.at(2).limits.at(1), recorded, QStringLiteral("m")),
                     outcome(follow, recorded, QStringLiteral("m"), reference)};
    replay.recorded.insert(campaign.runs.at(2).limits.at(0).parameter.key(), psi);
    replay.recorded.insert(follow.parameter.key(), recorded);
    replay.expectations = {{QStringLiteral("stations IC_Got"), true, QStringLiteral("IC_Got 1 in the stations' combined answer"), QString()}};

    // A fourth run whose IC never loaded: the whole load time-out was waited.
    RunResult stuck = base(0, 120.0);
    stuck.name = QStringLiteral("night-at-sea");
    stuck.ic = QStringLiteral("Gulf_night.xml");
    stuck.folder = runFolderName(4, stuck.name);
    stuck.start = kStart().addSecs(125);
    stuck.durationSeconds = 0;
    stuck.error = QStringLiteral("load time-out: not loaded after 120 s (state init)");
    stuck.limits = {LimitOutcome{altLimit, LimitResult()}};
    stuck.progress = QStringList{QStringLiteral("run 4/4 \"night-at-sea\": configuration \"Демо без ДД\", IC Gulf_night.xml"),
                                 QStringLiteral("  load"), QStringLiteral("  ERROR: ") + stuck.error};

    c.runs = {day, night, replay, stuck};
    for (RunResult &r : c.runs)
        r.progress << QStringLiteral("  verdict %1").arg(verdictName(r.verdict()).toUpper());

    if (!folder.isEmpty()) {
        for (const RunResult &r : c.runs) {
            const QDir dir(QDir(folder).filePath(r.folder));
            if (!QDir().mkpath(dir.path()))
                qFatal("cannot make %s", qPrintable(dir.path()));
            keepFile(dir.filePath(QStringLiteral("journal.log")), "08:00:09 Загрузка НУ\n");
            if (!r.error.isEmpty())
                continue;
            keepFile(dir.filePath(QStringLiteral("plotter-Plotter_20270102.csv")), "Time;Lat\n0;43.1\n");
            keepFile(dir.filePath(QStringLiteral("station-last-packet.txt")), "IC_Got=1\n");
            keepFile(dir.filePath(QStringLiteral("sent-to-stations.bin")), QByteArray(64, '\x01'));
            if (r.mode == RunMode::Protocol) {
                keepFile(dir.filePath(QStringLiteral("dd-ORVEX_20270102.csv")), "Time;dh\n0;0\n");
                keepFile(dir.filePath(QStringLiteral("ddpartner.log")), "ddpartner: sending\n");
            }
        }
    }
    return c;
}

} // namespace sample

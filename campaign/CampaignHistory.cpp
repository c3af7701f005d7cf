/*
 * Turns the summary.json in each results folder into plain records, then either renders the
 * records as one HTML page or compares two of them line by line. Both paths start at
 * readStoredCampaign, which never aborts: a folder it cannot read comes back with problem set, and
 * callers must test that before trusting the other fields. The page lists such folders with their
 * reason, while the comparison stops at them. Checks carry a key made while reading, and the
 * comparison pairs them by that key and runs by name. Nothing is kept between calls, so each one
 * sees the folders as they are on disk.
 */
#include "campaign/CampaignHistory.h"

#include "campaign/Results.h"
#include "common/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace campaign {

namespace {

// A summary is a few kilobytes per run; anything past this is not one.
constexpr qint64 kMaxSummaryBytes = 64 * 1024 * 1024;

// Text from summaries and folder names goes through here before it enters the page. Double quotes
// are escaped too, which the title attributes rely on.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// The wording of a limit without its id. It also becomes the matching key when there is no id, so
// a change in this format stops such checks from pairing with those of summaries that carry no
// stored text.
QString checkText(const QJsonObject &l)
{
    const QString check = l.value(QStringLiteral("check")).toString();
    if (!check.isEmpty())
        return check;
    // Summaries written before checks carried their text.
    QString text = l.value(QStringLiteral("object")).toString() + QStringLiteral(", ") + l.value(QStringLiteral("parameter")).toString();
    // Presence is tested, not the value, so a bound of 0 is still written. An object Obj with
    // parameter dh, max 2 and from 2 gives "Obj, dh max 2 from 2 s".
    if (l.contains(QStringLiteral("min")))
        text += QStringLiteral(" min %1").arg(l.value(QStringLiteral("min")).toDouble());
    if (l.contains(QStringLiteral("max")))
        text += QStringLiteral(" max %1").arg(l.value(QStringLiteral("max")).toDouble());
    if (l.value(QStringLiteral("from")).toDouble() > 0)
        text += QStringLiteral(" from %1 s").arg(l.value(QStringLiteral("from")).toDouble());
    return text;
}

// The worst value at six significant digits with its unit, so 0.123456789 in m reads "0.123457 m".
// Without a number the note stands in for it, which is also how expectations get their text.
QString worstText(const StoredCheck &c)
{
    if (!c.worst)
        return c.note.isEmpty() ? QStringLiteral("no value") : c.note;
    const QString v = QString::number(*c.worst, 'g', 6);
    return c.unit.isEmpty() ? v : v + QLatin1Char(' ') + c.unit;
}

QString upper(const QString &verdict)
{
    return verdict.toUpper();
}

} // namespace

// Folder and path are filled before anything can fail, so an unreadable folder can still be
// listed, linked and named in an error. Each early return leaves the counts at zero and runs
// empty.
StoredCampaign readStoredCampaign(const QString &folder)
{
    StoredCampaign c;
    const QFileInfo info(folder);
    c.folder = info.fileName();
    c.path = info.absoluteFilePath();
    QFile file(QDir(folder).filePath(QStringLiteral("summary.json")));
    if (!file.exists()) {
        c.problem = QStringLiteral("no summary.json");
        return c;
    }
    // Tested before the file is opened, since readAll below takes the whole file into memory.
    if (file.size() > kMaxSummaryBytes) {
        c.problem = QStringLiteral("summary.json of %1 bytes is too large").arg(file.size());
        return c;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        c.problem = QStringLiteral("summary.json cannot be read: %1").arg(file.errorString());
        return c;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        c.problem = QStringLiteral("summary.json is not a summary: %1").arg(parseError.errorString());
        return c;
    }
    // From here on a missing or wrongly typed field is no error: texts become empty, counts 0, and
    // a start that is not an ISO date becomes an invalid one.
    const QJsonObject root = document.object();
    c.name = root.value(QStringLiteral("campaign")).toString();
    c.start = QDateTime::fromString(root.value(QStringLiteral("start")).toString(), Qt::ISODate);
    c.build = root.value(QStringLiteral("build")).toString();
    c.commit = root.value(QStringLiteral("commit")).toString();
    c.passed = root.value(QStringLiteral("passed")).toInt();
    c.failed = root.value(QStringLiteral("failed")).toInt();
    c.errors = root.value(QStringLiteral("errors")).toInt();
    c.interrupted = root.value(QStringLiteral("interruptedRuns")).toInt();
    // -1 marks a summary without an exit status, which the index shows as a dash, so it cannot be
    // mistaken for a real status of 0.
    c.exitStatus = root.value(QStringLiteral("exitStatus")).toInt(-1);
    for (const QJsonValue &rv : root.value(QStringLiteral("runs")).toArray()) {
        const QJsonObject r = rv.toObject();
        StoredRun run;
        run.name = r.value(QStringLiteral("name")).toString();
        run.verdict = r.value(QStringLiteral("verdict")).toString();
        run.folder = r.value(QStringLiteral("folder")).toString();
        for (const QJsonValue &lv : r.value(QStringLiteral("limits")).toArray()) {
            const QJsonObject l = lv.toObject();
            StoredCheck check;
            const QString id = l.value(QStringLiteral("id")).toString();
            check.text = id.isEmpty() ? checkText(l) : id + QLatin1Char(' ') + checkText(l);
            // With an id the key is the id alone, so REQ-12 still pairs after its bound was
            // edited. Without one the key is the whole text, and an edited bound makes the old
            // check appear only in A and the new one only in B.
            check.key = id.isEmpty() ? check.text : id;
            check.passed = l.value(QStringLiteral("passed")).toBool();
            // Anything but a number leaves worst unset, which keeps "no value" apart from a worst
            // value of 0.
            if (l.value(QStringLiteral("worst")).isDouble())
                check.worst = l.value(QStringLiteral("worst")).toDouble();
            check.note = l.value(QStringLiteral("note")).toString();
            check.unit = l.value(QStringLiteral("unit")).toString();
            run.checks.append(check);
        }
        // Expectations join the same list after the limits. They never have a worst value; what
        // was seen goes into the note, so a comparison reports a changed observation even when the
        // verdict is the same.
        for (const QJsonValue &ev : r.value(QStringLiteral("expectations")).toArray()) {
            const QJsonObject e = ev.toObject();
            StoredCheck check;
            const QString id = e.value(QStringLiteral("id")).toString();
            check.text = (id.isEmpty() ? QString() : id + QLatin1Char(' ')) + QStringLiteral("expect ") + e.value(QStringLiteral("what")).toString();
            check.key = id.isEmpty() ? check.text : id;
            check.passed = e.value(QStringLiteral("passed")).toBool();
            check.note = e.value(QStringLiteral("seen")).toString();
            run.checks.append(check);
        }
        c.runs.append(run);
    }
    return c;
}

QVector<StoredCampaign> readStoredCampaigns(const QString &root)
{
    QVector<StoredCampaign> campaigns;
    for (const QFileInfo &info : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        campaigns.append(readStoredCampaign(info.absoluteFilePath()));
    // By the time each started; a folder without a summary keeps its name's place.
    std::stable_sort(campaigns.begin(), campaigns.end(), [](const StoredCampaign &a, const StoredCampaign &b) {
        if (a.start.isValid() && b.start.isValid() && a.start != b.start)
            return a.start < b.start;
        return a.folder < b.folder;
    });
    return campaigns;
}

// Expects the campaigns oldest first, as readStoredCampaigns returns them: the table walks them
// backwards, while the first and last dates and the "Last" column take the order as given.
QByteArray campaignIndexHtml(const QVector<StoredCampaign> &campaigns)
{
    QString h = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>Campaigns</title>\n"
        "<style>body{font-family:sans-serif;margin:24px;color:#222;max-width:1100px}"
        "table{border-collapse:collapse;margin:8px 0 16px}td,th{border:1px solid #ccc;padding:4px 8px;text-align:left;vertical-align:middle}"
        "th{background:#f2f2f2}td{white-space:nowrap}td.num{text-align:right}.muted{color:#666}"
        ".verdict{color:#fff;border-radius:3px;padding:1px 6px;font-weight:bold;font-size:90%}"
        ".marks a,.marks span{display:inline-block;width:18px;height:18px;line-height:18px;margin:1px;border-radius:3px;color:#fff;"
        "text-align:center;font-size:11px;font-weight:bold;text-decoration:none}.marks span{background:#eee;color:#999}"
        "h2{margin-top:32px;border-bottom:1px solid #ddd}</style>\n</head><body>\n<h1>Campaigns</h1>\n");
    h += QStringLiteral("<table><tr><th>Started</th><th>Campaign</th><th>Build</th><th>Passed</th><th>Failed</th><th>Errors</th>"
                        "<th>Interrupted</th><th>Exit status</th><th>Results</th></tr>\n");
    // Newest first in the list; the rows of marks run oldest to newest.
    for (auto it = campaigns.crbegin(); it != campaigns.crend(); ++it) {
        const StoredCampaign &c = *it;
        if (!c.problem.isEmpty()) {
            // The dash, the seven spanned cells and the link fill the nine columns of the header;
            // a new column needs the span changed too. All values go into one arg call, which
            // substitutes in a single pass, so a percent sign in a name or link is not taken for a
            // placeholder.
            h += QStringLiteral("<tr><td>—</td><td colspan=\"7\" class=\"muted\">%1</td><td><a href=\"%2/\">%3</a></td></tr>\n")
                     .arg(esc(c.problem), linkPath({c.folder}), esc(c.folder));
            continue;
        }
        h += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td class=\"num\">%4</td><td class=\"num\">%5</td><td class=\"num\">%6</td>"
                            "<td class=\"num\">%7</td><td class=\"num\">%8</td><td><a href=\"%9\">%10</a></td></tr>\n")
                 .arg(esc(c.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))), esc(c.name), esc(c.build), QString::number(c.passed),
                      QString::number(c.failed), QString::number(c.errors), QString::number(c.interrupted),
                      c.exitStatus < 0 ? QStringLiteral("—") : QString::number(c.exitStatus), linkPath({c.folder, QStringLiteral("report.html")}),
                      esc(c.folder));
    }
    h += QStringLiteral("</table>\n");

    // Per campaign name, per run name: its verdicts over time.
    QStringList names;
    // Unreadable folders have no campaign name and would otherwise form a section with an empty
    // heading.
    for (const StoredCampaign &c : campaigns)
        if (c.problem.isEmpty() && !names.contains(c.name))
            names.append(c.name);
    for (const QString &name : names) {
        // Points into the caller's vector, which stays unchanged during the call. It is never
        // empty, because each name was taken from a readable campaign, so first() and last() below
        // are valid.
        QVector<const StoredCampaign *> history;
        QStringList runNames;
        for (const StoredCampaign &c : campaigns) {
            if (!c.problem.isEmpty() || c.name != name)
                continue;
            history.append(&c);
            // Collects run names over the whole history, so a run that was later renamed or
            // dropped keeps its row.
            for (const StoredRun &r : c.runs)
                if (!runNames.contains(r.name))
                    runNames.append(r.name);
        }
        h += QStringLiteral("<h2>%1</h2>\n<p class=\"muted\">%2 campaigns, %3 to %4; oldest left</p>\n<table>\n")
                 .arg(esc(name), QString::number(history.size()),
                      esc(history.first()->start.toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
                      esc(history.last()->start.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        h += QStringLiteral("<tr><th>Run</th><th>Verdicts, oldest first</th><th>Last</th></tr>\n");
        for (const QString &runName : runNames) {
            QString marks;
            for (const StoredCampaign *c : history) {
                // Of several runs with the same name in one campaign, the first one found gives
                // the mark.
                const auto run = std::find_if(c->runs.begin(), c->runs.end(), [&](const StoredRun &r) { return r.name == runName; });
                if (run == c->runs.end()) {
                    // A placeholder instead of nothing keeps one mark per campaign, so a given
                    // position means the same campaign in every row of the section.
                    marks += QStringLiteral("<span title=\"%1: not run\">·</span>").arg(esc(c->folder));
                    continue;
                }
                // The mark is the verdict's first letter, "pass" giving P, and links to the report
                // with the run's folder as the anchor.
                marks += QStringLiteral("<a href=\"%1\" style=\"background:%2\" title=\"%3: %4\">%5</a>")
                             .arg(linkPath({c->folder, QStringLiteral("report.html")}) + QLatin1Char('#') + linkPath({run->folder}),
                                  verdictColour(run->verdict), esc(c->folder), esc(upper(run->verdict)),
                                  esc(upper(run->verdict).left(1)));
            }
            // Looks only at the newest campaign of this name. A run missing there is shown as
            // such, not with an older verdict.
            const auto last = std::find_if(history.last()->runs.begin(), history.last()->runs.end(),
                                           [&](const StoredRun &r) { return r.name == runName; });
            h += QStringLiteral("<tr><td>%1</td><td class=\"marks\">%2</td><td>%3</td></tr>\n")
                     .arg(esc(runName), marks,
                          last != history.last()->runs.end()
                              ? QStringLiteral("<span class=\"verdict\" style=\"background:%1\">%2</span>")
                                    .arg(verdictColour(last->verdict), esc(upper(last->verdict)))
                              : QStringLiteral("<span class=\"muted\">not in the last</span>"));
        }
        h += QStringLiteral("</table>\n");
    }
    if (campaigns.isEmpty())
        h += QStringLiteral("<p class=\"muted\">No campaign has run yet.</p>\n");
    h += QStringLiteral("</body></html>\n");
    return h.toUtf8();
}

// Rebuilds the page from all the folders below root each time, so a removed results folder
// disappears from the index at the next write.
bool writeCampaignIndex(const QString &root, QString *error)
{
    return atomicwrite::replaceFile(QDir(root).filePath(QStringLiteral("index.html")), campaignIndexHtml(readStoredCampaigns(root)), error);
}

// The result tells whether both summaries could be read, not whether they agree; callers look at
// changes for that. Lines and changes are reset first, and error is written only on failure.
bool compareResults(const QString &a, const QString &b, QStringList &lines, int &changes, QString &error)
{
    lines.clear();
    changes = 0;
    const StoredCampaign before = readStoredCampaign(a);
    const StoredCampaign after = readStoredCampaign(b);
    // A is tested first, so when both are unreadable only A's reason is reported.
    for (const StoredCampaign *c : {&before, &after})
        if (!c->problem.isEmpty()) {
            error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(c->path), c->problem);
            return false;
        }
    const auto head = [](const char *which, const StoredCampaign &c) {
        return QStringLiteral("%1 %2: campaign %3, %4, build %5; %6 passed, %7 failed, %8 errors, %9 interrupted")
            .arg(QLatin1String(which), c.folder, c.name, c.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 c.build.isEmpty() ? QStringLiteral("unknown") : c.build, QString::number(c.passed), QString::number(c.failed),
                 QString::number(c.errors), QString::number(c.interrupted));
    };
    lines << head("A", before) << head("B", after);
    // Runs and checks match by name; a name given twice matches in its order.
    const auto indexOf = [](const QVector<StoredRun> &runs, const QString &name, int occurrence) {
        for (int i = 0; i < runs.size(); ++i)
            if (runs.at(i).name == name && occurrence-- == 0)
                return i;
        return -1;
    };
    QHash<QString, int> seen;
    // Marks the runs of B that found a partner; those left false are reported after the loop as
    // only in B.
    QVector<bool> matched(after.runs.size(), false);
    int unchanged = 0;
    for (const StoredRun &ra : before.runs) {
        const int j = indexOf(after.runs, ra.name, seen[ra.name]++);
        if (j < 0) {
            lines << QStringLiteral("%1: only in A (%2)").arg(ra.name, upper(ra.verdict));
            ++changes;
            continue;
        }
        matched[j] = true;
        const StoredRun &rb = after.runs.at(j);
        // Held back until the run's own line is written, because whether that line is needed, and
        // how it reads, depends on whether any check differs.
        QStringList detail;
        QHash<QString, int> seenCheck;
        QVector<bool> checkMatched(rb.checks.size(), false);
        for (const StoredCheck &ca : ra.checks) {
            int k = -1;
            // The same pairing by occurrence as for runs, here on the check's key: n starts at how
            // often this key was already seen in A.
            for (int i = 0, n = seenCheck[ca.key]++; i < rb.checks.size(); ++i)
                if (rb.checks.at(i).key == ca.key && n-- == 0) {
                    k = i;
                    break;
                }
            if (k < 0) {
                detail << QStringLiteral("  %1: only in A").arg(ca.text);
                continue;
            }
            checkMatched[k] = true;
            const StoredCheck &cb = rb.checks.at(k);
            const bool verdictChanged = ca.passed != cb.passed;
            // Worst values are compared exactly, and a value against none counts as different.
            // Text and unit are not compared, so new wording under the same id is no change by
            // itself.
            const bool worstChanged = ca.worst != cb.worst || ca.note != cb.note;
            if (!verdictChanged && !worstChanged)
                continue;
            // Uses B's wording, which can differ from A's when the two were paired by id.
            QString line = QStringLiteral("  %1:").arg(cb.text);
            if (verdictChanged)
                line += QStringLiteral(" %1 -> %2,").arg(ca.passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"),
                                                        cb.passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
            // One number is enough for the "worst" label; the side without one shows its note.
            // With no number on either side the two notes stand alone.
            if (ca.worst || cb.worst)
                line += QStringLiteral(" worst %1 -> %2").arg(worstText(ca), worstText(cb));
            else
                line += QStringLiteral(" %1 -> %2").arg(worstText(ca), worstText(cb));
            // A negative difference brings its own sign, so only the plus is added: 1.5 to 2 gives
            // "(+0.5)". It also exposes changes hidden by the six digits, as 1.0000001 to
            // 1.0000002 prints "1 -> 1 (+1e-07)".
            if (ca.worst && cb.worst)
                line += QStringLiteral(" (%1%2)").arg(*cb.worst >= *ca.worst ? QStringLiteral("+") : QString(),
                                                      QString::number(*cb.worst - *ca.worst, 'g', 6));
            detail << line;
        }
        for (int k = 0; k < rb.checks.size(); ++k)
            if (!checkMatched.at(k))
                detail << QStringLiteral("  %1: only in B (%2)").arg(rb.checks.at(k).text, rb.checks.at(k).passed ? QStringLiteral("PASS")
                                                                                                                      : QStringLiteral("FAIL"));
        // A run counts as one change however many of its checks differ. If its verdict is the
        // same, changed checks still make it a changed run.
        if (ra.verdict != rb.verdict) {
            lines << QStringLiteral("%1: %2 -> %3").arg(ra.name, upper(ra.verdict), upper(rb.verdict));
            ++changes;
        } else if (!detail.isEmpty()) {
            lines << QStringLiteral("%1: %2, checks changed").arg(ra.name, upper(rb.verdict));
            ++changes;
        } else {
            ++unchanged;
        }
        // The indented check lines must follow the run's line written just above; for an unchanged
        // run the list is empty and adds nothing.
        lines << detail;
    }
    for (int j = 0; j < after.runs.size(); ++j)
        if (!matched.at(j)) {
            lines << QStringLiteral("%1: only in B (%2)").arg(after.runs.at(j).name, upper(after.runs.at(j).verdict));
            ++changes;
        }
    // Runs found on one side only are among the changed ones; unchanged counts just the pairs with
    // no difference.
    lines << (changes == 0 ? QStringLiteral("no change: %1 runs, the same verdicts and worst values").arg(unchanged)
                           : QStringLiteral("%1 runs changed, %2 unchanged").arg(changes).arg(unchanged));
    return true;
}

} // namespace campaign

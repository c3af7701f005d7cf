/*
 * Turns a hand-written campaign file into a Campaign and reports what is wrong with it. The work
 * is done in two passes. parseCampaign() hands the text to a Reader, which checks form, ranges and
 * combinations of keys, expands listed values into separate runs and stops at the first error.
 * checkCampaign() then compares the parsed Campaign with the Environment (folder names, ICs,
 * configurations, parameters, replays, references) and gathers its errors in one list. The line
 * numbers stored while reading let the second pass point into the file without the JSON.
 */
#include "campaign/CampaignFile.h"

#include "campaign/JsonLines.h"
#include "common/WindowsNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace campaign {

namespace {

// A campaign file is written by hand; anything larger is not one.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
// The DD partner sends at most this many datagrams per second.
constexpr double kMaxPartnerRate = 1000;
// Every retry of a run may wait a whole load time-out.
constexpr int kMaxRetries = 10;

/// An error as every one is told: "FILE:LINE: what".
QString located(const QString &file, int line, const QString &what)
{
    // The three values go in with one arg() call, so a % sign inside a path or a message is not
    // taken for a place marker by a later replacement.
    return QStringLiteral("%1:%2: %3").arg(file, QString::number(line), what);
}

// ParameterRef::key() puts this word first, and parameter() accepts the same two words as the
// value of "archive".
QString archiveName(ArchiveKind kind)
{
    return kind == ArchiveKind::Dd ? QStringLiteral("dd") : QStringLiteral("plotter");
}

// Walks the JSON tree from the root down. Each step gets its value together with the path that
// leads to it, because the path is what lineOf() turns into a line number. A step returns false as
// soon as something is wrong and its caller returns false in turn, so the message of the first
// failure is the one reported.
class Reader {
public:
    Reader(const JsonWithLines &json, const QString &path, const QString &stationDir)
        : m_json(json), m_path(path), m_stationDir(stationDir)
    {
    }

    // On failure out may hold the part read so far, so a caller uses it only after true. On
    // success m_error is still empty, which also clears an old text in the caller's error.
    bool read(Campaign &out, QString &error)
    {
        const bool ok = campaign(out);
        error = m_error;
        return ok;
    }

private:
    // Returns false so that a check can fail in one statement, "return fail(...)". Give the path
    // of the offending key when it is there; for an absent key give the path of the object that
    // should hold it, since the key itself has no line.
    bool fail(const QString &path, const QString &what)
    {
        m_error = located(m_path, m_json.lineOf(path), what);
        return false;
    }

    /// Refuses keys the reader does not know: a misspelt "maximum" must not drop a limit.
    bool onlyKeys(const QJsonObject &object, const QString &path, const QStringList &known)
    {
        // Called before the keys are read, so a misspelt key is reported by its own name and line
        // and not as a required key that is absent.
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!known.contains(it.key()))
                return fail(childPath(path, it.key()),
                            QStringLiteral("unknown key \"%1\" (known: %2)").arg(it.key(), known.join(QStringLiteral(", "))));
        // Says nothing of which keys are present or of their types; text(), number() and the code
        // that reads each key do that.
        return true;
    }

    // An absent optional key leaves out as it was, so a caller can put a default there first, as
    // parameter() does with "dd". A key that is present must hold more than blanks even when it is
    // optional, which lets callers take an empty out for "not given".
    bool text(const QJsonObject &object, const QString &path, const QString &key, QString &out, bool required)
    {
        const QJsonValue v = object.value(key);
        if (v.isUndefined()) {
            if (required)
                return fail(path, QStringLiteral("\"%1\" is missing").arg(key));
            return true;
        }
        if (!v.isString() || v.toString().trimmed().isEmpty())
            return fail(childPath(path, key), QStringLiteral("\"%1\" must be a non-empty text").arg(key));
        // Trimming serves the blank test alone; the text is kept with its outer spaces.
        out = v.toString();
        return true;
    }

    // Absence is not an error here: out then stays without a value, and the caller decides whether
    // the number is required and which range it must lie in. A quoted number such as "5" is
    // refused.
    bool number(const QJsonObject &object, const QString &path, const QString &key, std::optional<double> &out)
    {
        const QJsonValue v = object.value(key);
        if (v.isUndefined())
            return true;
        if (!v.isDouble())
            return fail(childPath(path, key), QStringLiteral("\"%1\" must be a number").arg(key));
        out = v.toDouble();
        return true;
    }

    bool campaign(Campaign &out)
    {
        // The empty path stands for the root object; childPath() builds the others from it.
        const QString path;
        if (!m_json.root.isObject())
            return fail(path, QStringLiteral("the campaign must be a JSON object"));
        const QJsonObject root = m_json.root.toObject();
        if (!onlyKeys(root, path, {QStringLiteral("name"), QStringLiteral("project"), QStringLiteral("runs")}))
            return false;
        // Starts from a fresh Campaign, so runs from an earlier read into the same object cannot
        // stay in front of the new ones.
        out = Campaign();
        out.filePath = QFileInfo(m_path).absoluteFilePath();
        if (!text(root, path, QStringLiteral("name"), out.name, true))
            return false;
        // Kept for checkCampaign(), which judges the name as a folder name once the JSON is gone.
        out.nameLine = m_json.lineOf(childPath(path, QStringLiteral("name")));
        // Keeps the name to a single path step: a separator would lead into another folder, and a
        // leading dot would allow "..". checkCampaign() applies the finer Windows rules and the
        // length limit.
        if (out.name.contains(QLatin1Char('/')) || out.name.contains(QLatin1Char('\\')) || out.name.startsWith(QLatin1Char('.')))
            return fail(childPath(path, QStringLiteral("name")),
                        QStringLiteral("\"name\" names the results folder: no '/', '\\' or leading '.'"));
        QString project;
        if (!text(root, path, QStringLiteral("project"), project, false))
            return false;
        // A relative project starts from the station's folder, unlike a replay or a reference,
        // which start from the campaign file's folder. Without the key, out.project keeps its
        // default.
        if (!project.isEmpty())
            out.project = QDir::cleanPath(QDir(m_stationDir).absoluteFilePath(project));
        const QJsonValue runs = root.value(QStringLiteral("runs"));
        const QString runsPath = childPath(path, QStringLiteral("runs"));
        if (!runs.isArray() || runs.toArray().isEmpty())
            return fail(runs.isUndefined() ? path : runsPath, QStringLiteral("\"runs\" must be a non-empty list"));
        // Names are compared after the expansion, because that is where clashes arise: a run "day"
        // with the configurations "A" and "B" becomes "day-A" and "day-B", and a run written as
        // "day-A" elsewhere in the file is then refused. The comparison is exact; checkCampaign()
        // looks for names that differ in letter case.
        QSet<QString> names;
        const QJsonArray list = runs.toArray();
        for (int i = 0; i < list.size(); ++i) {
            QVector<Run> expanded;
            if (!run(list.at(i), childPath(runsPath, i), expanded))
                return false;
            // Expanded runs go in as a block in the order expand() made them, so the order of the
            // file is the order of the campaign. An error in one of them points at the entry they
            // came from.
            for (const Run &r : expanded) {
                if (names.contains(r.name))
                    return fail(childPath(childPath(runsPath, i), QStringLiteral("name")),
                                QStringLiteral("run name \"%1\" is used twice").arg(r.name));
                names.insert(r.name);
                out.runs.append(r);
            }
        }
        return true;
    }

    /// A text, or (list allowed) a non-empty list of different texts; listed: it was a list.
    bool texts(const QJsonObject &object, const QString &path, const QString &key, QStringList &out, bool &listed)
    {
        // listed is kept apart from the number of texts because a list of one still adds its value
        // to the run's name in expand(), while a plain text does not.
        listed = object.value(key).isArray();
        if (!listed) {
            QString one;
            if (!text(object, path, key, one, true))
                return false;
            out = QStringList{one};
            return true;
        }
        const QJsonArray list = object.value(key).toArray();
        const QString listPath = childPath(path, key);
        // An empty list would give expand() nothing to loop over, and the run would vanish from
        // the campaign without a word.
        if (list.isEmpty())
            return fail(listPath, QStringLiteral("\"%1\" must be a text or a non-empty list of texts").arg(key));
        out.clear();
        for (int i = 0; i < list.size(); ++i) {
            const QJsonValue v = list.at(i);
            if (!v.isString() || v.toString().trimmed().isEmpty())
                return fail(childPath(listPath, i), QStringLiteral("\"%1\" lists non-empty texts").arg(key));
            // A value given twice would expand to two runs of the same name. Refusing it here
            // points at the list item itself, not at the run's name.
            if (out.contains(v.toString()))
                return fail(childPath(listPath, i), QStringLiteral("\"%1\" lists \"%2\" twice").arg(key, v.toString()));
            out.append(v.toString());
        }
        return true;
    }

    /// One run per combination of the listed configurations, ICs and replay speeds; each axis given
    /// as a list names its value in the run's name ("day-Polygon_day-x2").
    static QVector<Run> expand(const Run &base, const QStringList &configurations, bool configurationsListed,
                               const QStringList &ics, bool icsListed, const QVector<double> &speeds, bool speedsListed)
    {
        // The last axis changes first: configurations A and B with one IC and the speeds 1 and 2
        // give A at 1, A at 2, B at 1, B at 2. An axis that was not listed holds one value, so it
        // neither multiplies the runs nor changes the name.
        QVector<Run> runs;
        for (const QString &configuration : configurations)
            for (const QString &ic : ics)
                for (const double speed : speeds) {
                    // The copy carries the line, limits, recorded parameters and expectations of
                    // the written run, so errors found later in any of its expansions point at the
                    // same places in the file.
                    Run r = base;
                    r.configuration = configuration;
                    r.ic = ic;
                    r.dd.speed = speed;
                    if (configurationsListed)
                        r.name += QLatin1Char('-') + configuration;
                    // Only the last extension is cut off, so "a.b.ini" adds "a.b". Two listed ICs
                    // that differ in nothing but that extension get the same run name, which
                    // campaign() refuses.
                    if (icsListed)
                        r.name += QLatin1Char('-') + QFileInfo(ic).completeBaseName();
                    // Six significant digits are printed: 2.0 gives "-x2" and 0.5 gives "-x0.5".
                    // Speeds that differ only beyond those digits end in the same name and are
                    // refused as used twice.
                    if (speedsListed)
                        r.name += QStringLiteral("-x") + QString::number(speed);
                    runs.append(r);
                }
        return runs;
    }

    // The order of the steps matters. Mode and duration are read first because ddSource() and
    // limit() check their times against the duration, and "record" is read before "limits" so that
    // a limit's parameter is added only when it is not there yet. The expansion comes last, so
    // every copy gets the complete run.
    bool run(const QJsonValue &value, const QString &path, QVector<Run> &expanded)
    {
        Run out;
        out.line = m_json.lineOf(path);
        if (!value.isObject())
            return fail(path, QStringLiteral("a run must be a JSON object"));
        const QJsonObject o = value.toObject();
        if (!onlyKeys(o, path,
                      {QStringLiteral("name"), QStringLiteral("configuration"), QStringLiteral("ic"), QStringLiteral("mode"),
                       QStringLiteral("duration"), QStringLiteral("dd"), QStringLiteral("record"), QStringLiteral("limits"),
                       QStringLiteral("expect"), QStringLiteral("retry")}))
            return false;
        QStringList configurations, ics;
        bool configurationsListed = false, icsListed = false;
        if (!text(o, path, QStringLiteral("name"), out.name, true) ||
            !texts(o, path, QStringLiteral("configuration"), configurations, configurationsListed) ||
            !texts(o, path, QStringLiteral("ic"), ics, icsListed))
            return false;
        // Tests the name as written. The parts that expand() adds later are covered when
        // checkCampaign() tests the full name.
        if (out.name.contains(QLatin1Char('/')) || out.name.contains(QLatin1Char('\\')) || out.name.startsWith(QLatin1Char('.')))
            return fail(childPath(path, QStringLiteral("name")),
                        QStringLiteral("a run's name names its results folder: no '/', '\\' or leading '.'"));
        // The index belongs in the error path only when "ic" was a list; a single text has no
        // child to point at.
        for (int i = 0; i < ics.size(); ++i)
            if (ics.at(i).contains(QLatin1Char('/')) || ics.at(i).contains(QLatin1Char('\\')))
                return fail(icsListed ? childPath(childPath(path, QStringLiteral("ic")), i) : childPath(path, QStringLiteral("ic")),
                            QStringLiteral("\"ic\" is a file name in the project's IC folder, without folders"));
        QString mode;
        if (!text(o, path, QStringLiteral("mode"), mode, true))
            return false;
        if (mode == QLatin1String("human"))
            out.mode = RunMode::Human;
        else if (mode == QLatin1String("protocol"))
            out.mode = RunMode::Protocol;
        else
            return fail(childPath(path, QStringLiteral("mode")),
                        QStringLiteral("\"mode\" must be \"human\" or \"protocol\", not \"%1\"").arg(mode));
        std::optional<double> duration;
        if (!number(o, path, QStringLiteral("duration"), duration))
            return false;
        // number() lets an absent key pass, so the requirement is enforced here, with the run's
        // own line.
        if (!duration)
            return fail(path, QStringLiteral("\"duration\" (seconds) is missing"));
        // Zero is refused and exactly 604800 seconds, a week, is still accepted.
        if (*duration <= 0 || *duration > 7 * 24 * 3600.0)
            return fail(childPath(path, QStringLiteral("duration")),
                        QStringLiteral("\"duration\" must be a positive number of seconds (at most a week), not %1").arg(*duration));
        out.durationSeconds = *duration;

        const QJsonValue retry = o.value(QStringLiteral("retry"));
        if (!retry.isUndefined()) {
            // The -1 makes a value that is no number fall out of range; comparing with floor()
            // refuses fractions such as 1.5. After that the conversion to int loses nothing.
            const double times = retry.toDouble(-1);
            if (!retry.isDouble() || times < 0 || times > kMaxRetries || times != std::floor(times))
                return fail(childPath(path, QStringLiteral("retry")),
                            QStringLiteral("\"retry\" must be a whole number from 0 to %1").arg(kMaxRetries));
            out.retry = int(times);
        }

        const QJsonValue dd = o.value(QStringLiteral("dd"));
        // One speed must be there even for a human's-mode run, since expand() makes one run per
        // speed and an empty list would make none.
        QVector<double> speeds{1.0};
        bool speedsListed = false;
        if (out.mode == RunMode::Protocol) {
            if (!ddSource(dd, childPath(path, QStringLiteral("dd")), out.durationSeconds, out.dd, speeds, speedsListed))
                return false;
        } else if (!dd.isUndefined()) {
            // Refused rather than ignored, so that nobody believes a schedule is driving a run
            // that never looks at it.
            return fail(childPath(path, QStringLiteral("dd")),
                        QStringLiteral("\"dd\" is for a protocol's-mode run; a human's-mode run runs and pauses itself"));
        }

        const QJsonValue record = o.value(QStringLiteral("record"));
        if (!record.isUndefined()) {
            if (!record.isArray())
                return fail(childPath(path, QStringLiteral("record")), QStringLiteral("\"record\" must be a list"));
            const QJsonArray list = record.toArray();
            for (int i = 0; i < list.size(); ++i) {
                const QString p = childPath(childPath(path, QStringLiteral("record")), i);
                if (!list.at(i).isObject())
                    return fail(p, QStringLiteral("a recorded parameter must be a JSON object"));
                const QJsonObject po = list.at(i).toObject();
                if (!onlyKeys(po, p, {QStringLiteral("archive"), QStringLiteral("object"), QStringLiteral("parameter")}))
                    return false;
                ParameterRef ref;
                if (!parameter(po, p, ref))
                    return false;
                // The list is kept as written; only parameters that come from limits are tested
                // against what is already in it.
                out.record.append(ref);
            }
        }

        // Keys of what is recorded: a limit's parameter is added once, in a time that does not grow
        // with the number of limits.
        QSet<QString> recorded;
        for (const ParameterRef &r : out.record)
            recorded.insert(r.key());
        const QJsonValue limits = o.value(QStringLiteral("limits"));
        if (!limits.isUndefined()) {
            if (!limits.isArray())
                return fail(childPath(path, QStringLiteral("limits")), QStringLiteral("\"limits\" must be a list"));
            const QJsonArray list = limits.toArray();
            for (int i = 0; i < list.size(); ++i) {
                Limit limit;
                // this-> is needed because the local variable limit hides the method of that name.
                // The run is passed half built, but its duration, the one thing limit() reads from
                // it, is already set.
                if (!this->limit(list.at(i), childPath(childPath(path, QStringLiteral("limits")), i), out, limit))
                    return false;
                out.limits.append(limit);
                const QString key = limit.parameter.key();
                // Recording the parameter gives the limit values to be checked against. Two limits
                // on the same parameter add it once, and a limit on a parameter already listed
                // under "record" adds nothing. It also means checkCampaign() can go through
                // run.record alone to test the names used by limits.
                if (!recorded.contains(key)) {
                    recorded.insert(key);
                    out.record.append(limit.parameter);
                }
            }
        }

        const QJsonValue expect = o.value(QStringLiteral("expect"));
        if (!expect.isUndefined()) {
            const QString p = childPath(path, QStringLiteral("expect"));
            if (!expect.isObject())
                return fail(p, QStringLiteral("\"expect\" must be a JSON object"));
            const QJsonObject eo = expect.toObject();
            if (!onlyKeys(eo, p, {QStringLiteral("stations"), QStringLiteral("programs")}))
                return false;
            QString stations, programs;
            // Both are optional: a text that stays empty means nothing is expected, which is how
            // the two flags below are set.
            if (!expectation(eo, p, QStringLiteral("stations"), stations, out.expectStationsId) ||
                !expectation(eo, p, QStringLiteral("programs"), programs, out.expectProgramsId))
                return false;
            // One word is accepted for each expectation, so a text that would never be compared
            // with anything is an error instead of a check that silently does nothing.
            if (!stations.isEmpty() && stations != QLatin1String("IC_Got"))
                return fail(childPath(p, QStringLiteral("stations")),
                            QStringLiteral("\"stations\" can only expect \"IC_Got\", not \"%1\"").arg(stations));
            if (!programs.isEmpty() && programs != QLatin1String("running"))
                return fail(childPath(p, QStringLiteral("programs")),
                            QStringLiteral("\"programs\" can only expect \"running\", not \"%1\"").arg(programs));
            out.expectStationsGot = !stations.isEmpty();
            out.expectProgramsRunning = !programs.isEmpty();
        }
        expanded = expand(out, configurations, configurationsListed, ics, icsListed, speeds, speedsListed);
        return true;
    }

    /// An expectation: its text ("IC_Got"), or {"value": text, "id": "REQ-3"}.
    bool expectation(const QJsonObject &object, const QString &path, const QString &key, QString &out, QString &id)
    {
        // Anything but an object goes to text(), which accepts an absent key and refuses other
        // types. In the object form "value" is required, so an id alone cannot pass for an
        // expectation.
        const QJsonValue v = object.value(key);
        if (!v.isObject())
            return text(object, path, key, out, false);
        const QString p = childPath(path, key);
        const QJsonObject eo = v.toObject();
        return onlyKeys(eo, p, {QStringLiteral("value"), QStringLiteral("id")}) &&
               text(eo, p, QStringLiteral("value"), out, true) && text(eo, p, QStringLiteral("id"), id, false);
    }

    // Fills out with everything but the speed: the speeds go back as a list, and expand() sets one
    // in each run. For a schedule the caller's list stays at the single 1.0.
    bool ddSource(const QJsonValue &value, const QString &path, double duration, DdSource &out, QVector<double> &speeds,
                  bool &speedsListed)
    {
        out.line = m_json.lineOf(path);
        // The key is absent and has no line of its own, so the last step is cut from the path and
        // the error points at the run.
        if (value.isUndefined())
            return fail(path.left(path.lastIndexOf(QLatin1Char('/'))),
                        QStringLiteral("a protocol's-mode run needs \"dd\": a \"schedule\" or a \"replay\""));
        if (!value.isObject())
            return fail(path, QStringLiteral("\"dd\" must be a JSON object"));
        const QJsonObject o = value.toObject();
        if (!onlyKeys(o, path, {QStringLiteral("schedule"), QStringLiteral("rate"), QStringLiteral("replay"), QStringLiteral("speed")}))
            return false;
        QString schedule, replay;
        if (!text(o, path, QStringLiteral("schedule"), schedule, false) ||
            !text(o, path, QStringLiteral("replay"), replay, false))
            return false;
        // Equal emptiness means both were given or neither was, and both cases are refused.
        if (schedule.isEmpty() == replay.isEmpty())
            return fail(path, QStringLiteral("\"dd\" takes exactly one of \"schedule\" and \"replay\""));
        std::optional<double> rate;
        if (!number(o, path, QStringLiteral("rate"), rate))
            return false;
        const QJsonValue speed = o.value(QStringLiteral("speed"));
        if (!schedule.isEmpty()) {
            if (!speed.isUndefined())
                return fail(childPath(path, QStringLiteral("speed")), QStringLiteral("\"speed\" is for a replay"));
            const QString wrong = scheduleFault(schedule, duration);
            if (!wrong.isEmpty())
                return fail(childPath(path, QStringLiteral("schedule")), wrong);
            // Only a rate that was given is tested; otherwise out.rate keeps its default.
            if (rate && (*rate <= 0 || *rate > 1000))
                return fail(childPath(path, QStringLiteral("rate")), QStringLiteral("\"rate\" must be in (0, 1000] datagrams per second"));
            out.kind = DdSource::Kind::Schedule;
            out.schedule = schedule;
            if (rate)
                out.rate = *rate;
            return true;
        }
        if (rate)
            return fail(childPath(path, QStringLiteral("rate")), QStringLiteral("\"rate\" is for a schedule; a replay keeps the recorded times"));
        speedsListed = speed.isArray();
        // A single speed is wrapped in a list of one and an absent one becomes 1.0, so the loop
        // below checks every form in the same way.
        const QJsonArray list = speedsListed ? speed.toArray() : QJsonArray{speed.isUndefined() ? QJsonValue(1.0) : speed};
        const QString speedPath = childPath(path, QStringLiteral("speed"));
        if (list.isEmpty())
            return fail(speedPath, QStringLiteral("\"speed\" must be a number or a non-empty list of numbers"));
        speeds.clear();
        for (int i = 0; i < list.size(); ++i) {
            const QString p = speedsListed ? childPath(speedPath, i) : speedPath;
            const double x = list.at(i).toDouble(0);
            if (!list.at(i).isDouble() || x <= 0 || x > 100)
                return fail(p, QStringLiteral("\"speed\" must be in (0, 100]"));
            if (speeds.contains(x))
                return fail(p, QStringLiteral("\"speed\" lists %1 twice").arg(x));
            speeds.append(x);
        }
        out.kind = DdSource::Kind::Replay;
        // A relative replay starts from the campaign file's folder, so the file and its replays
        // can be moved together.
        out.replayPath = QDir::cleanPath(QFileInfo(m_path).absoluteDir().absoluteFilePath(replay));
        return true;
    }

    /// Empty when the schedule reads like "2=run,30=pause" with finite times in order within the
    /// run (the partner would never reach a later one), else what is wrong.
    static QString scheduleFault(const QString &schedule, double duration)
    {
        // Starting at -1 lets the first change come at 0 s while the test below still demands
        // rising times. In a run of 60 s, "0=run,60=pause" passes, "0=run,61=pause" lies after the
        // end, and "5=run,5=pause" fails because the second time is not later than the first.
        double before = -1;
        for (const QString &item : schedule.split(QLatin1Char(','))) {
            const QStringList parts = item.split(QLatin1Char('='));
            bool ok = false;
            // value() gives an empty text where there is no such part, so an item without "=" or
            // an empty item after a trailing comma reaches the test below and is refused there,
            // with no index out of range.
            const double at = parts.value(0).trimmed().toDouble(&ok);
            const QString state = parts.value(1).trimmed();
            if (parts.size() != 2 || !ok || (state != QLatin1String("run") && state != QLatin1String("pause")))
                return QStringLiteral("\"schedule\" must read like \"2=run,30=pause\" (seconds after the start), not \"%1\"")
                    .arg(item.trimmed());
            if (!std::isfinite(at) || at < 0 || at > duration)
                return QStringLiteral("\"schedule\": \"%1\" is no time within the run's %2 s").arg(item.trimmed()).arg(duration);
            if (at <= before)
                return QStringLiteral("\"schedule\": \"%1\" is not later than the change before it").arg(item.trimmed());
            before = at;
        }
        return QString();
    }

    // Serves both a "record" entry and a limit, which names its parameter with the same three
    // keys. Whether the object and the parameter exist is left to checkCampaign(), which has the
    // Environment.
    bool parameter(const QJsonObject &o, const QString &path, ParameterRef &out)
    {
        out.line = m_json.lineOf(path);
        // The default when "archive" is not given; text() leaves it in place then.
        QString archive = QStringLiteral("dd");
        if (!text(o, path, QStringLiteral("archive"), archive, false) ||
            !text(o, path, QStringLiteral("object"), out.object, true) ||
            !text(o, path, QStringLiteral("parameter"), out.parameter, true))
            return false;
        if (archive == QLatin1String("dd"))
            out.archive = ArchiveKind::Dd;
        else if (archive == QLatin1String("plotter"))
            out.archive = ArchiveKind::Plotter;
        else
            return fail(childPath(path, QStringLiteral("archive")),
                        QStringLiteral("\"archive\" must be \"dd\" or \"plotter\", not \"%1\"").arg(archive));
        return true;
    }

    // Reads one of two kinds of limit: fixed bounds ("min", "max" or both), or a reference archive
    // with a tolerance. The branches below refuse a mixture of the two and a limit that has
    // neither, so a limit that gets through always has something to be checked against.
    bool limit(const QJsonValue &value, const QString &path, const Run &run, Limit &out)
    {
        out.line = m_json.lineOf(path);
        if (!value.isObject())
            return fail(path, QStringLiteral("a limit must be a JSON object"));
        const QJsonObject o = value.toObject();
        if (!onlyKeys(o, path,
                      {QStringLiteral("archive"), QStringLiteral("object"), QStringLiteral("parameter"), QStringLiteral("min"),
                       QStringLiteral("max"), QStringLiteral("from"), QStringLiteral("id"), QStringLiteral("reference"),
                       QStringLiteral("tolerance")}))
            return false;
        if (!parameter(o, path, out.parameter) || !text(o, path, QStringLiteral("id"), out.id, false))
            return false;
        out.parameter.line = out.line;
        std::optional<double> from, tolerance;
        QString reference;
        if (!number(o, path, QStringLiteral("min"), out.minimum) || !number(o, path, QStringLiteral("max"), out.maximum) ||
            !number(o, path, QStringLiteral("from"), from) || !number(o, path, QStringLiteral("tolerance"), tolerance) ||
            !text(o, path, QStringLiteral("reference"), reference, false))
            return false;
        if (!reference.isEmpty()) {
            // One bound per limit: the worst value is then the largest deviation from the reference.
            if (out.minimum || out.maximum)
                return fail(path, QStringLiteral("a limit against a \"reference\" takes \"tolerance\", not \"min\" or \"max\""));
            // Tells an absent tolerance from a bad one by where the error points: at the limit
            // when the key is absent, at the key itself when its value is zero or negative.
            if (!tolerance || !(*tolerance > 0))
                return fail(tolerance ? childPath(path, QStringLiteral("tolerance")) : path,
                            QStringLiteral("a limit against a \"reference\" needs a \"tolerance\" above 0"));
            // Like a replay, a relative reference starts from the campaign file's folder.
            out.reference = ReferenceBound{QDir::cleanPath(QFileInfo(m_path).absoluteDir().absoluteFilePath(reference)), *tolerance};
        } else if (tolerance) {
            return fail(childPath(path, QStringLiteral("tolerance")), QStringLiteral("\"tolerance\" is for a limit against a \"reference\""));
        } else if (!out.minimum && !out.maximum) {
            return fail(path, QStringLiteral("a limit needs \"min\", \"max\" or both, or a \"reference\" with a \"tolerance\""));
        }
        // Equal bounds are allowed and ask for exactly that value.
        if (out.minimum && out.maximum && *out.minimum > *out.maximum)
            return fail(path, QStringLiteral("limit \"min\" %1 is above \"max\" %2").arg(*out.minimum).arg(*out.maximum));
        if (from) {
            // The end itself is excluded, as no part of the run would be left to check: in a run
            // of 60 s, 59.9 is accepted and 60 is not.
            if (*from < 0 || *from >= run.durationSeconds)
                return fail(childPath(path, QStringLiteral("from")),
                            QStringLiteral("\"from\" must be a time within the run's %1 s, not %2").arg(run.durationSeconds).arg(*from));
            out.fromSeconds = *from;
        }
        return true;
    }

    // A reference, not a copy: the parsed JSON must outlive the Reader, as the local one in
    // parseCampaign() does.
    const JsonWithLines &m_json;
    QString m_path;
    QString m_stationDir;
    QString m_error;
};

} // namespace

// Identifies a recorded parameter when duplicates are looked for. The archive is part of it, so
// the same object and parameter taken from "dd" and from "plotter" count as two.
QString ParameterRef::key() const
{
    return archiveName(archive) + QLatin1Char(':') + object + QLatin1Char(':') + parameter;
}

// For messages to a person. It leaves the archive out, so it must not be used to tell two
// references apart; key() does that.
QString ParameterRef::label() const
{
    return object + QStringLiteral(", ") + parameter;
}

// path need not exist as a file here: it names the campaign in errors and is the base for relative
// replays and references. When the text is not valid JSON, out is left untouched.
bool parseCampaign(const QByteArray &text, const QString &path, const QString &stationDir, Campaign &out, QString &error)
{
    JsonWithLines json;
    QString jsonError;
    if (!parseJsonWithLines(text, json, jsonError)) {
        // The parser's message begins with "line N: "; its first word is cut so that this error
        // has the same form as those made by located().
        error = path + QLatin1Char(':') + jsonError.mid(int(qstrlen("line "))); // "FILE:N: what"
        return false;
    }
    Reader reader(json, path, stationDir);
    return reader.read(out, error);
}

// Failures to open the file and an excessive size are told without a line number, since no line
// has been read.
bool readCampaign(const QString &path, const QString &stationDir, Campaign &out, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    // The size is tested before readAll(), so a huge file picked by mistake is not pulled into
    // memory. Exactly 16 MiB is still accepted.
    if (file.size() > kMaxFileBytes) {
        error = QStringLiteral("%1: %2 bytes is too large for a campaign file").arg(path, QString::number(file.size()));
        return false;
    }
    return parseCampaign(file.readAll(), path, stationDir, out, error);
}

namespace {

// The longest name of one file or folder (ext4, XFS, NTFS and the shares over them: 255; counted in
// bytes of the name's UTF-8 on Linux, so the byte count is the one that holds everywhere).
constexpr int kMaxNameBytes = 255;
// A results folder's name is the campaign's followed by "-YYYYmmdd-HHMMSS" and room for the number
// that tells apart two campaigns started in the same second; a run's folder is "NN-" and its name.
constexpr int kCampaignFolderSuffixBytes = 16 + 4;

/// Why a name cannot name a folder of the results on every disk they may land on, empty when it can.
/// extraBytes: what the folder's name adds to it.
QString folderNameFault(const QString &name, int extraBytes)
{
    // The character rules come from checkName(), while the length is counted here, because only
    // the caller knows how many bytes the folder's name adds. The first fault found is the one
    // returned.
    const winnames::NameCheck check = winnames::checkName(name);
    const QString refused = QStringLiteral("a Windows share refuses it as a folder name: ");
    switch (check.refusal) {
    case winnames::Refusal::None:
    case winnames::Refusal::TooLong: // counted in bytes below
        break;
    case winnames::Refusal::Empty:
        return refused + QStringLiteral("it is empty");
    case winnames::Refusal::ReservedCharacter:
        return refused + QStringLiteral("it has '%1' (none of : * ? < > | \" \\ / may be in a name)").arg(check.character);
    case winnames::Refusal::ControlCharacter:
        return refused + QStringLiteral("it has the control character %1").arg(check.character.unicode());
    case winnames::Refusal::TrailingDotOrSpace:
        return refused + QStringLiteral("it ends in a dot or a space");
    case winnames::Refusal::ReservedDeviceName:
        return refused + QStringLiteral("it is a device's name (CON, PRN, AUX, NUL, COM1…9, LPT1…9)");
    }
    // Bytes and characters differ outside ASCII: 130 Cyrillic letters take 260 bytes and are
    // refused. A campaign's name may have 255 - 20 = 235 bytes, and the name of one of the first
    // 99 runs 255 - 3 = 252.
    const int bytes = name.toUtf8().size();
    if (bytes + extraBytes > kMaxNameBytes)
        return QStringLiteral("its results folder's name would be %1 bytes, the file system takes at most %2 (the name may have %3)")
            .arg(bytes + extraBytes)
            .arg(kMaxNameBytes)
            .arg(kMaxNameBytes - extraBytes);
    return QString();
}

/// A run's replay: loadable and playable within the run's time; refuse: one error text.
void checkReplay(const Run &run, const Environment &environment, const std::function<void(const QString &)> &refuse)
{
    // Tells at most one error, as each test relies on the one before it: the size bounds the
    // reading, and the reading supplies the facts for the time sum.
    const QString &path = run.dd.replayPath;
    // By its size first: a file too large to load within the run is not read here either.
    const qint64 bytes = QFileInfo(path).size();
    // A file that does not exist has size 0 and passes this test, which leaves it to
    // checkDdArchive below to give the reason.
    const double loadSeconds = double(bytes) / environment.replayLoadBytesPerSecond;
    if (loadSeconds > run.durationSeconds)
        return refuse(QStringLiteral("run \"%1\": replay file %2 of %3 bytes takes about %4 s to load, longer than the run's %5 s")
                          .arg(run.name, path, QString::number(bytes), QString::number(loadSeconds, 'f', 1),
                               QString::number(run.durationSeconds)));
    ReplayFacts facts;
    const QString why = environment.checkDdArchive ? environment.checkDdArchive(path, &facts) : QString();
    if (!why.isEmpty())
        return refuse(QStringLiteral("run \"%1\": replay file %2 cannot be replayed: %3").arg(run.name, path, why));
    // The run's clock runs from the partner's start: the loading, the paused lines before the
    // recorded run (at the partner's rate), every recorded second slowed by the speed and the
    // pause after it must fit in the run, or the lines after its end are never sent.
    const double pauseRate = std::min(kMaxPartnerRate, facts.recordedRate * run.dd.speed);
    // For example, 49 paused lines recorded at 20 per second and played at speed 2 go out at 40
    // per second, so (49 + 1) / 40 = 1.25 s. With 60 recorded seconds at speed 2 taking 30 s, the
    // play time is 31.25 s; after 3 s of loading a run needs at least 34.25 s. At high speeds
    // kMaxPartnerRate holds the paused lines back, so they do not shrink with the speed any
    // further.
    const double playSeconds = (facts.leadingPauseLines + 1) / pauseRate + facts.modelSeconds / run.dd.speed;
    if (loadSeconds + playSeconds > run.durationSeconds)
        refuse(QStringLiteral("run \"%1\": the replay takes %2 s at speed %3 (%4 recorded seconds after %5 paused lines), "
                              "longer than the run's %6 s; raise \"speed\" or \"duration\"")
                   .arg(run.name, QString::number(loadSeconds + playSeconds, 'g', 4), QString::number(run.dd.speed),
                        QString::number(facts.modelSeconds), QString::number(facts.leadingPauseLines),
                        QString::number(run.durationSeconds)));
}

} // namespace

// Unlike the Reader it goes on after an error, so one call shows as much as possible to put right;
// an empty list means nothing was found. Faults of names come first, then the rest run by run.
// Runs expanded from one entry are checked separately, so a shared mistake is told once for each
// of them, with the same line.
QStringList checkCampaign(const Campaign &campaign, const Environment &environment)
{
    QStringList errors;
    const auto at = [&](int line, const QString &what) { errors.append(located(campaign.filePath, line, what)); };
    const QString campaignNameFault = folderNameFault(campaign.name, kCampaignFolderSuffixBytes);
    if (!campaignNameFault.isEmpty())
        at(campaign.nameLine, QStringLiteral("the campaign's name \"%1\": %2").arg(campaign.name, campaignNameFault));
    QHash<QString, QString> caseKeys; // run names as Windows compares them
    for (int i = 0; i < campaign.runs.size(); ++i) {
        const Run &run = campaign.runs.at(i);
        // The folder's number is padded to two digits, so the runs 1 to 99 add 3 bytes with the
        // dash and run 100 adds 4.
        const int prefixBytes = QString::number(i + 1).size() < 2 ? 3 : QString::number(i + 1).size() + 1;
        const QString nameFault = folderNameFault(run.name, prefixBytes);
        if (!nameFault.isEmpty())
            at(run.line, QStringLiteral("run \"%1\": %2").arg(run.name, nameFault));
        // The map keeps the first spelling for each key, so with "Day", "day" and "DAY" the second
        // and the third are both reported against "Day". Names that are exactly equal were refused
        // while the file was read.
        const QString key = winnames::caseKey(run.name);
        const auto same = caseKeys.constFind(key);
        if (same != caseKeys.constEnd())
            at(run.line, QStringLiteral("run \"%1\": differs from run \"%2\" only in letter case, which a Windows share does not tell apart")
                             .arg(run.name, same.value()));
        else
            caseKeys.insert(key, run.name);
    }
    for (const Run &run : campaign.runs) {
        const QString ic = QDir(environment.icFolder).filePath(run.ic);
        if (!QFileInfo(ic).isFile())
            at(run.line, QStringLiteral("run \"%1\": unknown IC \"%2\" (no such file in %3)").arg(run.name, run.ic, environment.icFolder));
        // The map's value is the name of the controlled object on the configuration's DD
        // connection, and an empty value means that it has no such connection. That is why
        // emptiness decides below whether the mode fits, and why the value is later compared with
        // a parameter's object.
        const auto config = environment.configurations.constFind(run.configuration);
        if (config == environment.configurations.constEnd()) {
            at(run.line, QStringLiteral("run \"%1\": unknown configuration \"%2\" (known: %3)")
                             .arg(run.name, run.configuration, QStringList(environment.configurations.keys()).join(QStringLiteral(", "))));
        } else if (run.mode == RunMode::Protocol && config.value().isEmpty()) {
            at(run.line, QStringLiteral("run \"%1\": protocol's mode needs a DD connection, configuration \"%2\" has none")
                             .arg(run.name, run.configuration));
        } else if (run.mode == RunMode::Human && !config.value().isEmpty()) {
            at(run.line, QStringLiteral("run \"%1\": human's mode needs a configuration without DD connections, \"%2\" has one")
                             .arg(run.name, run.configuration));
        }
        // The parameters of limits are in this list too, as run() added them, so they need no loop
        // of their own.
        for (const ParameterRef &p : run.record) {
            const QStringList &known = p.archive == ArchiveKind::Dd ? environment.ddParameters : environment.plotterParameters;
            if (!known.contains(p.parameter)) {
                at(p.line, QStringLiteral("run \"%1\": unknown parameter \"%2\" (known: %3)").arg(run.name, p.parameter, known.join(QStringLiteral(", "))));
                // With the parameter unknown, a second message about its object or archive would
                // add nothing.
                continue;
            }
            // Only the DD archive has its object checked, as it holds a single controlled object
            // whose name is known. For a Plotter parameter the name of the parameter alone is
            // tested.
            if (p.archive == ArchiveKind::Dd) {
                if (run.mode == RunMode::Human)
                    at(p.line, QStringLiteral("run \"%1\": a human's-mode run has no DD archive; record \"%2\" from \"plotter\"")
                                   .arg(run.name, p.label()));
                else if (config != environment.configurations.constEnd() && !config.value().isEmpty() && p.object != config.value())
                    at(p.line, QStringLiteral("run \"%1\": unknown object \"%2\": the DD archive holds the controlled object \"%3\"")
                                   .arg(run.name, p.object, config.value()));
            }
        }
        // Speed is part of the time sum, so with the speeds 1 and 4 listed the run at 1 may be
        // refused for length while the run at 4 passes.
        if (run.dd.kind == DdSource::Kind::Replay)
            checkReplay(run, environment, [&](const QString &what) { at(run.dd.line, what); });
        for (const Limit &limit : run.limits) {
            // Limits with fixed bounds have no archive to look at, and an Environment without
            // checkReference skips this test, since calling an empty std::function would throw.
            if (!limit.reference || !environment.checkReference)
                continue;
            const QString why = environment.checkReference(limit.reference->archivePath, limit.parameter);
            if (!why.isEmpty())
                at(limit.line, QStringLiteral("run \"%1\": reference %2 cannot be followed: %3").arg(run.name, limit.reference->archivePath, why));
        }
    }
    return errors;
}

} // namespace campaign

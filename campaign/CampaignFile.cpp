#include "campaign/CampaignFile.h"

#include "campaign/JsonLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace campaign {

namespace {

// A campaign file is written by hand; anything larger is not one.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

/// An error as every one is told: "FILE:LINE: what".
QString located(const QString &file, int line, const QString &what)
{
    return QStringLiteral("%1:%2: %3").arg(file, QString::number(line), what);
}

QString archiveName(ArchiveKind kind)
{
    return kind == ArchiveKind::Dd ? QStringLiteral("dd") : QStringLiteral("plotter");
}

class Reader {
public:
    Reader(const JsonWithLines &json, const QString &path, const QString &stationDir)
        : m_json(json), m_path(path), m_stationDir(stationDir)
    {
    }

    bool read(Campaign &out, QString &error)
    {
        const bool ok = campaign(out);
        error = m_error;
        return ok;
    }

private:
    bool fail(const QString &path, const QString &what)
    {
        m_error = located(m_path, m_json.lineOf(path), what);
        return false;
    }

    /// Refuses keys the reader does not know: a misspelt "maximum" must not drop a limit.
    bool onlyKeys(const QJsonObject &object, const QString &path, const QStringList &known)
    {
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!known.contains(it.key()))
                return fail(childPath(path, it.key()),
                            QStringLiteral("unknown key \"%1\" (known: %2)").arg(it.key(), known.join(QStringLiteral(", "))));
        return true;
    }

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
        out = v.toString();
        return true;
    }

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
        const QString path;
        if (!m_json.root.isObject())
            return fail(path, QStringLiteral("the campaign must be a JSON object"));
        const QJsonObject root = m_json.root.toObject();
        if (!onlyKeys(root, path, {QStringLiteral("name"), QStringLiteral("project"), QStringLiteral("runs")}))
            return false;
        out = Campaign();
        out.filePath = QFileInfo(m_path).absoluteFilePath();
        if (!text(root, path, QStringLiteral("name"), out.name, true))
            return false;
        if (out.name.contains(QLatin1Char('/')) || out.name.contains(QLatin1Char('\\')) || out.name.startsWith(QLatin1Char('.')))
            return fail(childPath(path, QStringLiteral("name")),
                        QStringLiteral("\"name\" names the results folder: no '/', '\\' or leading '.'"));
        QString project;
        if (!text(root, path, QStringLiteral("project"), project, false))
            return false;
        if (!project.isEmpty())
            out.project = QDir::cleanPath(QDir(m_stationDir).absoluteFilePath(project));
        const QJsonValue runs = root.value(QStringLiteral("runs"));
        const QString runsPath = childPath(path, QStringLiteral("runs"));
        if (!runs.isArray() || runs.toArray().isEmpty())
            return fail(runs.isUndefined() ? path : runsPath, QStringLiteral("\"runs\" must be a non-empty list"));
        QSet<QString> names;
        const QJsonArray list = runs.toArray();
        for (int i = 0; i < list.size(); ++i) {
            Run r;
            if (!run(list.at(i), childPath(runsPath, i), r))
                return false;
            if (names.contains(r.name))
                return fail(childPath(childPath(runsPath, i), QStringLiteral("name")),
                            QStringLiteral("run name \"%1\" is used twice").arg(r.name));
            names.insert(r.name);
            out.runs.append(r);
        }
        return true;
    }

    bool run(const QJsonValue &value, const QString &path, Run &out)
    {
        out.line = m_json.lineOf(path);
        if (!value.isObject())
            return fail(path, QStringLiteral("a run must be a JSON object"));
        const QJsonObject o = value.toObject();
        if (!onlyKeys(o, path,
                      {QStringLiteral("name"), QStringLiteral("configuration"), QStringLiteral("ic"), QStringLiteral("mode"),
                       QStringLiteral("duration"), QStringLiteral("dd"), QStringLiteral("record"), QStringLiteral("limits"),
                       QStringLiteral("expect")}))
            return false;
        if (!text(o, path, QStringLiteral("name"), out.name, true) ||
            !text(o, path, QStringLiteral("configuration"), out.configuration, true) ||
            !text(o, path, QStringLiteral("ic"), out.ic, true))
            return false;
        if (out.name.contains(QLatin1Char('/')) || out.name.contains(QLatin1Char('\\')) || out.name.startsWith(QLatin1Char('.')))
            return fail(childPath(path, QStringLiteral("name")),
                        QStringLiteral("a run's name names its results folder: no '/', '\\' or leading '.'"));
        if (out.ic.contains(QLatin1Char('/')) || out.ic.contains(QLatin1Char('\\')))
            return fail(childPath(path, QStringLiteral("ic")),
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
        if (!duration)
            return fail(path, QStringLiteral("\"duration\" (seconds) is missing"));
        if (*duration <= 0 || *duration > 7 * 24 * 3600.0)
            return fail(childPath(path, QStringLiteral("duration")),
                        QStringLiteral("\"duration\" must be a positive number of seconds (at most a week), not %1").arg(*duration));
        out.durationSeconds = *duration;

        const QJsonValue dd = o.value(QStringLiteral("dd"));
        if (out.mode == RunMode::Protocol) {
            if (!ddSource(dd, childPath(path, QStringLiteral("dd")), out.dd))
                return false;
        } else if (!dd.isUndefined()) {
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
                if (!this->limit(list.at(i), childPath(childPath(path, QStringLiteral("limits")), i), out, limit))
                    return false;
                out.limits.append(limit);
                const QString key = limit.parameter.key();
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
            if (!text(eo, p, QStringLiteral("stations"), stations, false) ||
                !text(eo, p, QStringLiteral("programs"), programs, false))
                return false;
            if (!stations.isEmpty() && stations != QLatin1String("IC_Got"))
                return fail(childPath(p, QStringLiteral("stations")),
                            QStringLiteral("\"stations\" can only expect \"IC_Got\", not \"%1\"").arg(stations));
            if (!programs.isEmpty() && programs != QLatin1String("running"))
                return fail(childPath(p, QStringLiteral("programs")),
                            QStringLiteral("\"programs\" can only expect \"running\", not \"%1\"").arg(programs));
            out.expectStationsGot = !stations.isEmpty();
            out.expectProgramsRunning = !programs.isEmpty();
        }
        return true;
    }

    bool ddSource(const QJsonValue &value, const QString &path, DdSource &out)
    {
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
        if (schedule.isEmpty() == replay.isEmpty())
            return fail(path, QStringLiteral("\"dd\" takes exactly one of \"schedule\" and \"replay\""));
        std::optional<double> rate, speed;
        if (!number(o, path, QStringLiteral("rate"), rate) || !number(o, path, QStringLiteral("speed"), speed))
            return false;
        if (!schedule.isEmpty()) {
            if (speed)
                return fail(childPath(path, QStringLiteral("speed")), QStringLiteral("\"speed\" is for a replay"));
            if (!validSchedule(schedule))
                return fail(childPath(path, QStringLiteral("schedule")),
                            QStringLiteral("\"schedule\" must read like \"2=run,30=pause\" (seconds after the start)"));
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
        if (speed && (*speed <= 0 || *speed > 100))
            return fail(childPath(path, QStringLiteral("speed")), QStringLiteral("\"speed\" must be in (0, 100]"));
        out.kind = DdSource::Kind::Replay;
        out.replayPath = QDir::cleanPath(QFileInfo(m_path).absoluteDir().absoluteFilePath(replay));
        if (speed)
            out.speed = *speed;
        return true;
    }

    static bool validSchedule(const QString &schedule)
    {
        for (const QString &item : schedule.split(QLatin1Char(','))) {
            const QStringList parts = item.split(QLatin1Char('='));
            bool ok = false;
            const double at = parts.value(0).trimmed().toDouble(&ok);
            const QString state = parts.value(1).trimmed();
            if (parts.size() != 2 || !ok || at < 0 || (state != QLatin1String("run") && state != QLatin1String("pause")))
                return false;
        }
        return true;
    }

    bool parameter(const QJsonObject &o, const QString &path, ParameterRef &out)
    {
        out.line = m_json.lineOf(path);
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

    bool limit(const QJsonValue &value, const QString &path, const Run &run, Limit &out)
    {
        out.line = m_json.lineOf(path);
        if (!value.isObject())
            return fail(path, QStringLiteral("a limit must be a JSON object"));
        const QJsonObject o = value.toObject();
        if (!onlyKeys(o, path,
                      {QStringLiteral("archive"), QStringLiteral("object"), QStringLiteral("parameter"), QStringLiteral("min"),
                       QStringLiteral("max"), QStringLiteral("from")}))
            return false;
        if (!parameter(o, path, out.parameter))
            return false;
        out.parameter.line = out.line;
        std::optional<double> from;
        if (!number(o, path, QStringLiteral("min"), out.minimum) || !number(o, path, QStringLiteral("max"), out.maximum) ||
            !number(o, path, QStringLiteral("from"), from))
            return false;
        if (!out.minimum && !out.maximum)
            return fail(path, QStringLiteral("a limit needs \"min\", \"max\" or both"));
        if (out.minimum && out.maximum && *out.minimum > *out.maximum)
            return fail(path, QStringLiteral("limit \"min\" %1 is above \"max\" %2").arg(*out.minimum).arg(*out.maximum));
        if (from) {
            if (*from < 0 || *from >= run.durationSeconds)
                return fail(childPath(path, QStringLiteral("from")),
                            QStringLiteral("\"from\" must be a time within the run's %1 s, not %2").arg(run.durationSeconds).arg(*from));
            out.fromSeconds = *from;
        }
        return true;
    }

    const JsonWithLines &m_json;
    QString m_path;
    QString m_stationDir;
    QString m_error;
};

} // namespace

QString ParameterRef::key() const
{
    return archiveName(archive) + QLatin1Char(':') + object + QLatin1Char(':') + parameter;
}

QString ParameterRef::label() const
{
    return object + QStringLiteral(", ") + parameter;
}

bool parseCampaign(const QByteArray &text, const QString &path, const QString &stationDir, Campaign &out, QString &error)
{
    JsonWithLines json;
    QString jsonError;
    if (!parseJsonWithLines(text, json, jsonError)) {
        error = path + QLatin1Char(':') + jsonError.mid(int(qstrlen("line "))); // "FILE:N: what"
        return false;
    }
    Reader reader(json, path, stationDir);
    return reader.read(out, error);
}

bool readCampaign(const QString &path, const QString &stationDir, Campaign &out, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    if (file.size() > kMaxFileBytes) {
        error = QStringLiteral("%1: %2 bytes is too large for a campaign file").arg(path, QString::number(file.size()));
        return false;
    }
    return parseCampaign(file.readAll(), path, stationDir, out, error);
}

QStringList checkCampaign(const Campaign &campaign, const Environment &environment)
{
    QStringList errors;
    const auto at = [&](int line, const QString &what) { errors.append(located(campaign.filePath, line, what)); };
    for (const Run &run : campaign.runs) {
        const QString ic = QDir(environment.icFolder).filePath(run.ic);
        if (!QFileInfo(ic).isFile())
            at(run.line, QStringLiteral("run \"%1\": unknown IC \"%2\" (no such file in %3)").arg(run.name, run.ic, environment.icFolder));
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
        for (const ParameterRef &p : run.record) {
            const QStringList &known = p.archive == ArchiveKind::Dd ? environment.ddParameters : environment.plotterParameters;
            if (!known.contains(p.parameter)) {
                at(p.line, QStringLiteral("run \"%1\": unknown parameter \"%2\" (known: %3)").arg(run.name, p.parameter, known.join(QStringLiteral(", "))));
                continue;
            }
            if (p.archive == ArchiveKind::Dd) {
                if (run.mode == RunMode::Human)
                    at(p.line, QStringLiteral("run \"%1\": a human's-mode run has no DD archive; record \"%2\" from \"plotter\"")
                                   .arg(run.name, p.label()));
                else if (config != environment.configurations.constEnd() && !config.value().isEmpty() && p.object != config.value())
                    at(p.line, QStringLiteral("run \"%1\": unknown object \"%2\": the DD archive holds the controlled object \"%3\"")
                                   .arg(run.name, p.object, config.value()));
            }
        }
        if (run.dd.kind == DdSource::Kind::Replay) {
            const QString why = environment.checkDdArchive ? environment.checkDdArchive(run.dd.replayPath) : QString();
            if (!why.isEmpty())
                at(run.line, QStringLiteral("run \"%1\": replay file %2 is not a DD archive: %3").arg(run.name, run.dd.replayPath, why));
        }
    }
    return errors;
}

} // namespace campaign

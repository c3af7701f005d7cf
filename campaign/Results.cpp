#include "campaign/Results.h"

#include "common/WindowsNames.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamWriter>

#include <cmath>

namespace campaign {

namespace {
QJsonValue number(double v)
{
    // JSON has no NaN or infinity: a value that is not a number is written as its text.
    if (std::isfinite(v))
        return v;
    return QString::number(v);
}

QString modeName(RunMode mode)
{
    return mode == RunMode::Human ? QStringLiteral("human") : QStringLiteral("protocol");
}

QString limitFailure(const LimitOutcome &o)
{
    if (o.result.noData)
        return QStringLiteral("%1: no value recorded").arg(limitText(o.limit));
    return QStringLiteral("%1: worst %2 at %3 s, %4 samples outside from %5 s")
        .arg(limitText(o.limit), QString::number(o.result.worst), QString::number(o.result.worstAt, 'f', 2),
             QString::number(o.result.violations), QString::number(o.result.firstViolationAt, 'f', 2));
}
} // namespace

QString limitText(const Limit &limit)
{
    QString bounds;
    if (limit.reference)
        bounds = QStringLiteral("within ±%1 of %2").arg(limit.reference->tolerance).arg(QFileInfo(limit.reference->archivePath).fileName());
    else if (limit.minimum && limit.maximum)
        bounds = QStringLiteral("%1 … %2").arg(*limit.minimum).arg(*limit.maximum);
    else if (limit.minimum)
        bounds = QStringLiteral("≥ %1").arg(*limit.minimum);
    else if (limit.maximum)
        bounds = QStringLiteral("≤ %1").arg(*limit.maximum);
    QString text = limit.parameter.label() + QStringLiteral(" ") + bounds;
    if (limit.fromSeconds > 0)
        text += QStringLiteral(" from %1 s").arg(limit.fromSeconds);
    return text;
}

QString verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass: return QStringLiteral("pass");
    case Verdict::Fail: return QStringLiteral("fail");
    case Verdict::Error: return QStringLiteral("error");
    case Verdict::Interrupted: return QStringLiteral("interrupted");
    }
    return QString();
}

Verdict RunResult::verdict() const
{
    if (!interrupted.isEmpty())
        return Verdict::Interrupted;
    if (!error.isEmpty())
        return Verdict::Error;
    for (const LimitOutcome &o : limits)
        if (!o.result.passed)
            return Verdict::Fail;
    for (const ExpectationOutcome &e : expectations)
        if (!e.passed)
            return Verdict::Fail;
    return Verdict::Pass;
}

int CampaignResult::exitStatus() const
{
    for (const RunResult &r : runs)
        if (r.verdict() != Verdict::Pass)
            return 1;
    return 0;
}

QString folderNamePart(const QString &name, bool endsFolderName, QString *why)
{
    if (why)
        why->clear();
    if (!winnames::localRulesApply())
        return name;
    winnames::PathCheck check;
    check.name = name;
    check.check = winnames::checkName(name);
    // A part with more after it is never a device name, nor does it end the folder's name; only
    // its characters count then.
    const bool harmless = check.check.refusal == winnames::Refusal::ReservedDeviceName
        || (!endsFolderName && check.check.refusal == winnames::Refusal::TrailingDotOrSpace);
    if (check.ok() || harmless)
        return name;
    if (why)
        *why = winnames::refusalText(check);
    return winnames::safeName(name);
}

QString resultsFolderName(const QString &campaignName, const QDateTime &start)
{
    return folderNamePart(campaignName, false) + QLatin1Char('-') + start.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString runFolderName(int number, const QString &runName)
{
    return QStringLiteral("%1-%2").arg(number, 2, 10, QLatin1Char('0')).arg(folderNamePart(runName, true));
}

QByteArray summaryJson(const CampaignResult &result)
{
    QJsonArray runs;
    for (const RunResult &r : result.runs) {
        QJsonArray limits;
        for (const LimitOutcome &o : r.limits) {
            QJsonObject l{{QStringLiteral("archive"), o.limit.parameter.archive == ArchiveKind::Dd ? QStringLiteral("dd") : QStringLiteral("plotter")},
                          {QStringLiteral("object"), o.limit.parameter.object},
                          {QStringLiteral("parameter"), o.limit.parameter.parameter},
                          {QStringLiteral("from"), o.limit.fromSeconds},
                          {QStringLiteral("passed"), o.result.passed},
                          {QStringLiteral("samplesOutside"), o.result.violations}};
            if (o.limit.minimum)
                l.insert(QStringLiteral("min"), *o.limit.minimum);
            if (o.limit.maximum)
                l.insert(QStringLiteral("max"), *o.limit.maximum);
            if (o.result.noData) {
                l.insert(QStringLiteral("worst"), QJsonValue::Null);
                l.insert(QStringLiteral("note"), QStringLiteral("no value recorded"));
            } else {
                l.insert(QStringLiteral("worst"), number(o.result.worst));
                l.insert(QStringLiteral("worstAt"), o.result.worstAt);
            }
            limits.append(l);
        }
        QJsonArray expectations;
        for (const ExpectationOutcome &e : r.expectations)
            expectations.append(QJsonObject{{QStringLiteral("what"), e.what}, {QStringLiteral("passed"), e.passed},
                                            {QStringLiteral("seen"), e.detail}});
        QJsonObject run{{QStringLiteral("name"), r.name},
                        {QStringLiteral("configuration"), r.configuration},
                        {QStringLiteral("ic"), r.ic},
                        {QStringLiteral("mode"), modeName(r.mode)},
                        {QStringLiteral("start"), r.start.toString(Qt::ISODate)},
                        {QStringLiteral("plannedDuration"), r.plannedSeconds},
                        {QStringLiteral("duration"), r.durationSeconds},
                        {QStringLiteral("verdict"), verdictName(r.verdict())},
                        {QStringLiteral("folder"), r.folder},
                        {QStringLiteral("limits"), limits},
                        {QStringLiteral("expectations"), expectations}};
        if (!r.error.isEmpty())
            run.insert(QStringLiteral("error"), r.error);
        if (!r.interrupted.isEmpty())
            run.insert(QStringLiteral("interrupted"), r.interrupted);
        if (!r.interfered.isEmpty())
            run.insert(QStringLiteral("interfered"), r.interfered);
        if (!r.retries.isEmpty())
            run.insert(QStringLiteral("retries"), QJsonArray::fromStringList(r.retries));
        if (r.loadSeconds >= 0)
            run.insert(QStringLiteral("loadTime"), r.loadSeconds);
        runs.append(run);
    }
    int passed = 0, failed = 0, errors = 0;
    for (const RunResult &r : result.runs) {
        const Verdict v = r.verdict();
        (v == Verdict::Pass ? passed : v == Verdict::Fail ? failed : errors)++;
    }
    const QJsonObject root{{QStringLiteral("campaign"), result.name},
                           {QStringLiteral("file"), result.file},
                           {QStringLiteral("start"), result.start.toString(Qt::ISODate)},
                           {QStringLiteral("end"), result.end.toString(Qt::ISODate)},
                           {QStringLiteral("passed"), passed},
                           {QStringLiteral("failed"), failed},
                           {QStringLiteral("errors"), errors},
                           {QStringLiteral("runs"), runs}};
    QJsonObject whole = root;
    if (result.exitCode >= 0)
        whole.insert(QStringLiteral("exitStatus"), result.exitCode);
    if (!result.interrupted.isEmpty())
        whole.insert(QStringLiteral("interrupted"), result.interrupted);
    return QJsonDocument(whole).toJson(QJsonDocument::Indented);
}

QByteArray junitXml(const CampaignResult &result)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    int failures = 0, errors = 0;
    double total = 0;
    for (const RunResult &r : result.runs) {
        failures += r.verdict() == Verdict::Fail;
        errors += r.verdict() == Verdict::Error || r.verdict() == Verdict::Interrupted;
        total += r.durationSeconds;
    }
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), result.name);
    xml.writeAttribute(QStringLiteral("tests"), QString::number(result.runs.size()));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    xml.writeAttribute(QStringLiteral("time"), QString::number(total, 'f', 3));
    xml.writeAttribute(QStringLiteral("timestamp"), result.start.toString(Qt::ISODate));
    for (const RunResult &r : result.runs) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("classname"), result.name);
        xml.writeAttribute(QStringLiteral("name"), r.name);
        xml.writeAttribute(QStringLiteral("time"), QString::number(r.durationSeconds, 'f', 3));
        if (r.verdict() == Verdict::Error || r.verdict() == Verdict::Interrupted) {
            const QString &why = r.interrupted.isEmpty() ? r.error : r.interrupted;
            xml.writeStartElement(QStringLiteral("error"));
            xml.writeAttribute(QStringLiteral("message"), why);
            xml.writeCharacters(why);
            xml.writeEndElement();
        } else if (r.verdict() == Verdict::Fail) {
            QStringList lines;
            for (const LimitOutcome &o : r.limits)
                if (!o.result.passed)
                    lines.append(limitFailure(o));
            for (const ExpectationOutcome &e : r.expectations)
                if (!e.passed)
                    lines.append(QStringLiteral("%1: seen %2").arg(e.what, e.detail));
            xml.writeStartElement(QStringLiteral("failure"));
            xml.writeAttribute(QStringLiteral("message"), lines.value(0));
            xml.writeCharacters(lines.join(QLatin1Char('\n')));
            xml.writeEndElement();
        }
        xml.writeTextElement(QStringLiteral("system-out"),
                             QStringLiteral("IC %1, configuration %2, %3 mode, folder %4").arg(r.ic, r.configuration, modeName(r.mode), r.folder));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace campaign

/*
 * Turns a campaign's results into text: verdicts, one-line check descriptions, folder names,
 * summary.json and the JUnit file. A run's verdict is not stored but worked out on demand from its
 * error, interruption, limits and expectations, and the exit status, the counts and both writers
 * ask for it again. The same small text functions build up from number to value, bound, limit and
 * failure line, so the outputs word a check alike. Both writers only read the result, so the
 * origin fields and end time must be filled in before they are called. Folder names are built
 * separately, following the rules of the disk.
 */
#include "campaign/Results.h"

#include "common/WindowsNames.h"
#include "orvex/BuildVersion.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QUrl>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace campaign {

namespace {

QString modeName(RunMode mode)
{
    return mode == RunMode::Human ? QStringLiteral("human") : QStringLiteral("protocol");
}

/// Six significant digits: what a person compares; the summary keeps every digit.
QString num(double v)
{
    // Trailing zeros go and large values turn to exponents: 2.0 gives "2", 1234567 gives
    // "1.23457e+06".
    return QString::number(v, 'g', 6);
}

QString secondsText(double seconds)
{
    return QString::number(seconds, 'f', 2) + QStringLiteral(" s");
}

/// A finite number, or null (JSON has no NaN or infinity).
QJsonValue jsonNumber(double v)
{
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
}

/// Text an XML 1.0 file can carry: control characters other than tab and line ends (an engine's
/// message may hold any) would make the whole file unreadable to a CI server.
QString xmlSafe(QString text)
{
    // Replaces one code unit by one, in the function's own copy, so the text keeps its length and
    // the caller's string is untouched. U+FFFE and U+FFFF are outside XML 1.0 too, and escaping
    // cannot help any of these characters.
    for (QChar &c : text)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            c = QChar(0xFFFD);
        else if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            c = QChar(0xFFFD);
    return text;
}

// The id is joined on here because limitText() leaves it out; a check without one gets no leading
// space.
QString checkName(const QString &id, const QString &text)
{
    return id.isEmpty() ? text : id + QLatin1Char(' ') + text;
}

/// What a check saw, passed or not: the worst value and its margin.
QString limitSeenText(const LimitOutcome &o)
{
    // Without data the numbers in the result mean nothing, so the text ends before any of them is
    // read.
    const LimitResult &r = o.result;
    if (r.noData)
        return QStringLiteral("no value recorded");
    // Giving both values to one arg() call fills them in a single pass, so a percent sign and
    // digit inside a unit is not taken for a place marker.
    QString text = QStringLiteral("worst %1 at %2").arg(valueText(r.worst, r.unit), secondsText(r.worstAt));
    // NaN here means that no deviation applies, and the phrase is then left out.
    const double deviation = referenceDeviation(o);
    if (std::isfinite(deviation))
        text += QStringLiteral(", %1 from the reference").arg(valueText(deviation, r.unit));
    // The percentage is nested in the margin's test and has its own, so it appears only beside a
    // finite margin and only when it is finite itself.
    if (std::isfinite(r.margin)) {
        text += QStringLiteral(", margin %1").arg(valueText(r.margin, r.unit));
        if (std::isfinite(r.marginPercent))
            text += QStringLiteral(" (%1 % of the bound)").arg(QString::number(r.marginPercent, 'f', 1));
    }
    return text;
}


// Gives 0 while either time is missing, for example before the campaign's end is set. Otherwise
// milliseconds become seconds: 90500 ms gives 90.5.
double campaignWallSeconds(const CampaignResult &result)
{
    return result.start.isValid() && result.end.isValid() ? result.start.msecsTo(result.end) / 1000.0 : 0;
}

} // namespace

QString nonFiniteName(double value)
{
    if (std::isnan(value))
        return QStringLiteral("not a number");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("infinity") : QStringLiteral("-infinity");
    return QString();
}

QString valueText(double value, const QString &unit)
{
    // A non-finite value loses its unit: "infinity", not "infinity m".
    if (!std::isfinite(value))
        return nonFiniteName(value);
    return unit.isEmpty() ? num(value) : num(value) + QLatin1Char(' ') + unit;
}

QString boundText(const Limit &limit)
{
    QStringList parts;
    // These tests ask whether a bound is set, not what it is, so a bound of 0 is still printed.
    // Both bounds together must be tested first, or the range would come out as its minimum alone.
    if (limit.minimum && limit.maximum)
        parts << QStringLiteral("%1 … %2").arg(num(*limit.minimum), num(*limit.maximum));
    else if (limit.minimum)
        parts << QStringLiteral("≥ %1").arg(num(*limit.minimum));
    else if (limit.maximum)
        parts << QStringLiteral("≤ %1").arg(num(*limit.maximum));
    // A reference adds to the bounds instead of replacing them. With -6 and 6, a tolerance of 0.5
    // on day.csv and a start at 2 s, the text is "-6 … 6, within ±0.5 of day.csv from 2 s". Only
    // the file name of the archive is shown, not its folder.
    if (limit.reference)
        parts << QStringLiteral("within ±%1 of %2").arg(num(limit.reference->tolerance), QFileInfo(limit.reference->archivePath).fileName());
    QString text = parts.join(QStringLiteral(", "));
    if (limit.fromSeconds > 0)
        text += QStringLiteral(" from %1 s").arg(num(limit.fromSeconds));
    return text;
}

QString limitText(const Limit &limit)
{
    return limit.parameter.label() + QLatin1Char(' ') + boundText(limit);
}

// Builds on limitText() and limitSeenText(), so a failure repeats the wording used for the check
// elsewhere. A limit without data ends at "no value recorded", with no violation part.
QString limitFailureText(const LimitOutcome &o)
{
    const LimitResult &r = o.result;
    QString text = limitText(o.limit) + QStringLiteral(": ") + limitSeenText(o);
    if (!r.noData && r.violations > 0) {
        text += QStringLiteral(", first outside at %1").arg(secondsText(r.firstViolationAt));
        // A length of 0 stands for an excursion of a single sample, which has no measurable
        // duration; "for 0.00 s" would mislead.
        text += r.firstViolationSeconds > 0 ? QStringLiteral(" for %1").arg(secondsText(r.firstViolationSeconds))
                                            : QStringLiteral(" for one sample");
        text += QStringLiteral(", %1 samples outside").arg(r.violations);
    }
    return text;
}

QString linkPath(const QStringList &parts)
{
    QStringList encoded;
    // Each part is encoded before the joining, so a slash inside a part becomes %2F while the
    // separators stay real. "02-a #1" and "journal.log" give "02-a%20%231/journal.log".
    // Percent-encoded text is plain ASCII, so fromLatin1 loses nothing.
    for (const QString &p : parts)
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(p));
    return encoded.join(QLatin1Char('/'));
}

// The strings compared here must stay the same as those of verdictName(); a name that matches none
// of them gets the grey at the end.
QLatin1String verdictColour(const QString &verdict)
{
    if (verdict == QLatin1String("pass"))
        return QLatin1String("#1b7f3b");
    if (verdict == QLatin1String("fail"))
        return QLatin1String("#b3261e");
    if (verdict == QLatin1String("error"))
        return QLatin1String("#9a6700");
    if (verdict == QLatin1String("interrupted"))
        return QLatin1String("#6a4c93");
    return QLatin1String("#999");
}

// Works backwards from the margin: with a tolerance of 0.5 and a margin of 0.1 the largest
// deviation is 0.4, and a margin of -0.2 gives 0.7. When the limit also has a minimum or maximum,
// the one margin does not tell which of them it belongs to, so the answer is NaN.
double referenceDeviation(const LimitOutcome &o)
{
    if (!o.limit.reference || o.limit.minimum || o.limit.maximum || o.result.noData)
        return std::numeric_limits<double>::quiet_NaN();
    return o.limit.reference->tolerance - o.result.margin;
}

void describeOrigin(CampaignResult &result, const QString &folder)
{
    // QStringLiteral needs a literal at compile time, so both macros must expand to quoted
    // strings.
    result.build = QStringLiteral(ORVEX_BUILD_VERSION);
    result.commit = QStringLiteral(ORVEX_BUILD_COMMIT);
    result.host = QSysInfo::machineHostName();
    result.folder = folder;
    // The file was read and checked moments ago; its size is bounded by that reading.
    QFile file(result.file);
    // Needs result.file to be set already. If the file cannot be opened, fileText stays as it was
    // and nothing is reported.
    if (file.open(QIODevice::ReadOnly))
        result.fileText = file.readAll();
}

QString exitStatusText(int status)
{
    // 130 and 143 follow the shell convention of 128 plus the signal number, SIGINT being 2 and
    // SIGTERM 15. Any other unlisted status gives an empty text.
    switch (status) {
    case 0: return QStringLiteral("every run passed");
    case 1: return QStringLiteral("a run failed, could not run or was interrupted");
    case 2: return QStringLiteral("the campaign could not run or its results could not be kept");
    case 130: return QStringLiteral("stopped by Ctrl+C");
    case 143: return QStringLiteral("stopped by a termination signal");
    default: return QString();
    }
}

QString verdictName(Verdict verdict)
{
    // There is no default branch, so a compiler can warn when a new verdict is added without a
    // name. These names go into both result files and are also the keys of verdictColour().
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
    // The order of the tests is the order of precedence: an error hides an interruption, and
    // either hides failed checks.
    if (!error.isEmpty())
        return Verdict::Error;
    // What an interrupted run recorded is shown, but its checks cover only part of it.
    if (!interrupted.isEmpty())
        return Verdict::Interrupted;
    // One failed limit or expectation is enough. A run with no checks at all falls through both
    // loops and passes.
    for (const LimitOutcome &o : limits)
        if (!o.result.passed)
            return Verdict::Fail;
    for (const ExpectationOutcome &e : expectations)
        if (!e.passed)
            return Verdict::Fail;
    return Verdict::Pass;
}

VerdictCounts::VerdictCounts(const CampaignResult &result)
{
    // Each run adds to exactly one counter, so the four add up to the number of runs.
    for (const RunResult &r : result.runs) {
        switch (r.verdict()) {
        case Verdict::Pass: ++passed; break;
        case Verdict::Fail: ++failed; break;
        case Verdict::Error: ++errors; break;
        case Verdict::Interrupted: ++interrupted; break;
        }
    }
}

int CampaignResult::exitStatus() const
{
    // A status given at the end wins over the runs' verdicts, since it can tell of things they do
    // not, such as a signal. Without it the answer is only 0 or 1, and 0 when there are no runs.
    if (exitCode >= 0)
        return exitCode;
    for (const RunResult &r : runs)
        if (r.verdict() != Verdict::Pass)
            return 1;
    return 0;
}

QString folderNamePart(const QString &name, bool endsFolderName, QString *why)
{
    // Cleared before any return, so a caller that reuses one string for several names never sees
    // the refusal of an earlier one.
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
    // A reserved device name is let through even at the end of a folder name, because both callers
    // here add something to it: a run gets "01-" in front, a campaign its start time behind. A new
    // caller must not use the returned part as a whole folder name. A trailing dot is let through
    // only when more text follows.
    if (check.ok() || harmless)
        return name;
    if (why)
        *why = winnames::refusalText(check);
    return winnames::safeName(name);
}

QString resultsFolderName(const QString &campaignName, const QDateTime &start)
{
    // The time comes after the name, so the name is checked as a part that does not end the
    // folder's name. With the year first, folders of one campaign sort by start time.
    return folderNamePart(campaignName, false) + QLatin1Char('-') + start.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString runFolderName(int number, const QString &runName)
{
    // Two digits are a minimum: 7 gives "07-" and 100 gives "100-". The run's name must be filled
    // in last, in its own arg() call, or a "%2" inside it would be taken for a place marker by the
    // next one.
    return QStringLiteral("%1-%2").arg(number, 2, 10, QLatin1Char('0')).arg(folderNamePart(runName, true));
}

// Optional settings (id, min, max, reference) are left out when not set, while measured values
// that cannot be written as a number appear as null. A reader can thus tell "not asked for" from
// "no usable value".
QByteArray summaryJson(const CampaignResult &result)
{
    QJsonArray runs;
    for (const RunResult &r : result.runs) {
        QJsonArray limits;
        for (const LimitOutcome &o : r.limits) {
            const LimitResult &lr = o.result;
            QJsonObject l{{QStringLiteral("archive"), o.limit.parameter.archive == ArchiveKind::Dd ? QStringLiteral("dd") : QStringLiteral("plotter")},
                          {QStringLiteral("object"), o.limit.parameter.object},
                          {QStringLiteral("parameter"), o.limit.parameter.parameter},
                          {QStringLiteral("unit"), lr.unit},
                          {QStringLiteral("from"), o.limit.fromSeconds},
                          {QStringLiteral("check"), limitText(o.limit)},
                          {QStringLiteral("passed"), lr.passed},
                          {QStringLiteral("samplesOutside"), lr.violations}};
            if (!o.limit.id.isEmpty())
                l.insert(QStringLiteral("id"), o.limit.id);
            if (o.limit.minimum)
                l.insert(QStringLiteral("min"), *o.limit.minimum);
            if (o.limit.maximum)
                l.insert(QStringLiteral("max"), *o.limit.maximum);
            if (o.limit.reference) {
                l.insert(QStringLiteral("reference"), QJsonObject{{QStringLiteral("archive"), o.limit.reference->archivePath},
                                                                  {QStringLiteral("tolerance"), o.limit.reference->tolerance}});
                // Null when the limit also has bounds or no data, since the deviation is NaN then.
                l.insert(QStringLiteral("deviation"), jsonNumber(referenceDeviation(o)));
            }
            // Without data the keys worstAt, bound, margin and marginPercent are missing
            // altogether; worst is present but null, with a note giving the reason.
            if (lr.noData) {
                l.insert(QStringLiteral("worst"), QJsonValue::Null);
                l.insert(QStringLiteral("note"), QStringLiteral("no value recorded"));
            } else {
                l.insert(QStringLiteral("worst"), jsonNumber(lr.worst));
                // JSON turns NaN and both infinities into the same null, so the note keeps which
                // one it was.
                if (!std::isfinite(lr.worst))
                    l.insert(QStringLiteral("note"), QStringLiteral("the worst value is %1").arg(nonFiniteName(lr.worst)));
                l.insert(QStringLiteral("worstAt"), lr.worstAt);
                l.insert(QStringLiteral("bound"), jsonNumber(lr.bound));
                l.insert(QStringLiteral("margin"), jsonNumber(lr.margin));
                l.insert(QStringLiteral("marginPercent"), jsonNumber(lr.marginPercent));
            }
            // This key is present for each limit, as null when nothing was outside or nothing was
            // recorded.
            l.insert(QStringLiteral("firstViolation"),
                     !lr.noData && lr.violations > 0
                         ? QJsonValue(QJsonObject{{QStringLiteral("at"), lr.firstViolationAt},
                                                  {QStringLiteral("seconds"), lr.firstViolationSeconds}})
                         : QJsonValue(QJsonValue::Null));
            limits.append(l);
        }
        QJsonArray expectations;
        for (const ExpectationOutcome &e : r.expectations) {
            QJsonObject x{{QStringLiteral("what"), e.what}, {QStringLiteral("passed"), e.passed}, {QStringLiteral("seen"), e.detail}};
            if (!e.id.isEmpty())
                x.insert(QStringLiteral("id"), e.id);
            expectations.append(x);
        }
        // The verdict is computed here, not copied. Rounding wallSeconds to milliseconds hides the
        // noise of adding two doubles: 0.1 + 0.2 is written as 0.3, not 0.30000000000000004.
        QJsonObject run{{QStringLiteral("name"), r.name},
                        {QStringLiteral("configuration"), r.configuration},
                        {QStringLiteral("ic"), r.ic},
                        {QStringLiteral("mode"), modeName(r.mode)},
                        {QStringLiteral("start"), r.start.toString(Qt::ISODate)},
                        {QStringLiteral("plannedDuration"), r.plannedSeconds},
                        {QStringLiteral("duration"), r.durationSeconds},
                        {QStringLiteral("loadSeconds"), r.loadSeconds},
                        {QStringLiteral("wallSeconds"), std::round(r.wallSeconds() * 1000) / 1000}, // milliseconds, as measured
                        {QStringLiteral("retries"), QJsonArray::fromStringList(r.retries)},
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
        runs.append(run);
    }
    const VerdictCounts counts(result);
    // A campaign without a valid end time gets an empty end string and 0 wallSeconds.
    const QJsonObject root{{QStringLiteral("campaign"), result.name},
                           {QStringLiteral("file"), result.file},
                           {QStringLiteral("build"), result.build},
                           {QStringLiteral("commit"), result.commit},
                           {QStringLiteral("host"), result.host},
                           {QStringLiteral("start"), result.start.toString(Qt::ISODate)},
                           {QStringLiteral("end"), result.end.toString(Qt::ISODate)},
                           {QStringLiteral("wallSeconds"), campaignWallSeconds(result)},
                           {QStringLiteral("exitStatus"), result.exitStatus()},
                           {QStringLiteral("passed"), counts.passed},
                           {QStringLiteral("failed"), counts.failed},
                           {QStringLiteral("errors"), counts.errors},
                           {QStringLiteral("interruptedRuns"), counts.interrupted},
                           {QStringLiteral("runs"), runs}};
    QJsonObject whole = root;
    // Holds the reason as text, under the same key a run uses for its own. The number of
    // interrupted runs is therefore under interruptedRuns, and the two must not share a name.
    if (!result.interrupted.isEmpty())
        whole.insert(QStringLiteral("interrupted"), result.interrupted);
    return QJsonDocument(whole).toJson(QJsonDocument::Indented);
}

namespace {

/// One <testcase>: a check, or the run itself.
struct Case {
    QString name;
    // Set only for the case that stands for the run itself; checks keep 0, so the run's time is
    // not counted again for each of them.
    double seconds = 0;
    enum class Outcome { Passed, Failure, Error, Skipped } outcome = Outcome::Passed;
    QString type;    ///< of the failure or error
    QString message; ///< one line
    QString detail;  ///< the element's text
    QString out;     ///< system-out: what was seen
};

// Gives the run itself as the first case, then one case per limit and per expectation. The first
// case carries an error or interruption, so such a run shows up in the file even when it has no
// checks.
QVector<Case> runCases(const RunResult &r)
{
    QVector<Case> cases;
    Case run;
    run.name = QStringLiteral("run");
    run.seconds = r.wallSeconds();
    run.out = QStringLiteral("load %1 s, ran %2 s of %3 s").arg(QString::number(r.loadSeconds, 'f', 1), QString::number(r.durationSeconds, 'f', 1),
                                                                  QString::number(r.plannedSeconds));
    for (const QString &why : r.retries)
        run.out += QStringLiteral("\nstarted again after: ") + why;
    if (!r.interfered.isEmpty())
        run.out += QStringLiteral("\noperator: ") + r.interfered;
    // Error comes before interruption, the same precedence as in RunResult::verdict().
    if (!r.error.isEmpty()) {
        run.outcome = Case::Outcome::Error;
        run.type = QStringLiteral("run-error");
        run.message = r.error;
        run.detail = r.error;
    } else if (!r.interrupted.isEmpty()) {
        run.outcome = Case::Outcome::Error;
        run.type = QStringLiteral("interrupted");
        run.message = r.interrupted;
        run.detail = QStringLiteral("the campaign was stopped during this run: ") + r.interrupted;
    }
    cases.append(run);
    // The checks of a run that could not start were never made.
    const bool notRun = !r.error.isEmpty();
    for (const LimitOutcome &o : r.limits) {
        Case c;
        c.name = checkName(o.limit.id, limitText(o.limit));
        c.out = limitSeenText(o);
        // Only an error skips the checks, whatever their passed flag says. An interrupted run's
        // checks are still judged here, so its suite can hold failures although its verdict is
        // "interrupted".
        if (notRun) {
            c.outcome = Case::Outcome::Skipped;
            c.message = QStringLiteral("the run could not start");
        } else if (!o.result.passed) {
            c.outcome = Case::Outcome::Failure;
            // Missing data is named first, whatever kind of limit it is; a limit with both a
            // reference and bounds counts as "reference".
            c.type = o.result.noData ? QStringLiteral("no-data") : o.limit.reference ? QStringLiteral("reference") : QStringLiteral("limit");
            c.message = limitFailureText(o);
            c.detail = c.message;
        }
        cases.append(c);
    }
    for (const ExpectationOutcome &e : r.expectations) {
        Case c;
        c.name = checkName(e.id, QStringLiteral("expect ") + e.what);
        c.out = e.detail;
        if (notRun) {
            c.outcome = Case::Outcome::Skipped;
            c.message = QStringLiteral("the run could not start");
        } else if (!e.passed) {
            c.outcome = Case::Outcome::Failure;
            c.type = QStringLiteral("expectation");
            c.message = QStringLiteral("%1: seen %2").arg(e.what, e.detail);
            c.detail = c.message;
        }
        cases.append(c);
    }
    return cases;
}

void writeProperty(QXmlStreamWriter &xml, const QString &name, const QString &value)
{
    // Attributes written after writeEmptyElement() still belong to that element; the writer closes
    // it at the next element. Names are not passed through xmlSafe(), so they must be plain
    // literals as they are below.
    xml.writeEmptyElement(QStringLiteral("property"));
    xml.writeAttribute(QStringLiteral("name"), name);
    xml.writeAttribute(QStringLiteral("value"), xmlSafe(value));
}

} // namespace

QByteArray junitXml(const CampaignResult &result)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // The totals are attributes of the root element and must be written before any suite, so all
    // cases are built first and kept. Entry i belongs to run i, which the writing loop relies on.
    QVector<QVector<Case>> suites;
    int tests = 0, failures = 0, errors = 0, skipped = 0;
    for (const RunResult &r : result.runs) {
        suites.append(runCases(r));
        for (const Case &c : suites.last()) {
            ++tests;
            // Each comparison adds 0 or 1. A run with an error, two limits and one expectation
            // adds 4 tests, 1 error, 3 skipped and no failures.
            failures += c.outcome == Case::Outcome::Failure;
            errors += c.outcome == Case::Outcome::Error;
            skipped += c.outcome == Case::Outcome::Skipped;
        }
    }
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), xmlSafe(result.name));
    xml.writeAttribute(QStringLiteral("tests"), QString::number(tests));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    xml.writeAttribute(QStringLiteral("skipped"), QString::number(skipped));
    xml.writeAttribute(QStringLiteral("time"), QString::number(campaignWallSeconds(result), 'f', 3));
    xml.writeAttribute(QStringLiteral("timestamp"), result.start.toString(Qt::ISODate));
    for (int i = 0; i < result.runs.size(); ++i) {
        const RunResult &r = result.runs.at(i);
        const QVector<Case> &cases = suites.at(i);
        // Used both as the suite's name and as the classname of its cases, which ties each case to
        // its campaign and run.
        const QString classname = xmlSafe(result.name + QLatin1Char('.') + r.name);
        xml.writeStartElement(QStringLiteral("testsuite"));
        xml.writeAttribute(QStringLiteral("name"), classname);
        xml.writeAttribute(QStringLiteral("tests"), QString::number(cases.size()));
        xml.writeAttribute(QStringLiteral("failures"), QString::number(std::count_if(cases.begin(), cases.end(), [](const Case &c) {
                               return c.outcome == Case::Outcome::Failure;
                           })));
        xml.writeAttribute(QStringLiteral("errors"), QString::number(std::count_if(cases.begin(), cases.end(), [](const Case &c) {
                               return c.outcome == Case::Outcome::Error;
                           })));
        xml.writeAttribute(QStringLiteral("skipped"), QString::number(std::count_if(cases.begin(), cases.end(), [](const Case &c) {
                               return c.outcome == Case::Outcome::Skipped;
                           })));
        xml.writeAttribute(QStringLiteral("time"), QString::number(r.wallSeconds(), 'f', 3));
        xml.writeAttribute(QStringLiteral("timestamp"), r.start.toString(Qt::ISODate));
        if (!result.host.isEmpty())
            xml.writeAttribute(QStringLiteral("hostname"), xmlSafe(result.host));
        // The suite's attributes must all be written before this point, since the writer accepts
        // them only directly after the start of their element.
        xml.writeStartElement(QStringLiteral("properties"));
        writeProperty(xml, QStringLiteral("build"), result.build);
        if (!result.commit.isEmpty())
            writeProperty(xml, QStringLiteral("commit"), result.commit);
        writeProperty(xml, QStringLiteral("ic"), r.ic);
        writeProperty(xml, QStringLiteral("configuration"), r.configuration);
        writeProperty(xml, QStringLiteral("mode"), modeName(r.mode));
        writeProperty(xml, QStringLiteral("verdict"), verdictName(r.verdict()));
        writeProperty(xml, QStringLiteral("folder"), r.folder);
        writeProperty(xml, QStringLiteral("loadSeconds"), QString::number(r.loadSeconds, 'f', 3));
        writeProperty(xml, QStringLiteral("durationSeconds"), QString::number(r.durationSeconds, 'f', 3));
        if (!r.retries.isEmpty())
            writeProperty(xml, QStringLiteral("retries"), QString::number(r.retries.size()));
        if (!r.interfered.isEmpty())
            writeProperty(xml, QStringLiteral("interfered"), r.interfered);
        xml.writeEndElement();
        for (const Case &c : cases) {
            xml.writeStartElement(QStringLiteral("testcase"));
            xml.writeAttribute(QStringLiteral("classname"), classname);
            xml.writeAttribute(QStringLiteral("name"), xmlSafe(c.name));
            xml.writeAttribute(QStringLiteral("time"), QString::number(c.seconds, 'f', 3));
            if (c.outcome == Case::Outcome::Skipped) {
                xml.writeEmptyElement(QStringLiteral("skipped"));
                // A skipped case's message is a fixed text from runCases(), so it needs no
                // xmlSafe(); that would change if it ever quoted a run's own text.
                xml.writeAttribute(QStringLiteral("message"), c.message);
            } else if (c.outcome != Case::Outcome::Passed) {
                xml.writeStartElement(c.outcome == Case::Outcome::Failure ? QStringLiteral("failure") : QStringLiteral("error"));
                xml.writeAttribute(QStringLiteral("type"), c.type);
                xml.writeAttribute(QStringLiteral("message"), xmlSafe(c.message));
                // The writer escapes markup such as "<" and "&" itself; xmlSafe() handles the
                // characters that no escape can make legal.
                xml.writeCharacters(xmlSafe(c.detail));
                xml.writeEndElement();
            }
            // Written for passed cases too, so the worst value and margin can be read there
            // without a failure.
            if (!c.out.isEmpty())
                xml.writeTextElement(QStringLiteral("system-out"), xmlSafe(c.out));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace campaign

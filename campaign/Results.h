#pragma once
// What a campaign found: per run its verdict, each limit with its worst value and when, each
// expectation, and the recorded values; written as summary.json (for programs) and junit.xml (so
// a CI server shows the runs as tests). report.html is ReportPage's.

#include "campaign/CampaignFile.h"
#include "campaign/Limits.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace campaign {

/// Interrupted: the campaign was stopped (a signal, the window closed, the station gone) while the
/// run was under way; what it recorded until then is kept.
enum class Verdict { Pass, Fail, Error, Interrupted };
QString verdictName(Verdict verdict); ///< "pass", "fail", "error", "interrupted"

struct LimitOutcome {
    Limit limit;
    LimitResult result;
};

struct ExpectationOutcome {
    QString what;   ///< "stations IC_Got", "programs running"
    bool passed = false;
    QString detail; ///< what was seen
    QString id;     ///< the requirement it checks, may be empty
};

struct RunResult {
    QString name;
    QString configuration;
    QString ic;
    RunMode mode = RunMode::Human;
    QDateTime start;
    double plannedSeconds = 0;
    double durationSeconds = 0; ///< as it ran
    /// How long the load took, or was waited for when it did not complete.
    double loadSeconds = 0;
    QString error;              ///< why the run could not run (verdict error)
    QString interrupted;        ///< why the run was cut short (verdict interrupted)
    QString interfered;         ///< what an operator did to the run while it ran; empty unless one did
    QStringList retries;        ///< the errors of the stand that ended the earlier attempts
    QStringList progress;       ///< the run's progress lines, as the terminal showed them
    QVector<LimitOutcome> limits;
    QVector<ExpectationOutcome> expectations;
    QMap<QString, Series> recorded; ///< ParameterRef::key() → values
    QMap<QString, QString> labels;  ///< ParameterRef::key() → "object, parameter"
    QString folder;                 ///< the run's folder inside the results folder

    Verdict verdict() const;
    /// The run's time on the clock: its load and its run.
    double wallSeconds() const { return loadSeconds + durationSeconds; }
};

struct CampaignResult {
    QString name;
    QString file;
    QDateTime start;
    QDateTime end;
    QVector<RunResult> runs;
    QString interrupted; ///< why the campaign stopped before its last run ended
    int exitCode = -1;   ///< the exit status given at the end (-1: it has not ended)
    QString build;       ///< the build's version
    QString commit;      ///< the build's commit, may be empty
    QString host;        ///< the machine it ran on
    QByteArray fileText; ///< the campaign file as it was read
    QString folder;      ///< the results folder (absolute); empty: not on disk

    /// 0 when every run passed, 1 otherwise.
    int exitStatus() const;
};

/// How many runs ended with each verdict.
struct VerdictCounts {
    int passed = 0, failed = 0, errors = 0, interrupted = 0;
    explicit VerdictCounts(const CampaignResult &result);
};

/// Fills in the build, the host and the campaign file's text (from result.file), and the results
/// folder.
void describeOrigin(CampaignResult &result, const QString &folder);
/// The meaning of a campaign's exit status, for the report ("every run passed").
QString exitStatusText(int status);

/// A check's texts, the same in the report, the JUnit file and the terminal.
/// "Главный_объект, dh ≤ 2 from 2 s", "… -6 … 6", "… within ±0.5 of day.csv"; with its id first.
QString limitText(const Limit &limit);
/// Only the bound: "≤ 2 from 2 s".
QString boundText(const Limit &limit);
/// A value with its unit ("5.2 m"); a value that is not a number says so ("not a number").
QString valueText(double value, const QString &unit);
/// Why a limit failed, in one line: the worst value and when, the margin, the first violation.
QString limitFailureText(const LimitOutcome &outcome);
/// A reference limit's largest deviation from its reference (the tolerance less the margin); NaN
/// for a limit of bounds only or without a value.
double referenceDeviation(const LimitOutcome &outcome);
/// A non-finite value's name ("not a number", "infinity", "-infinity"); empty for a finite one.
QString nonFiniteName(double value);

/// A relative link to a file of a results folder ("02-night/journal.log"), every part
/// percent-encoded ('#', '%', '&' and spaces are ordinary in a run's name).
QString linkPath(const QStringList &parts);
/// The colour a verdict is shown in, by its name ("pass" green, "fail" red, ...).
QLatin1String verdictColour(const QString &verdict);

QByteArray summaryJson(const CampaignResult &result);
QByteArray junitXml(const CampaignResult &result);

/// The results folder's name: "<name>-<YYYYmmdd-HHMMSS>".
QString resultsFolderName(const QString &campaignName, const QDateTime &start);
/// A run's folder in the results folder: "<number, two digits>-<run name>".
QString runFolderName(int number, const QString &runName);
/// A campaign's or a run's name as part of a folder name (`endsFolderName`: nothing follows it):
/// unchanged, except where the disk is Windows' and refuses it (winnames::safeName then). `why`:
/// the refusal, empty when the name is unchanged.
QString folderNamePart(const QString &name, bool endsFolderName, QString *why = nullptr);

} // namespace campaign

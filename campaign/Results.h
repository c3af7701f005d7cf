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

/// "object, parameter ≤ max from S s", as the progress lines and the report name a limit.
QString limitText(const Limit &limit);

struct LimitOutcome {
    Limit limit;
    LimitResult result;
};

struct ExpectationOutcome {
    QString what;   ///< "stations IC_Got", "programs running"
    bool passed = false;
    QString detail; ///< what was seen
};

struct RunResult {
    QString name;
    QString configuration;
    QString ic;
    RunMode mode = RunMode::Human;
    QDateTime start;
    double plannedSeconds = 0;
    double durationSeconds = 0; ///< as it ran
    QString error;              ///< why the run could not run (verdict error)
    QString interrupted;        ///< why the run was cut short (verdict interrupted)
    QString interfered;         ///< what an operator did to the run while it ran (a note)
    QStringList retries;        ///< the errors of the stand that ended the earlier attempts
    double loadSeconds = -1;    ///< how long its Load took (-1: it did not load)
    QStringList progress;       ///< the run's progress lines, as the terminal showed them
    QVector<LimitOutcome> limits;
    QVector<ExpectationOutcome> expectations;
    QMap<QString, Series> recorded; ///< ParameterRef::key() → values
    QMap<QString, QString> labels;  ///< ParameterRef::key() → "object, parameter"
    QString folder;                 ///< the run's folder inside the results folder

    Verdict verdict() const;
};

struct CampaignResult {
    QString name;
    QString file;
    QDateTime start;
    QDateTime end;
    QVector<RunResult> runs;
    QString interrupted; ///< why the campaign stopped before its last run ended
    int exitCode = -1;   ///< the exit status given at the end (-1: it has not ended)

    /// 0 when every run passed, 1 otherwise.
    int exitStatus() const;
};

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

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
#include <QVector>

namespace campaign {

enum class Verdict { Pass, Fail, Error };
QString verdictName(Verdict verdict); ///< "pass", "fail", "error"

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

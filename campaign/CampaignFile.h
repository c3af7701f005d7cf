#pragma once
// A campaign: named runs of the complex, each with its configuration, IC, mode, duration, the
// parameters recorded and the limits they must keep. Read from a JSON file written by hand;
// every error names the file's line. Checking against the station (ICs, configurations, the
// parameter catalogue, replay files) is a second step, so a bad file runs nothing.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace campaign {

/// Which archive a parameter is read from: ORVEX's DD archive (the DD packet's 22 parameters of
/// the controlled object) or Plotter's (7 parameters of every scene object).
enum class ArchiveKind { Dd, Plotter };

struct ParameterRef {
    ArchiveKind archive = ArchiveKind::Dd;
    QString object;
    QString parameter; ///< the catalogue's id ("Xo", "Lat")
    int line = 0;
    QString key() const;  ///< "dd:object:parameter"
    QString label() const; ///< "object, parameter"
};

/// A recorded run a parameter must follow: the same parameter in that archive, aligned on model
/// time, within ±tolerance.
struct ReferenceBound {
    QString archivePath; ///< absolute; a DD or Plotter archive
    double tolerance = 0;
};

struct Limit {
    ParameterRef parameter;
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<ReferenceBound> reference;
    double fromSeconds = 0; ///< the limit holds from this time of the run on
    QString id;             ///< the requirement it checks ("REQ-12"), may be empty
    int line = 0;
};

enum class RunMode { Human, Protocol };

/// Where a protocol's-mode run takes its DD stream from.
struct DdSource {
    enum class Kind { None, Schedule, Replay };
    Kind kind = Kind::None;
    QString schedule;   ///< ddpartner's --schedule list ("2=run,30=pause")
    QString replayPath; ///< absolute
    double speed = 1.0;
    double rate = 50;   ///< datagrams per second for a schedule
};

struct Run {
    QString name;
    QString configuration;
    QString ic; ///< file name inside the project's IC folder
    RunMode mode = RunMode::Human;
    double durationSeconds = 0;
    DdSource dd;
    QVector<ParameterRef> record; ///< every limited parameter is recorded too
    QVector<Limit> limits;
    bool expectStationsGot = false;    ///< every station answers with IC_Got
    bool expectProgramsRunning = false; ///< every remote program runs
    int retry = 0;
    int line = 0;
};

struct Campaign {
    QString name;
    QString filePath; ///< absolute
    QString project;  ///< absolute project folder; empty: the station's remembered one
    QVector<Run> runs;
};

/// Reads a campaign file. Relative replay paths are taken from the file's folder, a relative
/// project folder from stationDir (ORVEX's working folder). On failure: false and one error text
/// "FILE:LINE: what".
bool readCampaign(const QString &path, const QString &stationDir, Campaign &out, QString &error);
/// The same from text (path names the file in errors and anchors relative paths).
bool parseCampaign(const QByteArray &text, const QString &path, const QString &stationDir, Campaign &out,
                   QString &error);

/// What a campaign is checked against.
struct Environment {
    QString icFolder;                        ///< the project's IC folder
    QHash<QString, QString> configurations;  ///< section name → its DD controlled object ("" without DD)
    QStringList ddParameters;                ///< ids of the DD archive's parameters
    QStringList plotterParameters;           ///< ids of Plotter's archive's parameters
    /// Empty when path is a readable DD archive, else why not.
    std::function<QString(const QString &path)> checkDdArchive;
};

/// Checks every run against the station. Returns the errors, one per fault, "FILE:LINE: what".
QStringList checkCampaign(const Campaign &campaign, const Environment &environment);

} // namespace campaign

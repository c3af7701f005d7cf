#pragma once
// Runs a campaign inside ORVEX without an operator: per run it selects the configuration, the
// project and the IC, loads (questions take their default answer), runs for the set time in
// human's mode or lets the DD source (a schedule or a replay played by the DD partner stand-in)
// drive the run in protocol's mode, then collects the run's archives, journal lines and the
// stations' last packet, checks the limits and expectations, and writes the results folder. A
// run that cannot start is recorded as an error and the campaign goes on; one that ended by a
// fault of the stand (a load that never completed, a DD partner that did not start) is tried
// again up to its `retry` count. The results files are written when each run begins too, with
// that run marked interrupted, so a station that dies mid-run still leaves them whole and true;
// interrupt() writes them at once when the campaign is stopped. Results that cannot be kept stop
// the campaign with kResultsNotWritten and the reason. GUI thread.

#include "campaign/CampaignFile.h"
#include "campaign/Results.h"
#include "contracts/ExchangeRecords.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <functional>

class RunController;
class StatePort;

namespace campaign {

class StationPort;

/// What the driver needs from the station it runs in. run, station and state outlive the driver.
struct DriverSetup {
    RunController *run = nullptr;
    StationPort *station = nullptr;
    StatePort *state = nullptr; ///< the run state the controller sets
    /// The report page for a person (the station passes reportHtml; its charts need Qt Gui, the
    /// driver does without). Empty: no report.html.
    std::function<QByteArray(const CampaignResult &)> reportPage;
    QString resultsRoot;  ///< results folders go below it
    QString archiveDir;   ///< where ORVEX and Plotter write their archives
    QString journalPath;  ///< the host's log file (the run's lines are cut from it)
    QString stationLog;   ///< the radar station's record of its last packet (may be empty)
    QString ddPartner;    ///< the DD partner stand-in's program
    QStringList ddArguments; ///< its address and port options for this station
    int pollMs = 100;           ///< how often the run state is looked at
    int loadTimeoutMs = 120000;
    int connectWaitMs = 10000;  ///< the most a run waits for the configuration's computers to answer
    int pausingWaitMs = 5000;   ///< the most the end of a run waits for the state to leave run
    int sourceStopMs = 3000;    ///< a stopped DD source gets this long to end before it is killed
    int statusEveryMs = 5000;   ///< how often a running run says its time and its limits' values
    std::function<void(const QString &line)> progress; ///< one line per step
};

class CampaignDriver : public QObject {
    Q_OBJECT
public:
    CampaignDriver(Campaign campaign, DriverSetup setup, QObject *parent = nullptr);
    ~CampaignDriver() override;

    /// The exit status when summary.json, junit.xml or report.html could not be written.
    static constexpr int kResultsNotWritten = 2;

    /// Called once the results are written, with the campaign's exit status: 0 when every run
    /// passed, 1 when one did not, kResultsNotWritten.
    void setFinished(std::function<void(int exitStatus)> finished) { m_finished = std::move(finished); }
    /// Starts the first run on the next turn of the event loop.
    void start();
    /// Stops the campaign now (Ctrl+C, the window closing): the DD source is stopped, the run under
    /// way is marked interrupted with why and keeps what it recorded, the results are written and
    /// the finished call gets exitStatus (kResultsNotWritten when they could not be). Nothing
    /// once the campaign has ended.
    void interrupt(const QString &why, int exitStatus);
    /// An operator's action changed the run under way (a pause, a Load, another IC): the run is
    /// marked interfered with what was done. Nothing between runs.
    void noteInterference(const QString &what);
    /// The run under way, "2/3 \"name\"" (empty between runs and after the campaign).
    QString currentRun() const;
    const CampaignResult &result() const { return m_result; }
    QString resultsFolder() const { return m_folder; }
    /// Why the results could not be kept (a folder not made, a write that failed); empty: kept.
    QString resultsTrouble() const { return m_unkept; }
    /// The driver is being destroyed (its station went without a word): the finished call must
    /// not touch the station's window.
    bool stationGone() const { return m_stationGone; }

private:
    enum class Step { Idle, Connecting, Loading, Running, Pausing, Done };
    /// Whose fault a run's error is: the stand's may go away when tried again, the run's not.
    enum class Fault { Run, Stand };

    void say(const QString &line);
    /// Writes a results file; a failure is said, remembered (the results are then not kept), and false.
    bool keep(const QString &path, const QByteArray &bytes);
    void unkept(const QString &why);
    /// Makes the campaign's own results folder below the root: a new one, never one another
    /// campaign started in the same second made.
    bool makeResultsFolder(QString &error);
    void beginRun();
    void attemptRun();
    void poll();
    void startLoad();
    /// What the run state, the IC and the configuration say of an operator's hand in the run.
    void watchForInterference(RunState state);
    void startRunPhase();
    void endRunPhase();
    void finishRun(const QString &error, Fault fault = Fault::Run);
    /// The run's archives so far, copied into its folder: the DD one and Plotter's (empty: none).
    QPair<QString, QString> copyArchives(const QString &runDir);
    void collect(RunResult &result);
    void sayStatus();
    void checkExpectations(RunResult &result);
    void startDdSource();
    void stopDdSource();
    /// summary.json, junit.xml and report.html as the result stands; false when one was not written.
    bool writeResults();
    void endCampaign(int exitStatus);

    Campaign m_campaign;
    DriverSetup m_setup;
    std::function<void(int)> m_finished;
    CampaignResult m_result;
    QString m_folder;
    bool m_logFailed = false; ///< progress.log took a line no more (said once)
    QString m_unkept;         ///< the first results write that failed: the results are not kept
    bool m_inRun = false;
    bool m_stationGone = false; ///< the driver is being destroyed: the station is not asked     ///< a run is under way (its lines go into its result)
    QElapsedTimer m_statusClock;
    int m_index = -1;
    Step m_step = Step::Idle;
    QTimer m_timer;
    QElapsedTimer m_stepClock;
    QElapsedTimer m_runClock;
    bool m_sawRun = false;
    QString m_runIc; ///< the IC the run loaded, as the shared state holds it
    int m_runConfiguration = -1; ///< the configuration the run was loaded in
    bool m_pausedByOther = false;
    bool m_sawOtherLoad = false;
    QString m_otherIc;
    QDateTime m_runStart;
    qint64 m_journalStart = 0;
    QMap<QString, qint64> m_archivesBefore; ///< archive file name → its size when the run began
    QPointer<QProcess> m_ddSource;
    // Expectations are read while the run state is run, the last time it was.
    C1_IC::IC m_lastRunStations{};
    bool m_haveRunStations = false;
    QStringList m_programsNotRunning;
    bool m_haveRunPrograms = false;
};

} // namespace campaign

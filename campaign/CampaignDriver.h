#pragma once
// Runs a campaign inside ORVEX without an operator: per run it selects the configuration, the
// project and the IC, loads (questions take their default answer), runs for the set time in
// human's mode or lets the DD source (a schedule or a replay played by the DD partner stand-in)
// drive the run in protocol's mode, then collects the run's archives, journal lines and the
// stations' last packet, checks the limits and expectations, and writes the results folder. A
// run that cannot start is recorded as an error and the campaign goes on. GUI thread.

#include "campaign/CampaignFile.h"
#include "campaign/Results.h"
#include "contracts/ExchangeRecords.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <functional>

class ComplexModel;
class RunController;

namespace campaign {

/// What the driver needs from the station it runs in.
struct DriverSetup {
    RunController *run = nullptr;
    ComplexModel *complex = nullptr;
    std::function<RunState()> runState;
    QString resultsRoot;  ///< results folders go below it
    QString archiveDir;   ///< where ORVEX and Plotter write their archives
    QString journalPath;  ///< the host's log file (the run's lines are cut from it)
    QString stationLog;   ///< the radar station's record of its last packet (may be empty)
    QString ddPartner;    ///< the DD partner stand-in's program
    QStringList ddArguments; ///< its address and port options for this station
    int loadTimeoutMs = 120000;
    std::function<void(const QString &line)> progress; ///< one line per step
};

class CampaignDriver : public QObject {
    Q_OBJECT
public:
    CampaignDriver(Campaign campaign, DriverSetup setup, QObject *parent = nullptr);
    ~CampaignDriver() override;

    /// Called once the results are written, with the campaign's exit status.
    void setFinished(std::function<void(int exitStatus)> finished) { m_finished = std::move(finished); }
    /// Starts the first run on the next turn of the event loop.
    void start();
    const CampaignResult &result() const { return m_result; }
    QString resultsFolder() const { return m_folder; }

private:
    enum class Step { Idle, Connecting, Loading, Running, Pausing, Done };

    void say(const QString &line);
    void beginRun();
    void poll();
    void startLoad();
    /// Every remote computer of the configuration has answered (connected or in error).
    bool agentsSettled() const;
    void startRunPhase();
    void endRunPhase();
    void finishRun(const QString &error);
    void collect(RunResult &result);
    void checkExpectations(RunResult &result);
    void startDdSource();
    void stopDdSource();
    void writeResults();

    Campaign m_campaign;
    DriverSetup m_setup;
    std::function<void(int)> m_finished;
    CampaignResult m_result;
    QString m_folder;
    int m_index = -1;
    Step m_step = Step::Idle;
    QTimer m_timer;
    QElapsedTimer m_stepClock;
    QElapsedTimer m_runClock;
    bool m_sawRun = false;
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

#pragma once
// The complex's connections without widgets: the current configuration of the complex settings
// as three tables of typed rows (remote computers with their control agents, radar stations, the
// DD partner), the live state of every row, and what is done with them: the agents' connections
// and remote commands, the restart of the remote programs, the stations' broadcast list and scene
// data, the DD exchange and its watchdog, the project synchronisation. The connections window
// shows and edits it; the run controller drives it through ComplexPort. GUI thread.
//
// Of the port's signals: stationsChanged comes whenever any status light is set (a station's, an
// agent's, a synchronisation result) and whenever the DD partner's light or warnings change, as the
// run has always re-read the combined answer and re-run its protocol check on every light; a
// datagram that leaves the DD light green sets nothing. ddPacket comes after the DD light is green.

#include "state/ModuleConfig.h"
#include "synchro/SynchroController.h"
#include "model/ComplexConfiguration.h"
#include "model/ComplexPort.h"
#include "model/ComplexRows.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class AgentPool;
class DD_UDP_Communication;
class DdLink;
class QTcpSocket;
class RemoteControlConnection;
class RemoteControlConnectionCreator;
class RestartSequence;
class RLS_Server;
class StatePort;
class StationTracker;
class SynchroSession;

class ComplexModel : public ComplexPort {
    Q_OBJECT

public:
    /// Creates the RLS server (port "RLSport"), the DD exchange and the agents' connection creator,
    /// loads "ComplexSettings.xml" and selects the configuration "ComplexSection" names (else the
    /// first). Nothing is started on the DD side before start(). state outlives the model.
    ComplexModel(StatePort &state, QObject *parent = nullptr);
    /// Closes the programs on every remote computer and waits for the synchronisation threads.
    ~ComplexModel() override;

    /// The RLS server's fall-back listen, then the DD exchange with the current DD connection.
    void start();
    RLS_Server *rlsServer() const { return m_rls; }
    DD_UDP_Communication *ddExchange() const;
    /// The DD partner's silence after which its light leaves green (2 s; tests shorten it).
    void setDdWatchdogMs(int ms);

    // ---------------------------------------------------------------- ComplexPort
    QString controlledObjectName() const override;
    C1_IC::IC generalStationState() const override;
    ConnectionsDiagnosis diagnose() const override;
    int ddConnectionCount() const override;
    bool hasUnsynchronisedTarget() const override;
    bool verificationRunning() const override;
    void resetStationPanels() override;
    void stopAllPrograms() override;
    void restartAllPrograms() override;
    void powerOffAllComputers() override;
    void startChangeCheck(int row) override;
    void startDdExchange() override;
    void startDdSend() override;
    void stopDdSend() override;
    void sendStationState(const C1_IC::IC &combined) override;
    void ddObjectFed(bool accepted) override;
    void sendSceneToAllStations() override;
    void continueLoadAfterSynchronisation(bool on) override;

    // ---------------------------------------------------------------- rows
    const QList<AgentRow> &agentRows() const { return m_config.agents(); }
    const QList<StationRow> &stationRows() const;
    const QList<DdRow> &ddRows() const { return m_config.dd(); }
    /// The operator's edit of one value (field: AgentRow::Field, StationRow::Field or DdRow::Field).
    /// Kept in the row only; written to the complex settings by apply().
    void setText(ComplexTable table, int row, int field, const QString &text);
    /// The DD exchange's settings from DD row 0 (all empty without one).
    DdSettings ddSettings() const;
    /// What is wrong with the DD partner's packets while they come (its light is yellow then),
    /// one text per fault; empty when nothing is, or while the light is not green.
    QStringList ddWarnings() const;

    // ---------------------------------------------------------------- configurations
    QStringList configurationNames() const { return m_config.names(); }
    /// Index into configurationNames(); -1 when none is selected.
    int currentIndex() const { return m_config.currentIndex(); }
    QString currentConfiguration() const { return m_config.current(); }
    /// Closes the programs of the old configuration's computers, then shows the configuration's
    /// computers and DD connection (the stations stay), reconnects the agents and restarts the DD
    /// exchange. -1 (or any index outside the list) leaves the tables empty.
    void selectConfiguration(int index);
    /// Adds and selects a new configuration; false when the name is in use.
    bool addConfiguration(const QString &name);
    /// Deletes the current configuration from the document; the next one is selected.
    void deleteCurrentConfiguration();
    /// A new remote computer / DD connection in the current configuration; false when its
    /// section lacks the elements for it.
    bool addAgentRow();
    bool addDdRow();
    /// Closes the rows' programs, then removes them (rows in ascending order).
    void removeAgentRows(const QList<int> &rows);
    /// Removes, from the bottom up, the rows whose station has gone; refused(row) is called, at its
    /// turn, for each row whose station is still there.
    void removeStationRows(const QList<int> &rows, const std::function<void(int row)> &refused);
    void removeDdRows(const QList<int> &rows);
    /// Writes the computers and the DD connection as shown into the document, reconnects the
    /// agents, saves "ComplexSettings.xml" and the current configuration into "ORVEX.conf". False
    /// when nothing was saved, with why in reason (when given): the file that was there could not
    /// be read and the operator has not agreed to replace it (settingsProblem()), or the write
    /// failed (the file and its backup stay as they were). warning: what the operator must know
    /// of a save that went through ("ORVEX.conf" not rewritten). What was saved is what a later
    /// discardEdits() goes back to.
    bool apply(QString *reason = nullptr, QString *warning = nullptr);

    /// The operator's edits start here (the window opens): discardEdits() goes back to this.
    void beginEdits();
    /// Every edit since beginEdits() or the last save goes: the document, the configurations, the
    /// current one and the rows' values as they were (the rows' live state stays). Going back to
    /// another configuration selects it again.
    void discardEdits();
    /// discardEdits() would select another configuration.
    bool discardSelectsAnotherConfiguration() const;

    /// The complex is loading or loaded (init, pause, run): selecting another configuration now
    /// would close the programs and the DD exchange under the run.
    bool runActive() const;
    /// Leaves the run as the operator would: a run pauses first, then the state goes to preinit
    /// (the run controller then stops what the run had going).
    void leaveRun();
    /// Why "ComplexSettings.xml" could not be read; empty when it was (or when the operator agreed
    /// to replace it). The window asks before it applies while this is set.
    QString settingsProblem() const;
    /// The operator agreed to replace the unreadable file (the old one is kept as the backup).
    void allowSettingsOverwrite();
    QString netFolderName() const { return m_config.netFolderName(); }
    /// The project folder a synchronisation copies (the settings' "ProjectDir").
    QString projectDir() const;
    /// Sets the network folder name of the current configuration and applies; false (the name is
    /// written into the document all the same) when the attribute had to be created or nothing
    /// could be saved (reason as for apply(), empty when the attribute was missing).
    bool setNetFolderName(const QString &name, QString *reason = nullptr, QString *warning = nullptr);

    // ---------------------------------------------------------------- agents and remote commands
    /// "Переподключиться": closes every program, then reconnects the agents.
    void reconnect();
    /// Some remote program runs: "Переподключиться" would stop it (the window asks first).
    bool reconnectStopsPrograms() const;
    /// Rebuilds the agents' connections from the rows as shown (only in preinit and pause, and not
    /// while checksums are compared).
    void reconnectAgents();
    /// Rows whose agent connection became ready since the last reconnect.
    QList<int> connectedRows() const { return m_connectedRows; }
    const QList<RemoteAgentEntry> &remoteAgents() const;
    RemoteControlConnectionCreator *connectionCreator() const;
    void startPrograms(const QList<int> &rows);
    void stopPrograms(const QList<int> &rows);
    void reboot(const QList<int> &rows);
    void powerOff(const QList<int> &rows);
    void requestAgentStatus();
    /// The command line that starts a row's program with the current initial condition; the
    /// project argument is quoted when it holds spaces or quotes.
    QString buildRemoteCommand(int row) const;
    /// One argument as the agents split it back (QProcess::splitCommand): as it is when it has no
    /// space or double quote, else in double quotes with each inner quote tripled.
    static QString quotedArgument(const QString &argument);
    bool restartInProgress() const;
    /// Delay between "no program runs" and the restart (10 s; tests shorten it).
    void setRestartDelayMs(int ms);
    static bool isValidIPv4(const QString &text);

    // ---------------------------------------------------------------- synchronisation
    /// Takes the run state to preinit and synchronises the project to every computer whose agent
    /// is connected (the options come from the operator).
    void startSynchronisation(const SynchroOptions &options);
    /// Every running copy stops after its current chunk.
    void cancelSynchronisation();
    SynchroController *synchroController() const;

signals:
    /// A configuration was selected (also none): the names, the current one and the network folder.
    void configurationSelected();
    /// A table's rows were all replaced.
    void tableReset(ComplexTable table);
    void rowAppended(ComplexTable table, int row);
    void rowRemoved(ComplexTable table, int row);
    /// A row's values or state changed.
    void rowChanged(ComplexTable table, int row);
    /// A command went to every remote computer (the window lets go of its row selection, as
    /// it always did after selecting them all).
    void allAgentRowsAddressed();
    /// A restart of all programs has sent its start requests.
    void restartFinished();

    /// The run begins: the progress starts from 0, the cancel control replaces the start control.
    void synchronisationStarted();
    /// The run holds the configuration's editing off (true) or gives it back (false).
    void editingLocked(bool locked);
    /// No computer is copying any more; allSucceeded: none failed.
    void copyingEnded(bool allSucceeded);
    /// Every computer's worker of the run has returned.
    void synchronisationFinished();
    void synchronisationWarning(const QString &text);
    void progressTotalAdded(qulonglong bytes);
    void progressTotalSet(qulonglong bytes);
    void progressLoadedAdded(qulonglong bytes);

private:
    void loadConfigurations();
    QList<int> allAgentRows() const;
    void forRows(const QList<int> &rows, const std::function<void(RemoteControlConnection *, int row)> &send);
    QString commandForRow(int row, bool report) const;
    QList<int> rowsOfAgent(const RemoteControlConnection *connection) const;
    void agentConnectionReady(RemoteControlConnection *connection);
    void agentFailed(const QHostAddress &address, quint16 port, const QString &reason);
    void agentStatus(RemoteControlConnection *connection, const QStringList &status);
    void restartDue();
    void sendSceneToStation(QTcpSocket *socket);
    /// Sets DD row 0's light; the row and the run's check hear of it when the light changed, or
    /// always when the caller changed more of the row (rowEdited).
    void setDdLight(LinkState light, bool rowEdited = false);
    /// DD row 0 shows something new: its light, its problem or the packets' warnings.
    void ddRowChanged();
    /// The lines of diagnose(): each row in error with its last error; the DD light's tooltip.
    QStringList faultLines() const;
    QString ddHint(GlobalDiagnosticState light, const QStringList &warnings) const;
    void lightSet();
    void setUpSynchro();
    SynchroSnapshot synchroSnapshot() const;
    void setSynchroStatus(int row, SynchroStatus status, bool copied);

    StatePort &m_state;
    RLS_Server *m_rls = nullptr;
    DdLink *m_dd = nullptr;
    StationTracker *m_stations = nullptr;
    AgentPool *m_agents = nullptr;
    RestartSequence *m_restart = nullptr;
    SynchroSession *m_synchro = nullptr;

    ComplexConfiguration m_config;
    ComplexConfiguration::Snapshot m_editsBase; ///< what discardEdits() goes back to
    QList<int> m_connectedRows;
    bool m_started = false;
};

#pragma once
// The connections window ("Соединения"): the current configuration of the complex settings file as
// three tables (remote computers with their control agents, radar stations, the DD partner), the
// live status of every row, the agent connections and remote commands, and the place of the
// project synchronisation controls.

#include "connections/ExternalRowState.h"
#include "model/GlobalDiagnosticState.h"
#include "model/SynchroStatus.h"
#include "core/ModuleConfig.h"
#include "contracts/ExchangeRecords.h"

#include <QDialog>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QStringList>

#include <functional>

class QTableWidget;
class QTcpSocket;
class QTimer;
class QKeyEvent;
class RemoteControlConnection;
class RemoteControlConnectionCreator;
class DeviceStatusPanel;
class SynchroController;
struct SynchroSnapshot;

namespace Ui {
class ModuleWindow;
}

class ModuleWindow : public QDialog {
    Q_OBJECT

public:
    // Columns of the three tables.
    enum ExternalColumn { ExtPcLight = 0, ExtModuleLight, ExtCopied, ExtChecked, ExtName, ExtIp, ExtPort, ExtExec,
                          ExtColumnCount };
    enum RlsColumn { RlsLight = 0, RlsPanel, RlsId, RlsIp, RlsPort, RlsColumnCount };
    enum DdColumn { DdLight = 0, DdName, DdIp, DdPort1, DdPort2, DdInterval, DdObjectName, DdColumnCount };
    enum Tab { ExternalTab = 0, RlsTab = 1, DdTab = 2 };

    /// rlsServer: the RLS server whose station signals the window follows (socketStateChanged,
    /// rlsStateChanged, addedNewConnection); may be null in tests that drive the slots directly.
    explicit ModuleWindow(QObject *rlsServer, QWidget *parent = nullptr);
    ~ModuleWindow() override;

    /// Follows the station signals of an RLS server (also called by the constructor).
    void attachRlsServer(QObject *rlsServer);

    // ---- read by the main window
    QString controlledObjectName() const;
    int ddConnectionCount() const;
    C1_IC::IC generalStationState() const;
    bool diagnoseConnections();
    bool verificationRunning() const;
    void setVerificationRunning(bool running);

    // ---- remote commands
    void stopAllPrograms();
    void powerOffAllComputers();
    /// Closes every program, waits (without blocking the GUI thread) until none runs, 10 s more,
    /// then starts every row's program again.
    void restartAllPrograms();
    bool restartInProgress() const;
    void requestAgentStatus();
    /// The command line that starts a row's program with the current initial condition.
    QString buildRemoteCommand(int row) const;
    /// Delay between "no program runs" and the restart (10 s; tests shorten it).
    void setRestartDelayMs(int ms);

    // ---- agent connections
    void reconnectAgents();
    /// The remote agent list (kept in ModuleConfig).
    const QList<RemoteAgentEntry> &remoteAgents() const;
    RemoteControlConnectionCreator *connectionCreator() const { return m_creator; }
    QList<int> connectedRows() const;
    static bool isValidIPv4(const QString &text);

    // ---- shared with the synchronisation
    SynchroController *synchroController() const { return m_synchro; }
    QString netFolderName() const;
    const QString &connectedText() const { return m_connectedText; }
    const QString &notConnectedText() const { return m_notConnectedText; }
    const QString &errorText() const { return m_errorText; }
    QTableWidget *externalTable() const;
    QTableWidget *rlsTable() const;
    QTableWidget *ddTable() const;
    /// Row states of the external table (same order); copied/check statuses under their locks.
    QList<ExternalRowState> &externalRowStates() { return m_rowStates; }
    QMutex &copyStatusLock() { return m_copyStatusLock; }
    QMutex &checkStatusLock() { return m_checkStatusLock; }
    /// The tooltip of a status light cell, empty when the cell has none.
    QString lightText(const QTableWidget *table, int row, int column) const;
    /// Puts a status light (-1 grey, 0 red, 1 green) into a cell.
    void setStatusLight(QTableWidget *table, int row, int column, int status);
    void setLight(QTableWidget *table, int row, int column, GlobalDiagnosticState light, const QString &text);

signals:
    void ddTableDataReady(QString IP, quint16 recvPort, quint16 sendPort, double sendInterval);
    void rlsTableChanged();
    void connectionAddedToTable(QTcpSocket *socket);
    void needSendDataToSocket(QTcpSocket *socket);
    void rlsStatus(GlobalDiagnosticState state);
    void ddStatus(GlobalDiagnosticState state);
    void signalLoadTellurn();
    void signalSetButtonEnabled_inMain(bool enabled);
    void signalSetDBCopiedStatus(int row, SynchroStatus status);
    void signalSetDBVerifiedStatus(int row, SynchroStatus status);
    void signal_AddTotalSizeProgBarSynchro(qulonglong size);
    void signal_SetValueProgBarSynchro(uint value);
    void signalSetStateWidgets_synchro(bool enabled);
    void endOfCopying_synchro();
    void endOfChecking_synchro();
    /// A restart of all programs has sent its start requests.
    void restartFinished();

public slots:
    void SectionChanged(const QString &text);
    void AddNewSection();
    void DeleteSection();
    void AddNewConnection();
    void DeleteConnection();
    void OnTabChanged(int index);
    void ok_clicked();
    void cancel_clicked();
    void saveNetFolderName();
    void ModulesAlive();
    void GetStatusExeRemotePC();
    void getDDtableData();
    void StartExecCommand();
    void StopExecCommand();
    void RebootComp();
    void TurnOffComp();

    // Connection status
    void OnReconnect();
    void setDDconnectionStatus(int status);
    void handleSocketStateChanged(QTcpSocket *socket, bool connected);
    void setRlsConnectionStatus(C1_IC::IC &ic, QTcpSocket *socket);
    void handleNewRlsConnection(QTcpSocket *socket);
    void handleRlsDisconected(QTcpSocket *socket);
    void resetStationPanels();

    // Project synchronisation (bodies in ModuleWindowSynchro.cpp)
    void synchroSettings_clicked();
    void slotCancel_synchro();
    void SetDBCopiedStatus(int row, SynchroStatus status);
    void SetDBVerifiedStatus(int row, SynchroStatus status);
    void checkEndOfCopying_synchro();
    void checkEndOfVerifying_synchro();
    void setStateWidgets_synchro(bool enabled);
    void setButtonSynchroEnabled(bool enabled);
    void showMsgBoxWarn(const QString &msg);
    void startChangeCheck(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    /// Asks for a new configuration's name; false when the operator cancelled. Tests override it.
    virtual bool askSectionName(QString &name);

private slots:
    void ddWatchdogTimeout();
    void agentConnectionReady(RemoteControlConnection *connection);

private:
    void buildTables();
    void addExternalRow(int n);
    void addDdRow(int n);
    int addRlsRow();
    void applyTables();
    void sendToSelectedRows(const std::function<void(RemoteControlConnection *, int row)> &send);
    QList<int> selectedRows(const QTableWidget *table) const;
    QList<RemoteControlConnection *> connectionsForRow(int row) const;
    void agentError(const QHostAddress &address);
    void agentStatusReceived(RemoteControlConnection *connection, const QStringList &status);
    int rlsRowOf(const QTcpSocket *socket) const;
    DeviceStatusPanel *panelAt(int row) const;
    QTableWidget *currentTable() const;
    void restartWaitStep();
    void sendStartToAllRows();
    // Synchronisation (ModuleWindowSynchro.cpp)
    void setUpSynchro();
    void stopSynchro();
    SynchroSnapshot synchroSnapshot() const;
    QString commandForRow(int row, bool report) const;
    void dropConnection(RemoteControlConnection *connection);
    QList<int> rowsOfAgent(const RemoteControlConnection *connection) const;

    Ui::ModuleWindow *m_ui;
    QString m_connectedText;
    QString m_notConnectedText;
    QString m_errorText;
    RemoteControlConnectionCreator *m_creator = nullptr;
    QList<int> m_connectedRows;
    QList<ExternalRowState> m_rowStates;
    QStringList m_lastStatus;
    QString m_netFolderName;
    QMutex m_copyStatusLock;
    QMutex m_checkStatusLock;
    SynchroController *m_synchro = nullptr; // the synchronisation run and change check (ModuleWindowSynchro.cpp)
    QTimer *m_ddWatchdog = nullptr;
    QTimer *m_statusTimer = nullptr;
    QTimer *m_restartTimer = nullptr;
    QTimer *m_restartDelay = nullptr;
    int m_restartDelayMs = 10000;
    int m_restartSteps = 0;
    int m_currentTab = 0;
};

#pragma once
// The parts of the complex the main window drives but does not build itself: the connections
// window and the built-in data viewer. The window talks to them only through these narrow
// interfaces, so it is tested against small doubles and built once.

#include "model/GlobalDiagnosticState.h"
#include "contracts/ExchangeRecords.h"

#include <QObject>
#include <QString>

#include <QTcpSocket>
class QWidget;
class RLS_Server;

/// What the main window asks of the connections window and hears from it.
class ConnectionsPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString controlledObjectName() const = 0;
    /// The combined answer of all radar stations.
    virtual C1_IC::IC generalStationState() const = 0;
    /// False when a connection the complex needs is faulty.
    virtual bool diagnoseConnections() = 0;
    virtual void resetStationPanels() = 0;
    virtual void stopAllPrograms() = 0;
    /// Stops every remote program and starts them again, without blocking the caller.
    virtual void restartAllPrograms() = 0;
    virtual void powerOffAllComputers() = 0;
    /// Number of DD connections of the current configuration.
    virtual int ddConnectionCount() const = 0;
    /// Checks the project for changes against one synchronisation target (-1: all).
    virtual void startChangeCheck(int row) = 0;
    /// A connected synchronisation target whose last copy did not succeed.
    virtual bool hasUnsynchronisedTarget() const = 0;
    /// Opens the synchronisation settings; the load continues through signalLoadTellurn().
    virtual void synchroniseBeforeLoad() = 0;
    /// Publishes the DD connection data (answered by ddTableDataReady).
    virtual void getDDtableData() = 0;
    virtual void setDDconnectionStatus(int status) = 0;
    virtual bool verificationRunning() const = 0;
    virtual void setButtonSynchroEnabled(bool enabled) = 0;
    /// Brings the window to the front.
    virtual void showWindow() = 0;
    virtual void closeWindow() = 0;

signals:
    void ddTableDataReady(QString IP, quint16 recvPort, quint16 sendPort, double sendInterval);
    void rlsTableChanged();
    void connectionAddedToTable(QTcpSocket *socket);
    void needSendDataToSocket(QTcpSocket *socket);
    void rlsStatus(GlobalDiagnosticState state);
    void ddStatus(GlobalDiagnosticState state);
    void signalLoadTellurn();
    void signalSetButtonEnabled_inMain(bool enabled);
};

/// ORVEX's built-in viewer of the DD parameters, as the main window's menu items use it.
class DataViewsPort {
public:
    virtual ~DataViewsPort() = default;
    /// One DD packet for the controlled object.
    virtual void handleKPM(C1_PEVM_DD::kpm_pack &data, const QString &objectName) = 0;
    /// "Просмотр графиков": the live parameter-selection window.
    virtual void showCharts() = 0;
    /// "Просмотр таблиц": the table view of the parameters chosen there.
    virtual void showTables() = 0;
    /// "Просмотр архивных данных": a new selection window in archive mode.
    virtual void openArchive(const QString &objectName, QWidget *parent) = 0;
};

/// Builds the parts; the real one makes the connections window and the viewer windows.
class RunParts {
public:
    virtual ~RunParts() = default;
    /// The connections window, following the server's stations. Owned by the main window.
    virtual ConnectionsPort *createConnections(RLS_Server *server) = 0;
    /// The built-in viewer for the controlled object. Owned by the main window.
    virtual DataViewsPort *createDataViews(const QString &controlledObjectName) = 0;

    /// The parts of the real complex.
    static RunParts &real();
};

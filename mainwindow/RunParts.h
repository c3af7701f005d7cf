#pragma once
// The parts of the complex the main window drives but does not build itself: the connections
// window and the built-in data viewer. The window talks to them only through these narrow
// interfaces, so it is tested against small doubles and built once.

#include "contracts/ExchangeRecords.h"
#include "model/ComplexPort.h"

#include <QObject>
#include <QString>

class DD_UDP_Communication;
class QWidget;
class RLS_Server;

/// What the main window drives: the complex's connections (the port) and the connections window.
class ConnectionsPort : public ComplexPort {
    Q_OBJECT
public:
    using ComplexPort::ComplexPort;

    /// The RLS server's fall-back listen and the DD exchange (the end of the main window's build).
    virtual void start() = 0;
    /// Opens the synchronisation settings; the load continues on loadMayContinue().
    virtual void synchroniseBeforeLoad() = 0;
    virtual void setButtonSynchroEnabled(bool enabled) = 0;
    /// Brings the window to the front.
    virtual void showWindow() = 0;
    virtual void closeWindow() = 0;
    /// The RLS server and the DD exchange (tests).
    virtual RLS_Server *rlsServer() const = 0;
    virtual DD_UDP_Communication *ddExchange() const = 0;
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
    /// The complex's connections with their window, for the main window being built. Owned by
    /// the main window.
    virtual ConnectionsPort *createConnections(QWidget *mainWindow) = 0;
    /// The built-in viewer for the controlled object. Owned by the main window.
    virtual DataViewsPort *createDataViews(const QString &controlledObjectName) = 0;

    /// The parts of the real complex.
    static RunParts &real();
};

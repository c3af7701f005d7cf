#pragma once
// The parts of the complex the main window drives but does not build itself: the connections
// window with the complex's connections behind it, the built-in data viewer and the situation
// window. The window talks to them only through these narrow interfaces, so it is tested against
// small doubles and built once.

#include "contracts/ExchangeRecords.h"
#include "model/ComplexPort.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class RunController;
namespace campaign {
class StationPort;
}

/// The connections window as the main window uses it, and the complex's connections it shows.
class ConnectionsPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The complex's connections (stations, agents, DD exchange); lives as long as this part.
    virtual ComplexPort &complex() = 0;
    /// Starts the complex's servers (the RLS fall-back port, the DD exchange); once, when the main
    /// window has been built.
    virtual void startComplex() = 0;
    /// Brings the window to the front.
    virtual void showWindow() = 0;
    virtual void closeWindow() = 0;
    virtual void setButtonSynchroEnabled(bool enabled) = 0;
    /// Opens the synchronisation settings; the load continues through ComplexPort::loadMayContinue.
    virtual void synchroniseBeforeLoad() = 0;
    /// Nobody is at the station (a campaign): a synchronisation takes its settings' defaults
    /// instead of asking for them; false: the operator is asked again.
    virtual void setUnattended(bool) {}
    /// Re-runs the quick change check (sizes and times) against every connected target; done runs
    /// on the GUI thread once the rows show the result (at once when there is nothing to check).
    virtual void checkChangesBeforeLoad(std::function<void()> done) { done(); }
    /// The addresses of the remote computers whose programs a Load starts.
    virtual QStringList remoteComputers() const { return {}; }
    /// The complex as a campaign drives it; lives as long as this part. Null where no complex
    /// stands behind the window (its tests' doubles): no campaign runs there.
    virtual campaign::StationPort *campaignStation() { return nullptr; }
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

/// The situation window ("Обстановка"), the map of the scene, as the main window's menu item uses it.
class SituationPort {
public:
    virtual ~SituationPort() = default;
    /// Shows the window and brings it to the front; it is fed only while it is shown.
    virtual void showWindow() = 0;
};

/// Builds the parts; the plug-in's real one (plugin/RealParts.h) makes the connections window and
/// the viewer windows.
class RunParts {
public:
    virtual ~RunParts() = default;
    /// The connections window with the complex's connections. Owned by the main window.
    virtual ConnectionsPort *createConnections() = 0;
    /// The built-in viewer for the controlled object. Owned by the main window.
    virtual DataViewsPort *createDataViews(const QString &controlledObjectName) = 0;
    /// The situation window over the complex's connections and the run. Owned by the main window;
    /// null where the parts have none (then the menu has no item for it).
    virtual SituationPort *createSituation(ConnectionsPort &, RunController &) { return nullptr; }
};

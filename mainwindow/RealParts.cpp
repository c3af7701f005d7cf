// The real parts behind the main window's narrow interfaces: the connections window with the
// complex's connections, and the built-in viewer windows. Kept apart from MainWindow.cpp so the
// window's tests link without them.

#include "mainwindow/MainWindow.h"
#include "mainwindow/RunParts.h"

#include "connections/ModuleWindow.h"
#include "core/OrvexState.h"
#include "protocols/DD_UDP_Communication.h"
#include "protocols/RLS_Server.h"
#include "protocols/SceneData.h"
#include "viewer/WindowSelectParams.h"

#include <QMutexLocker>
#include <QPointer>
#include <QTcpSocket>

namespace {

/// INTERIM, until the complex model takes its place: the complex's connections over the
/// connections window as it is, with the RLS server and the DD exchange the main window used to
/// own, wired as the main window wired them.
class ModuleWindowComplex : public ComplexPort {
public:
    explicit ModuleWindowComplex(QObject *parent)
        : ComplexPort(parent),
          m_rls(new RLS_Server(orvexState().settings().rlsPort, this)),
          m_dd(new DD_UDP_Communication(this))
    {
        m_rls->setIcPathSource([] { return orvexState().icPath(); });
        m_window = new ModuleWindow(m_rls);
        ModuleWindow *w = m_window;
        connect(w, &ModuleWindow::ddTableDataReady, m_dd,
                [this](QString ip, quint16 recvPort, quint16 sendPort, double interval) {
                    m_dd->startServer(ip, recvPort, sendPort, float(interval));
                });
        connect(w, &ModuleWindow::rlsTableChanged, this, &ComplexPort::stationsChanged);
        connect(w, &ModuleWindow::connectionAddedToTable, m_rls, &RLS_Server::addToMain, Qt::DirectConnection);
        connect(w, &ModuleWindow::needSendDataToSocket, this, [this](QTcpSocket *socket) {
            if (!m_rls)
                return;
            scenedata::ExtensionSceneSource scene(orvexState().engineExtension.load());
            scenedata::sendToStation(&scene, orvexState().settings().initSk, *m_rls, socket);
        }, Qt::DirectConnection);
        // The window reports its lights while it diagnoses; the last report of each counts.
        connect(w, &ModuleWindow::rlsStatus, this, [this](GlobalDiagnosticState s) { m_diagnosis.rls = s; });
        connect(w, &ModuleWindow::ddStatus, this, [this](GlobalDiagnosticState s) { m_diagnosis.dd = s; });
        connect(w, &ModuleWindow::signalLoadTellurn, this, &ComplexPort::loadMayContinue);
        connect(w, &ModuleWindow::signalSetButtonEnabled_inMain, this,
                [this](bool enabled) { emit controlsHeld(!enabled); });
        connect(m_dd, &DD_UDP_Communication::kpmReady, this, [this](C1_PEVM_DD::kpm_pack &packet) {
            if (m_window)
                m_window->setDDconnectionStatus(1);
            emit ddPacket(packet);
        });
    }
    ~ModuleWindowComplex() override
    {
        if (m_dd)
            m_dd->closeServer();
        delete m_window;
    }

    ModuleWindow *window() const { return m_window; }

    /// The servers become the owner's children, as they were the main window's: the RLS server's
    /// drop message takes the main window as its parent and both end with it.
    void adoptServers(QObject *owner)
    {
        m_rls->setParent(owner);
        m_dd->setParent(owner);
    }

    void start()
    {
        m_rls->startServer();
        m_window->getDDtableData();
    }

    QString controlledObjectName() const override { return m_window->controlledObjectName(); }
    C1_IC::IC generalStationState() const override { return m_window->generalStationState(); }
    ConnectionsDiagnosis diagnose() const override
    {
        m_diagnosis.healthy = m_window->diagnoseConnections();
        return m_diagnosis;
    }
    int ddConnectionCount() const override { return m_window->ddConnectionCount(); }
    bool hasUnsynchronisedTarget() const override
    {
        QMutexLocker lock(&m_window->copyStatusLock());
        for (const ExternalRowState &row : m_window->externalRowStates()) {
            if (row.statusText == m_window->connectedText() && row.copiedStatus != SynchroStatus::Succeeded)
                return true;
        }
        return false;
    }
    bool verificationRunning() const override { return m_window->verificationRunning(); }

    void resetStationPanels() override { m_window->resetStationPanels(); }
    void stopAllPrograms() override { m_window->stopAllPrograms(); }
    void restartAllPrograms() override { m_window->restartAllPrograms(); }
    void powerOffAllComputers() override { m_window->powerOffAllComputers(); }
    void startChangeCheck(int row) override { m_window->startChangeCheck(row); }
    void startDdExchange() override { m_window->getDDtableData(); }
    void startDdSend() override
    {
        if (m_dd)
            m_dd->startSend();
    }
    void stopDdSend() override
    {
        if (m_dd)
            m_dd->stopSend();
    }
    void sendStationState(const C1_IC::IC &combined) override
    {
        if (m_dd)
            m_dd->handleICstateChanged(combined);
    }
    void sendSceneToAllStations() override
    {
        if (!m_rls)
            return;
        scenedata::ExtensionSceneSource scene(orvexState().engineExtension.load());
        scenedata::sendToAllStations(&scene, orvexState().settings().initSk, *m_rls);
    }

private:
    QPointer<RLS_Server> m_rls;
    QPointer<DD_UDP_Communication> m_dd;
    QPointer<ModuleWindow> m_window;
    mutable ConnectionsDiagnosis m_diagnosis;
};

class ModuleWindowPort : public ConnectionsPort {
public:
    ModuleWindowPort() : m_complex(new ModuleWindowComplex(this)) {}

    ModuleWindowComplex *interimComplex() const { return m_complex; }

    ComplexPort &complex() override { return *m_complex; }
    void startComplex() override { m_complex->start(); }
    void showWindow() override
    {
        if (ModuleWindow *w = m_complex->window()) {
            w->hide();
            w->show();
        }
    }
    void closeWindow() override
    {
        if (ModuleWindow *w = m_complex->window())
            w->close();
    }
    void setButtonSynchroEnabled(bool enabled) override
    {
        if (ModuleWindow *w = m_complex->window())
            w->setButtonSynchroEnabled(enabled);
    }
    void synchroniseBeforeLoad() override
    {
        if (ModuleWindow *w = m_complex->window())
            w->synchroSettings_clicked();
    }

private:
    ModuleWindowComplex *m_complex;
};

class BuiltInViews : public DataViewsPort {
public:
    explicit BuiltInViews(const QString &objectName)
        : m_feed(viewer::makeBuiltInFeed(
            objectName, [] { return int(orvexState().state()); }, [] { return orvexState().icPathBytes(); })),
          m_live(new WindowSelectParams(viewer::Mode::Live, m_feed))
    {
    }
    ~BuiltInViews() override { delete m_live; }

    void handleKPM(C1_PEVM_DD::kpm_pack &data, const QString &objectName) override
    {
        if (m_live)
            m_live->handleKPM(data, objectName);
    }
    void showCharts() override
    {
        if (!m_live)
            return;
        m_live->show();
        m_live->raise();
    }
    void showTables() override
    {
        if (m_live)
            m_live->on_pushButtonOKTable_clicked();
    }
    void openArchive(const QString &, QWidget *parent) override
    {
        WindowSelectParams::openArchiveWindow(m_feed, parent);
    }

private:
    std::shared_ptr<viewer::ViewerFeed> m_feed;
    QPointer<WindowSelectParams> m_live;
};

class RealRunParts : public RunParts {
public:
    ConnectionsPort *createConnections() override { return new ModuleWindowPort; }
    DataViewsPort *createDataViews(const QString &name) override { return new BuiltInViews(name); }
};

} // namespace

RunParts &RunParts::real()
{
    static RealRunParts parts;
    return parts;
}

MainWindow::MainWindow(ModuleConfig *config, QWidget *parent) : MainWindow(config, RunParts::real(), parent)
{
    // INTERIM (goes with the adapter above).
    static_cast<ModuleWindowPort *>(connections())->interimComplex()->adoptServers(this);
}

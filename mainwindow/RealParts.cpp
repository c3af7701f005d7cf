// The real parts behind the main window's narrow interfaces: the complex model with the
// connections window, and the built-in viewer windows. Kept apart from MainWindow.cpp so the
// window's tests link without them.

#include "mainwindow/MainWindow.h"
#include "mainwindow/RunParts.h"

#include "connections/ModuleWindow.h"
#include "core/OrvexState.h"
#include "model/ComplexModel.h"
#include "viewer/WindowSelectParams.h"

#include <QPointer>

namespace {

/// The complex model with its window behind the main window's port.
class ModuleWindowPort : public ConnectionsPort {
public:
    ModuleWindowPort() : m_model(new ComplexModel), m_window(new ModuleWindow(m_model))
    {
        ComplexModel *m = m_model;
        connect(m, &ComplexPort::stationsChanged, this, &ComplexPort::stationsChanged);
        connect(m, &ComplexPort::ddPacket, this, &ComplexPort::ddPacket);
        connect(m, &ComplexPort::loadMayContinue, this, &ComplexPort::loadMayContinue);
        connect(m, &ComplexPort::controlsHeld, this, &ComplexPort::controlsHeld);
        connect(m, &ComplexPort::stationDropped, this, &ComplexPort::stationDropped);
    }
    ~ModuleWindowPort() override
    {
        delete m_window;
        delete m_model;
    }

    QString controlledObjectName() const override { return m_model->controlledObjectName(); }
    C1_IC::IC generalStationState() const override { return m_model->generalStationState(); }
    ConnectionsDiagnosis diagnose() const override { return m_model->diagnose(); }
    int ddConnectionCount() const override { return m_model->ddConnectionCount(); }
    bool hasUnsynchronisedTarget() const override { return m_model->hasUnsynchronisedTarget(); }
    bool verificationRunning() const override { return m_model->verificationRunning(); }
    void resetStationPanels() override { m_model->resetStationPanels(); }
    void stopAllPrograms() override { m_model->stopAllPrograms(); }
    void restartAllPrograms() override { m_model->restartAllPrograms(); }
    void powerOffAllComputers() override { m_model->powerOffAllComputers(); }
    void startChangeCheck(int row) override { m_model->startChangeCheck(row); }
    void startDdExchange() override { m_model->startDdExchange(); }
    void startDdSend() override { m_model->startDdSend(); }
    void stopDdSend() override { m_model->stopDdSend(); }
    void sendStationState(const C1_IC::IC &combined) override { m_model->sendStationState(combined); }
    void sendSceneToAllStations() override { m_model->sendSceneToAllStations(); }

    void start() override { m_model->start(); }
    void synchroniseBeforeLoad() override
    {
        if (m_window)
            m_window->synchroSettings_clicked();
    }
    void setButtonSynchroEnabled(bool enabled) override
    {
        if (m_window)
            m_window->setButtonSynchroEnabled(enabled);
    }
    void showWindow() override
    {
        if (!m_window)
            return;
        m_window->hide();
        m_window->show();
    }
    void closeWindow() override
    {
        if (m_window)
            m_window->close();
    }
    RLS_Server *rlsServer() const override { return m_model->rlsServer(); }
    DD_UDP_Communication *ddExchange() const override { return m_model->ddExchange(); }

private:
    ComplexModel *m_model;
    QPointer<ModuleWindow> m_window;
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
    ConnectionsPort *createConnections(QWidget *) override { return new ModuleWindowPort; }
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
}

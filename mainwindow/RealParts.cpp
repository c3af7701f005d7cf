// The real parts behind the main window's narrow interfaces: the connections window and the
// built-in viewer windows. Kept apart from MainWindow.cpp so the window's tests link without them.

#include "mainwindow/MainWindow.h"
#include "mainwindow/RunParts.h"

#include "connections/ModuleWindow.h"
#include "core/OrvexState.h"
#include "protocols/RLS_Server.h"
#include "viewer/WindowSelectParams.h"

#include <QMutexLocker>

namespace {

class ModuleWindowPort : public ConnectionsPort {
public:
    explicit ModuleWindowPort(RLS_Server *server)
        : m_window(new ModuleWindow(server))
    {
        ModuleWindow *w = m_window;
        connect(w, &ModuleWindow::ddTableDataReady, this, &ConnectionsPort::ddTableDataReady);
        connect(w, &ModuleWindow::rlsTableChanged, this, &ConnectionsPort::rlsTableChanged);
        connect(w, &ModuleWindow::connectionAddedToTable, this, &ConnectionsPort::connectionAddedToTable,
                Qt::DirectConnection);
        connect(w, &ModuleWindow::needSendDataToSocket, this, &ConnectionsPort::needSendDataToSocket,
                Qt::DirectConnection);
        connect(w, &ModuleWindow::rlsStatus, this, &ConnectionsPort::rlsStatus);
        connect(w, &ModuleWindow::ddStatus, this, &ConnectionsPort::ddStatus);
        connect(w, &ModuleWindow::signalLoadTellurn, this, &ConnectionsPort::signalLoadTellurn);
        connect(w, &ModuleWindow::signalSetButtonEnabled_inMain, this,
                &ConnectionsPort::signalSetButtonEnabled_inMain);
    }
    ~ModuleWindowPort() override { delete m_window; }

    QString controlledObjectName() const override { return m_window->controlledObjectName(); }
    C1_IC::IC generalStationState() const override { return m_window->generalStationState(); }
    bool diagnoseConnections() override { return m_window->diagnoseConnections(); }
    void resetStationPanels() override { m_window->resetStationPanels(); }
    void stopAllPrograms() override { m_window->stopAllPrograms(); }
    void restartAllPrograms() override { m_window->restartAllPrograms(); }
    void powerOffAllComputers() override { m_window->powerOffAllComputers(); }
    int ddConnectionCount() const override { return m_window->ddConnectionCount(); }
    void startChangeCheck(int row) override { m_window->startChangeCheck(row); }
    bool hasUnsynchronisedTarget() const override
    {
        QMutexLocker lock(&m_window->copyStatusLock());
        for (const ExternalRowState &row : m_window->externalRowStates()) {
            if (row.statusText == m_window->connectedText() && row.copiedStatus != SynchroStatus::Succeeded)
                return true;
        }
        return false;
    }
    void synchroniseBeforeLoad() override { m_window->synchroSettings_clicked(); }
    void getDDtableData() override { m_window->getDDtableData(); }
    void setDDconnectionStatus(int status) override { m_window->setDDconnectionStatus(status); }
    bool verificationRunning() const override { return m_window->verificationRunning(); }
    void setButtonSynchroEnabled(bool enabled) override { m_window->setButtonSynchroEnabled(enabled); }
    void showWindow() override
    {
        m_window->hide();
        m_window->show();
    }
    void closeWindow() override
    {
        if (m_window)
            m_window->close();
    }

private:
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
    ConnectionsPort *createConnections(RLS_Server *server) override { return new ModuleWindowPort(server); }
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

/*
 * Supplies the main window with working connections, data views and situation display, each behind
 * an abstract port. A single factory object hands out these parts. The connections part owns the
 * complex model and its window and also offers the model to a campaign as a station. The situation
 * part is built over the connections part and reaches the same model through it, while the data
 * views draw on the shared ORVEX state through a feed. Windows are held by QPointer, so a part
 * outlives a window that has been destroyed.
 */
#include "plugin/RealParts.h"

#include "mainwindow/MainWindow.h"

#include "campaign/StationPort.h"
#include "config/ComplexSettingsStore.h"
#include "config/ModuleSettings.h"
#include "connections/ModuleWindow.h"
#include "synchro/SynchroController.h"
#include "state/OrvexState.h"
#include "model/ComplexModel.h"
#include "protocols/RLS_Server.h"
#include "situationview/LiveSource.h"
#include "situationview/SituationWindow.h"
#include "viewer/ArchiveNotices.h"
#include "viewer/WindowSelectParams.h"

#include <QPointer>

#include <memory>

namespace {

/// The complex model as a campaign drives it.
class ComplexStation : public campaign::StationPort {
public:
    explicit ComplexStation(ComplexModel &model) : m_model(model) {}

    QStringList configurationNames() const override { return m_model.configurationNames(); }
    int currentConfiguration() const override { return m_model.currentIndex(); }
    void selectConfiguration(int index) override { m_model.selectConfiguration(index); }
    // One addressed row still at NotConnected gives false; every other link state counts as
    // settled, even if it is not Connected. With no addressed rows the answer is true.
    bool agentsSettled() const override
    {
        // A row without an address is never connected to: it has nothing to answer.
        for (const AgentRow &row : m_model.agentRows())
            if (!row.ip.trimmed().isEmpty() && row.pc == LinkState::NotConnected)
                return false;
        return true;
    }
    // Stricter than agentsSettled: a row with a program is listed unless its module is exactly
    // Connected. Rows with a blank exec are skipped, and a nameless row is listed by its address.
    QStringList programsNotRunning() const override
    {
        QStringList names;
        for (const AgentRow &row : m_model.agentRows())
            if (!row.exec.trimmed().isEmpty() && row.module != LinkState::Connected)
                names.append(row.name.isEmpty() ? row.ip : row.name);
        return names;
    }
    QByteArray lastStationPacket() const override
    {
        const RLS_Server *rls = m_model.rlsServer();
        if (!rls)
            return QByteArray();
        // Taken once into a local, so head and body come from the same call.
        const RlsPacket packet = rls->packet();
        return packet.head + packet.body;
    }

private:
    ComplexModel &m_model;
};

/// The complex model with the connections window that shows it.
class ModuleWindowPort : public ConnectionsPort {
public:
    // The members are initialised in declaration order, which the window and the station rely on:
    // both are given the model created first.
    ModuleWindowPort()
        : m_model(new ComplexModel(orvexState(), this)), m_window(new ModuleWindow(m_model)), m_station(*m_model)
    {
    }
    ~ModuleWindowPort() override
    {
        // The window shows the model: it goes first.
        delete m_window;
        delete m_model;
    }

    ComplexPort &complex() override { return *m_model; }
    void startComplex() override { m_model->start(); }
    void showWindow() override
    {
        // Null once the window has been destroyed; the calls that need it then do nothing.
        if (!m_window)
            return;
        // show() has no effect on a window that is already visible, so it is hidden first to be
        // shown afresh.
        m_window->hide();
        m_window->show();
    }
    void closeWindow() override
    {
        if (m_window)
            m_window->close();
    }
    void setButtonSynchroEnabled(bool enabled) override
    {
        if (m_window)
            m_window->setButtonSynchroEnabled(enabled);
    }
    void synchroniseBeforeLoad() override
    {
        if (m_window)
            m_window->synchroSettings_clicked();
    }
    // Unattended, a function answers in place of the options dialog; passing nullptr takes that
    // function away again.
    void setUnattended(bool unattended) override
    {
        if (!m_window)
            return;
        if (!unattended) {
            m_window->synchroQuestions().setOptionsDialog(nullptr);
            return;
        }
        m_window->synchroQuestions().setOptionsDialog([](QWidget *, const QString &, SynchroOptions &options) {
            options = SynchroOptions(); // the dialog's defaults: both options off
            return true;
        });
    }
    // Calls done once when the check ends. With no controller or project, done runs before this
    // method returns, so the caller must be ready for both.
    void checkChangesBeforeLoad(std::function<void()> done) override
    {
        SynchroController *controller = m_model->synchroController();
        // Without a project the check does nothing and never reports.
        if (!controller || m_model->projectDir().isEmpty()) {
            done();
            return;
        }
        // Queued behind the rows' statuses of the same check.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(controller, &SynchroController::changeCheckFinished, this,
                              [connection, done] {
                                  disconnect(*connection);
                                  done();
                              }, Qt::QueuedConnection);
        // Started only after connecting, so that even a check finishing at once is reported.
        m_model->startChangeCheck(-1);
    }
    // One entry per row in row order: blank and repeated addresses are kept, so the list can be
    // longer than the number of computers.
    QStringList remoteComputers() const override
    {
        QStringList addresses;
        for (const AgentRow &row : m_model->agentRows())
            addresses << row.ip;
        return addresses;
    }
    // Points into this object: valid only while the port lives, and not to be deleted by the
    // caller.
    campaign::StationPort *campaignStation() override { return &m_station; }

private:
    ComplexModel *m_model;
    QPointer<ModuleWindow> m_window;
    ComplexStation m_station;
};

// The live viewer and the archive windows share one feed, whose callbacks read the ORVEX state
// when called, not when the feed is made. The feed is declared before the live window because that
// window's construction uses it.
class BuiltInViews : public DataViewsPort {
public:
    explicit BuiltInViews(const QString &objectName)
        : m_feed(viewer::makeBuiltInFeed(
            objectName, [] { return int(orvexState().state()); }, [] { return orvexState().icPathBytes(); })),
          m_live(new WindowSelectParams(viewer::Mode::Live, m_feed))
    {
        viewer::tellOperatorAboutArchive(*m_feed);
    }
    ~BuiltInViews() override { delete m_live; }

    // Packets that come after the live window is gone are dropped.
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
        // Needs only the feed, so it does not depend on the live window still existing.
        WindowSelectParams::openArchiveWindow(m_feed, parent);
    }

private:
    std::shared_ptr<viewer::ViewerFeed> m_feed;
    QPointer<WindowSelectParams> m_live;
};

/// The situation window over the complex: its DD packets and loads, the engine's catalogue, the
/// current configuration's stations.
class SituationPart : public SituationPort {
public:
    // The station context is worked out at each call, so it follows a change of configuration. It
    // is empty when the port is not a ComplexModel or the model has been deleted.
    SituationPart(ConnectionsPort &connections, RunController &run)
        : m_source(connections.complex(), run, orvexState(),
                   [model = QPointer<ComplexModel>(dynamic_cast<ComplexModel *>(&connections.complex()))] {
                       return model ? situationview::stationContext(ComplexSettingsStore::instance(),
                                                                    model->currentConfiguration())
                                    : situationview::StationContext();
                   })
    {
    }
    // The window holds a pointer to m_source, so it is deleted here, before the members are
    // destroyed.
    ~SituationPart() override { delete m_window; }

    void showWindow() override
    {
        // Built when first asked for: a station that never opens it pays nothing for it.
        if (!m_window)
            m_window = new situationview::SituationWindow(&m_source);
        // A window that was only hidden is reused; a destroyed one has just been replaced by a new
        // one.
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }

private:
    situationview::ComplexLiveSource m_source;
    QPointer<situationview::SituationWindow> m_window;
};

class RealRunParts : public RunParts {
public:
    ConnectionsPort *createConnections() override { return new ModuleWindowPort; }
    DataViewsPort *createDataViews(const QString &name) override { return new BuiltInViews(name); }
    SituationPort *createSituation(ConnectionsPort &connections, RunController &run) override
    {
        return new SituationPart(connections, run);
    }
};

} // namespace

RunParts &realRunParts()
{
    // Built on the first call and shared by all later ones; it has no data of its own, and each
    // create call returns a new part without keeping a pointer to it.
    static RealRunParts parts;
    return parts;
}

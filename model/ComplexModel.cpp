#include "model/ComplexModel.h"

#include "common/Journal.h"
#include "connections/SynchroState.h"
#include "core/OrvexState.h"
#include "model/AgentPool.h"
#include "model/ComplexSettingsStore.h"
#include "model/RestartSequence.h"
#include "model/StationTracker.h"
#include "protocols/DD_UDP_Communication.h"
#include "protocols/RLS_Server.h"
#include "protocols/RemoteControlConnection.h"
#include "protocols/SceneData.h"

#include <QMutexLocker>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kDdWatchdogMs = 2000;

const QString kName = QStringLiteral("Name");
const QString kIp = QStringLiteral("IP");
const QString kPort1 = QStringLiteral("Port1");
const QString kPort2 = QStringLiteral("Port2");
const QString kExec = QStringLiteral("ExecCommand");
const QString kInterval = QStringLiteral("SendingFrequency");
const QString kObjectName = QStringLiteral("ControlledObjectName");
const QString kFolderName = QStringLiteral("ProjectsFolderName");
// The attributes in field order.
const QStringList kAgentAttributes = {kName, kIp, kPort1, kExec};
const QStringList kDdAttributes = {kName, kIp, kPort1, kPort2, kInterval, kObjectName};

ComplexSettingsStore &store()
{
    return ComplexSettingsStore::instance();
}

bool runningOrPaused()
{
    const RunState s = orvexState().state();
    return s == RunState::Pause || s == RunState::Run;
}

} // namespace

ComplexModel::ComplexModel(QObject *parent) : ComplexPort(parent)
{
    registerSynchroStatusType();
    qRegisterMetaType<GlobalDiagnosticState>("GlobalDiagnosticState");

    m_rls = new RLS_Server(orvexState().settings().rlsPort, this);
    m_rls->setIcPathSource([] { return orvexState().icPath(); });
    connect(m_rls, &RLS_Server::stationDropped, this, &ComplexPort::stationDropped);

    m_dd = new DD_UDP_Communication(this);
    connect(m_dd, &DD_UDP_Communication::kpmReady, this, &ComplexModel::ddDatagram);

    m_stations = new StationTracker(m_rls, [this] { return newStationRow(); }, this);
    connect(m_stations, &StationTracker::rowAppended, this, [this](int row) { emit rowAppended(ComplexTable::Stations, row); });
    connect(m_stations, &StationTracker::rowChanged, this, [this](int row) { emit rowChanged(ComplexTable::Stations, row); });
    connect(m_stations, &StationTracker::rowRemoved, this, [this](int row) { emit rowRemoved(ComplexTable::Stations, row); });
    connect(m_stations, &StationTracker::changed, this, &ComplexPort::stationsChanged);
    connect(m_stations, &StationTracker::joinedDuringRun, this, &ComplexModel::sendSceneToStation);

    setUpSynchro();

    m_agents = new AgentPool(this);
    connect(m_agents, &AgentPool::connectionReady, this, &ComplexModel::agentConnectionReady);
    connect(m_agents, &AgentPool::agentFailed, this, &ComplexModel::agentFailed);
    connect(m_agents, &AgentPool::statusReceived, this, &ComplexModel::agentStatus);

    m_ddWatchdog = new QTimer(this);
    m_ddWatchdog->setInterval(kDdWatchdogMs);
    connect(m_ddWatchdog, &QTimer::timeout, this, &ComplexModel::ddWatchdogTimeout);
    m_ddWatchdog->start();

    m_restart = new RestartSequence(
        [this] {
            return std::any_of(m_agentRows.cbegin(), m_agentRows.cend(),
                               [](const AgentRow &row) { return row.module == LinkState::Connected; });
        },
        this);
    connect(m_restart, &RestartSequence::startDue, this, &ComplexModel::restartDue);

    loadConfigurations();
}

ComplexModel::~ComplexModel()
{
    m_restart->cancel();
    stopAllPrograms();
    // Cancels running copies and waits for the threads while the model they report to is whole.
    delete m_synchro;
    m_synchro = nullptr;
    m_dd->closeServer();
}

void ComplexModel::start()
{
    m_started = true;
    m_rls->startServer();
    startDdExchange();
}

// ---------------------------------------------------------------- configurations

void ComplexModel::loadConfigurations()
{
    QStringList names;
    {
        QMutexLocker lock(&ComplexSettingsStore::mutex());
        store().loadComplexSettings();
        names = store().sectionNames();
    }
    ModuleSettings &settings = orvexState().settings();
    if (settings.complexSection.isEmpty() && !names.isEmpty())
        settings.complexSection = names.first();
    m_names = names;
    if (!names.isEmpty())
        selectConfiguration(std::max(0, int(names.indexOf(settings.complexSection))));
}

AgentRow ComplexModel::agentRowFrom(int n) const
{
    const QDomElement element = store().externalConnection(currentConfiguration(), n);
    AgentRow row;
    for (int field = 0; field < AgentRow::FieldCount; ++field)
        row.setText(AgentRow::Field(field), ComplexSettingsStore::attributeOrEmpty(element, kAgentAttributes[field]));
    return row;
}

DdRow ComplexModel::ddRowFrom(int n) const
{
    const QDomElement element =
        store().protocolConnection(currentConfiguration(), ComplexSettingsStore::kDdProtocol, n);
    DdRow row;
    for (int field = 0; field < DdRow::FieldCount; ++field)
        row.setText(DdRow::Field(field), ComplexSettingsStore::attributeOrEmpty(element, kDdAttributes[field]));
    return row;
}

StationRow ComplexModel::newStationRow()
{
    // Recorded in the configuration shown; the station's own address is shown only in the row.
    const QDomElement element = store().addProtocolConnection(currentConfiguration(), ComplexSettingsStore::kRlsProtocol,
                                                               ComplexSettingsStore::kTcpKind);
    StationRow row;
    row.id = ComplexSettingsStore::attributeOrEmpty(element, kName);
    row.ip = ComplexSettingsStore::attributeOrEmpty(element, kIp);
    row.port = ComplexSettingsStore::attributeOrEmpty(element, kPort1);
    return row;
}

void ComplexModel::selectConfiguration(int index)
{
    // Programs started for the old configuration's computers are closed first.
    stopPrograms(allAgentRows());
    emit allAgentRowsAddressed();
    m_agentRows.clear();
    m_connectedRows.clear();
    m_ddRows.clear();
    m_currentIndex = index >= 0 && index < m_names.size() ? index : -1;
    if (m_currentIndex < 0) {
        emit tableReset(ComplexTable::Agents);
        emit tableReset(ComplexTable::Dd);
        emit configurationSelected();
        return;
    }
    const QString section = currentConfiguration();
    const int agentCount = store().externalConnectionCount(section);
    for (int n = 0; n < agentCount; ++n)
        m_agentRows.append(agentRowFrom(n));
    emit tableReset(ComplexTable::Agents);
    reconnectAgents();
    const int ddCount = store().protocolConnectionCount(section, ComplexSettingsStore::kDdProtocol);
    for (int n = 0; n < ddCount; ++n)
        m_ddRows.append(ddRowFrom(n));
    emit tableReset(ComplexTable::Dd);
    m_netFolderName = ComplexSettingsStore::attributeOrEmpty(store().projectsPathElement(section), kFolderName);
    m_ddWatchdog->stop();
    // Before start() nobody listens to the DD partner yet.
    if (m_started)
        startDdExchange();
    emit configurationSelected();
}

bool ComplexModel::addConfiguration(const QString &name)
{
    if (!store().addSection(name))
        return false;
    m_names.append(name);
    selectConfiguration(m_names.size() - 1);
    return true;
}

void ComplexModel::deleteCurrentConfiguration()
{
    const int index = m_currentIndex;
    if (index < 0)
        return;
    ComplexSettingsStore::removeElement(store().findSection(m_names.at(index)));
    m_names.removeAt(index);
    // The entry that took its place, or the new last one.
    selectConfiguration(m_names.isEmpty() ? -1 : std::min(index, int(m_names.size()) - 1));
}

bool ComplexModel::addAgentRow()
{
    const QString section = currentConfiguration();
    if (store().addExternalConnection(section).isNull())
        return false;
    m_agentRows.append(agentRowFrom(store().externalConnectionCount(section) - 1));
    emit rowAppended(ComplexTable::Agents, m_agentRows.size() - 1);
    return true;
}

bool ComplexModel::addDdRow()
{
    const QString section = currentConfiguration();
    if (store().addProtocolConnection(section, ComplexSettingsStore::kDdProtocol, ComplexSettingsStore::kUdpKind).isNull())
        return false;
    m_ddRows.append(ddRowFrom(store().protocolConnectionCount(section, ComplexSettingsStore::kDdProtocol) - 1));
    emit rowAppended(ComplexTable::Dd, m_ddRows.size() - 1);
    return true;
}

void ComplexModel::removeAgentRows(const QList<int> &rows)
{
    stopPrograms(rows);
    const QString section = currentConfiguration();
    for (int k = rows.size() - 1; k >= 0; --k) {
        const int i = rows.at(k);
        if (i < 0 || i >= m_agentRows.size())
            continue;
        ComplexSettingsStore::removeElement(store().externalConnection(section, i));
        m_agentRows.removeAt(i);
        QList<int> shifted;
        for (int r : qAsConst(m_connectedRows)) {
            if (r != i)
                shifted.append(r > i ? r - 1 : r);
        }
        m_connectedRows = shifted;
        emit rowRemoved(ComplexTable::Agents, i);
    }
}

void ComplexModel::removeStationRows(const QList<int> &rows, const std::function<void(int)> &refused)
{
    const QString section = currentConfiguration();
    for (int k = rows.size() - 1; k >= 0; --k) {
        const int i = rows.at(k);
        if (i < 0 || i >= m_stations->rows().size())
            continue;
        if (m_stations->rows().at(i).link == LinkState::Error) {
            ComplexSettingsStore::removeElement(store().protocolConnection(section, ComplexSettingsStore::kRlsProtocol, i));
            m_stations->removeGoneRow(i);
        } else if (refused) {
            refused(i);
        }
    }
    emit stationsChanged();
}

void ComplexModel::removeDdRows(const QList<int> &rows)
{
    const QString section = currentConfiguration();
    for (int k = rows.size() - 1; k >= 0; --k) {
        const int i = rows.at(k);
        if (i < 0 || i >= m_ddRows.size())
            continue;
        ComplexSettingsStore::removeElement(store().protocolConnection(section, ComplexSettingsStore::kDdProtocol, i));
        m_ddRows.removeAt(i);
        emit rowRemoved(ComplexTable::Dd, i);
    }
}

void ComplexModel::setText(ComplexTable table, int row, int field, const QString &text)
{
    switch (table) {
    case ComplexTable::Agents:
        if (row < 0 || row >= m_agentRows.size())
            return;
        m_agentRows[row].setText(AgentRow::Field(field), text);
        break;
    case ComplexTable::Stations:
        m_stations->setText(row, StationRow::Field(field), text); // reports the row itself
        return;
    case ComplexTable::Dd:
        if (row < 0 || row >= m_ddRows.size())
            return;
        m_ddRows[row].setText(DdRow::Field(field), text);
        break;
    }
    emit rowChanged(table, row);
}

void ComplexModel::apply()
{
    const QString section = currentConfiguration();
    const int agentCount = store().externalConnectionCount(section);
    for (int n = 0; n < agentCount && n < m_agentRows.size(); ++n) {
        const QDomElement element = store().externalConnection(section, n);
        AgentRow &row = m_agentRows[n];
        for (int field = 0; field < AgentRow::FieldCount; ++field)
            ComplexSettingsStore::setAttributeCreating(element, kAgentAttributes[field], row.text(AgentRow::Field(field)));
        row.appliedName = row.name;
    }
    reconnectAgents();
    const int ddCount = store().protocolConnectionCount(section, ComplexSettingsStore::kDdProtocol);
    for (int n = 0; n < ddCount && n < m_ddRows.size(); ++n) {
        const QDomElement element = store().protocolConnection(section, ComplexSettingsStore::kDdProtocol, n);
        for (int field = 0; field < DdRow::FieldCount; ++field)
            ComplexSettingsStore::setAttributeCreating(element, kDdAttributes[field],
                                                       m_ddRows.at(n).text(DdRow::Field(field)));
    }
    store().saveComplexSettings();
    orvexState().settings().saveComplexSection(section);
}

bool ComplexModel::setNetFolderName(const QString &name)
{
    const QDomElement element = store().projectsPathElementCreating(currentConfiguration());
    if (!ComplexSettingsStore::setAttributeCreating(element, kFolderName, name))
        return false;
    apply();
    m_netFolderName = name;
    return true;
}

// ---------------------------------------------------------------- rows read by the run

const QList<StationRow> &ComplexModel::stationRows() const
{
    return m_stations->rows();
}

QString ComplexModel::controlledObjectName() const
{
    return m_ddRows.isEmpty() ? QString() : m_ddRows.first().objectName;
}

int ComplexModel::ddConnectionCount() const
{
    return m_ddRows.size();
}

DdSettings ComplexModel::ddSettings() const
{
    return m_ddRows.isEmpty() ? DdSettings() : DdSettings::of(m_ddRows.first());
}

C1_IC::IC ComplexModel::generalStationState() const
{
    return m_stations->combinedState();
}

ConnectionsDiagnosis ComplexModel::diagnose() const
{
    ConnectionsDiagnosis result;
    bool ddRed = false;
    if (!m_ddRows.isEmpty()) {
        const LinkState light = m_ddRows.first().light;
        ddRed = light == LinkState::Error;
        result.dd = ddRed ? GlobalDiagnosticState::Error
                          : light == LinkState::NotConnected ? GlobalDiagnosticState::Inactive : GlobalDiagnosticState::Ok;
    }
    result.rls = m_stations->health();
    const bool agentsHealthy = std::none_of(m_agentRows.cbegin(), m_agentRows.cend(), [](const AgentRow &row) {
        return row.pc == LinkState::Error || row.module == LinkState::Error;
    });
    result.healthy = !ddRed && result.rls != GlobalDiagnosticState::Error && agentsHealthy;
    return result;
}

bool ComplexModel::hasUnsynchronisedTarget() const
{
    return std::any_of(m_agentRows.cbegin(), m_agentRows.cend(), [](const AgentRow &row) {
        return row.pc == LinkState::Connected && row.copied != SynchroStatus::Succeeded;
    });
}

bool ComplexModel::verificationRunning() const
{
    return synchro::verificationRunning();
}

void ComplexModel::resetStationPanels()
{
    m_stations->resetPanels();
}

// ---------------------------------------------------------------- agents

void ComplexModel::lightSet()
{
    // The run has always re-read the combined station answer and re-run its protocol check
    // whenever any light of the connections was set, not only a station's.
    emit stationsChanged();
}

const QList<RemoteAgentEntry> &ComplexModel::remoteAgents() const
{
    return m_agents->agents();
}

RemoteControlConnectionCreator *ComplexModel::connectionCreator() const
{
    return m_agents->creator();
}

bool ComplexModel::isValidIPv4(const QString &text)
{
    return AgentPool::isValidIPv4(text);
}

void ComplexModel::reconnect()
{
    stopAllPrograms();
    reconnectAgents();
}

void ComplexModel::reconnectAgents()
{
    if (verificationRunning())
        return;
    const RunState state = orvexState().state();
    if (state != RunState::Preinit && state != RunState::Pause)
        return;
    m_connectedRows.clear();
    QList<AgentPool::Target> targets;
    for (int row = 0; row < m_agentRows.size(); ++row) {
        AgentRow &agent = m_agentRows[row];
        agent.pc = LinkState::NotConnected;
        agent.module = LinkState::NotConnected;
        targets.append({agent.ip, agent.port});
        emit rowChanged(ComplexTable::Agents, row);
    }
    if (!m_agentRows.isEmpty())
        lightSet();
    m_agents->reconnect(targets);
}

QList<int> ComplexModel::rowsOfAgent(const RemoteControlConnection *connection) const
{
    QList<int> rows;
    const QString address = connection->peerAddress().toString();
    const QString port = QString::number(connection->peerPort());
    for (int row = 0; row < m_agentRows.size(); ++row) {
        if (m_agentRows.at(row).ip == address && m_agentRows.at(row).port == port)
            rows.append(row);
    }
    return rows;
}

void ComplexModel::agentConnectionReady(RemoteControlConnection *connection)
{
    for (int row : rowsOfAgent(connection)) {
        m_agentRows[row].pc = LinkState::Connected;
        emit rowChanged(ComplexTable::Agents, row);
        lightSet();
        if (!m_connectedRows.contains(row)) {
            m_connectedRows.append(row);
            startChangeCheck(row);
        }
    }
}

void ComplexModel::agentFailed(const QHostAddress &address)
{
    for (int row = 0; row < m_agentRows.size(); ++row) {
        if (QHostAddress(m_agentRows.at(row).ip) == address) {
            m_agentRows[row].pc = LinkState::Error;
            emit rowChanged(ComplexTable::Agents, row);
            lightSet();
        }
    }
}

void ComplexModel::agentStatus(RemoteControlConnection *connection, const QStringList &status)
{
    const bool active = runningOrPaused();
    for (int row : rowsOfAgent(connection)) {
        const int at = status.indexOf(commandForRow(row, false));
        if (at < 0)
            continue;
        const bool running = status.value(at + 1) == QLatin1String("running");
        m_agentRows[row].module = running ? LinkState::Connected : active ? LinkState::Error : LinkState::NotConnected;
        emit rowChanged(ComplexTable::Agents, row);
        lightSet();
    }
}

void ComplexModel::requestAgentStatus()
{
    m_agents->requestStatus();
}

// ---------------------------------------------------------------- remote commands

QList<int> ComplexModel::allAgentRows() const
{
    QList<int> rows;
    for (int row = 0; row < m_agentRows.size(); ++row)
        rows.append(row);
    return rows;
}

void ComplexModel::forRows(const QList<int> &rows, const std::function<void(RemoteControlConnection *, int)> &send)
{
    for (int row : rows) {
        if (row < 0 || row >= m_agentRows.size())
            continue;
        for (RemoteControlConnection *connection : m_agents->connectionsFor(m_agentRows.at(row).ip))
            send(connection, row);
    }
}

QString ComplexModel::commandForRow(int row, bool report) const
{
    const AgentRow agent = m_agentRows.value(row);
    const QString &exec = agent.exec;
    if (exec.mid(exec.lastIndexOf(QLatin1Char('/')) + 1) == QLatin1String("notepad.exe"))
        return exec;
    const QString path = orvexState().icPath();
    const QString marker = QStringLiteral("/Projects");
    const int b = path.indexOf(marker);
    if (b < 0) {
        // The remote program finds its project only below the network folder: without that part
        // of the path there is nothing sensible to point it at.
        if (report)
            journal::error(QStringLiteral("Путь исходного состояния \"%1\" не содержит \"/Projects\": программа "
                                          "на %2 запускается без проекта")
                               .arg(path, agent.ip));
        return exec;
    }
    return exec + QStringLiteral(" -g //") + agent.ip + QLatin1Char('/') + m_netFolderName + path.mid(b + marker.size());
}

QString ComplexModel::buildRemoteCommand(int row) const
{
    return commandForRow(row, false);
}

void ComplexModel::startPrograms(const QList<int> &rows)
{
    forRows(rows, [this](RemoteControlConnection *c, int row) { c->startProgram(commandForRow(row, true)); });
}

void ComplexModel::stopPrograms(const QList<int> &rows)
{
    forRows(rows, [](RemoteControlConnection *c, int) { c->closeAllPrograms(0); });
}

void ComplexModel::reboot(const QList<int> &rows)
{
    forRows(rows, [](RemoteControlConnection *c, int) { c->reboot(0); });
}

void ComplexModel::powerOff(const QList<int> &rows)
{
    forRows(rows, [](RemoteControlConnection *c, int) { c->powerOff(0); });
}

void ComplexModel::stopAllPrograms()
{
    // A restart still waiting would start them again afterwards (a new IC, the complex switched off).
    m_restart->cancel();
    stopPrograms(allAgentRows());
    emit allAgentRowsAddressed();
}

void ComplexModel::powerOffAllComputers()
{
    powerOff(allAgentRows());
    emit allAgentRowsAddressed();
}

void ComplexModel::restartAllPrograms()
{
    stopAllPrograms();
    m_restart->begin();
}

bool ComplexModel::restartInProgress() const
{
    return m_restart->inProgress();
}

void ComplexModel::setRestartDelayMs(int ms)
{
    m_restart->setDelayMs(ms);
}

void ComplexModel::restartDue()
{
    startPrograms(allAgentRows());
    emit allAgentRowsAddressed();
    emit restartFinished();
}

// ---------------------------------------------------------------- stations and the DD partner

void ComplexModel::sendSceneToAllStations()
{
    scenedata::ExtensionSceneSource scene(orvexState().engineExtension.load());
    scenedata::sendToAllStations(&scene, orvexState().settings().initSk, *m_rls);
}

void ComplexModel::sendSceneToStation(QTcpSocket *socket)
{
    scenedata::ExtensionSceneSource scene(orvexState().engineExtension.load());
    scenedata::sendToStation(&scene, orvexState().settings().initSk, *m_rls, socket);
}

void ComplexModel::startDdExchange()
{
    if (m_ddRows.isEmpty())
        return;
    const DdSettings dd = ddSettings();
    m_dd->startServer(dd.ip, dd.receivePort, dd.sendPort, float(dd.interval));
}

void ComplexModel::startDdSend()
{
    m_dd->startSend();
}

void ComplexModel::stopDdSend()
{
    m_dd->stopSend();
}

void ComplexModel::sendStationState(const C1_IC::IC &combined)
{
    m_dd->handleICstateChanged(combined);
}

void ComplexModel::ddDatagram(C1_PEVM_DD::kpm_pack &packet)
{
    setDdLight(LinkState::Connected);
    emit ddPacket(packet);
}

void ComplexModel::setDdLight(LinkState light)
{
    m_ddWatchdog->start(kDdWatchdogMs);
    if (m_ddRows.isEmpty())
        return;
    m_ddRows.first().light = light;
    emit rowChanged(ComplexTable::Dd, 0);
    lightSet();
}

void ComplexModel::ddWatchdogTimeout()
{
    if (m_ddRows.isEmpty())
        return;
    if (runningOrPaused()) {
        // No DD datagram for 2 s while the run needs them.
        m_ddWatchdog->start(kDdWatchdogMs);
        m_ddRows.first().light = LinkState::Error;
        emit rowChanged(ComplexTable::Dd, 0);
        lightSet();
    } else {
        setDdLight(LinkState::NotConnected);
    }
}

// ---------------------------------------------------------------- synchronisation

void ComplexModel::setUpSynchro()
{
    m_synchro = new SynchroController(this);
    // The threads' reports come to the GUI thread queued, in the order they were made.
    ModuleSynchronization *module = m_synchro->module();
    connect(module, &ModuleSynchronization::signal_AddLoadedSizeProgBarSynchro, this,
            &ComplexModel::progressLoadedAdded, Qt::QueuedConnection);
    connect(module, &ModuleSynchronization::signal_AddTotalSizeProgBarSynchro, this,
            &ComplexModel::progressTotalAdded, Qt::QueuedConnection);
    connect(module, &ModuleSynchronization::signal_SetTotalSizeProgBarSynchro, this,
            &ComplexModel::progressTotalSet, Qt::QueuedConnection);
    connect(module, &ModuleSynchronization::signal_showMsgBoxWarn, this, &ComplexModel::synchronisationWarning,
            Qt::QueuedConnection);
    connect(
        m_synchro, &SynchroController::copiedStatusChanged, this,
        [this](int row, SynchroStatus status) { setSynchroStatus(row, status, true); }, Qt::QueuedConnection);
    connect(
        m_synchro, &SynchroController::checkStatusChanged, this,
        [this](int row, SynchroStatus status) { setSynchroStatus(row, status, false); }, Qt::QueuedConnection);
    connect(
        m_synchro, &SynchroController::rowScanned, this,
        [this](int row, const SynchroFileLists &lists) {
            if (row < 0 || row >= m_agentRows.size())
                return;
            SynchroFileLists &files = m_agentRows[row].files;
            files.sourceFiles = lists.sourceFiles;
            files.destinationFiles = lists.destinationFiles;
            files.copyMarks = lists.copyMarks;
            files.checkMarks = lists.checkMarks;
        },
        Qt::QueuedConnection);
    connect(
        m_synchro, &SynchroController::signalSetStateWidgets_synchro, this,
        [this](bool enabled) { emit editingLocked(!enabled); }, Qt::QueuedConnection);
    connect(
        m_synchro, &SynchroController::signalSetButtonEnabled_inMain, this,
        [this](bool enabled) { emit controlsHeld(!enabled); }, Qt::QueuedConnection);
    connect(m_synchro, &SynchroController::endOfCopying_synchro, this, &ComplexModel::copyingStep,
            Qt::QueuedConnection);
    connect(m_synchro, &SynchroController::endOfChecking_synchro, this, &ComplexModel::checkingStep,
            Qt::QueuedConnection);
    connect(m_synchro, &SynchroController::runFinished, this, &ComplexModel::synchronisationFinished,
            Qt::QueuedConnection);
}

SynchroSnapshot ComplexModel::synchroSnapshot() const
{
    SynchroSnapshot snapshot;
    for (int row = 0; row < m_agentRows.size(); ++row) {
        const AgentRow &agent = m_agentRows.at(row);
        snapshot.targets.append({row, agent.ip, agent.pc == LinkState::Connected});
    }
    snapshot.netFolderName = m_netFolderName;
    snapshot.projectDir = orvexState().settings().projectDir;
    return snapshot;
}

void ComplexModel::startChangeCheck(int row)
{
    m_synchro->startChangeCheck(synchroSnapshot(), row);
}

void ComplexModel::startSynchronisation(const SynchroOptions &options)
{
    SynchroSnapshot snapshot = synchroSnapshot();
    snapshot.syncAllProjects = options.syncAllProjects;
    snapshot.verifyChecksums = options.verifyChecksums;
    orvexState().setState(RunState::Preinit);
    emit synchronisationStarted();
    m_synchro->startRun(snapshot);
}

void ComplexModel::cancelSynchronisation()
{
    m_synchro->cancel();
}

void ComplexModel::setSynchroStatus(int row, SynchroStatus status, bool copied)
{
    if (row < 0 || row >= m_agentRows.size())
        return;
    if (copied)
        m_agentRows[row].copied = status;
    else
        m_agentRows[row].checked = status;
    emit rowChanged(ComplexTable::Agents, row);
    lightSet();
}

void ComplexModel::copyingStep()
{
    QList<SynchroStatus> copied;
    for (const AgentRow &row : qAsConst(m_agentRows))
        copied.append(row.copied);
    const SynchroController::CopyingEnd end = m_synchro->copyingEnded(copied);
    if (!end.finished)
        return;
    emit copyingEnded(end.allSucceeded);
    if (end.continueLoad)
        emit loadMayContinue();
}

void ComplexModel::checkingStep()
{
    QList<SynchroStatus> checked;
    for (const AgentRow &row : qAsConst(m_agentRows))
        checked.append(row.checked);
    SynchroController::checkingEnded(checked);
}

#include "model/ComplexModel.h"

#include "common/Journal.h"
#include "config/ComplexSettingsStore.h"
#include "config/ModuleSettings.h"
#include "state/StatePort.h"
#include "synchro/SynchroState.h"
#include "model/AgentPool.h"
#include "model/DdLink.h"
#include "model/RestartSequence.h"
#include "model/StationTracker.h"
#include "model/SynchroSession.h"
#include "protocols/RLS_Server.h"
#include "protocols/RemoteControlConnection.h"
#include "protocols/SceneData.h"

#include <algorithm>

ComplexModel::ComplexModel(StatePort &state, QObject *parent)
    : ComplexPort(parent), m_state(state), m_config(state.settings())
{
    registerSynchroStatusType();
    qRegisterMetaType<GlobalDiagnosticState>("GlobalDiagnosticState");

    m_rls = new RLS_Server(m_state.settings().rlsPort, this);
    m_rls->setIcPathSource([this] { return m_state.icPath(); });
    connect(m_rls, &RLS_Server::stationDropped, this, &ComplexPort::stationDropped);
    connect(m_rls, &RLS_Server::listenFailed, this, &ComplexPort::rlsListenFailed);

    m_dd = new DdLink(m_state, this);
    connect(m_dd, &DdLink::lightChanged, this, [this](LinkState light) { setDdLight(light); });
    connect(m_dd, &DdLink::warningsChanged, this, &ComplexModel::ddRowChanged);
    connect(m_dd, &DdLink::packetReceived, this, &ComplexPort::ddPacket);

    // Recorded in the configuration shown; the station's own address is shown only in its row.
    m_stations = new StationTracker(
        m_rls, m_state, [this] { return m_config.newStation(m_stations ? int(m_stations->rows().size()) : 0); }, this);
    connect(m_stations, &StationTracker::rowAppended, this,
            [this](int row) { emit rowAppended(ComplexTable::Stations, row); });
    connect(m_stations, &StationTracker::rowChanged, this,
            [this](int row) { emit rowChanged(ComplexTable::Stations, row); });
    connect(m_stations, &StationTracker::rowRemoved, this,
            [this](int row) { emit rowRemoved(ComplexTable::Stations, row); });
    connect(m_stations, &StationTracker::changed, this, &ComplexPort::stationsChanged);
    connect(m_stations, &StationTracker::joinedDuringRun, this, &ComplexModel::sendSceneToStation);

    setUpSynchro();

    m_agents = new AgentPool(m_state.moduleConfig(), this);
    connect(m_agents, &AgentPool::connectionReady, this, &ComplexModel::agentConnectionReady);
    connect(m_agents, &AgentPool::agentFailed, this, &ComplexModel::agentFailed);
    connect(m_agents, &AgentPool::statusReceived, this, &ComplexModel::agentStatus);

    m_restart = new RestartSequence(
        [this] {
            return std::any_of(m_config.agents().cbegin(), m_config.agents().cend(),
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
    m_dd->close();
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
    m_config.load();
    const QStringList names = m_config.names();
    ModuleSettings &settings = m_state.settings();
    if (settings.complexSection.isEmpty() && !names.isEmpty())
        settings.complexSection = names.first();
    if (!names.isEmpty())
        selectConfiguration(ComplexSettingsStore::startSection(names, settings.complexSection));
    beginEdits();
}

void ComplexModel::selectConfiguration(int index)
{
    // Programs started for the old configuration's computers are closed first.
    stopPrograms(allAgentRows());
    emit allAgentRowsAddressed();
    m_connectedRows.clear();
    m_config.select(index);
    emit tableReset(ComplexTable::Agents);
    if (m_config.currentIndex() < 0) {
        emit tableReset(ComplexTable::Dd);
        m_dd->close();
        emit configurationSelected();
        return;
    }
    reconnectAgents();
    emit tableReset(ComplexTable::Dd);
    // Before start() nobody listens to the DD partner yet; after it the old configuration's
    // exchange never outlives the switch (closed, or restarted for the new one).
    if (m_started)
        startDdExchange();
    emit configurationSelected();
}

bool ComplexModel::addConfiguration(const QString &name)
{
    if (!m_config.add(name))
        return false;
    selectConfiguration(m_config.names().size() - 1);
    return true;
}

void ComplexModel::deleteCurrentConfiguration()
{
    if (m_config.currentIndex() < 0)
        return;
    selectConfiguration(m_config.removeCurrent());
}

bool ComplexModel::addAgentRow()
{
    if (!m_config.appendAgent())
        return false;
    emit rowAppended(ComplexTable::Agents, m_config.agents().size() - 1);
    return true;
}

bool ComplexModel::addDdRow()
{
    if (!m_config.appendDd())
        return false;
    emit rowAppended(ComplexTable::Dd, m_config.dd().size() - 1);
    return true;
}

void ComplexModel::removeAgentRows(const QList<int> &rows)
{
    stopPrograms(rows);
    for (int k = rows.size() - 1; k >= 0; --k) {
        const int i = rows.at(k);
        if (i < 0 || i >= m_config.agents().size())
            continue;
        m_config.removeAgentElement(i);
        m_config.agents().removeAt(i);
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
    for (int k = rows.size() - 1; k >= 0; --k) {
        const int i = rows.at(k);
        if (i < 0 || i >= m_stations->rows().size())
            continue;
        if (m_stations->rows().at(i).link == LinkState::Error) {
            m_config.removeStationElement(i);
            m_stations->removeGoneRow(i);
        } else if (refused) {
            refused(i);
        }
    }
    emit stationsChanged();
}

void ComplexModel::removeDdRows(const QList<int> &rows)
{
    for (int k = rows.size() - 1; k >= 0; --k) {
        const int i = rows.at(k);
        if (i < 0 || i >= m_config.dd().size())
            continue;
        m_config.removeDdElement(i);
        m_config.dd().removeAt(i);
        emit rowRemoved(ComplexTable::Dd, i);
    }
}

namespace {

/// A port typed into a row: taken when usable; else refused (the row keeps its value and shows the
/// error). True when the text was taken.
bool acceptPort(QString &problem, LinkState &light, const QString &what, const QString &text, const QString &rowName)
{
    const QString refusal = portcheck::problem(what, text);
    if (refusal.isEmpty()) {
        if (!problem.isEmpty() && light == LinkState::Error)
            light = LinkState::NotConnected;
        problem.clear();
        return true;
    }
    journal::error(QStringLiteral("Соединение \"%1\": %2, значение не принято").arg(rowName, refusal));
    problem = refusal;
    light = LinkState::Error;
    return false;
}

} // namespace

void ComplexModel::setText(ComplexTable table, int row, int field, const QString &text)
{
    switch (table) {
    case ComplexTable::Agents: {
        if (row < 0 || row >= m_config.agents().size())
            return;
        AgentRow &agent = m_config.agents()[row];
        if (field != AgentRow::Port || acceptPort(agent.problem, agent.pc, QStringLiteral("Порт"), text, agent.name))
            agent.setText(AgentRow::Field(field), text);
        break;
    }
    case ComplexTable::Stations:
        m_stations->setText(row, StationRow::Field(field), text); // reports the row itself
        return;
    case ComplexTable::Dd: {
        if (row < 0 || row >= m_config.dd().size())
            return;
        DdRow &dd = m_config.dd()[row];
        const bool port = field == DdRow::Port1 || field == DdRow::Port2;
        if (!port || acceptPort(dd.problem, dd.light, field == DdRow::Port1 ? QStringLiteral("Порт 1") : QStringLiteral("Порт 2"),
                                text, dd.name))
            dd.setText(DdRow::Field(field), text);
        break;
    }
    }
    emit rowChanged(table, row);
}

bool ComplexModel::apply(QString *reason, QString *warning)
{
    m_config.writeRows();
    reconnectAgents();
    const bool hadNone = m_config.names().isEmpty();
    if (!m_config.save(reason, warning))
        return false;
    // The unreadable file was replaced by the default one: show its configurations.
    if (hadNone && !m_config.names().isEmpty())
        selectConfiguration(std::max(0, int(m_config.names().indexOf(m_state.settings().complexSection))));
    beginEdits(); // saved: no discard goes back behind it
    return true;
}

void ComplexModel::beginEdits()
{
    m_editsBase = m_config.snapshot();
}

bool ComplexModel::discardSelectsAnotherConfiguration() const
{
    return m_editsBase.names.value(m_editsBase.currentIndex) != m_config.current()
        || m_editsBase.currentIndex != m_config.currentIndex();
}

void ComplexModel::discardEdits()
{
    const ComplexConfiguration::Snapshot base = m_editsBase;
    const bool another = discardSelectsAnotherConfiguration();
    m_config.restoreDocument(base);
    if (another) {
        selectConfiguration(base.currentIndex);
    } else {
        // The same rows: their values go back, their lights and synchronisation results stay.
        // Rows added or removed meanwhile: the rows as they were, connected afresh.
        const bool sameRows = base.agents.size() == m_config.agents().size();
        if (sameRows) {
            for (int row = 0; row < base.agents.size(); ++row)
                m_config.agents()[row].takeValuesOf(base.agents.at(row));
        } else {
            m_config.agents() = base.agents;
        }
        if (base.dd.size() == m_config.dd().size()) {
            for (int row = 0; row < base.dd.size(); ++row)
                m_config.dd()[row].takeValuesOf(base.dd.at(row));
        } else {
            m_config.dd() = base.dd;
        }
        emit tableReset(ComplexTable::Agents);
        emit tableReset(ComplexTable::Dd);
        if (!sameRows)
            reconnectAgents();
        emit configurationSelected();
    }
    // Stations seen since keep their elements in the configuration shown (one per row).
    for (int row = 0; row < m_stations->rows().size(); ++row)
        m_config.newStation(row);
}

bool ComplexModel::runActive() const
{
    const RunState state = m_state.state();
    return state == RunState::Init || state == RunState::Pause || state == RunState::Run;
}

void ComplexModel::leaveRun()
{
    if (m_state.state() == RunState::Run)
        m_state.setState(RunState::Pause);
    if (runActive())
        m_state.setState(RunState::Preinit);
    journal::info(QStringLiteral("Смена конфигурации: работа остановлена, состояние preinit"));
}

QString ComplexModel::settingsProblem() const
{
    return m_config.loadProblem();
}

void ComplexModel::allowSettingsOverwrite()
{
    m_config.allowOverwrite();
}

bool ComplexModel::setNetFolderName(const QString &name, QString *reason, QString *warning)
{
    if (!m_config.writeNetFolderName(name))
        return false;
    return apply(reason, warning);
}

// ---------------------------------------------------------------- rows read by the run

const QList<StationRow> &ComplexModel::stationRows() const
{
    return m_stations->rows();
}

QString ComplexModel::controlledObjectName() const
{
    return m_config.dd().isEmpty() ? QString() : m_config.dd().first().objectName;
}

int ComplexModel::ddConnectionCount() const
{
    return m_config.dd().size();
}

DdSettings ComplexModel::ddSettings() const
{
    return m_config.dd().isEmpty() ? DdSettings() : DdSettings::of(m_config.dd().first());
}

C1_IC::IC ComplexModel::generalStationState() const
{
    return m_stations->combinedState();
}

ConnectionsDiagnosis ComplexModel::diagnose() const
{
    ConnectionsDiagnosis result;
    bool ddRed = false;
    if (!m_config.dd().isEmpty()) {
        const LinkState light = m_config.dd().first().light;
        ddRed = light == LinkState::Error;
        // Packets that come but cannot be used as they should make the light yellow, not green.
        result.warnings = ddWarnings();
        result.dd = ddRed ? GlobalDiagnosticState::Error
                    : light == LinkState::NotConnected ? GlobalDiagnosticState::Inactive
                    : result.warnings.isEmpty()        ? GlobalDiagnosticState::Ok
                                                       : GlobalDiagnosticState::Warning;
    }
    result.ddHint = ddHint(result.dd, result.warnings);
    result.rls = m_stations->health();
    const bool agentsHealthy = std::none_of(m_config.agents().cbegin(), m_config.agents().cend(), [](const AgentRow &row) {
        return row.pc == LinkState::Error || row.module == LinkState::Error;
    });
    result.healthy = !ddRed && result.rls != GlobalDiagnosticState::Error && agentsHealthy;
    if (!result.healthy)
        result.faults = faultLines();
    return result;
}

QStringList ComplexModel::faultLines() const
{
    QStringList lines;
    for (const AgentRow &agent : m_config.agents()) {
        if (agent.pc == LinkState::Error)
            lines << tr("Удалённый компьютер \"%1\" (%2:%3): %4")
                         .arg(agent.name, agent.ip, agent.port,
                              agent.problem.isEmpty() ? tr("связь с агентом потеряна") : agent.problem);
        if (agent.module == LinkState::Error)
            lines << tr("Программа на удалённом компьютере \"%1\" (%2): %3")
                         .arg(agent.name, agent.ip,
                              agent.programStatus.isEmpty() ? tr("не работает") : agent.programStatus);
    }
    for (const StationRow &station : m_stations->rows()) {
        const QString where = station.ip + QLatin1Char(':') + station.port;
        if (station.link == LinkState::Error) {
            lines << tr("Станция РЛС %1: соединение разорвано").arg(where);
            continue;
        }
        QStringList flags;
        if (stationmask::isFault(station.mask, stationmask::NM))
            flags << QStringLiteral("IC_NM");
        if (stationmask::isFault(station.mask, stationmask::AO))
            flags << QStringLiteral("IC_AO");
        if (!flags.isEmpty())
            lines << tr("Станция РЛС %1 (IC ID %2): сообщает о неисправности %3")
                         .arg(where, station.id, flags.join(QStringLiteral(", ")));
    }
    if (!m_config.dd().isEmpty() && m_config.dd().first().light == LinkState::Error)
        lines << ddHint(GlobalDiagnosticState::Error, {});
    return lines;
}

QStringList ComplexModel::ddWarnings() const
{
    if (m_config.dd().isEmpty() || m_config.dd().first().light != LinkState::Connected)
        return {};
    return m_dd->warnings();
}

QString ComplexModel::ddHint(GlobalDiagnosticState light, const QStringList &warnings) const
{
    if (m_config.dd().isEmpty())
        return tr("Соединение ДД не настроено");
    const DdRow &row = m_config.dd().first();
    const QString name = tr("Партнёр ДД \"%1\" (%2, порт приёма %3)").arg(row.name, row.ip, row.port1);
    switch (light) {
    case GlobalDiagnosticState::Ok:
        return tr("%1: пакеты принимаются").arg(name);
    case GlobalDiagnosticState::Warning:
        return tr("%1: пакеты принимаются, но:").arg(name) + QLatin1Char('\n') + warnings.join(QLatin1Char('\n'));
    case GlobalDiagnosticState::Error:
        return name + QStringLiteral(": ")
               + (!row.problem.isEmpty() ? row.problem
                                         : tr("нет пакетов дольше %1 с").arg(QString::number(m_dd->watchdogMs() / 1000.0)));
    case GlobalDiagnosticState::Inactive:
        break;
    }
    return tr("%1: пакетов нет").arg(name);
}

bool ComplexModel::hasUnsynchronisedTarget() const
{
    return std::any_of(m_config.agents().cbegin(), m_config.agents().cend(), [](const AgentRow &row) {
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

bool ComplexModel::reconnectStopsPrograms() const
{
    return std::any_of(m_config.agents().cbegin(), m_config.agents().cend(),
                       [](const AgentRow &row) { return row.module == LinkState::Connected; });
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
    const RunState state = m_state.state();
    if (state != RunState::Preinit && state != RunState::Pause)
        return;
    m_connectedRows.clear();
    QList<AgentPool::Target> targets;
    for (int row = 0; row < m_config.agents().size(); ++row) {
        AgentRow &agent = m_config.agents()[row];
        agent.pc = LinkState::NotConnected;
        agent.module = LinkState::NotConnected;
        agent.programStatus.clear();
        // A computer with an address but no usable port is refused, never connected on a wrapped one.
        agent.problem = isValidIPv4(agent.ip) ? portcheck::problem(QStringLiteral("Порт"), agent.port) : QString();
        if (!agent.problem.isEmpty()) {
            journal::error(QStringLiteral("Соединение \"%1\" (IP %2): %3, подключение не выполняется")
                               .arg(agent.name, agent.ip, agent.problem));
            agent.pc = LinkState::Error;
        }
        targets.append({agent.ip, agent.port});
        emit rowChanged(ComplexTable::Agents, row);
    }
    if (!m_config.agents().isEmpty())
        lightSet();
    m_agents->reconnect(targets);
}

QList<int> ComplexModel::rowsOfAgent(const RemoteControlConnection *connection) const
{
    QList<int> rows;
    const QString address = connection->peerAddress().toString();
    const QString port = QString::number(connection->peerPort());
    for (int row = 0; row < m_config.agents().size(); ++row) {
        if (m_config.agents().at(row).ip == address && m_config.agents().at(row).port == port)
            rows.append(row);
    }
    return rows;
}

void ComplexModel::agentConnectionReady(RemoteControlConnection *connection)
{
    for (int row : rowsOfAgent(connection)) {
        m_config.agents()[row].pc = LinkState::Connected;
        m_config.agents()[row].problem.clear(); // the loss it may tell of is over
        emit rowChanged(ComplexTable::Agents, row);
        lightSet();
        if (!m_connectedRows.contains(row)) {
            m_connectedRows.append(row);
            startChangeCheck(row);
        }
    }
}

void ComplexModel::agentFailed(const QHostAddress &address, quint16 port, const QString &reason)
{
    // Only the rows of that agent: another agent on the same computer (another port) is not hit.
    for (int row = 0; row < m_config.agents().size(); ++row) {
        const AgentRow &agent = m_config.agents().at(row);
        if (QHostAddress(agent.ip) == address && agent.port == QString::number(port)) {
            m_config.agents()[row].pc = LinkState::Error;
            // Kept until the agent is back, for the lights' tooltips.
            m_config.agents()[row].problem = tr("связь с агентом потеряна: %1").arg(reason);
            emit rowChanged(ComplexTable::Agents, row);
            lightSet();
        }
    }
}

void ComplexModel::agentStatus(RemoteControlConnection *connection, const QStringList &status)
{
    const RunState state = m_state.state();
    const bool active = state == RunState::Pause || state == RunState::Run;
    for (int row : rowsOfAgent(connection)) {
        AgentRow &agent = m_config.agents()[row];
        const int at = status.indexOf(agent.startedCommand.isEmpty() ? commandForRow(row, false) : agent.startedCommand);
        if (at < 0)
            continue;
        const QString word = status.value(at + 1);
        const bool running = word == QLatin1String("running");
        agent.module = running ? LinkState::Connected : active ? LinkState::Error : LinkState::NotConnected;
        // The end of a program is said once, in the agent's own words.
        const QString ended = running ? QString() : word;
        if (ended != agent.programStatus && !ended.isEmpty()) {
            const QString line = QStringLiteral("Программа \"%1\" на %2: %3").arg(status.at(at), agent.ip, ended);
            if (active)
                journal::error(line);
            else
                journal::info(line);
        }
        agent.programStatus = ended;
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
    for (int row = 0; row < m_config.agents().size(); ++row)
        rows.append(row);
    return rows;
}

void ComplexModel::forRows(const QList<int> &rows, const std::function<void(RemoteControlConnection *, int)> &send)
{
    for (int row : rows) {
        if (row < 0 || row >= m_config.agents().size())
            continue;
        const AgentRow &agent = m_config.agents().at(row);
        for (RemoteControlConnection *connection : m_agents->connectionsFor(agent.ip, agent.port))
            send(connection, row);
    }
}

QString ComplexModel::commandForRow(int row, bool report) const
{
    const AgentRow agent = m_config.agents().value(row);
    const QString &exec = agent.exec;
    if (exec.mid(exec.lastIndexOf(QLatin1Char('/')) + 1) == QLatin1String("notepad.exe"))
        return exec;
    const QString path = m_state.icPath();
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
    return exec + QStringLiteral(" -g ")
        + quotedArgument(QStringLiteral("//") + agent.ip + QLatin1Char('/') + m_config.netFolderName()
                         + path.mid(b + marker.size()));
}

QString ComplexModel::quotedArgument(const QString &argument)
{
    // The agents split a command line as QProcess::splitCommand does: double quotes group, and
    // three double quotes stand for one inside them.
    const bool plain = !argument.isEmpty() && std::none_of(argument.cbegin(), argument.cend(), [](QChar c) {
        return c.isSpace() || c == QLatin1Char('"');
    });
    if (plain)
        return argument;
    QString quoted = argument;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString ComplexModel::buildRemoteCommand(int row) const
{
    return commandForRow(row, false);
}

void ComplexModel::startPrograms(const QList<int> &rows)
{
    forRows(rows, [this](RemoteControlConnection *c, int row) {
        const QString command = commandForRow(row, true);
        m_config.agents()[row].startedCommand = command;
        c->startProgram(command);
    });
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
    scenedata::ExtensionSceneSource scene(m_state.engine());
    scenedata::sendToAllStations(&scene, m_state.settings().initSk, *m_rls);
}

void ComplexModel::sendSceneToStation(QTcpSocket *socket)
{
    scenedata::ExtensionSceneSource scene(m_state.engine());
    scenedata::sendToStation(&scene, m_state.settings().initSk, *m_rls, socket);
}

DD_UDP_Communication *ComplexModel::ddExchange() const
{
    return m_dd->exchange();
}

void ComplexModel::setDdWatchdogMs(int ms)
{
    m_dd->setWatchdogMs(ms);
}

void ComplexModel::startDdExchange()
{
    if (m_config.dd().isEmpty()) {
        // Nothing of an earlier configuration's exchange stays open.
        m_dd->close();
        return;
    }
    const DdSettings settings = ddSettings();
    DdRow &row = m_config.dd().first();
    if (!settings.problem.isEmpty()) {
        // Nothing is bound on a port that was wrapped or chosen by the system.
        m_dd->close();
        journal::error(QStringLiteral("Соединение ДД \"%1\": %2, обмен не запущен").arg(row.name, settings.problem));
        row.problem = settings.problem;
        setDdLight(LinkState::Error, true);
        return;
    }
    const bool wasRefused = !row.problem.isEmpty();
    row.problem.clear();
    m_dd->start(settings);
    if (wasRefused)
        setDdLight(LinkState::NotConnected, true); // the watchdog and the datagrams tell from here on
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
    m_dd->sendStationState(combined);
}

void ComplexModel::ddObjectFed(bool accepted)
{
    m_dd->objectFed(controlledObjectName(), accepted);
}

void ComplexModel::setDdLight(LinkState light, bool rowEdited)
{
    if (m_config.dd().isEmpty())
        return;
    LinkState &shown = m_config.dd().first().light;
    // Every datagram sets green again: a light that stays as it was changes nothing the row shows
    // or the run's check reads (the combined answer is the stations', the packet's own state word
    // is checked as the packet is handled).
    if (shown == light && !rowEdited)
        return;
    shown = light;
    ddRowChanged();
}

void ComplexModel::ddRowChanged()
{
    if (m_config.dd().isEmpty())
        return;
    emit rowChanged(ComplexTable::Dd, 0);
    lightSet();
}

// ---------------------------------------------------------------- synchronisation

void ComplexModel::setUpSynchro()
{
    m_synchro = new SynchroSession(
        [this](bool copied) {
            QList<SynchroStatus> statuses;
            for (const AgentRow &row : qAsConst(m_config.agents()))
                statuses.append(copied ? row.copied : row.checked);
            return statuses;
        },
        this);
    SynchroSession *s = m_synchro;
    connect(s, &SynchroSession::copiedStatusChanged, this,
            [this](int row, SynchroStatus status) { setSynchroStatus(row, status, true); });
    connect(s, &SynchroSession::checkStatusChanged, this,
            [this](int row, SynchroStatus status) { setSynchroStatus(row, status, false); });
    connect(s, &SynchroSession::filesScanned, this, [this](int row, const SynchroFileLists &lists) {
        if (row < 0 || row >= m_config.agents().size())
            return;
        SynchroFileLists &files = m_config.agents()[row].files;
        files.sourceFiles = lists.sourceFiles;
        files.destinationFiles = lists.destinationFiles;
        files.copyMarks = lists.copyMarks;
        files.checkMarks = lists.checkMarks;
    });
    connect(s, &SynchroSession::editingLocked, this, &ComplexModel::editingLocked);
    connect(s, &SynchroSession::controlsHeld, this, &ComplexPort::controlsHeld);
    connect(s, &SynchroSession::copyingEnded, this, &ComplexModel::copyingEnded);
    connect(s, &SynchroSession::loadMayContinue, this, &ComplexPort::loadMayContinue);
    connect(s, &SynchroSession::loadDropped, this, &ComplexPort::loadDropped);
    connect(s, &SynchroSession::finished, this, &ComplexModel::synchronisationFinished);
    connect(s, &SynchroSession::warning, this, &ComplexModel::synchronisationWarning);
    connect(s, &SynchroSession::progressTotalAdded, this, &ComplexModel::progressTotalAdded);
    connect(s, &SynchroSession::progressTotalSet, this, &ComplexModel::progressTotalSet);
    connect(s, &SynchroSession::progressLoadedAdded, this, &ComplexModel::progressLoadedAdded);
}

QString ComplexModel::projectDir() const
{
    return m_state.settings().projectDir;
}

SynchroSnapshot ComplexModel::synchroSnapshot() const
{
    SynchroSnapshot snapshot;
    for (int row = 0; row < m_config.agents().size(); ++row) {
        const AgentRow &agent = m_config.agents().at(row);
        snapshot.targets.append({row, agent.ip, agent.pc == LinkState::Connected});
    }
    snapshot.netFolderName = m_config.netFolderName();
    snapshot.projectDir = projectDir();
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
    m_state.setState(RunState::Preinit);
    emit synchronisationStarted();
    m_synchro->startRun(snapshot);
}

void ComplexModel::continueLoadAfterSynchronisation(bool on)
{
    m_synchro->controller()->continueLoadAfterRun(on);
}

void ComplexModel::cancelSynchronisation()
{
    m_synchro->cancel();
}

SynchroController *ComplexModel::synchroController() const
{
    return m_synchro->controller();
}

void ComplexModel::setSynchroStatus(int row, SynchroStatus status, bool copied)
{
    if (row < 0 || row >= m_config.agents().size())
        return;
    if (copied)
        m_config.agents()[row].copied = status;
    else
        m_config.agents()[row].checked = status;
    emit rowChanged(ComplexTable::Agents, row);
    lightSet();
}

#include "model/StationTracker.h"

#include "state/StatePort.h"
#include "protocols/RLS_Server.h"

#include <QHostAddress>

#include <QTcpSocket>

StationTracker::StationTracker(RLS_Server *server, const StatePort &state, std::function<StationRow()> newRow,
                               QObject *parent)
    : QObject(parent), m_server(server), m_state(state), m_newRow(std::move(newRow))
{
    connect(server, &RLS_Server::addedNewConnection, this, &StationTracker::stationConnected);
    connect(server, &RLS_Server::socketStateChanged, this, &StationTracker::stationStateChanged);
    connect(server, &RLS_Server::rlsStateChanged, this, &StationTracker::stationAnswered);
}

int StationTracker::rowOf(const QTcpSocket *socket) const
{
    if (!socket)
        return -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).socket.data() == socket)
            return row;
    }
    if (socket->peerAddress().isNull())
        return -1;
    const QString address = socket->peerAddress().toString();
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).ip == address)
            return row;
    }
    return -1;
}

void StationTracker::stationConnected(QTcpSocket *socket)
{
    if (!socket)
        return;
    int row = rowOf(socket);
    const bool isNew = row < 0;
    m_server->addToMain(socket);
    if (isNew) {
        StationRow station = m_newRow ? m_newRow() : StationRow();
        station.ip = socket->peerAddress().toString();
        station.port = QString::number(socket->peerPort());
        station.mask = stationmask::kNewStation;
        m_rows.append(station);
        row = m_rows.size() - 1;
    }
    StationRow &station = m_rows[row];
    station.socket = socket;
    station.link = LinkState::Connected;
    if (isNew)
        emit rowAppended(row);
    else
        emit rowChanged(row);
    emit changed();
    const RunState state = m_state.state();
    if (isNew && (state == RunState::Pause || state == RunState::Run))
        emit joinedDuringRun(socket);
}

void StationTracker::stationStateChanged(QTcpSocket *socket, bool connected)
{
    const int row = rowOf(socket);
    if (row < 0)
        return;
    StationRow &station = m_rows[row];
    station.link = connected ? LinkState::Connected : LinkState::Error;
    if (!connected) {
        station.mask = stationmask::kDisconnected;
        // The socket goes away; the row stays findable by its address.
        station.socket = nullptr;
    }
    emit rowChanged(row);
    emit changed();
}

void StationTracker::stationAnswered(C1_IC::IC &answer, QTcpSocket *socket)
{
    const int row = rowOf(socket);
    if (row < 0)
        return;
    StationRow &station = m_rows[row];
    station.mask = stationmask::of(answer);
    station.id = QString::number(answer.icId);
    emit rowChanged(row);
    emit changed();
}

void StationTracker::setText(int row, StationRow::Field field, const QString &text)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].setText(field, text);
    emit rowChanged(row);
}

bool StationTracker::removeGoneRow(int row)
{
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).link != LinkState::Error)
        return false;
    m_rows.removeAt(row);
    emit rowRemoved(row);
    return true;
}

void StationTracker::resetPanels()
{
    for (int row = 0; row < m_rows.size(); ++row) {
        m_rows[row].mask = stationmask::kNewStation;
        emit rowChanged(row);
    }
    emit changed();
}

C1_IC::IC StationTracker::combinedState() const
{
    C1_IC::IC result = C1_IC::unknownState();
    bool anyConnected = false;
    bool allGot = true;
    bool izl = false;
    bool nm = false;
    bool ao = false;
    for (const StationRow &station : m_rows) {
        if (station.link != LinkState::Connected)
            continue;
        anyConnected = true;
        allGot = allGot && stationmask::isGood(station.mask, stationmask::Got);
        izl = izl || stationmask::isGood(station.mask, stationmask::Izl);
        nm = nm || !stationmask::isGood(station.mask, stationmask::NM);
        ao = ao || !stationmask::isGood(station.mask, stationmask::AO);
    }
    result.IC_Got = anyConnected && allGot ? 1 : 0;
    result.IC_Izl = izl ? 1 : 0;
    result.IC_NM = nm ? 1 : 0;
    result.IC_AO = ao ? 1 : 0;
    return result;
}

GlobalDiagnosticState StationTracker::health() const
{
    if (m_rows.isEmpty())
        return GlobalDiagnosticState::Inactive;
    for (const StationRow &station : m_rows) {
        if (station.link == LinkState::Error || stationmask::isFault(station.mask, stationmask::NM)
            || stationmask::isFault(station.mask, stationmask::AO))
            return GlobalDiagnosticState::Error;
    }
    return GlobalDiagnosticState::Ok;
}

#include "model/AgentPool.h"

#include "core/OrvexState.h"
#include "protocols/RemoteControlConnection.h"

#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int kStatusPollMs = 1000;
}

AgentPool::AgentPool(QObject *parent) : QObject(parent), m_creator(new RemoteControlConnectionCreator(this))
{
    connect(m_creator, &RemoteControlConnectionCreator::connection_ready, this, &AgentPool::adopt);
    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(kStatusPollMs);
    connect(m_statusTimer, &QTimer::timeout, this, &AgentPool::requestStatus);
    m_statusTimer->start();
}

AgentPool::~AgentPool()
{
    for (RemoteAgentEntry &entry : list()) {
        entry.connection = nullptr;
        entry.connected = false;
    }
}

QList<RemoteAgentEntry> &AgentPool::list()
{
    return orvexState().moduleConfig().remoteAgents();
}

const QList<RemoteAgentEntry> &AgentPool::agents() const
{
    return orvexState().moduleConfig().remoteAgents();
}

bool AgentPool::isValidIPv4(const QString &text)
{
    static const QRegularExpression dots(QStringLiteral("\\.+"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QStringList parts = text.split(dots);
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (!digits.match(part).hasMatch())
            return false;
        bool ok = false;
        const uint value = part.toUInt(&ok);
        if (!ok || value > 255)
            return false;
    }
    return true;
}

void AgentPool::reconnect(const QList<Target> &targets)
{
    // Attempts of an earlier round would otherwise pile up behind unreachable addresses.
    m_creator->abortPending();
    QSet<RemoteControlConnection *> dropped;
    for (const RemoteAgentEntry &entry : list()) {
        if (entry.connection && !dropped.contains(entry.connection)) {
            dropped.insert(entry.connection);
            drop(entry.connection);
        }
    }
    list().clear();

    QSet<QString> attempted;
    for (const Target &target : targets) {
        if (!isValidIPv4(target.ip))
            continue;
        const QHostAddress address(target.ip);
        list().append(RemoteAgentEntry{address, nullptr, QStringList{QString()}, false});
        bool ok = false;
        const uint port = target.port.toUInt(&ok);
        // One attempt per agent: rows that share an address and port share its connection.
        const QString key = target.ip + QLatin1Char(':') + target.port;
        if (!ok || port == 0 || port > 0xFFFF || address.isNull() || attempted.contains(key))
            continue;
        attempted.insert(key);
        m_creator->connectToAgent(address, quint16(port));
    }
}

QList<RemoteControlConnection *> AgentPool::connectionsFor(const QString &ip) const
{
    QList<RemoteControlConnection *> result;
    const QHostAddress address(ip);
    if (address.isNull())
        return result;
    for (const RemoteAgentEntry &entry : agents()) {
        if (entry.connection && entry.address == address && !result.contains(entry.connection))
            result.append(entry.connection);
    }
    return result;
}

void AgentPool::requestStatus()
{
    QList<RemoteControlConnection *> asked;
    for (const RemoteAgentEntry &entry : agents()) {
        if (entry.connection && !asked.contains(entry.connection)) {
            asked.append(entry.connection);
            entry.connection->queryStatus();
        }
    }
}

void AgentPool::drop(RemoteControlConnection *connection)
{
    connection->disconnect(this);
    if (QTcpSocket *socket = connection->socket()) {
        socket->disconnect();
        socket->disconnectFromHost();
    }
    connection->deleteLater();
}

void AgentPool::adopt(RemoteControlConnection *connection)
{
    emit connectionReady(connection);

    const QHostAddress address = connection->peerAddress();
    connect(connection, &RemoteControlConnection::error_occured, this, [this, address](const QString &) {
        emit agentFailed(address);
        for (RemoteAgentEntry &entry : list()) {
            if (entry.address == address)
                entry.connected = false;
        }
    });
    connect(connection, &RemoteControlConnection::program_status_received, this,
            [this, connection](const QStringList &status) {
                m_lastStatus = status;
                for (RemoteAgentEntry &entry : list()) {
                    if (entry.connection == connection)
                        entry.lastStatus = status;
                }
                emit statusReceived(connection, status);
            });
    // The agent list keeps plain pointers: forget a connection the moment it goes.
    connect(connection, &QObject::destroyed, this, [this, connection]() {
        for (RemoteAgentEntry &entry : list()) {
            if (entry.connection == connection) {
                entry.connection = nullptr;
                entry.connected = false;
            }
        }
    });

    bool found = false;
    QSet<RemoteControlConnection *> dropped;
    for (RemoteAgentEntry &entry : list()) {
        if (entry.address != address)
            continue;
        found = true;
        if (entry.connection && entry.connection != connection && !dropped.contains(entry.connection)) {
            dropped.insert(entry.connection);
            drop(entry.connection);
        }
        entry.connection = connection;
        entry.connected = true;
    }
    if (!found)
        list().append(RemoteAgentEntry{address, connection, m_lastStatus, true});
}

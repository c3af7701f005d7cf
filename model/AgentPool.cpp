#include "model/AgentPool.h"

#include "common/Journal.h"
#include "protocols/RemoteControlConnection.h"

#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int kStatusPollMs = 1000;
}

AgentPool::AgentPool(ModuleConfig &config, QObject *parent)
    : QObject(parent), m_config(config), m_creator(new RemoteControlConnectionCreator(this))
{
    connect(m_creator, &RemoteControlConnectionCreator::connection_ready, this, &AgentPool::adopt);
    connect(m_creator, &RemoteControlConnectionCreator::attempt_failed, this,
            [this](const QHostAddress &address, quint16 port, const QString &) { attemptFailed(address, port); });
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
    return m_config.remoteAgents();
}

const QList<RemoteAgentEntry> &AgentPool::agents() const
{
    return m_config.remoteAgents();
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

int AgentPool::nextRetryMs(int previousMs)
{
    if (previousMs <= 0)
        return kFirstRetryMs;
    return previousMs >= kMaxRetryMs / 2 ? kMaxRetryMs : previousMs * 2;
}

QString AgentPool::keyOf(const QHostAddress &address, quint16 port)
{
    return address.toString() + QLatin1Char(':') + QString::number(port);
}

void AgentPool::reconnect(const QList<Target> &targets)
{
    // Attempts of an earlier round would otherwise pile up behind unreachable addresses.
    ++m_round;
    m_lost.clear();
    m_creator->abortPending();
    QSet<RemoteControlConnection *> dropped;
    for (const RemoteAgentEntry &entry : list()) {
        if (entry.connection && !dropped.contains(entry.connection)) {
            dropped.insert(entry.connection);
            drop(entry.connection);
        }
    }
    list().clear();
    m_entryPorts.clear();

    QSet<QString> attempted;
    for (const Target &target : targets) {
        if (!isValidIPv4(target.ip))
            continue;
        const QHostAddress address(target.ip);
        list().append(RemoteAgentEntry{address, nullptr, QStringList{QString()}, false});
        bool ok = false;
        const uint port = target.port.toUInt(&ok);
        m_entryPorts.append(ok && port <= 0xFFFF ? quint16(port) : quint16(0));
        // One attempt per agent: rows that share an address and port share its connection.
        const QString key = target.ip + QLatin1Char(':') + target.port;
        if (!ok || port == 0 || port > 0xFFFF || address.isNull() || attempted.contains(key))
            continue;
        attempted.insert(key);
        m_creator->connectToAgent(address, quint16(port));
    }
}

QList<RemoteControlConnection *> AgentPool::connectionsFor(const QString &ip, const QString &port) const
{
    QList<RemoteControlConnection *> result;
    const QHostAddress address(ip);
    if (address.isNull())
        return result;
    for (const RemoteAgentEntry &entry : agents()) {
        if (entry.connection && entry.address == address && QString::number(entry.connection->peerPort()) == port
            && !result.contains(entry.connection))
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

void AgentPool::lost(RemoteControlConnection *connection, const QString &text)
{
    const QHostAddress address = connection->peerAddress();
    const quint16 port = connection->peerPort();
    // Once per connection: it is let go here, later errors of its socket are not heard.
    drop(connection);
    for (RemoteAgentEntry &entry : list()) {
        if (entry.connection == connection) {
            entry.connection = nullptr; // let go above: its destruction is not reported any more
            entry.connected = false;
        }
    }
    emit agentFailed(address, port, text);
    journal::error(QStringLiteral("Связь с агентом IP %1 (порт %2) потеряна: %3; подключение повторяется "
                                  "само (через %4…%5 с)")
                       .arg(address.toString(), QString::number(port), text, QString::number(kFirstRetryMs / 1000),
                            QString::number(kMaxRetryMs / 1000)));
    const QString key = keyOf(address, port);
    m_lost.insert(key, 0);
    scheduleRetry(key, address, port);
}

void AgentPool::scheduleRetry(const QString &key, const QHostAddress &address, quint16 port)
{
    const int wait = nextRetryMs(m_lost.value(key));
    m_lost.insert(key, wait);
    const quint64 round = m_round;
    QTimer::singleShot(wait, this, [this, key, address, port, round] {
        if (round == m_round && m_lost.contains(key))
            m_creator->connectToAgent(address, port);
    });
}

void AgentPool::attemptFailed(const QHostAddress &address, quint16 port)
{
    const QString key = keyOf(address, port);
    if (m_lost.contains(key))
        scheduleRetry(key, address, port);
}

void AgentPool::adopt(RemoteControlConnection *connection)
{
    const QString key = keyOf(connection->peerAddress(), connection->peerPort());
    if (m_lost.remove(key) > 0)
        journal::info(QStringLiteral("Связь с агентом IP %1 (порт %2) восстановлена")
                          .arg(connection->peerAddress().toString(), QString::number(connection->peerPort())));
    emit connectionReady(connection);

    const QHostAddress address = connection->peerAddress();
    connect(connection, &RemoteControlConnection::error_occured, this,
            [this, connection](const QString &text) { lost(connection, text); });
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

    // Another agent on the same computer (another port) keeps its own connection.
    const quint16 port = connection->peerPort();
    bool found = false;
    QSet<RemoteControlConnection *> dropped;
    for (int i = 0; i < list().size(); ++i) {
        RemoteAgentEntry &entry = list()[i];
        const quint16 entryPort = m_entryPorts.value(i, 0);
        if (entry.address != address || (entryPort != 0 && entryPort != port))
            continue;
        found = true;
        if (entry.connection && entry.connection != connection && !dropped.contains(entry.connection)) {
            dropped.insert(entry.connection);
            drop(entry.connection);
        }
        entry.connection = connection;
        entry.connected = true;
    }
    if (!found) {
        m_entryPorts.resize(list().size());
        list().append(RemoteAgentEntry{address, connection, m_lastStatus, true});
        m_entryPorts.append(port);
    }
}

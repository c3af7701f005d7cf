#pragma once
// The control agents of the complex's remote computers: one connection per agent (address and
// port), the remote agent list of the module configuration, and the 1 s status poll. Which rows an
// agent serves is the model's business; the pool reports by connection, address and port.
//
// An agent whose established connection is lost (it restarted, or sent bytes that are no message)
// is connected again by the pool itself, after 1 s, then after twice the last wait up to 30 s,
// until it answers: nothing is sent to it on the way back (no program is stopped). The journal
// gets one line when it is lost and one when it is back, none per attempt.

#include "state/ModuleConfig.h"

#include <QHash>
#include <QVector>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;
class RemoteControlConnection;
class RemoteControlConnectionCreator;

class AgentPool : public QObject {
    Q_OBJECT

public:
    /// An agent as a row shows it: address and port texts.
    struct Target {
        QString ip;
        QString port;
    };

    /// The agents are kept in config's remote agent list.
    explicit AgentPool(ModuleConfig &config, QObject *parent = nullptr);
    /// The agent list outlives the pool; the connections (children of the creator) do not.
    ~AgentPool() override;

    /// Drops every connection and pending attempt and forgets the agent list, then lists one entry
    /// per target with a valid IPv4 address and starts one attempt per address and port.
    void reconnect(const QList<Target> &targets);
    /// The connections that serve an agent given as address and port texts (none for a text that
    /// is no address).
    QList<RemoteControlConnection *> connectionsFor(const QString &ip, const QString &port) const;
    /// Sends the status request to every agent that has a connection, once per connection.
    void requestStatus();

    /// The remote agent list (kept in ModuleConfig).
    const QList<RemoteAgentEntry> &agents() const;
    RemoteControlConnectionCreator *creator() const { return m_creator; }
    /// The last status list any agent sent.
    QStringList lastStatus() const { return m_lastStatus; }

    /// Four decimal numbers not greater than 255, separated by runs of dots.
    static bool isValidIPv4(const QString &text);

    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kMaxRetryMs = 30000;
    /// The wait before the next attempt after one that waited previousMs (0: the first).
    static int nextRetryMs(int previousMs);

signals:
    /// An agent's connection is up; the agent list learns it right after the receivers return.
    void connectionReady(RemoteControlConnection *connection);
    /// An established connection failed (reason in the socket's words): the pool has let it go
    /// (the agent list no longer holds it) and connects again by itself.
    void agentFailed(const QHostAddress &address, quint16 port, const QString &reason);
    /// An agent answered the status request (pairs of command line and status).
    void statusReceived(RemoteControlConnection *connection, const QStringList &status);

private:
    void adopt(RemoteControlConnection *connection);
    void drop(RemoteControlConnection *connection);
    void lost(RemoteControlConnection *connection, const QString &text);
    void attemptFailed(const QHostAddress &address, quint16 port);
    void scheduleRetry(const QString &key, const QHostAddress &address, quint16 port);
    static QString keyOf(const QHostAddress &address, quint16 port);
    QList<RemoteAgentEntry> &list();

    ModuleConfig &m_config;
    RemoteControlConnectionCreator *m_creator = nullptr;
    /// Lost agents by "address:port": the wait before their next attempt.
    QHash<QString, int> m_lost;
    /// The port of each entry of the agent list (same order; 0: any), which keeps only the address.
    QVector<quint16> m_entryPorts;
    /// Counts the reconnect rounds: a retry scheduled in an earlier round is void.
    quint64 m_round = 0;
    QTimer *m_statusTimer = nullptr;
    QStringList m_lastStatus;
};

#pragma once
// The control agents of the complex's remote computers: one connection per agent (address and
// port), the remote agent list of the module configuration, and the 1 s status poll. Which rows an
// agent serves is the model's business; the pool reports by connection and address.

#include "core/ModuleConfig.h"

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

    explicit AgentPool(QObject *parent = nullptr);
    /// The agent list outlives the pool; the connections (children of the creator) do not.
    ~AgentPool() override;

    /// Drops every connection and pending attempt and forgets the agent list, then lists one entry
    /// per target with a valid IPv4 address and starts one attempt per address and port.
    void reconnect(const QList<Target> &targets);
    /// The connections that serve an address given as text (none for a text that is no address).
    QList<RemoteControlConnection *> connectionsFor(const QString &ip) const;
    /// Sends the status request to every agent that has a connection, once per connection.
    void requestStatus();

    /// The remote agent list (kept in ModuleConfig).
    const QList<RemoteAgentEntry> &agents() const;
    RemoteControlConnectionCreator *creator() const { return m_creator; }
    /// The last status list any agent sent.
    QStringList lastStatus() const { return m_lastStatus; }

    /// Four decimal numbers not greater than 255, separated by runs of dots.
    static bool isValidIPv4(const QString &text);

signals:
    /// An agent's connection is up; the agent list learns it right after the receivers return.
    void connectionReady(RemoteControlConnection *connection);
    /// An established connection failed; the agent list marks it right after the receivers return.
    void agentFailed(const QHostAddress &address);
    /// An agent answered the status request (pairs of command line and status).
    void statusReceived(RemoteControlConnection *connection, const QStringList &status);

private:
    void adopt(RemoteControlConnection *connection);
    void drop(RemoteControlConnection *connection);
    QList<RemoteAgentEntry> &list();

    RemoteControlConnectionCreator *m_creator = nullptr;
    QTimer *m_statusTimer = nullptr;
    QStringList m_lastStatus;
};

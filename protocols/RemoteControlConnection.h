#pragma once
// Client side of the remote-control protocol: the creator opens connections to control agents, each
// established one becomes a RemoteControlConnection that sends commands and reports status lists.

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QStringList>

class QTcpSocket;

class RemoteControlConnection : public QObject {
    Q_OBJECT

public:
    /// Takes the connected socket over (becomes its parent).
    RemoteControlConnection(QTcpSocket *socket, QObject *parent);

    void startProgram(const QString &commandLine);
    void closeAllPrograms(quint8 number = 0);
    void reboot(quint8 number = 0);
    void powerOff(quint8 number = 0);
    void queryStatus();

    QHostAddress peerAddress() const;
    quint16 peerPort() const;
    QTcpSocket *socket() const { return m_socket; }
    /// Sends any list of texts as one message (skipped when the socket is not open).
    void send(const QStringList &texts);

signals:
    void error_occured(QString text);
    void program_status_received(QStringList status);

private slots:
    void socket_has_error(QAbstractSocket::SocketError err);
    void socket_can_read();

private:
    void dropCorrupt(const QString &reason);

    QTcpSocket *m_socket;
    QHostAddress m_peerAddress;
    quint16 m_peerPort = 0;
    QByteArray m_pending; // bytes of a message not yet complete (bounded by the decoder)
};

class RemoteControlConnectionCreator : public QObject {
    Q_OBJECT

public:
    explicit RemoteControlConnectionCreator(QObject *parent = nullptr);

    /// Starts one connection attempt.
    void connectToAgent(const QHostAddress &address, quint16 port);
    /// Aborts every attempt still pending (their sockets are deleted, nothing is emitted).
    void abortPending();
    int pendingCount() const;

signals:
    void connection_ready(RemoteControlConnection *rc);
    void error_occured(QHostAddress addr, QString text);
    /// The same failure with the port tried (two agents may share a computer).
    void attempt_failed(QHostAddress addr, quint16 port, QString text);

private slots:
    void socket_has_connected();
    void socket_has_error(QAbstractSocket::SocketError err);
};

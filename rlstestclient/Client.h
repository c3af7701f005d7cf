#pragma once
// The test station's connection: receives RLS data packets, logs the last one, sends answers, and
// says in one line what happened last (a packet, a skipped stretch of the stream, an answer, a
// connection error).

#include "contracts/ExchangeRecords.h"
#include "rlstestclient/PacketParser.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>

class QTcpSocket;

class Client : public QObject {
    Q_OBJECT
public:
    /// Starts connecting at once; the log file is replaced after every complete packet.
    Client(const QString &address, quint16 port, QObject *parent = nullptr,
           const QString &logPath = QStringLiteral("Client log.txt"));

    QTcpSocket *socket() const { return m_socket; }
    int bufferedBytes() const { return m_stream.bufferedBytes(); }
    qint64 skippedBytes() const { return m_stream.skippedBytes(); }
    int packetsLogged() const { return m_packetsLogged; }
    /// The last thing that happened, as statusChanged() told it.
    QString status() const { return m_status; }

    /// The status line of a packet read (whole or not).
    static QString statusOf(const rlsclient::Packet &packet);

public slots:
    /// Queues the answer on the socket and returns at once (the event loop writes it).
    void sendAnswer(C1_IC::IC &data);

signals:
    void responseReceived(bool complete);
    /// A whole packet arrived and is in the log.
    void packetReceived();
    void disconnected(bool connected);
    void statusChanged(const QString &status);

private slots:
    void handleConnected();
    void handleError(QAbstractSocket::SocketError error);
    void handleDisconnected();
    void handleReadyRead();

private:
    void writeLog(const QStringList &lines);
    void setStatus(const QString &status);

    QTcpSocket *m_socket;
    rlsclient::PacketStream m_stream;
    QString m_logPath;
    QString m_status;
    int m_packetsLogged = 0;
};

#pragma once
// The test station's connection: receives RLS data packets, logs the last one, sends answers.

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

    static constexpr int kWriteTimeoutMs = 30000;

    QTcpSocket *socket() const { return m_socket; }
    int bufferedBytes() const { return m_stream.bufferedBytes(); }
    int packetsLogged() const { return m_packetsLogged; }

public slots:
    void sendAnswer(C1_IC::IC &data);

signals:
    void responseReceived(bool complete);
    void disconnected(bool connected);

private slots:
    void handleConnected();
    void handleError(QAbstractSocket::SocketError error);
    void handleDisconnected();
    void handleReadyRead();

private:
    void writeLog(const QStringList &lines);

    QTcpSocket *m_socket;
    rlsclient::PacketStream m_stream;
    QString m_logPath;
    int m_packetsLogged = 0;
};

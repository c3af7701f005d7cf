#pragma once
// The radar stations' TCP server: accepts stations, sends them the scene data packet, reads their
// 14-byte answers and resends to a station that has not taken the packet, up to a limit.

#include "contracts/ExchangeRecords.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;

/// One send of the server's packet buffer to one station. The bytes go out in slices as the socket
/// drains, so the GUI thread never waits for a slow station and at most one slice per station is
/// queued beside the packet itself. sent() follows the journal line, once, when everything has been
/// handed to the socket, the socket has gone, or the write time limit has passed.
class Sender : public QObject {
    Q_OBJECT
public:
    /// The buffer is read when sendData() runs, so a packet built in between is the one sent.
    Sender(QTcpSocket *socket, const QByteArray &packetBuffer, QObject *parent = nullptr);

    static constexpr int kWriteTimeoutMs = 30000;
    static constexpr qint64 kSliceBytes = 1 << 20;

public slots:
    void sendData();

signals:
    void sent();

private slots:
    void writeMore();
    void finish();

private:
    QPointer<QTcpSocket> m_socket;
    const QByteArray &m_packetBuffer;
    QByteArray m_data;    // shares the buffer's bytes while this send runs
    qint64 m_written = 0; // bytes handed to the socket so far
    QTimer *m_timeout = nullptr;
    bool m_finished = false;
};

class RLS_Server : public QObject {
    Q_OBJECT
public:
    /// Listens on the IPv4 any-address at port (0: the system chooses).
    explicit RLS_Server(quint16 port, QObject *parent = nullptr);
    ~RLS_Server() override;

    /// Model paths are taken relative to the folder of this initial-condition file; the complex
    /// model passes the shared state's icPath (converted from the local 8-bit code page).
    void setIcPathSource(std::function<QString()> source);

    static constexpr quint16 kFallbackPort = 7000;
    static constexpr int kAnswerSize = int(sizeof(C1_IC::IC));

    // For the complex model and tests.
    quint16 serverPort() const;
    bool isListening() const;
    const QByteArray &packetBuffer() const { return m_packetBuffer; }
    QList<QTcpSocket *> stationList() const { return m_stationList; }
    /// -1 confirmed, 0..4 unconfirmed answers, 0 when the station has not answered yet.
    int answerCounter(QTcpSocket *socket) const { return m_answerCounters.value(socket, 0); }
    int maxUnconfirmed() const { return m_maxUnconfirmed; }
    /// Bytes of an answer that has not arrived whole yet.
    int pendingAnswerBytes(QTcpSocket *socket) const { return m_partialAnswers.value(socket).size(); }

public slots:
    void sendDataToSocket(std::vector<TypeLib::MTM_Object> *mtm, std::vector<TypeLib::RLI> *rli,
                          C1_MTM::Init_SK &sk, QTcpSocket *socket);
    void sendDataToAllSockets(std::vector<TypeLib::MTM_Object> *mtm, std::vector<TypeLib::RLI> *rli,
                              C1_MTM::Init_SK &sk);
    /// Listens at the fixed port 7000 when the first listen failed; otherwise changes nothing.
    void startServer();
    void addToMain(QTcpSocket *socket);

signals:
    void addedNewConnection(QTcpSocket *socket);
    void socketStateChanged(QTcpSocket *socket, bool connected);
    void rlsStateChanged(C1_IC::IC &answer, QTcpSocket *socket);
    /// A station answered IC_Got = 0 `unconfirmed` times and is dropped. Emitted where the operator
    /// is to be told; the socket is closed (and socketStateChanged emitted) after the receivers
    /// return, unless it went meanwhile.
    void stationDropped(const QString &address, int unconfirmed);

private slots:
    void handleConnected();
    void handleDisconnected();
    void handleReadyRead();

private:
    void buildPacket(const std::vector<TypeLib::MTM_Object> *mtm, const std::vector<TypeLib::RLI> *rli,
                     const C1_MTM::Init_SK &sk);
    void appendModelFile(const QString &path);
    /// Acts on one complete answer; false when the station has been dropped.
    bool handleAnswer(QTcpSocket *socket, C1_IC::IC &answer);
    void dropStation(QTcpSocket *socket);
    /// Queues a send of packetBuffer; sends to one station run one after the other.
    void send(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    QByteArray m_packetBuffer;
    QMap<QTcpSocket *, qint32> m_answerCounters;
    const qint32 m_maxUnconfirmed = 5;
    QList<QTcpSocket *> m_stationList;

    QHash<QTcpSocket *, QByteArray> m_partialAnswers; // fewer than 14 bytes per station
    QHash<QTcpSocket *, QString> m_peerAddresses;     // taken at connection: a closed socket forgets it
    QHash<QTcpSocket *, QList<QPointer<Sender>>> m_sendQueues; // first entry is the one writing
    std::function<QString()> m_icPathSource;
};

Q_DECLARE_METATYPE(C1_IC::IC)

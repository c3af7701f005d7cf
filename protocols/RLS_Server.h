#pragma once
// The radar stations' TCP server: accepts stations, sends them the scene data packet, reads their
// 14-byte answers and resends to a station that has not taken the packet, up to a limit. The packet
// is built off the GUI thread (RLS_ServerBuilder); the sends start when it is finished.

#include "contracts/ExchangeRecords.h"
#include "protocols/RLS_ServerBuilder.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;

/// One send of the server's packet to one station. The bytes go out in slices as the socket
/// drains, so the GUI thread never waits for a slow station and at most one slice per station is
/// queued beside the packet itself, whose bytes every station's send shares. sent() comes once,
/// when everything has been handed to the socket, the socket has gone, or the write time limit has
/// passed; the journal line "Данные были отправлены к …" comes before it only when the whole
/// packet went to the station.
class Sender : public QObject {
    Q_OBJECT
public:
    /// The packet is read when sendData() runs, so a packet built in between is the one sent.
    Sender(QTcpSocket *socket, const RlsPacket &packet, QObject *parent = nullptr);
    ~Sender() override;

    static constexpr int kWriteTimeoutMs = 30000;
    /// The most one send queues on its socket at a time.
    static constexpr qint64 kSliceBytes = 256 << 10;
    /// What all the sends of one thread queue at a time together, shared out among them: one turn
    /// of the GUI loop over every station's socket stays short however many stations there are.
    static constexpr qint64 kTurnBytes = 2 << 20;
    static constexpr qint64 kMinSliceBytes = 32 << 10;
    /// The slice of each of `writing` sends not finished on one thread.
    static qint64 sliceBytes(int writing);

public slots:
    void sendData();

signals:
    void sent();

private slots:
    void writeMore();
    void finish();

private:
    /// Hands the socket up to n bytes from offset on; what it took, -1 on a failed write.
    qint64 writeAt(qint64 offset, qint64 n);
    qint64 total() const { return m_data.size(); }

    QPointer<QTcpSocket> m_socket;
    const RlsPacket &m_packet;
    RlsPacket m_data;     // shares the packet's bytes while this send runs
    qint64 m_written = 0; // bytes handed to the socket so far
    QTimer *m_timeout = nullptr;
    bool m_finished = false;
    bool m_counted = false; // among the sends of this thread not finished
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
    /// Waits for the builds asked for so far; the last packet built, shared (empty before any).
    RlsPacket packet() const;
    /// The same packet as one copy of its bytes (for tests).
    QByteArray packetBuffer() const;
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
    /// A failed listen is journalled with its reason and reported with listenFailed().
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
    /// The listen at `port` failed for `reason` (the system's words); listeningPort is the port
    /// the server listens at instead (the fixed 7000), 0 when it listens nowhere.
    void listenFailed(quint16 port, const QString &reason, quint16 listeningPort);

private slots:
    void handleConnected();
    void handleDisconnected();
    void handleReadyRead();

private:
    /// Copies what the packet is built from and asks the builder; when the packet is finished it
    /// becomes the server's packet and goes to each of the targets still open, in order.
    void buildAndSend(const std::vector<TypeLib::MTM_Object> *mtm, const std::vector<TypeLib::RLI> *rli,
                      const C1_MTM::Init_SK &sk, const QList<QPointer<QTcpSocket>> &targets);
    void packetBuilt(const RlsPacket &packet, const QList<QPointer<QTcpSocket>> &targets);
    /// Acts on one complete answer; false when the station has been dropped.
    bool handleAnswer(QTcpSocket *socket, C1_IC::IC &answer);
    void dropStation(QTcpSocket *socket);
    /// Queues a send of packetBuffer; sends to one station run one after the other.
    void send(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;          // the port asked for at construction
    QString m_listenError;       // why that listen failed; empty when it did not
    RlsPacket m_packet;          // the last packet finished; every send writes it
    std::unique_ptr<RLS_ServerBuilder> m_builder;
    QMap<QTcpSocket *, qint32> m_answerCounters;
    const qint32 m_maxUnconfirmed = 5;
    QList<QTcpSocket *> m_stationList;

    QHash<QTcpSocket *, QByteArray> m_partialAnswers; // fewer than 14 bytes per station
    QHash<QTcpSocket *, QString> m_peerAddresses;     // taken at connection: a closed socket forgets it
    QHash<QTcpSocket *, QList<QPointer<Sender>>> m_sendQueues; // first entry is the one writing
    std::function<QString()> m_icPathSource;
};

Q_DECLARE_METATYPE(C1_IC::IC)

#pragma once
// The DD exchange over UDP: receives the DD partner's object-state datagrams and sends it, at a
// fixed interval, the combined state of the radar stations.

#include "contracts/ExchangeRecords.h"
#include "protocols/StatusPacer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>

class QTimer;
class QUdpSocket;

class DD_UDP_Communication : public QObject {
    Q_OBJECT
public:
    explicit DD_UDP_Communication(QObject *parent = nullptr);
    ~DD_UDP_Communication() override;

    /// The DD time in seconds as milliseconds of the 32-bit model time; false (out untouched)
    /// when the value is not finite or does not fit.
    static bool toModelMilliseconds(double seconds, qint32 *out);

    // State, for the complex model and tests.
    const C1_PEVM_DD::StatusDatagram &status() const { return m_sendStatus; }
    /// The interval as given to startServer, and the one the send timer runs at (whole milliseconds).
    float sendInterval() const { return m_sendInterval; }
    int sendIntervalMs() const;
    bool isSending() const;
    bool isStarted() const { return m_started; }
    /// Status datagrams sent since sending was last switched on.
    quint64 statusDatagramsSent() const { return m_pacer.sentCount(); }
    quint16 receivePort() const { return m_recvPort; }
    quint16 boundReceivePort() const;
    quint16 sendPort() const { return m_sendPort; }
    QHostAddress destination() const { return m_destination; }
    /// Datagrams dropped: shorter than a packet, or from a sender other than the DD partner.
    quint64 shortDatagrams() const { return m_shortDatagrams; }
    quint64 foreignDatagrams() const { return m_foreignDatagrams; }
    /// Packets whose time could not be taken (the last good time was passed on instead).
    quint64 badTimes() const { return m_badTimes; }

    /// Datagrams are taken together once the first of them has waited ms (0: each as it comes,
    /// the default). Each is still taken on its own, in the order it came; only the wake-ups of
    /// the thread are fewer. Going to 0 takes what waits at once.
    void setIntakeBatchMs(int ms);
    int intakeBatchMs() const { return m_batchMs; }

    /// Takes one received datagram as handleReadyRead does: drops what is short or foreign,
    /// checks the time, emits kpmReady. Public for the fuzz target and tests.
    void intake(const char *data, qint64 size, const QHostAddress &from);

public slots:
    void startServer(QString IP, ushort recvPort, ushort sendPort, float sendInterval);
    /// Stops sending and closes the receive socket; until the next startServer nothing is sent
    /// or received (startSend does nothing).
    void closeServer();
    void startSend();
    void stopSend();
    void handleICstateChanged(C1_IC::IC icData);

signals:
    /// One per accepted datagram; the record is valid only during the emission.
    void kpmReady(C1_PEVM_DD::kpm_pack &data);

private slots:
    void handleReadyRead();

private:
    /// Takes every datagram waiting on the receive socket.
    void drain();
    /// Journals a dropped datagram's reason once per sender and reason.
    void reportOnce(const QString &key, const QString &line);

    bool m_started = false;     // the first startServer has run
    bool m_sending = false;
    StatusPacer m_pacer;        // the send timer and the send socket, on a thread of their own
    QUdpSocket *m_recvSocket = nullptr;
    QByteArray m_datagram;      // the receive buffer
    int m_batchMs = 0;
    QTimer *m_batchTimer = nullptr; // takes the datagrams that wait, while batching
    float m_sendInterval = 30.0f;
    C1_PEVM_DD::StatusDatagram m_sendStatus = C1_PEVM_DD::initialStatus();
    quint16 m_recvPort = 0;
    quint16 m_sendPort = 0;
    QHostAddress m_destination;
    bool m_onlyFromDestination = false; // the DD partner's address is unicast
    double m_lastGoodTime = 0.0;

    quint64 m_shortDatagrams = 0;
    quint64 m_foreignDatagrams = 0;
    quint64 m_badTimes = 0;
    QSet<QString> m_reported;
};

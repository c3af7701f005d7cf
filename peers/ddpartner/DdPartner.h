#pragma once
// The DD partner stand-in: sends object-state datagrams at a fixed rate and prints the status
// datagrams ORVEX sends back.

#include "peers/ddpartner/FlightModel.h"
#include "contracts/ExchangeRecords.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>

#include <cstdio>

class QTimer;
class QUdpSocket;

namespace ddpartner {

inline constexpr int32_t kRunState = 1;

struct PartnerSettings {
    QHostAddress target{QHostAddress::LocalHost}; // where ORVEX receives
    quint16 sendPort = 11001;                     // ORVEX's receive port
    quint16 listenPort = 11002;                   // ORVEX's send port
    double rate = 50.0;                           // datagrams per second
    bool startRunning = false;
    QList<QPair<double, bool>> schedule;          // (seconds after start, run?)
    qint64 count = -1;                            // stop after this many datagrams; -1: never
    bool verbose = false;                         // print every status datagram, not only changes
    FlightSettings flight;
};

/// Parses "5=run,60=pause"; false on a malformed entry.
bool parseSchedule(const QString &text, QList<QPair<double, bool>> &out);

/// Microseconds of the monotonic clock, modulo 2^32: stamped into the datagram's head so that a
/// receiver on this machine can measure the way from here to its handler.
uint32_t monotonicMicros();

class DdPartner : public QObject {
    Q_OBJECT
public:
    explicit DdPartner(const PartnerSettings &settings, FILE *out = stdout, QObject *parent = nullptr);
    ~DdPartner() override;

    bool start(QString *error);
    void setRunning(bool running);
    bool isRunning() const { return m_running; }
    qint64 sentCount() const { return m_sent; }
    quint16 statusPort() const;

signals:
    void finished();
    void statusReceived(C1_PEVM_DD::StatusDatagram status);

private slots:
    void tick();
    void readStatus();

private:
    PartnerSettings m_settings;
    FILE *m_out;
    QUdpSocket *m_sendSocket;
    QUdpSocket *m_statusSocket;
    QTimer *m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    FlightModel m_flight;
    bool m_running = false;
    int m_nextSchedule = 0;
    qint64 m_sent = 0;
    uint16_t m_sequence = 0;
    bool m_haveStatus = false;
    C1_PEVM_DD::StatusDatagram m_lastStatus{};
};

} // namespace ddpartner

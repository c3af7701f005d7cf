#pragma once
// The DD partner stand-in: sends object-state datagrams at a fixed rate and prints the status
// datagrams ORVEX sends back. Datagram k is due at k / rate after the start (absolute deadlines,
// so late wake-ups do not lower the rate), and it is a function of that time alone: datagramAt().

#include "peers/ddpartner/FlightModel.h"
#include "contracts/ExchangeRecords.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>

#include <cstdio>
#include <memory>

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
    /// source: where the object states come from; none: the flight of settings.flight.
    explicit DdPartner(const PartnerSettings &settings, FILE *out = stdout, QObject *parent = nullptr,
                       std::unique_ptr<DatagramSource> source = nullptr);
    ~DdPartner() override;

    /// Longest pause of ORVEX's status datagrams before the partner warns.
    static constexpr qint64 kStatusSilenceMs = 1000;
    /// Deadlines missed by more than this are dropped rather than sent in a burst.
    static constexpr qint64 kMaxCatchUpNs = 50'000'000;
    /// The longest the timer sleeps before it looks at the clock again.
    static constexpr qint64 kMaxWaitMs = 1000;

    bool start(QString *error);
    void setRunning(bool running);
    bool isRunning() const { return m_running; }
    qint64 sentCount() const { return m_sent; }
    quint16 statusPort() const;
    double modelTime() const { return m_modelTime; }
    /// Status datagrams came and then stopped for more than kStatusSilenceMs.
    bool statusSilent() const { return m_statusSilent; }

    /// The datagram due deadlineNs after the start (never decreasing between calls): the
    /// schedule's state changes up to then, the model time (it runs only while running), the
    /// source's state at that model time, the run state (run also for the datagram whose step
    /// ended a run) and the sequence number.
    C1_PEVM_DD::kpm_pack datagramAt(qint64 deadlineNs);

signals:
    void finished();
    void statusReceived(C1_PEVM_DD::StatusDatagram status);
    void statusLost();

private slots:
    void tick();
    void readStatus();
    void watchStatus();

private:
    qint64 deadlineNs(qint64 index) const;
    void armTimer();

    PartnerSettings m_settings;
    FILE *m_out;
    QUdpSocket *m_sendSocket;
    QUdpSocket *m_statusSocket;
    QTimer *m_timer;
    QTimer *m_statusWatch;
    QElapsedTimer m_clock;
    std::unique_ptr<DatagramSource> m_source;
    qint64 m_next = 0;        // index of the next datagram due
    qint64 m_lastDeadlineNs = 0;
    double m_modelTime = 0.0;
    bool m_running = false;
    int m_nextSchedule = 0;
    qint64 m_sent = 0;
    uint16_t m_sequence = 0;
    bool m_haveStatus = false;
    bool m_statusSilent = false;
    QElapsedTimer m_sinceStatus;
    C1_PEVM_DD::StatusDatagram m_lastStatus{};
};

} // namespace ddpartner

#pragma once
// The DD partner's side of the complex: the exchange over UDP, and the watchdog that reports the
// partner silent (no datagram for 2 s). Its light: green with every datagram; on silence red while
// the run is paused or running (the run needs the partner), grey otherwise. The watchdog runs
// while the exchange is open, from its start: a partner that never sends is seen as silent too.
//
// Beside the light it keeps what is wrong while the partner does send (warnings(): the light is
// yellow then): the scene refusing the object the partner drives, and a model time that does not
// go forward while both the complex and the partner run. Such packets still go on as they came:
// the clock and the archive keep the partner's own times, so nothing it sent is lost or rewritten;
// the operator is told instead (one journal line when it begins and one when it ends).

#include "contracts/ExchangeRecords.h"
#include "model/ComplexRows.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

class DD_UDP_Communication;
class QTimer;
class StatePort;

class DdLink : public QObject {
    Q_OBJECT

public:
    explicit DdLink(const StatePort &state, QObject *parent = nullptr);

    DD_UDP_Communication *exchange() const { return m_exchange; }
    /// (Re)starts the exchange and its watchdog; sending stays on or off as it was. What was
    /// wrong with the earlier exchange's packets is forgotten.
    void start(const DdSettings &settings);
    bool isOpen() const;
    /// Sending goes with pause and run: then each datagram is taken as it comes; otherwise those
    /// of a tenth of a second are taken together (each still on its own, in order).
    void startSend();
    void stopSend();
    void sendStationState(const C1_IC::IC &combined);
    /// Stops sending, closes the sockets and stops the watchdog.
    void close();
    /// The silence after which the partner counts as silent (2 s; tests shorten it).
    void setWatchdogMs(int ms);
    int watchdogMs() const;

    /// The scene took (true) or refused (false) the state of `objectName` from a packet.
    void objectFed(const QString &objectName, bool accepted);
    /// What is wrong with the packets now, one text per fault; empty when nothing is.
    QStringList warnings() const;

signals:
    /// With every datagram (Connected) and every silence: the light it calls for, changed or not.
    void lightChanged(LinkState light);
    /// warnings() now says something else (a fault began or ended, or its count moved on).
    void warningsChanged();
    /// One datagram; lightChanged(Connected) comes first.
    void packetReceived(C1_PEVM_DD::kpm_pack &packet);

private:
    void datagram(C1_PEVM_DD::kpm_pack &packet);
    void silence();
    void checkTime(const C1_PEVM_DD::kpm_pack &packet);
    void forgetPackets();
    /// Emits warningsChanged when warnings() differs from what it said last.
    void noteWarnings();

    const StatePort &m_state;
    DD_UDP_Communication *m_exchange = nullptr;
    QTimer *m_watchdog = nullptr;
    int m_watchdogMs;
    /// Since the last datagram, or the exchange's start. The watchdog is not restarted by each
    /// datagram: when it fires early it waits out the rest of the silence it needs.
    QElapsedTimer m_quiet;
    QStringList m_warningsSaid;   ///< what warnings() said when last noted

    // The model time of the packets that came while both sides ran.
    bool m_timeKnown = false;     ///< a running packet came in this load
    bool m_lastWasRunning = false; ///< the packet before this one was a running one
    double m_reachedTime = 0.0;   ///< the latest time a running packet brought
    double m_lastTime = 0.0;      ///< the time of the last running packet
    bool m_timeStuck = false;     ///< the time has not passed m_reachedTime since it fell back or stood

    // The scene's answers for the controlled object.
    QString m_refusedObject;      ///< set while the scene refuses it
    quint64 m_refusals = 0;       ///< packets refused in a row
};

#pragma once
// The DD partner's side of the complex: the exchange over UDP, and the watchdog that reports the
// partner silent (no datagram for 2 s). Its light: green with every datagram; on silence red while
// the run is paused or running (the run needs the partner), grey otherwise. The watchdog runs
// while the exchange is open, from its start: a partner that never sends is seen as silent too.

#include "contracts/ExchangeRecords.h"
#include "model/ComplexRows.h"

#include <QObject>

class DD_UDP_Communication;
class QTimer;
class StatePort;

class DdLink : public QObject {
    Q_OBJECT

public:
    explicit DdLink(const StatePort &state, QObject *parent = nullptr);

    DD_UDP_Communication *exchange() const { return m_exchange; }
    /// (Re)starts the exchange and its watchdog; sending stays on or off as it was.
    void start(const DdSettings &settings);
    bool isOpen() const;
    void startSend();
    void stopSend();
    void sendStationState(const C1_IC::IC &combined);
    /// Stops sending, closes the sockets and stops the watchdog.
    void close();
    /// The silence after which the partner counts as silent (2 s; tests shorten it).
    void setWatchdogMs(int ms);

signals:
    void lightChanged(LinkState light);
    /// One datagram; lightChanged(Connected) comes first.
    void packetReceived(C1_PEVM_DD::kpm_pack &packet);

private:
    void datagram(C1_PEVM_DD::kpm_pack &packet);
    void silence();

    const StatePort &m_state;
    DD_UDP_Communication *m_exchange = nullptr;
    QTimer *m_watchdog = nullptr;
};

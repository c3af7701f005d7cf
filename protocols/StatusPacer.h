#pragma once
// Sends the DD status datagram at a fixed interval from a thread of its own. The GUI thread's
// timers wake up late by several milliseconds under the desktop's event loop; the DD partner
// expects the interval to hold within a millisecond and not to drift.

#include "contracts/ExchangeRecords.h"

#include <QHostAddress>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class StatusPacer {
public:
    StatusPacer() { setStatus(C1_PEVM_DD::initialStatus()); }
    ~StatusPacer() { stop(); }
    StatusPacer(const StatusPacer &) = delete;
    StatusPacer &operator=(const StatusPacer &) = delete;

    /// (Re)starts sending to address:port every intervalMs; the first datagram after one interval.
    void start(const QHostAddress &address, quint16 port, int intervalMs);
    void stop();
    bool isRunning() const { return m_thread.joinable(); }
    /// The bytes the next datagrams carry; callable at any time from the owner's thread.
    void setStatus(const C1_PEVM_DD::StatusDatagram &status);
    /// Datagrams handed to the socket since the last start.
    quint64 sentCount() const { return m_sent.load(); }

private:
    void run(QHostAddress address, quint16 port, int intervalMs);

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::atomic<uint64_t> m_status{0};
    std::atomic<quint64> m_sent{0};
};

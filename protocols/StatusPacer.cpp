#include "protocols/StatusPacer.h"

#include <QUdpSocket>

#include <chrono>
#include <cstring>

void StatusPacer::start(const QHostAddress &address, quint16 port, int intervalMs)
{
    stop();
    m_stopping = false;
    m_sent = 0;
    m_thread = std::thread([this, address, port, intervalMs] { run(address, port, intervalMs); });
}

void StatusPacer::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void StatusPacer::setStatus(const C1_PEVM_DD::StatusDatagram &status)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &status, sizeof(status));
    m_status.store(bits);
}

void StatusPacer::run(QHostAddress address, quint16 port, int intervalMs)
{
    QUdpSocket socket;
    socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::milliseconds(intervalMs);
    // Deadlines on a fixed grid: late wake-ups do not add up.
    auto next = Clock::now() + interval;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_wake.wait_until(lock, next, [this] { return m_stopping; }))
            return;
        const uint64_t bits = m_status.load();
        C1_PEVM_DD::StatusDatagram status;
        std::memcpy(&status, &bits, sizeof(status));
        socket.writeDatagram(reinterpret_cast<const char *>(&status), qint64(sizeof(status)), address, port);
        ++m_sent;
        next += interval;
        const auto now = Clock::now();
        if (next + interval < now) // after a stall (suspend, debugger): no burst of catch-up datagrams
            next = now + interval;
    }
}

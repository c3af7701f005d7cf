#include "protocols/StatusPacer.h"

#include <QUdpSocket>

#include <chrono>
#include <cstring>

void StatusPacer::start(const QHostAddress &address, quint16 port, int intervalMs)
{
    stop();
    stopping_ = false;
    sent_ = 0;
    thread_ = std::thread([this, address, port, intervalMs] { run(address, port, intervalMs); });
}

void StatusPacer::stop()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void StatusPacer::setStatus(const C1_PEVM_DD::StatusDatagram &status)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &status, sizeof(status));
    status_.store(bits);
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
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (wake_.wait_until(lock, next, [this] { return stopping_; }))
            return;
        const uint64_t bits = status_.load();
        C1_PEVM_DD::StatusDatagram status;
        std::memcpy(&status, &bits, sizeof(status));
        socket.writeDatagram(reinterpret_cast<const char *>(&status), qint64(sizeof(status)), address, port);
        ++sent_;
        next += interval;
        const auto now = Clock::now();
        if (next + interval < now) // after a stall (suspend, debugger): no burst of catch-up datagrams
            next = now + interval;
    }
}

#include "peers/ddpartner/DdPartner.h"

#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>

namespace ddpartner {

bool parseSchedule(const QString &text, QList<QPair<double, bool>> &out)
{
    out.clear();
    for (const QString &entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char('='));
        bool ok = false;
        const double at = parts.value(0).trimmed().toDouble(&ok);
        const QString state = parts.value(1).trimmed().toLower();
        if (parts.size() != 2 || !ok || !(at >= 0) || (state != QLatin1String("run") && state != QLatin1String("pause")))
            return false;
        out.append({at, state == QLatin1String("run")});
    }
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return true;
}

uint32_t monotonicMicros()
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return uint32_t(uint64_t(us.count()));
}

DdPartner::DdPartner(const PartnerSettings &settings, FILE *out, QObject *parent)
    : QObject(parent), s_(settings), out_(out), sendSocket_(new QUdpSocket(this)),
      statusSocket_(new QUdpSocket(this)), timer_(new QTimer(this)), flight_(settings.flight),
      running_(settings.startRunning)
{
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &DdPartner::tick);
    connect(statusSocket_, &QIODevice::readyRead, this, &DdPartner::readStatus);
}

DdPartner::~DdPartner() = default;

quint16 DdPartner::statusPort() const
{
    return statusSocket_->localPort();
}

bool DdPartner::start(QString *error)
{
    if (!(s_.rate > 0) || s_.rate > 1000.0) {
        if (error)
            *error = QStringLiteral("rate must be above 0 and at most 1000 per second");
        return false;
    }
    const QAbstractSocket::BindMode mode = s_.target.isMulticast()
                                               ? (QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)
                                               : QAbstractSocket::DontShareAddress;
    if (!statusSocket_->bind(QHostAddress(QHostAddress::AnyIPv4), s_.listenPort, mode)) {
        if (error)
            *error = QStringLiteral("cannot listen for status datagrams on port %1: %2")
                         .arg(s_.listenPort)
                         .arg(statusSocket_->errorString());
        return false;
    }
    if (s_.target.isMulticast()) {
        statusSocket_->joinMulticastGroup(s_.target);
        sendSocket_->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    }
    sendSocket_->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    clock_.start();
    lastNs_ = 0;
    timer_->start(std::max(1, int(std::lround(1000.0 / s_.rate))));
    std::fprintf(out_, "ddpartner: sending to %s:%u at %.1f Hz, status on port %u, state %s\n",
                 qPrintable(s_.target.toString()), unsigned(s_.sendPort), s_.rate, unsigned(statusPort()),
                 running_ ? "run" : "pause");
    std::fflush(out_);
    return true;
}

void DdPartner::setRunning(bool running)
{
    if (running == running_)
        return;
    running_ = running;
    std::fprintf(out_, "ddpartner: state %s at model time %.3f s\n", running ? "run" : "pause", flight_.time());
    std::fflush(out_);
}

void DdPartner::tick()
{
    const qint64 now = clock_.nsecsElapsed();
    const double seconds = double(now) / 1e9;
    while (nextSchedule_ < s_.schedule.size() && s_.schedule[nextSchedule_].first <= seconds)
        setRunning(s_.schedule[nextSchedule_++].second);
    if (running_)
        flight_.advance(double(now - lastNs_) / 1e9); // model time runs only while running
    lastNs_ = now;

    C1_PEVM_DD::kpm_pack packet{};
    flight_.fill(packet);
    packet.kpmState = running_ ? kRunState : C1_PEVM_DD::kPauseState;
    // Head and tail are not interpreted by ORVEX: send time and a sequence number.
    const uint32_t stamp = monotonicMicros();
    std::memcpy(packet.head, &stamp, sizeof(stamp));
    std::memcpy(packet.tail, &sequence_, sizeof(sequence_));
    ++sequence_;
    sendSocket_->writeDatagram(reinterpret_cast<const char *>(&packet), qint64(sizeof(packet)), s_.target,
                               s_.sendPort);
    ++sent_;
    if (s_.count >= 0 && sent_ >= s_.count) {
        timer_->stop();
        emit finished();
    }
}

void DdPartner::readStatus()
{
    while (statusSocket_->hasPendingDatagrams()) {
        const qint64 pending = statusSocket_->pendingDatagramSize();
        QByteArray bytes(int(std::max<qint64>(pending, 0)), Qt::Uninitialized);
        QHostAddress from;
        quint16 port = 0;
        const qint64 got = statusSocket_->readDatagram(bytes.data(), bytes.size(), &from, &port);
        if (got < 0)
            break;
        C1_PEVM_DD::StatusDatagram status;
        if (!records::read(bytes.constData(), std::size_t(got), status) ||
            status.packetId != C1_PEVM_DD::kStatusPacketId) {
            std::fprintf(out_, "ddpartner: ignored a datagram of %lld bytes from %s:%u\n", static_cast<long long>(got),
                         qPrintable(from.toString()), unsigned(port));
            std::fflush(out_);
            continue;
        }
        const bool changed = !haveStatus_ || std::memcmp(&status, &lastStatus_, sizeof(status)) != 0;
        haveStatus_ = true;
        lastStatus_ = status;
        if (changed || s_.verbose) {
            std::fprintf(out_, "ddpartner: status IC_Got=%u IC_Izl=%u IC_NM=%u IC_AO=%u from %s:%u\n",
                         unsigned(status.IC_Got), unsigned(status.IC_Izl), unsigned(status.IC_NM),
                         unsigned(status.IC_AO), qPrintable(from.toString()), unsigned(port));
            std::fflush(out_);
        }
        emit statusReceived(status);
    }
}

} // namespace ddpartner

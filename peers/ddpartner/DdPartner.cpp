#include "peers/ddpartner/DdPartner.h"

#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <limits>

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

DdPartner::DdPartner(const PartnerSettings &settings, FILE *out, QObject *parent,
                     std::unique_ptr<DatagramSource> source)
    : QObject(parent), m_settings(settings), m_out(out), m_sendSocket(new QUdpSocket(this)),
      m_statusSocket(new QUdpSocket(this)), m_timer(new QTimer(this)), m_statusWatch(new QTimer(this)),
      m_source(source ? std::move(source) : std::make_unique<FlightModel>(settings.flight)),
      m_running(settings.startRunning)
{
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DdPartner::tick);
    connect(m_statusSocket, &QIODevice::readyRead, this, &DdPartner::readStatus);
    m_statusWatch->setInterval(int(kStatusSilenceMs / 10));
    connect(m_statusWatch, &QTimer::timeout, this, &DdPartner::watchStatus);
}

DdPartner::~DdPartner() = default;

quint16 DdPartner::statusPort() const
{
    return m_statusSocket->localPort();
}

bool DdPartner::start(QString *error)
{
    if (!(m_settings.rate > 0) || m_settings.rate > 1000.0) {
        if (error)
            *error = QStringLiteral("rate must be above 0 and at most 1000 per second");
        return false;
    }
    const QAbstractSocket::BindMode mode = m_settings.target.isMulticast()
                                               ? (QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)
                                               : QAbstractSocket::DontShareAddress;
    if (!m_statusSocket->bind(QHostAddress(QHostAddress::AnyIPv4), m_settings.listenPort, mode)) {
        if (error)
            *error = QStringLiteral("cannot listen for status datagrams on port %1: %2")
                         .arg(m_settings.listenPort)
                         .arg(m_statusSocket->errorString());
        return false;
    }
    if (m_settings.target.isMulticast()) {
        m_statusSocket->joinMulticastGroup(m_settings.target);
        m_sendSocket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    }
    m_sendSocket->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    m_clock.start();
    m_next = 0;
    m_lastDeadlineNs = 0;
    m_statusWatch->start();
    armTimer();
    std::fprintf(m_out, "ddpartner: sending to %s:%u at %.1f Hz, status on port %u, state %s\n",
                 qPrintable(m_settings.target.toString()), unsigned(m_settings.sendPort), m_settings.rate,
                 unsigned(statusPort()), m_running ? "run" : "pause");
    std::fflush(m_out);
    return true;
}

void DdPartner::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    std::fprintf(m_out, "ddpartner: state %s at model time %.3f s\n", running ? "run" : "pause", m_modelTime);
    std::fflush(m_out);
}

qint64 DdPartner::deadlineNs(qint64 index) const
{
    // A deadline past what the clock can reach (a tiny rate) is never due, and never wraps round.
    const double ns = double(index) * 1e9 / m_settings.rate;
    return ns < 9e18 ? qint64(std::llround(ns)) : std::numeric_limits<qint64>::max();
}

void DdPartner::armTimer()
{
    // Qt's precise timer counts whole milliseconds: wake at the first one not before the deadline,
    // or after kMaxWaitMs to look again (a far deadline would not fit the timer's int).
    const qint64 wait = std::min(deadlineNs(m_next) - m_clock.nsecsElapsed(), kMaxWaitMs * 1'000'000);
    m_timer->start(wait <= 0 ? 0 : int((wait + 999'999) / 1'000'000));
}

C1_PEVM_DD::kpm_pack DdPartner::datagramAt(qint64 deadline)
{
    const double seconds = double(deadline) / 1e9;
    // Model time runs only while running, from the very time of each change (not from the
    // deadline after it): a replay's model time stays on its recorded times, whichever rate.
    double from = double(std::min(m_lastDeadlineNs, deadline)) / 1e9;
    bool ran = m_running;
    while (m_nextSchedule < m_settings.schedule.size() && m_settings.schedule[m_nextSchedule].first <= seconds) {
        const double at = std::clamp(m_settings.schedule[m_nextSchedule].first, from, seconds);
        if (m_running)
            m_modelTime += at - from;
        from = at;
        setRunning(m_settings.schedule[m_nextSchedule++].second);
        ran = ran || m_running;
    }
    if (m_running)
        m_modelTime += seconds - from;
    m_lastDeadlineNs = std::max(m_lastDeadlineNs, deadline);

    C1_PEVM_DD::kpm_pack packet{};
    m_source->stateAt(m_modelTime, packet);
    // The datagram that ends a run carries the model time the run reached, so it still says run:
    // the receiver keeps only what comes in run, and the position reached would be lost.
    packet.kpmState = ran ? kRunState : C1_PEVM_DD::kPauseState;
    // Head and tail are not interpreted by ORVEX: send time and a sequence number.
    const uint32_t stamp = monotonicMicros();
    std::memcpy(packet.head, &stamp, sizeof(stamp));
    std::memcpy(packet.tail, &m_sequence, sizeof(m_sequence));
    ++m_sequence;
    return packet;
}

void DdPartner::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    // After a stall the missed deadlines are dropped, not sent at once.
    if (now - deadlineNs(m_next) > kMaxCatchUpNs)
        m_next = qint64(std::floor(double(now) * m_settings.rate / 1e9));
    while (deadlineNs(m_next) <= now) {
        const C1_PEVM_DD::kpm_pack packet = datagramAt(deadlineNs(m_next));
        ++m_next;
        m_sendSocket->writeDatagram(reinterpret_cast<const char *>(&packet), qint64(sizeof(packet)),
                                    m_settings.target, m_settings.sendPort);
        ++m_sent;
        if (m_settings.count >= 0 && m_sent >= m_settings.count) {
            emit finished();
            return;
        }
    }
    armTimer();
}

void DdPartner::watchStatus()
{
    if (!m_haveStatus || m_statusSilent || m_sinceStatus.elapsed() <= kStatusSilenceMs)
        return;
    m_statusSilent = true;
    std::fprintf(m_out, "ddpartner: warning: no status datagram from ORVEX for %.1f s\n",
                 double(m_sinceStatus.elapsed()) / 1000.0);
    std::fflush(m_out);
    emit statusLost();
}

void DdPartner::readStatus()
{
    while (m_statusSocket->hasPendingDatagrams()) {
        const qint64 pending = m_statusSocket->pendingDatagramSize();
        QByteArray bytes(int(std::max<qint64>(pending, 0)), Qt::Uninitialized);
        QHostAddress from;
        quint16 port = 0;
        const qint64 got = m_statusSocket->readDatagram(bytes.data(), bytes.size(), &from, &port);
        if (got < 0)
            break;
        C1_PEVM_DD::StatusDatagram status;
        if (!records::read(bytes.constData(), std::size_t(got), status) ||
            status.packetId != C1_PEVM_DD::kStatusPacketId) {
            std::fprintf(m_out, "ddpartner: ignored a datagram of %lld bytes from %s:%u\n", static_cast<long long>(got),
                         qPrintable(from.toString()), unsigned(port));
            std::fflush(m_out);
            continue;
        }
        const bool changed = !m_haveStatus || std::memcmp(&status, &m_lastStatus, sizeof(status)) != 0;
        m_haveStatus = true;
        m_sinceStatus.start();
        if (m_statusSilent) {
            m_statusSilent = false;
            std::fprintf(m_out, "ddpartner: status datagrams from ORVEX again\n");
            std::fflush(m_out);
        }
        m_lastStatus = status;
        if (changed || m_settings.verbose) {
            std::fprintf(m_out, "ddpartner: status IC_Got=%u IC_Izl=%u IC_NM=%u IC_AO=%u from %s:%u\n",
                         unsigned(status.IC_Got), unsigned(status.IC_Izl), unsigned(status.IC_NM),
                         unsigned(status.IC_AO), qPrintable(from.toString()), unsigned(port));
            std::fflush(m_out);
        }
        emit statusReceived(status);
    }
}

} // namespace ddpartner

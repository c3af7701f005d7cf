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
    : QObject(parent), m_settings(settings), m_out(out), m_sendSocket(new QUdpSocket(this)),
      m_statusSocket(new QUdpSocket(this)), m_timer(new QTimer(this)), m_flight(settings.flight),
      m_running(settings.startRunning)
{
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &DdPartner::tick);
    connect(m_statusSocket, &QIODevice::readyRead, this, &DdPartner::readStatus);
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
    m_lastNs = 0;
    m_timer->start(std::max(1, int(std::lround(1000.0 / m_settings.rate))));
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
    std::fprintf(m_out, "ddpartner: state %s at model time %.3f s\n", running ? "run" : "pause", m_flight.time());
    std::fflush(m_out);
}

void DdPartner::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    const double seconds = double(now) / 1e9;
    while (m_nextSchedule < m_settings.schedule.size() && m_settings.schedule[m_nextSchedule].first <= seconds)
        setRunning(m_settings.schedule[m_nextSchedule++].second);
    if (m_running)
        m_flight.advance(double(now - m_lastNs) / 1e9); // model time runs only while running
    m_lastNs = now;

    C1_PEVM_DD::kpm_pack packet{};
    m_flight.fill(packet);
    packet.kpmState = m_running ? kRunState : C1_PEVM_DD::kPauseState;
    // Head and tail are not interpreted by ORVEX: send time and a sequence number.
    const uint32_t stamp = monotonicMicros();
    std::memcpy(packet.head, &stamp, sizeof(stamp));
    std::memcpy(packet.tail, &m_sequence, sizeof(m_sequence));
    ++m_sequence;
    m_sendSocket->writeDatagram(reinterpret_cast<const char *>(&packet), qint64(sizeof(packet)), m_settings.target,
                               m_settings.sendPort);
    ++m_sent;
    if (m_settings.count >= 0 && m_sent >= m_settings.count) {
        m_timer->stop();
        emit finished();
    }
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

#include "protocols/DD_UDP_Communication.h"

#include "common/Journal.h"

#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int kMinIntervalMs = 1;            // 0 would send on every pass of the event loop
constexpr int kMaxIntervalMs = 24 * 3600 * 1000;
constexpr int kMaxReportedSenders = 256;     // bounds the once-per-sender memory
constexpr int kLongestDatagram = 65536;      // above the longest UDP payload over IPv4 or IPv6

int truncatedInterval(float interval)
{
    if (!std::isfinite(interval) || interval < float(kMinIntervalMs))
        return kMinIntervalMs;
    if (interval >= float(kMaxIntervalMs))
        return kMaxIntervalMs;
    return int(interval);
}

bool isUnicast(const QHostAddress &address)
{
    return !address.isNull() && !address.isMulticast() && address != QHostAddress::Broadcast &&
           address != QHostAddress::AnyIPv4 && address != QHostAddress::Any &&
           address != QHostAddress::AnyIPv6;
}
} // namespace

DD_UDP_Communication::DD_UDP_Communication(QObject *parent) : QObject(parent), m_batchTimer(new QTimer(this))
{
    m_batchTimer->setSingleShot(true);
    connect(m_batchTimer, &QTimer::timeout, this, &DD_UDP_Communication::drain);
}

void DD_UDP_Communication::setIntakeBatchMs(int ms)
{
    m_batchMs = std::max(ms, 0);
    if (m_batchMs == 0 && m_batchTimer->isActive()) {
        m_batchTimer->stop();
        drain();
    }
}

void DD_UDP_Communication::drain()
{
    QUdpSocket *socket = m_recvSocket;
    if (socket == nullptr)
        return;
    if (m_datagram.size() < kLongestDatagram)
        m_datagram.resize(kLongestDatagram);
    bool read = false;
    while (socket->hasPendingDatagrams()) {
        QHostAddress from;
        quint16 fromPort = 0;
        const qint64 got = socket->readDatagram(m_datagram.data(), m_datagram.size(), &from, &fromPort);
        read = true;
        if (got < 0)
            break;
        intake(m_datagram.constData(), got, from);
        if (socket != m_recvSocket)
            return; // a receiver restarted the exchange from inside the signal
    }
    // A notification with nothing behind it: only a read wakes the socket's notifier again.
    if (!read)
        socket->readDatagram(m_datagram.data(), m_datagram.size());
}

DD_UDP_Communication::~DD_UDP_Communication()
{
    m_pacer.stop();
}

bool DD_UDP_Communication::toModelMilliseconds(double seconds, qint32 *out)
{
    if (!std::isfinite(seconds))
        return false;
    const double ms = seconds * 1000.0;
    if (!(ms >= double(std::numeric_limits<qint32>::min()) && ms <= double(std::numeric_limits<qint32>::max())))
        return false;
    if (out != nullptr)
        *out = qint32(ms);
    return true;
}

int DD_UDP_Communication::sendIntervalMs() const
{
    return truncatedInterval(m_sendInterval);
}

bool DD_UDP_Communication::isSending() const
{
    return m_sending;
}

quint16 DD_UDP_Communication::boundReceivePort() const
{
    return m_recvSocket ? m_recvSocket->localPort() : 0;
}

void DD_UDP_Communication::startServer(QString IP, ushort recvPort, ushort sendPort, float sendInterval)
{
    m_sendInterval = sendInterval;
    m_sendPort = sendPort;
    m_destination = QHostAddress(IP);
    m_started = true;

    // Closed now (the port is free for the new bind), deleted later: this may run inside the old
    // socket's own readyRead.
    if (m_recvSocket != nullptr) {
        disconnect(m_recvSocket, nullptr, this, nullptr);
        m_recvSocket->close();
        m_recvSocket->deleteLater();
    }
    m_recvSocket = new QUdpSocket(this);
    m_recvPort = recvPort;
    // Sharing the port lets another program on this machine take the partner's unicast datagrams;
    // only a multicast group needs it.
    const bool multicast = m_destination.isMulticast();
    m_onlyFromDestination = isUnicast(m_destination);
    const QAbstractSocket::BindMode mode =
        multicast ? (QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)
                  : QAbstractSocket::DontShareAddress;
    if (!m_recvSocket->bind(QHostAddress(QHostAddress::AnyIPv4), recvPort, mode))
        journal::error(QStringLiteral("Не удалось открыть порт приёма ДД %1: %2")
                           .arg(recvPort)
                           .arg(m_recvSocket->errorString()));
    if (multicast)
        m_recvSocket->joinMulticastGroup(m_destination);
    connect(m_recvSocket, &QIODevice::readyRead, this, &DD_UDP_Communication::handleReadyRead);

    // Sending stays on or off as it was, with the new interval, address and port.
    if (m_sending)
        m_pacer.start(m_destination, m_sendPort, sendIntervalMs());
    else
        m_pacer.stop();
}

void DD_UDP_Communication::closeServer()
{
    if (!m_started)
        return;
    stopSend();
    // Closed for good: a later startSend must not send to the closed exchange's partner again,
    // only a new startServer opens it.
    if (m_recvSocket) {
        disconnect(m_recvSocket, nullptr, this, nullptr);
        m_recvSocket->close();
        m_recvSocket->deleteLater();
        m_recvSocket = nullptr;
    }
    m_batchTimer->stop();
    m_started = false;
}

void DD_UDP_Communication::startSend()
{
    if (!m_started)
        return;
    // A running sender keeps its grid; a new one starts one interval from now.
    if (!m_sending)
        m_pacer.start(m_destination, m_sendPort, sendIntervalMs());
    m_sending = true;
}

void DD_UDP_Communication::stopSend()
{
    if (!m_started)
        return;
    m_pacer.stop();
    m_sending = false;
}

void DD_UDP_Communication::handleICstateChanged(C1_IC::IC icData)
{
    m_sendStatus.IC_Got = uint8_t(icData.IC_Got & 0xFF);
    m_sendStatus.IC_Izl = uint8_t(icData.IC_Izl & 0xFF);
    m_sendStatus.IC_NM = uint8_t(icData.IC_NM & 0xFF);
    m_sendStatus.IC_AO = uint8_t(icData.IC_AO & 0xFF);
    m_pacer.setStatus(m_sendStatus);
}

void DD_UDP_Communication::reportOnce(const QString &key, const QString &line)
{
    if (m_reported.contains(key) || m_reported.size() >= kMaxReportedSenders)
        return;
    m_reported.insert(key);
    journal::error(line);
}

void DD_UDP_Communication::handleReadyRead()
{
    auto *socket = qobject_cast<QUdpSocket *>(sender());
    if (socket == nullptr)
        return;
    if (m_batchMs > 0) {
        // Left unread, the socket's notifier rests until the batch is taken.
        if (socket == m_recvSocket && !m_batchTimer->isActive())
            m_batchTimer->start(m_batchMs);
        return;
    }
    // Room for the longest datagram there is, made once: no datagram is cut by the read, and the
    // partner's 100 a second cost no allocation and no extra call to ask each one's size.
    if (m_datagram.size() < kLongestDatagram)
        m_datagram.resize(kLongestDatagram);
    // One datagram per notification: the read enables the socket's notifier again, and one still
    // waiting brings the next notification on the event loop's next pass, so asking the socket
    // whether more are pending would only cost a call per datagram.
    QHostAddress from;
    quint16 fromPort = 0;
    const qint64 got = socket->readDatagram(m_datagram.data(), m_datagram.size(), &from, &fromPort);
    if (got >= 0)
        intake(m_datagram.constData(), got, from);
}

void DD_UDP_Communication::intake(const char *data, qint64 size, const QHostAddress &from)
{
    if (m_onlyFromDestination && !from.isEqual(m_destination, QHostAddress::ConvertV4MappedToIPv4)) {
        ++m_foreignDatagrams;
        const QString sender = from.toString();
        reportOnce(QStringLiteral("foreign ") + sender,
                   QStringLiteral("Отброшены датаграммы ДД от постороннего отправителя %1").arg(sender));
        return;
    }
    C1_PEVM_DD::kpm_pack packet;
    if (size < 0 || !records::read(data, std::size_t(size), packet)) {
        ++m_shortDatagrams;
        const QString sender = from.toString();
        reportOnce(QStringLiteral("short ") + sender,
                   QStringLiteral("Отброшена короткая датаграмма ДД от %1: %2 байт из %3")
                       .arg(sender, QString::number(size), QString::number(sizeof(packet))));
        return;
    }
    // A time that is not finite or does not fit the model time is not taken: the packet carries
    // the last good time, the rest of it counts as usual.
    if (toModelMilliseconds(packet.time, nullptr)) {
        m_lastGoodTime = packet.time;
    } else {
        ++m_badTimes;
        const QString sender = from.toString();
        reportOnce(QStringLiteral("time ") + sender,
                   QStringLiteral("Время в пакете ДД от %1 не годится; взято последнее верное").arg(sender));
        packet.time = m_lastGoodTime;
    }
    emit kpmReady(packet);
}

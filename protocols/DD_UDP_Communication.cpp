#include "protocols/DD_UDP_Communication.h"

#include "common/Journal.h"

#include <QUdpSocket>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int kMinIntervalMs = 1;            // 0 would send on every pass of the event loop
constexpr int kMaxIntervalMs = 24 * 3600 * 1000;
constexpr int kMaxReportedSenders = 256;     // bounds the once-per-sender memory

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

DD_UDP_Communication::DD_UDP_Communication(QObject *parent) : QObject(parent) {}

DD_UDP_Communication::~DD_UDP_Communication()
{
    pacer_.stop();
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
    return truncatedInterval(sendInterval_);
}

bool DD_UDP_Communication::isSending() const
{
    return sending_;
}

quint16 DD_UDP_Communication::boundReceivePort() const
{
    return recvSocket_ ? recvSocket_->localPort() : 0;
}

void DD_UDP_Communication::startServer(QString IP, ushort recvPort, ushort sendPort, float sendInterval)
{
    sendInterval_ = sendInterval;
    sendPort_ = sendPort;
    destination_ = QHostAddress(IP);
    started_ = true;

    // Closed now (the port is free for the new bind), deleted later: this may run inside the old
    // socket's own readyRead.
    if (recvSocket_ != nullptr) {
        disconnect(recvSocket_, nullptr, this, nullptr);
        recvSocket_->close();
        recvSocket_->deleteLater();
    }
    recvSocket_ = new QUdpSocket(this);
    recvPort_ = recvPort;
    // Sharing the port lets another program on this machine take the partner's unicast datagrams;
    // only a multicast group needs it.
    const bool multicast = destination_.isMulticast();
    onlyFromDestination_ = isUnicast(destination_);
    const QAbstractSocket::BindMode mode =
        multicast ? (QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)
                  : QAbstractSocket::DontShareAddress;
    if (!recvSocket_->bind(QHostAddress(QHostAddress::AnyIPv4), recvPort, mode))
        journal::error(QStringLiteral("Не удалось открыть порт приёма ДД %1: %2")
                           .arg(recvPort)
                           .arg(recvSocket_->errorString()));
    if (multicast)
        recvSocket_->joinMulticastGroup(destination_);
    connect(recvSocket_, &QIODevice::readyRead, this, &DD_UDP_Communication::handleReadyRead);

    // Sending stays on or off as it was, with the new interval, address and port.
    if (sending_)
        pacer_.start(destination_, sendPort_, sendIntervalMs());
    else
        pacer_.stop();
}

void DD_UDP_Communication::closeServer()
{
    if (!started_)
        return;
    stopSend();
    if (recvSocket_)
        recvSocket_->close();
}

void DD_UDP_Communication::startSend()
{
    if (!started_)
        return;
    // A running sender keeps its grid; a new one starts one interval from now.
    if (!sending_)
        pacer_.start(destination_, sendPort_, sendIntervalMs());
    sending_ = true;
}

void DD_UDP_Communication::stopSend()
{
    if (!started_)
        return;
    pacer_.stop();
    sending_ = false;
}

void DD_UDP_Communication::handleICstateChanged(C1_IC::IC icData)
{
    sendStatus_.IC_Got = uint8_t(icData.IC_Got & 0xFF);
    sendStatus_.IC_Izl = uint8_t(icData.IC_Izl & 0xFF);
    sendStatus_.IC_NM = uint8_t(icData.IC_NM & 0xFF);
    sendStatus_.IC_AO = uint8_t(icData.IC_AO & 0xFF);
    pacer_.setStatus(sendStatus_);
}

void DD_UDP_Communication::reportOnce(const QString &key, const QString &line)
{
    if (reported_.contains(key) || reported_.size() >= kMaxReportedSenders)
        return;
    reported_.insert(key);
    journal::error(line);
}

void DD_UDP_Communication::handleReadyRead()
{
    auto *socket = qobject_cast<QUdpSocket *>(sender());
    if (socket == nullptr)
        return;
    // Every pending datagram: leaving some for the next notification only adds latency.
    while (socket->hasPendingDatagrams()) {
        // Sized from the pending datagram, so a long one is never cut silently by the read.
        const qint64 pending = socket->pendingDatagramSize();
        QByteArray buffer(int(std::max<qint64>(pending, 0)), Qt::Uninitialized);
        QHostAddress from;
        quint16 fromPort = 0;
        const qint64 got = socket->readDatagram(buffer.data(), buffer.size(), &from, &fromPort);
        if (got < 0)
            break;
        intake(buffer.constData(), got, from);
        if (socket != recvSocket_)
            return; // a receiver restarted the exchange from inside the signal
    }
}

void DD_UDP_Communication::intake(const char *data, qint64 size, const QHostAddress &from)
{
    const QString sender = from.toString();
    if (onlyFromDestination_ && !from.isEqual(destination_, QHostAddress::ConvertV4MappedToIPv4)) {
        ++foreignDatagrams_;
        reportOnce(QStringLiteral("foreign ") + sender,
                   QStringLiteral("Отброшены датаграммы ДД от постороннего отправителя %1").arg(sender));
        return;
    }
    C1_PEVM_DD::kpm_pack packet;
    if (size < 0 || !records::read(data, std::size_t(size), packet)) {
        ++shortDatagrams_;
        reportOnce(QStringLiteral("short ") + sender,
                   QStringLiteral("Отброшена короткая датаграмма ДД от %1: %2 байт из %3")
                       .arg(sender)
                       .arg(size)
                       .arg(sizeof(packet)));
        return;
    }
    // A time that is not finite or does not fit the model time is not taken: the packet carries
    // the last good time, the rest of it counts as usual.
    if (toModelMilliseconds(packet.time, nullptr)) {
        lastGoodTime_ = packet.time;
    } else {
        ++badTimes_;
        reportOnce(QStringLiteral("time ") + sender,
                   QStringLiteral("Время в пакете ДД от %1 не годится; взято последнее верное").arg(sender));
        packet.time = lastGoodTime_;
    }
    emit kpmReady(packet);
}

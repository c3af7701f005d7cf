#include "protocols/RemoteControlConnection.h"

#include "common/Journal.h"
#include "protocols/RemoteControlMessage.h"

#include <QTcpSocket>

namespace {
// Bytes taken from the socket per decoding round: memory stays flat however fast an agent writes.
constexpr qint64 kReadChunk = 64 * 1024;
const char *const kPendingProperty = "orvexPendingAttempt";
const char *const kAddressProperty = "orvexAgentAddress";
const char *const kPortProperty = "orvexAgentPort";
} // namespace

// ---------------------------------------------------------------- connection

RemoteControlConnection::RemoteControlConnection(QTcpSocket *socket, QObject *parent)
    : QObject(parent), m_socket(socket), m_peerAddress(socket->peerAddress()), m_peerPort(socket->peerPort())
{
    m_socket->setParent(this);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &RemoteControlConnection::socket_has_error);
    connect(m_socket, &QIODevice::readyRead, this, &RemoteControlConnection::socket_can_read);
}

QHostAddress RemoteControlConnection::peerAddress() const
{
    return m_peerAddress;
}

quint16 RemoteControlConnection::peerPort() const
{
    return m_peerPort;
}

void RemoteControlConnection::send(const QStringList &texts)
{
    if (!m_socket || !m_socket->isOpen() || !m_socket->isValid())
        return;
    m_socket->write(remotecontrol::encode(texts));
    m_socket->flush();
}

void RemoteControlConnection::startProgram(const QString &commandLine)
{
    journal::info(QStringLiteral("Отправка команды ") + commandLine + QStringLiteral(" к IP ")
                  + m_peerAddress.toString());
    send({QStringLiteral("SYS"), commandLine});
}

void RemoteControlConnection::closeAllPrograms(quint8 number)
{
    journal::info(QStringLiteral("Вызвана команда закрыть все exe у IP ") + m_peerAddress.toString());
    send({QStringLiteral("AOF"), QString::number(number)});
}

void RemoteControlConnection::reboot(quint8 number)
{
    send({QStringLiteral("RBT"), QString::number(number)});
}

void RemoteControlConnection::powerOff(quint8 number)
{
    send({QStringLiteral("PWR"), QString::number(number)});
}

void RemoteControlConnection::queryStatus()
{
    send({QStringLiteral("LST")});
}

void RemoteControlConnection::socket_has_error(QAbstractSocket::SocketError)
{
    emit error_occured(m_socket->errorString());
}

void RemoteControlConnection::socket_can_read()
{
    // Every complete message buffered is read now: no further notification comes for bytes that
    // are already here.
    while (m_socket->isOpen() && m_socket->bytesAvailable() > 0) {
        m_pending.append(m_socket->read(kReadChunk));
        qint64 offset = 0;
        for (;;) {
            const remotecontrol::Decoded d = remotecontrol::decode(m_pending.constData() + offset,
                                                                   m_pending.size() - offset);
            if (d.status == remotecontrol::DecodeStatus::NeedMore)
                break;
            if (d.status == remotecontrol::DecodeStatus::Corrupt) {
                dropCorrupt(d.reason);
                return;
            }
            offset += d.consumed;
            if (d.texts.isEmpty())
                continue;
            if (d.texts.first() == QLatin1String("LST")) {
                emit program_status_received(d.texts.mid(1));
            } else {
                journal::error(QStringLiteral("Не удается разобрать входящие данные от IP ")
                               + m_peerAddress.toString());
            }
        }
        m_pending.remove(0, int(offset));
    }
}

void RemoteControlConnection::dropCorrupt(const QString &reason)
{
    // After bytes that cannot be a message nothing later on the stream can be trusted.
    m_pending.clear();
    m_pending.squeeze();
    const QString text = QStringLiteral("Некорректное сообщение от IP %1 (%2), соединение разорвано")
                             .arg(m_peerAddress.toString(), reason);
    journal::error(text);
    m_socket->abort();
    emit error_occured(text);
}

// ---------------------------------------------------------------- creator

RemoteControlConnectionCreator::RemoteControlConnectionCreator(QObject *parent) : QObject(parent) {}

void RemoteControlConnectionCreator::connectToAgent(const QHostAddress &address, quint16 port)
{
    // The creator parents pending sockets so that none outlives it.
    auto *socket = new QTcpSocket(this);
    socket->setProperty(kPendingProperty, true);
    socket->setProperty(kAddressProperty, address.toString());
    socket->setProperty(kPortProperty, uint(port));
    connect(socket, &QAbstractSocket::connected, this, &RemoteControlConnectionCreator::socket_has_connected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &RemoteControlConnectionCreator::socket_has_error);
    socket->connectToHost(address, port, QIODevice::ReadWrite);
}

void RemoteControlConnectionCreator::abortPending()
{
    for (QTcpSocket *socket : findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!socket->property(kPendingProperty).toBool())
            continue;
        socket->disconnect(this);
        socket->setProperty(kPendingProperty, false);
        socket->abort();
        socket->deleteLater();
    }
}

int RemoteControlConnectionCreator::pendingCount() const
{
    int n = 0;
    for (QTcpSocket *socket : findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly))
        n += socket->property(kPendingProperty).toBool() ? 1 : 0;
    return n;
}

void RemoteControlConnectionCreator::socket_has_connected()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    socket->disconnect();
    socket->setProperty(kPendingProperty, false);
    auto *connection = new RemoteControlConnection(socket, this);
    emit connection_ready(connection);
}

void RemoteControlConnectionCreator::socket_has_error(QAbstractSocket::SocketError)
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    const QString text = socket->errorString();
    const QHostAddress address(socket->property(kAddressProperty).toString());
    const quint16 port = quint16(socket->property(kPortProperty).toUInt());
    socket->disconnect(this);
    socket->setProperty(kPendingProperty, false);
    socket->abort();
    socket->deleteLater();
    emit error_occured(address, text);
    emit attempt_failed(address, port, text);
}

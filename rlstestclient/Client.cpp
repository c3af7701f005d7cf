#include "rlstestclient/Client.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTextStream>

Client::Client(const QString &address, quint16 port, QObject *parent, const QString &logPath)
    : QObject(parent), m_socket(new QTcpSocket(this)), m_logPath(logPath)
{
    connect(m_socket, &QAbstractSocket::connected, this, &Client::handleConnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &Client::handleError);
    connect(m_socket, &QIODevice::readyRead, this, &Client::handleReadyRead);
    connect(m_socket, &QAbstractSocket::disconnected, this, &Client::handleDisconnected);
    m_socket->connectToHost(address, port, QIODevice::ReadWrite);
}

QString Client::statusOf(const rlsclient::Packet &packet)
{
    if (!packet.error.isEmpty())
        return tr("Ошибка пакета: %1").arg(packet.error);
    return tr("Пакет получен: %1 байт, MTM %2, RLI %3")
        .arg(packet.header.packetLength)
        .arg(packet.header.mtmCount)
        .arg(packet.header.rliCount);
}

void Client::setStatus(const QString &status)
{
    m_status = status;
    emit statusChanged(status);
}

void Client::handleConnected()
{
    setStatus(tr("Подключено к %1:%2").arg(m_socket->peerAddress().toString(), QString::number(m_socket->peerPort())));
}

void Client::handleError(QAbstractSocket::SocketError)
{
    setStatus(tr("Ошибка соединения: %1").arg(m_socket->errorString()));
}

void Client::handleDisconnected()
{
    emit disconnected(false);
}

void Client::handleReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    for (const rlsclient::StreamPiece &piece : m_stream.append(bytes.constData(), bytes.size())) {
        if (piece.packet.isEmpty()) {
            writeLog({QStringLiteral("Packet error: ") + piece.error});
            setStatus(tr("Ошибка потока: %1; поиск начала следующего пакета").arg(piece.error));
            continue;
        }
        emit responseReceived(true);
        rlsclient::Packet packet;
        rlsclient::parsePacket(piece.packet.constData(), std::size_t(piece.packet.size()), packet);
        writeLog(rlsclient::logLines(packet));
        setStatus(statusOf(packet));
        emit packetReceived();
    }
}

void Client::writeLog(const QStringList &lines)
{
    ++m_packetsLogged;
    QFile file(m_logPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream out(&file);
    for (const QString &line : lines)
        out << line << '\n';
}

void Client::sendAnswer(C1_IC::IC &data)
{
    emit responseReceived(data.IC_Got != 0);
    QByteArray bytes;
    records::append(bytes, data);
    if (m_socket->state() != QAbstractSocket::ConnectedState || m_socket->write(bytes) != bytes.size()) {
        setStatus(tr("Ответ не отправлен: %1").arg(m_socket->errorString()));
        return;
    }
    setStatus(tr("Ответ отправлен: IC ID %1").arg(data.icId));
}

#include "rlstestclient/Client.h"

#include <QFile>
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

void Client::handleConnected() {}

void Client::handleError(QAbstractSocket::SocketError) {}

void Client::handleDisconnected()
{
    emit disconnected(false);
}

void Client::handleReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    const bool wasFailed = m_stream.failed();
    const std::vector<QByteArray> packets = m_stream.append(bytes.constData(), bytes.size());
    for (const QByteArray &bytesOfPacket : packets) {
        emit responseReceived(true);
        rlsclient::Packet packet;
        rlsclient::parsePacket(bytesOfPacket.constData(), std::size_t(bytesOfPacket.size()), packet);
        writeLog(rlsclient::logLines(packet));
    }
    if (m_stream.failed() && !wasFailed)
        writeLog({QStringLiteral("Packet error: ") + m_stream.failure()});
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
    m_socket->write(bytes);
    m_socket->waitForBytesWritten(kWriteTimeoutMs);
}

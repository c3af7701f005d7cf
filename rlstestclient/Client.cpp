#include "rlstestclient/Client.h"

#include <QFile>
#include <QTcpSocket>
#include <QTextStream>

Client::Client(const QString &address, quint16 port, QObject *parent, const QString &logPath)
    : QObject(parent), socket_(new QTcpSocket(this)), logPath_(logPath)
{
    connect(socket_, &QAbstractSocket::connected, this, &Client::handleConnected);
    connect(socket_, &QAbstractSocket::errorOccurred, this, &Client::handleError);
    connect(socket_, &QIODevice::readyRead, this, &Client::handleReadyRead);
    connect(socket_, &QAbstractSocket::disconnected, this, &Client::handleDisconnected);
    socket_->connectToHost(address, port, QIODevice::ReadWrite);
}

void Client::handleConnected() {}

void Client::handleError(QAbstractSocket::SocketError) {}

void Client::handleDisconnected()
{
    emit disconnected(false);
}

void Client::handleReadyRead()
{
    const QByteArray bytes = socket_->readAll();
    const bool wasFailed = stream_.failed();
    const std::vector<QByteArray> packets = stream_.append(bytes.constData(), bytes.size());
    for (const QByteArray &bytesOfPacket : packets) {
        emit responseReceived(true);
        rlsclient::Packet packet;
        rlsclient::parsePacket(bytesOfPacket.constData(), std::size_t(bytesOfPacket.size()), packet);
        writeLog(rlsclient::logLines(packet));
    }
    if (stream_.failed() && !wasFailed)
        writeLog({QStringLiteral("Packet error: ") + stream_.failure()});
}

void Client::writeLog(const QStringList &lines)
{
    ++packetsLogged_;
    QFile file(logPath_);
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
    socket_->write(bytes);
    socket_->waitForBytesWritten(kWriteTimeoutMs);
}

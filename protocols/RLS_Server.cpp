#include "protocols/RLS_Server.h"

#include "protocols/AnswerFraming.h"

#include "common/Journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {
// The counts on the wire are 16-bit: never announce fewer entries than are written.
constexpr std::size_t kMaxEntries = std::numeric_limits<uint16_t>::max();

uint16_t count16(std::size_t n)
{
    return static_cast<uint16_t>(std::min(n, kMaxEntries));
}
} // namespace

// ---------------------------------------------------------------- Sender

namespace {
// The sends of this thread not finished: every one of them shares its loop's turns.
thread_local int t_writingSenders = 0;
} // namespace

qint64 Sender::sliceBytes(int writing)
{
    return std::clamp<qint64>(kTurnBytes / std::max(writing, 1), kMinSliceBytes, kSliceBytes);
}

Sender::Sender(QTcpSocket *socket, const RlsPacket &packet, QObject *parent)
    : QObject(parent), m_socket(socket), m_packet(packet)
{
    // Counted from the start: the sends asked for together all share the first turns.
    m_counted = true;
    ++t_writingSenders;
}

Sender::~Sender()
{
    // Gone with its server before it finished: no longer a send under way.
    if (m_counted)
        --t_writingSenders;
}

qint64 Sender::writeAt(qint64 offset, qint64 n)
{
    const qint64 headSize = m_data.head.size();
    if (offset < headSize)
        return m_socket->write(m_data.head.constData() + offset, std::min(n, headSize - offset));
    return m_socket->write(m_data.body.constData() + (offset - headSize), n);
}

void Sender::sendData()
{
    if (m_timeout != nullptr || m_finished)
        return;
    m_data = m_packet;
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    if (m_socket.isNull() || m_socket->state() != QAbstractSocket::ConnectedState) {
        finish();
        return;
    }
    connect(m_socket.data(), &QIODevice::bytesWritten, this, &Sender::writeMore);
    connect(m_socket.data(), &QAbstractSocket::disconnected, this, &Sender::finish);
    connect(m_socket.data(), &QObject::destroyed, this, &Sender::finish);
    // Past the limit the rest goes to the socket at once, as a blocking write would have left it:
    // the station still gets the whole packet, only the wait ends.
    connect(m_timeout, &QTimer::timeout, this, [this] {
        while (!m_socket.isNull() && m_written < total()) {
            const qint64 w = writeAt(m_written, total() - m_written);
            if (w <= 0)
                break;
            m_written += w;
        }
        finish();
    });
    m_timeout->start(kWriteTimeoutMs);
    writeMore();
}

void Sender::writeMore()
{
    if (m_finished || m_socket.isNull())
        return;
    const qint64 slice = sliceBytes(t_writingSenders);
    while (m_written < total() && m_socket->bytesToWrite() < slice) {
        const qint64 n = std::min<qint64>(slice - m_socket->bytesToWrite(), total() - m_written);
        const qint64 w = writeAt(m_written, n);
        if (w <= 0) {
            finish();
            return;
        }
        m_written += w;
    }
    if (m_written >= total() && m_socket->bytesToWrite() == 0)
        finish();
}

void Sender::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_counted) {
        m_counted = false;
        --t_writingSenders;
    }
    if (m_timeout != nullptr)
        m_timeout->stop();
    // Sent means the station's socket took the whole packet; nothing to send, a socket that was
    // gone or went midway is no send.
    const bool whole = !m_socket.isNull() && total() > 0 && m_written >= total();
    QString peer;
    if (!m_socket.isNull()) {
        disconnect(m_socket.data(), nullptr, this, nullptr);
        peer = m_socket->peerAddress().toString();
    }
    m_data = RlsPacket();
    if (whole)
        journal::info(QStringLiteral("Данные были отправлены к ") + peer);
    emit sent();
}

// ---------------------------------------------------------------- RLS_Server

RLS_Server::RLS_Server(quint16 port, QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_port(port), m_builder(std::make_unique<RLS_ServerBuilder>())
{
    // For receivers that connect across threads or spy on the signals.
    qRegisterMetaType<QTcpSocket *>();
    qRegisterMetaType<C1_IC::IC>();
    if (!m_server->listen(QHostAddress::AnyIPv4, port)) {
        m_listenError = m_server->errorString();
        journal::error(QStringLiteral("Не удалось открыть порт РЛС %1: %2").arg(QString::number(port), m_listenError));
    }
    connect(m_server, &QTcpServer::newConnection, this, &RLS_Server::handleConnected);
}

RLS_Server::~RLS_Server()
{
    // No finished build reports to a half-destroyed server.
    m_builder.reset();
    // Senders are children; they must not report to a half-destroyed server.
    for (auto &queue : m_sendQueues)
        for (const auto &sender : queue)
            if (!sender.isNull())
                disconnect(sender.data(), nullptr, this, nullptr);
}

void RLS_Server::setIcPathSource(std::function<QString()> source)
{
    m_icPathSource = std::move(source);
}

quint16 RLS_Server::serverPort() const
{
    return m_server->serverPort();
}

bool RLS_Server::isListening() const
{
    return m_server->isListening();
}

RlsPacket RLS_Server::packet() const
{
    return m_builder->waitForLast();
}

QByteArray RLS_Server::packetBuffer() const
{
    const RlsPacket p = packet();
    return p.head + p.body;
}

void RLS_Server::startServer()
{
    if (m_server->isListening())
        return;
    quint16 listening = 0;
    if (m_server->listen(QHostAddress::AnyIPv4, kFallbackPort)) {
        listening = m_server->serverPort();
        journal::info(QStringLiteral("Сервер РЛС слушает порт %1").arg(listening));
    } else {
        journal::error(QStringLiteral("Не удалось открыть порт РЛС %1: %2")
                           .arg(QString::number(kFallbackPort), m_server->errorString()));
    }
    emit listenFailed(m_port, m_listenError.isEmpty() ? m_server->errorString() : m_listenError, listening);
}

void RLS_Server::addToMain(QTcpSocket *socket)
{
    if (socket != nullptr)
        m_stationList.append(socket);
}

void RLS_Server::handleConnected()
{
    while (m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        if (socket == nullptr)
            return;
        m_peerAddresses.insert(socket, socket->peerAddress().toString());
        connect(socket, &QAbstractSocket::disconnected, this, &RLS_Server::handleDisconnected);
        connect(socket, &QIODevice::readyRead, this, &RLS_Server::handleReadyRead);
        emit addedNewConnection(socket);
    }
}

void RLS_Server::handleDisconnected()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (socket == nullptr)
        return;
    emit socketStateChanged(socket, false);
    const QString address = m_peerAddresses.value(socket, socket->peerAddress().toString());
    m_stationList.erase(std::remove_if(m_stationList.begin(), m_stationList.end(),
                                      [&](QTcpSocket *s) {
                                          return s == socket || m_peerAddresses.value(s) == address;
                                      }),
                       m_stationList.end());
    // A gone station costs nothing more: its buffers and records go with it, the socket object
    // after the receivers of this signal have returned. Its answers count afresh on a reconnect.
    m_partialAnswers.remove(socket);
    m_peerAddresses.remove(socket);
    m_answerCounters.remove(socket);
    for (const QPointer<Sender> &queued : m_sendQueues.take(socket))
        if (!queued.isNull())
            queued->deleteLater();
    disconnect(socket, nullptr, this, nullptr);
    socket->close();
    socket->deleteLater();
}

void RLS_Server::handleReadyRead()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (socket == nullptr)
        return;
    // The complete answers are taken out before any is acted on, so a nested event loop (the drop
    // message) that reads again cannot see them twice.
    QByteArray partial = m_partialAnswers.take(socket);
    const QByteArray bytes = socket->readAll();
    std::vector<C1_IC::IC> answers = rlsframing::takeAnswers(partial, bytes.constData(), bytes.size());
    if (!partial.isEmpty())
        m_partialAnswers.insert(socket, partial);
    for (C1_IC::IC &answer : answers) {
        if (!handleAnswer(socket, answer)) {
            m_partialAnswers.remove(socket);
            return;
        }
    }
}

bool RLS_Server::handleAnswer(QTcpSocket *socket, C1_IC::IC &answer)
{
    emit rlsStateChanged(answer, socket);
    qint32 &counter = m_answerCounters[socket];
    if (answer.IC_Got != 0) {
        counter = -1;
        return true;
    }
    if (counter == -1)
        return true;
    if (counter >= m_maxUnconfirmed)
        return false; // already being dropped
    ++counter;
    if (counter > m_maxUnconfirmed - 1) {
        dropStation(socket);
        return false;
    }
    // Before any packet there is nothing to send again.
    if (!m_packet.isEmpty())
        send(socket);
    return true;
}

void RLS_Server::dropStation(QTcpSocket *socket)
{
    QPointer<QTcpSocket> guard(socket);
    const QString address = m_peerAddresses.value(socket, socket->peerAddress().toString());
    // The receivers tell the operator (a modal box): the socket may go meanwhile.
    emit stationDropped(address, m_maxUnconfirmed);
    if (guard.isNull())
        return;
    emit socketStateChanged(socket, false);
    socket->close();
}

void RLS_Server::sendDataToAllSockets(std::vector<TypeLib::MTM_Object> *mtm, std::vector<TypeLib::RLI> *rli,
                                      C1_MTM::Init_SK &sk)
{
    if (m_stationList.isEmpty())
        return;
    journal::info(QStringLiteral("Отправлены данные ко всем РЛС"));
    QList<QPointer<QTcpSocket>> targets;
    for (QTcpSocket *socket : m_stationList)
        targets.append(socket);
    buildAndSend(mtm, rli, sk, targets);
}

void RLS_Server::sendDataToSocket(std::vector<TypeLib::MTM_Object> *mtm, std::vector<TypeLib::RLI> *rli,
                                  C1_MTM::Init_SK &sk, QTcpSocket *socket)
{
    journal::info(QStringLiteral("Отправлены данные на один сокет"));
    QList<QPointer<QTcpSocket>> targets;
    if (socket != nullptr)
        targets.append(socket);
    buildAndSend(mtm, rli, sk, targets);
}

void RLS_Server::buildAndSend(const std::vector<TypeLib::MTM_Object> *mtm, const std::vector<TypeLib::RLI> *rli,
                              const C1_MTM::Init_SK &sk, const QList<QPointer<QTcpSocket>> &targets)
{
    const std::size_t mtmCount = mtm ? std::min(mtm->size(), kMaxEntries) : 0;
    const std::size_t rliCount = rli ? std::min(rli->size(), kMaxEntries) : 0;

    const QString icPath = m_icPathSource ? m_icPathSource() : QString();
    const QDir icFolder = icPath.isEmpty() ? QDir::current() : QFileInfo(icPath).absoluteDir();
    RLS_ServerBuilder::Inputs inputs;
    inputs.objects.reserve(mtmCount);
    for (std::size_t i = 0; i < mtmCount; ++i) {
        const TypeLib::MTM_Object &object = (*mtm)[i];
        const QString model = object.modelPath ? QString::fromStdString(*object.modelPath) : QString();
        inputs.objects.push_back({object.carriageNumber, object.x, object.y, object.z,
                                  QDir::cleanPath(icFolder.absoluteFilePath(model))});
    }
    if (rliCount > 0)
        inputs.rli = QByteArray(reinterpret_cast<const char *>(rli->data()),
                                int(std::min<qint64>(qint64(rliCount) * qint64(sizeof(TypeLib::RLI)),
                                                     RLS_ServerBuilder::kMaxPacketBytes)));
    inputs.rliCount = uint16_t(rliCount);
    inputs.sk = sk;
    inputs.stationCount = count16(std::size_t(m_stationList.size()));
    m_builder->submit(std::move(inputs), [this, targets](const RlsPacket &packet) {
        // From the builder's thread: the sends start in the server's own.
        QMetaObject::invokeMethod(this, [this, targets, packet] { packetBuilt(packet, targets); },
                                  Qt::QueuedConnection);
    });
}

void RLS_Server::packetBuilt(const RlsPacket &packet, const QList<QPointer<QTcpSocket>> &targets)
{
    m_packet = packet;
    for (const QPointer<QTcpSocket> &socket : targets)
        if (!socket.isNull() && socket->isOpen())
            send(socket.data());
}

void RLS_Server::send(QTcpSocket *socket)
{
    auto *sender = new Sender(socket, m_packet, this);
    connect(sender, &Sender::sent, sender, &QObject::deleteLater);
    connect(sender, &Sender::sent, this, [this, socket, sender] {
        auto it = m_sendQueues.find(socket);
        if (it == m_sendQueues.end())
            return;
        it->removeAll(QPointer<Sender>(sender));
        it->removeAll(QPointer<Sender>());
        if (it->isEmpty())
            m_sendQueues.erase(it);
        else
            QMetaObject::invokeMethod(it->first().data(), &Sender::sendData, Qt::QueuedConnection);
    });
    auto &queue = m_sendQueues[socket];
    queue.append(sender);
    // Sends to one station never interleave; the first runs after the current handler returns.
    if (queue.size() == 1)
        QMetaObject::invokeMethod(sender, &Sender::sendData, Qt::QueuedConnection);
}

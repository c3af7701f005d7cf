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
// A QByteArray holds just under 2 GiB; packetLength is 32-bit. A model file that would carry the
// packet past this is treated like one that cannot be opened.
constexpr qint64 kMaxPacketBytes = 0x7FFF0000;
constexpr qint64 kReadStep = 1 << 20;
// The counts on the wire are 16-bit: never announce fewer entries than are written.
constexpr std::size_t kMaxEntries = std::numeric_limits<uint16_t>::max();

uint16_t count16(std::size_t n)
{
    return static_cast<uint16_t>(std::min(n, kMaxEntries));
}
} // namespace

// ---------------------------------------------------------------- Sender

Sender::Sender(QTcpSocket *socket, const QByteArray &packetBuffer, QObject *parent)
    : QObject(parent), m_socket(socket), m_packetBuffer(packetBuffer)
{
}

void Sender::sendData()
{
    if (m_timeout != nullptr || m_finished)
        return;
    m_data = m_packetBuffer;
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
        if (!m_socket.isNull() && m_written < m_data.size())
            m_socket->write(m_data.constData() + m_written, m_data.size() - m_written);
        m_written = m_data.size();
        finish();
    });
    m_timeout->start(kWriteTimeoutMs);
    writeMore();
}

void Sender::writeMore()
{
    if (m_finished || m_socket.isNull())
        return;
    while (m_written < m_data.size() && m_socket->bytesToWrite() < kSliceBytes) {
        const qint64 n = std::min<qint64>(kSliceBytes, m_data.size() - m_written);
        const qint64 w = m_socket->write(m_data.constData() + m_written, n);
        if (w <= 0) {
            finish();
            return;
        }
        m_written += w;
    }
    if (m_written >= m_data.size() && m_socket->bytesToWrite() == 0)
        finish();
}

void Sender::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_timeout != nullptr)
        m_timeout->stop();
    QString peer;
    if (!m_socket.isNull()) {
        disconnect(m_socket.data(), nullptr, this, nullptr);
        peer = m_socket->peerAddress().toString();
    }
    m_data.clear();
    journal::info(QStringLiteral("Данные были отправлены к ") + peer);
    emit sent();
}

// ---------------------------------------------------------------- RLS_Server

RLS_Server::RLS_Server(quint16 port, QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    // For receivers that connect across threads or spy on the signals.
    qRegisterMetaType<QTcpSocket *>();
    qRegisterMetaType<C1_IC::IC>();
    m_server->listen(QHostAddress::AnyIPv4, port);
    connect(m_server, &QTcpServer::newConnection, this, &RLS_Server::handleConnected);
}

RLS_Server::~RLS_Server()
{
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

void RLS_Server::startServer()
{
    if (!m_server->isListening())
        m_server->listen(QHostAddress::AnyIPv4, kFallbackPort);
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
    m_partialAnswers.remove(socket);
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
    buildPacket(mtm, rli, sk);
    const QList<QTcpSocket *> stations = m_stationList;
    for (QTcpSocket *socket : stations)
        if (socket->isOpen())
            send(socket);
}

void RLS_Server::sendDataToSocket(std::vector<TypeLib::MTM_Object> *mtm, std::vector<TypeLib::RLI> *rli,
                                  C1_MTM::Init_SK &sk, QTcpSocket *socket)
{
    journal::info(QStringLiteral("Отправлены данные на один сокет"));
    buildPacket(mtm, rli, sk);
    if (socket != nullptr && socket->isOpen())
        send(socket);
}

void RLS_Server::buildPacket(const std::vector<TypeLib::MTM_Object> *mtm, const std::vector<TypeLib::RLI> *rli,
                             const C1_MTM::Init_SK &sk)
{
    const std::size_t mtmCount = mtm ? std::min(mtm->size(), kMaxEntries) : 0;
    const std::size_t rliCount = rli ? std::min(rli->size(), kMaxEntries) : 0;

    const QString icPath = m_icPathSource ? m_icPathSource() : QString();
    const QDir icFolder = icPath.isEmpty() ? QDir::current() : QFileInfo(icPath).absoluteDir();
    QStringList paths;
    qint64 expected = qint64(sizeof(C1_RLS::PacketHeader)) + qint64(rliCount) * qint64(sizeof(TypeLib::RLI));
    for (std::size_t i = 0; i < mtmCount; ++i) {
        const TypeLib::MTM_Object &object = (*mtm)[i];
        const QString model = object.modelPath ? QString::fromStdString(*object.modelPath) : QString();
        paths.append(QDir::cleanPath(icFolder.absoluteFilePath(model)));
        expected += qint64(sizeof(C1_RLS::MtmEntryHead)) + std::max<qint64>(0, QFileInfo(paths.last()).size());
    }

    m_packetBuffer.clear();
    m_packetBuffer.reserve(int(std::min(expected, kMaxPacketBytes)));
    C1_RLS::PacketHeader header{};
    header.packetId = C1_RLS::kPacketId;
    header.packetLength = 0; // written last
    header.initSk = sk;
    header.stationCount = count16(std::size_t(m_stationList.size()));
    header.mtmCount = uint16_t(mtmCount);
    header.rliCount = uint16_t(rliCount);
    records::append(m_packetBuffer, header);
    for (std::size_t i = 0; i < mtmCount; ++i) {
        const TypeLib::MTM_Object &object = (*mtm)[i];
        const C1_RLS::MtmEntryHead head{object.carriageNumber, object.x, object.y, object.z};
        records::append(m_packetBuffer, head);
        appendModelFile(paths.at(int(i)));
    }
    const qint64 rliBytes = qint64(rliCount) * qint64(sizeof(TypeLib::RLI));
    if (rliBytes > kMaxPacketBytes - m_packetBuffer.size()) {
        journal::error(QStringLiteral("Пакет РЛС слишком велик: записи РЛИ не отправлены"));
        header.rliCount = 0;
        std::memcpy(m_packetBuffer.data() + offsetof(C1_RLS::PacketHeader, rliCount), &header.rliCount,
                    sizeof(header.rliCount));
    } else if (rliCount > 0) {
        m_packetBuffer.append(reinterpret_cast<const char *>(rli->data()), int(rliBytes));
    }
    const uint32_t length = uint32_t(m_packetBuffer.size());
    std::memcpy(m_packetBuffer.data() + offsetof(C1_RLS::PacketHeader, packetLength), &length, sizeof(length));
}

void RLS_Server::appendModelFile(const QString &path)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    journal::info(QStringLiteral("Открывается МТМ по пути... ") + path);
    if (!opened) {
        journal::error(QStringLiteral("Не удалось открыть МТМ по пути ") + path);
        return;
    }
    const int start = m_packetBuffer.size();
    const qint64 room = kMaxPacketBytes - start;
    const qint64 size = file.size();
    if (size > room) {
        journal::error(QStringLiteral("Не удалось открыть МТМ по пути ") + path);
        return;
    }
    // Read straight into the packet: one copy from the file, none through a temporary.
    qint64 got = 0;
    if (size > 0) {
        m_packetBuffer.resize(start + int(size));
        while (got < size) {
            const qint64 n = file.read(m_packetBuffer.data() + start + got, size - got);
            if (n <= 0)
                break;
            got += n;
        }
        m_packetBuffer.resize(start + int(got));
    }
    // A file that grew while being read, or has no size (a device): the rest, within the bound.
    while (got < room) {
        const QByteArray more = file.read(std::min(kReadStep, room - got));
        if (more.isEmpty())
            break;
        m_packetBuffer.append(more);
        got += more.size();
    }
}

void RLS_Server::send(QTcpSocket *socket)
{
    auto *sender = new Sender(socket, m_packetBuffer, this);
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

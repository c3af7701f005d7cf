#include "peers/controlagent/ControlAgent.h"

#include "peers/controlagent/Descriptors.h"
#include "peers/controlagent/ProgramGroup.h"
#include "protocols/RemoteControlMessage.h"

#include <QDateTime>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace {
// Programs remembered for "LST"; the oldest ended ones are forgotten beyond this.
constexpr int kMaxPrograms = 256;
constexpr int kTerminateGraceMs = 2000;
constexpr qint64 kReadChunk = 64 * 1024;
// Descriptors kept free for starting programs (pipes, the child's own) and for the agent's work.
constexpr int kDescriptorReserve = 16;
constexpr int kHouseKeepingMs = 1000;
} // namespace

ControlAgent::ControlAgent(const AgentOptions &options, QObject *parent)
    : QObject(parent), m_options(options), m_server(new QTcpServer(this)), m_house(new QTimer(this)), m_out(stdout)
{
    // One connection at a time: a client left pending stops the server's accepting until there
    // are descriptors for it, instead of accepting into a full table.
    m_server->setMaxPendingConnections(1);
    connect(m_server, &QTcpServer::newConnection, this, &ControlAgent::acceptClients);
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        // Qt has paused accepting; housekeeping resumes it once descriptors are free.
        m_server->pauseAccepting();
        if (!m_outOfDescriptors)
            print(QStringLiteral("cannot accept clients: %1; new clients wait").arg(m_server->errorString()));
        m_outOfDescriptors = true;
    });
    m_clock.start();
    m_house->setInterval(kHouseKeepingMs);
    connect(m_house, &QTimer::timeout, this, &ControlAgent::keepHouse);
    m_house->start();
}

ControlAgent::~ControlAgent()
{
    for (Program &p : m_programs) {
        if (p.process && p.process->state() != QProcess::NotRunning) {
            programgroup::kill(p.process);
            p.process->waitForFinished(1000);
        }
    }
}

bool ControlAgent::listen()
{
    if (!m_server->listen(m_options.address, m_options.port)) {
        print(QStringLiteral("cannot listen on %1:%2: %3")
                  .arg(m_options.address.toString(), QString::number(m_options.port), m_server->errorString()));
        return false;
    }
    QStringList allowed;
    for (const Subnet &subnet : m_options.allowed)
        allowed << subnet.first.toString() + QLatin1Char('/') + QString::number(subnet.second);
    print(QStringLiteral("listening on %1:%2, serving clients from %3")
              .arg(m_server->serverAddress().toString(), QString::number(m_server->serverPort()),
                   allowed.join(QStringLiteral(", "))));
    return true;
}

quint16 ControlAgent::port() const
{
    return m_server->serverPort();
}

void ControlAgent::print(const QString &line)
{
    m_out << line << '\n';
    m_out.flush();
}

bool ControlAgent::parseAllowed(const QString &text, QList<Subnet> &out, QString *error)
{
    out.clear();
    for (const QString &raw : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString entry = raw.trimmed();
        Subnet subnet;
        if (entry.contains(QLatin1Char('/'))) {
            subnet = QHostAddress::parseSubnet(entry);
        } else {
            subnet.first = QHostAddress(entry);
            subnet.second = subnet.first.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32;
        }
        if (subnet.first.isNull() || subnet.second < 0) {
            if (error)
                *error = QStringLiteral("\"%1\" is not an address or a subnet").arg(entry);
            return false;
        }
        out.append(subnet);
    }
    if (out.isEmpty() && error)
        *error = QStringLiteral("no address given");
    return !out.isEmpty();
}

bool ControlAgent::isAllowed(const QHostAddress &peer, const QList<Subnet> &allowed)
{
    bool isIpv4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&isIpv4);
    const QHostAddress address = isIpv4 ? QHostAddress(ipv4) : peer;
    for (const Subnet &subnet : allowed)
        if (address.isInSubnet(subnet))
            return true;
    return false;
}

bool ControlAgent::descriptorsRunOut()
{
    const int free = descriptors::freeCount();
    const bool out = free >= 0 && free < kDescriptorReserve;
    // Said once as they run out, and once when plenty are free again, not at every client between.
    if (out && !m_outOfDescriptors) {
        print(QStringLiteral("descriptors running out (%1 free): new clients wait until some are free").arg(free));
        m_outOfDescriptors = true;
    } else if (m_outOfDescriptors && (free < 0 || free >= 2 * kDescriptorReserve)) {
        print(QStringLiteral("descriptors free again (%1): accepting clients").arg(free));
        m_outOfDescriptors = false;
    }
    return out;
}

void ControlAgent::keepHouse()
{
    if (m_options.idleSeconds > 0) {
        const qint64 now = m_clock.elapsed();
        QList<QTcpSocket *> silent;
        for (auto it = m_heard.cbegin(); it != m_heard.cend(); ++it)
            if (now - it.value() >= qint64(m_options.idleSeconds) * 1000)
                silent.append(it.key());
        if (!silent.isEmpty())
            print(QStringLiteral("closing %1 client(s) silent for %2 s").arg(silent.size()).arg(m_options.idleSeconds));
        for (QTcpSocket *client : silent)
            dropClient(client);
    }
    if (!m_server->isListening())
        return;
    if (descriptorsRunOut()) {
        m_server->pauseAccepting();
        return;
    }
    m_server->resumeAccepting();
    acceptClients(); // one may be waiting since accepting stopped
}

void ControlAgent::dropClient(QTcpSocket *client)
{
    m_buffers.remove(client);
    m_heard.remove(client);
    if (m_buffers.size() < m_options.maxClients)
        m_atClientLimit = false;
    client->disconnect(this);
    client->abort();
    client->deleteLater();
}

void ControlAgent::acceptClients()
{
    while (m_server->hasPendingConnections()) {
        // Left pending, the connection holds the server off until housekeeping finds descriptors.
        if (descriptorsRunOut()) {
            m_server->pauseAccepting();
            return;
        }
        QTcpSocket *client = m_server->nextPendingConnection();
        if (client->state() != QAbstractSocket::ConnectedState || client->peerAddress().isNull()) {
            // Gone while it waited to be taken: nobody to serve or to refuse.
            client->deleteLater();
            continue;
        }
        const QString peer = client->peerAddress().toString() + QLatin1Char(':') + QString::number(client->peerPort());
        if (!isAllowed(client->peerAddress(), m_options.allowed)) {
            // Nothing is read from it: the protocol cannot tell a client from an intruder.
            print(QStringLiteral("client %1 refused: not an allowed address (--allow)").arg(peer));
            client->abort();
            client->deleteLater();
            continue;
        }
        if (m_buffers.size() >= m_options.maxClients) {
            if (!m_atClientLimit)
                print(QStringLiteral("client limit of %1 reached: further clients are closed until one leaves")
                          .arg(m_options.maxClients));
            m_atClientLimit = true;
            client->abort();
            client->deleteLater();
            continue;
        }
        print(QStringLiteral("client %1 connected").arg(peer));
        m_buffers.insert(client, QByteArray());
        m_heard.insert(client, m_clock.elapsed());
        connect(client, &QIODevice::readyRead, this, [this, client]() { readClient(client); });
        connect(client, &QAbstractSocket::disconnected, this, [this, client, peer]() {
            print(QStringLiteral("client %1 disconnected").arg(peer));
            m_buffers.remove(client);
            m_heard.remove(client);
            client->deleteLater();
            if (m_buffers.size() < m_options.maxClients)
                m_atClientLimit = false;
        });
    }
}

void ControlAgent::readClient(QTcpSocket *client)
{
    m_heard[client] = m_clock.elapsed();
    QByteArray replies;
    while (client->bytesAvailable() > 0) {
        QByteArray &buffer = m_buffers[client];
        buffer.append(client->read(kReadChunk));
        qint64 offset = 0;
        for (;;) {
            const remotecontrol::Decoded d = remotecontrol::decode(buffer.constData() + offset, buffer.size() - offset);
            if (d.status == remotecontrol::DecodeStatus::NeedMore)
                break;
            if (d.status == remotecontrol::DecodeStatus::Corrupt) {
                print(QStringLiteral("corrupt message (%1): client dropped").arg(d.reason));
                dropClient(client);
                return;
            }
            if (m_options.dumpBytes)
                print(QStringLiteral("received %1").arg(QString::fromLatin1(
                    QByteArray(buffer.constData() + offset, int(d.consumed)).toHex(' ').toUpper())));
            offset += d.consumed;
            handle(client, d.texts, replies);
        }
        buffer.remove(0, int(offset));
    }
    // Replies to messages that arrived together leave together.
    if (!replies.isEmpty())
        writeReplies(client, replies);
}

void ControlAgent::writeReplies(QTcpSocket *client, const QByteArray &replies)
{
    if (!m_options.splitCycle || replies.size() < 2) {
        client->write(replies);
        return;
    }
    const int at = 1 + (m_replyCount++ % (replies.size() - 1));
    client->write(replies.left(at));
    client->flush();
    const QByteArray rest = replies.mid(at);
    QTimer::singleShot(30, client, [client, rest]() { client->write(rest); });
}

void ControlAgent::handle(QTcpSocket *, const QStringList &message, QByteArray &replies)
{
    if (message.isEmpty()) {
        print(QStringLiteral("empty message ignored"));
        return;
    }
    const QString word = message.first();
    if (word == QLatin1String("LST")) {
        print(QStringLiteral("status requested"));
        replies += remotecontrol::encode(QStringList{QStringLiteral("LST")} + statusList());
        return;
    }
    if (word == QLatin1String("SYS") && message.size() >= 2) {
        startProgram(message.at(1));
    } else if (word == QLatin1String("AOF")) {
        closeAllPrograms();
    } else if (word == QLatin1String("RBT") || word == QLatin1String("PWR")) {
        powerCommand(word);
    } else {
        print(QStringLiteral("unknown command %1 ignored").arg(word));
        return;
    }
    if (m_options.acknowledge)
        replies += remotecontrol::encode({QStringLiteral("OK"), word});
}

void ControlAgent::startProgram(const QString &commandLine)
{
    const QStringList parts = QProcess::splitCommand(commandLine);
    // A newer start of the same command line replaces what is remembered of ended ones.
    for (int i = m_programs.size() - 1; i >= 0; --i) {
        if (m_programs[i].commandLine == commandLine && !m_programs[i].endState.isEmpty()) {
            delete m_programs[i].process;
            m_programs.removeAt(i);
        }
    }
    Program program;
    program.commandLine = commandLine;
    if (parts.isEmpty()) {
        program.endState = QStringLiteral("failed to start: empty command");
        print(QStringLiteral("start refused: empty command line"));
        m_programs.append(program);
        return;
    }
    QProcess *process = programgroup::newProgram(this);
    process->setProgram(parts.first());
    process->setArguments(parts.mid(1));
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    program.process = process;
    m_programs.append(program);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process](int code, QProcess::ExitStatus status) {
                for (Program &p : m_programs) {
                    if (p.process == process && p.endState.isEmpty()) {
                        p.endState = status == QProcess::CrashExit ? QStringLiteral("crashed")
                                                                   : QStringLiteral("finished (exit code %1)").arg(code);
                        print(QStringLiteral("program \"%1\" %2").arg(p.commandLine, p.endState));
                    }
                }
            });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        for (Program &p : m_programs) {
            if (p.process == process && p.endState.isEmpty()) {
                p.endState = QStringLiteral("failed to start");
                print(QStringLiteral("program \"%1\" failed to start: %2").arg(p.commandLine, process->errorString()));
            }
        }
    });
    // Each argument in brackets: what the program is given shows whole, whatever it holds.
    QString arguments;
    for (const QString &argument : parts.mid(1))
        arguments += QLatin1Char('[') + argument + QLatin1Char(']');
    print(QStringLiteral("starting \"%1\" (program %2, %3 arguments)").arg(commandLine, parts.first(), QString::number(parts.size() - 1)));
    print(QStringLiteral("  arguments: %1").arg(arguments));
    process->start();
    while (m_programs.size() > kMaxPrograms) {
        int victim = -1;
        for (int i = 0; i < m_programs.size() && victim < 0; ++i)
            victim = m_programs[i].endState.isEmpty() ? -1 : i;
        if (victim < 0)
            break;
        delete m_programs[victim].process;
        m_programs.removeAt(victim);
    }
}

void ControlAgent::closeAllPrograms()
{
    int running = 0;
    for (Program &p : m_programs) {
        if (!p.process || p.process->state() == QProcess::NotRunning)
            continue;
        ++running;
        programgroup::terminate(p.process);
        QProcess *process = p.process;
        QTimer::singleShot(kTerminateGraceMs, process, [process]() {
            if (process->state() != QProcess::NotRunning)
                programgroup::kill(process);
        });
    }
    print(QStringLiteral("closing all programs (%1 running)").arg(running));
}

void ControlAgent::powerCommand(const QString &word)
{
    const bool reboot = word == QLatin1String("RBT");
    if (!m_options.allowPower) {
        print(QStringLiteral("%1 requested: not allowed, only logged").arg(reboot ? "reboot" : "power off"));
        return;
    }
    print(QStringLiteral("%1 requested: carrying it out").arg(reboot ? "reboot" : "power off"));
    QProcess::startDetached(QStringLiteral("shutdown"),
                            {reboot ? QStringLiteral("-r") : QStringLiteral("-h"), QStringLiteral("now")});
}

QStringList ControlAgent::statusList() const
{
    QStringList list;
    for (const Program &p : m_programs) {
        list << p.commandLine << (p.endState.isEmpty() ? QStringLiteral("running") : p.endState);
    }
    return list;
}

// The control agent stand-in serves only the client addresses it is allowed: the protocol has no
// authentication, so an address outside the list is journalled and closed before a byte is read.

#include "peers/controlagent/ControlAgent.h"
#include "protocols/RemoteControlMessage.h"
#include "tests/support/Programs.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

#if !defined(Q_OS_WIN)
#include <sys/resource.h>
#endif

namespace {
constexpr int kTimeout = 20000;

/// A process whose program runs with at most fileLimit descriptors (0: the inherited limit).
class LimitedProcess : public QProcess {
public:
    int fileLimit = 0;
#if !defined(Q_OS_WIN)
protected:
    void setupChildProcess() override
    {
        if (fileLimit > 0) {
            const rlimit limit{rlim_t(fileLimit), rlim_t(fileLimit)};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    }
#endif
};

/// CPU time the process has used, in clock ticks; -1 where it cannot be told.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stat.readAll().split(')').value(1).split(' ');
    return fields.size() > 13 ? fields.at(12).toLongLong() + fields.at(13).toLongLong() : -1;
}

/// The controlagent program on a port the system chose.
struct Agent {
    LimitedProcess process;
    quint16 port = 0;
    QString output;

    bool start(const QStringList &arguments)
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(testprograms::program("controlagent"), QStringList{QStringLiteral("-p"), QStringLiteral("0")} + arguments);
        static const QRegularExpression listening(QStringLiteral("listening on [^ ]+:(\\d+)"));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kTimeout && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            output += QString::fromLocal8Bit(process.readAll());
            const QRegularExpressionMatch m = listening.match(output);
            if (m.hasMatch()) {
                port = quint16(m.captured(1).toUInt());
                return true;
            }
        }
        return false;
    }
    QString readOutput()
    {
        process.waitForReadyRead(50);
        output += QString::fromLocal8Bit(process.readAll());
        return output;
    }
    ~Agent()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
};

/// A non-loopback IPv4 address of this machine, or a null address.
QHostAddress outsideAddress()
{
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a;
    return {};
}
} // namespace

class TestControlAgent : public QObject {
    Q_OBJECT
private slots:
    void clientsByAddress_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("fromOutside"); // connect through a non-loopback address of this machine
        QTest::addColumn<bool>("served");
        QTest::newRow("loopback by default") << QStringList{} << false << true;
        QTest::newRow("other address refused by default")
            << QStringList{QStringLiteral("-a"), QStringLiteral("0.0.0.0")} << true << false;
        QTest::newRow("loopback outside the list")
            << QStringList{QStringLiteral("--allow"), QStringLiteral("10.1.2.3,192.0.2.0/24")} << false << false;
        QTest::newRow("loopback in the list")
            << QStringList{QStringLiteral("--allow"), QStringLiteral("10.1.2.3"), QStringLiteral("--allow"),
                           QStringLiteral("127.0.0.0/8")}
            << false << true;
        QTest::newRow("other address in the list")
            << QStringList{QStringLiteral("-a"), QStringLiteral("0.0.0.0"), QStringLiteral("--allow"),
                           QStringLiteral("0.0.0.0/0")}
            << true << true;
    }
    void clientsByAddress()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, fromOutside);
        QFETCH(bool, served);
        const QHostAddress outside = outsideAddress();
        if (fromOutside && outside.isNull())
            QSKIP("this machine has no non-loopback IPv4 address");
        Agent agent;
        QVERIFY2(agent.start(arguments), qPrintable(agent.output));
        QTcpSocket client;
        client.connectToHost(fromOutside ? outside : QHostAddress(QHostAddress::LocalHost), agent.port);
        QVERIFY(client.waitForConnected(kTimeout));
        client.write(remotecontrol::encode({QStringLiteral("LST")}));
        if (served) {
            QByteArray reply;
            QTRY_VERIFY_WITH_TIMEOUT((reply += client.readAll(),
                                      remotecontrol::decode(reply).status == remotecontrol::DecodeStatus::Complete),
                                     kTimeout);
            QCOMPARE(remotecontrol::decode(reply).texts.value(0), QStringLiteral("LST"));
            QVERIFY(!agent.readOutput().contains(QStringLiteral("refused")));
        } else {
            // Waited for on the socket itself, not through the event loop: a Windows client is not
            // always told of a close that comes while its first write is still under way (the
            // connection is gone, a read finds it at once, the close notice never comes).
            QVERIFY2(client.state() == QAbstractSocket::UnconnectedState || client.waitForDisconnected(kTimeout),
                     qPrintable(agent.readOutput()));
            QCOMPARE(client.readAll(), QByteArray());
            QTRY_VERIFY_WITH_TIMEOUT(agent.readOutput().contains(QStringLiteral("refused")), kTimeout);
            QVERIFY(!agent.output.contains(QStringLiteral("status requested")));
        }
    }

    void allowList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("inside");
        QTest::addColumn<QString>("outside");
        QTest::newRow("one address") << "10.0.0.5" << true << "10.0.0.5" << "10.0.0.6";
        QTest::newRow("subnet") << "10.1.0.0/16" << true << "10.1.200.3" << "10.2.0.1";
        QTest::newRow("IPv4 mapped into IPv6") << "10.0.0.5" << true << "::ffff:10.0.0.5" << "::1";
        QTest::newRow("IPv6") << "::1, fd00::/8" << true << "fd12::7" << "fe80::1";
        QTest::newRow("not an address") << "10.0.0.x" << false << "" << "";
        QTest::newRow("empty") << "" << false << "" << "";
    }
    void allowList()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, inside);
        QFETCH(QString, outside);
        QList<Subnet> allowed;
        QString error;
        QCOMPARE(ControlAgent::parseAllowed(text, allowed, &error), ok);
        QCOMPARE(error.isEmpty(), ok);
        if (!ok)
            return;
        QVERIFY(ControlAgent::isAllowed(QHostAddress(inside), allowed));
        QVERIFY(!ControlAgent::isAllowed(QHostAddress(outside), allowed));
    }

    // The command line is the client's text: a "%1" in it is said as sent, the count stays a count.
    void startLineKeepsTheCommandAsSent()
    {
        Agent agent;
        QVERIFY2(agent.start({}), qPrintable(agent.output));
        QTcpSocket client;
        client.connectToHost(QHostAddress(QHostAddress::LocalHost), agent.port);
        QVERIFY(client.waitForConnected(kTimeout));
        client.write(remotecontrol::encode({QStringLiteral("SYS"), QStringLiteral("sh -c \"exit 0\" %1 %2")}));
        const QString line = QStringLiteral("starting \"sh -c \"exit 0\" %1 %2\" (program sh, 4 arguments)");
        QTRY_VERIFY2_WITH_TIMEOUT(agent.readOutput().contains(line), qPrintable(agent.output), kTimeout);
    }

    // A program must not outlive its agent: an agent started again knows nothing of it and could
    // neither report nor close it. The program holds a connection to the test while it lives.
    void programsEndWithTheirAgent_data()
    {
        QTest::addColumn<bool>("throughShell");
        QTest::addColumn<bool>("killAgent");
        QTest::newRow("agent killed") << false << true;
        QTest::newRow("close all reaches what a program started") << true << false;
    }
    void programsEndWithTheirAgent()
    {
        QFETCH(bool, throughShell);
        QFETCH(bool, killAgent);
#if defined(Q_OS_WIN)
        if (throughShell)
            QSKIP("no POSIX shell on Windows to start a program's own child");
#endif
        QTcpServer watch;
        QVERIFY(watch.listen(QHostAddress(QHostAddress::LocalHost)));
#if defined(Q_OS_WIN)
        const QString suffix = QStringLiteral(".exe");
#else
        const QString suffix;
#endif
        const QString sleeper = testprograms::binDir() + QStringLiteral("/../tests/test_sleeper") + suffix
            + QStringLiteral(" 60 ") + QString::number(watch.serverPort());
        Agent agent;
        QVERIFY2(agent.start({}), qPrintable(agent.output));
        QTcpSocket client;
        client.connectToHost(QHostAddress(QHostAddress::LocalHost), agent.port);
        QVERIFY(client.waitForConnected(kTimeout));
        const QString command = throughShell ? QStringLiteral("sh -c \"%1 & wait\"").arg(sleeper) : sleeper;
        client.write(remotecontrol::encode({QStringLiteral("SYS"), command}));
        QTRY_VERIFY2_WITH_TIMEOUT(watch.hasPendingConnections(), qPrintable(agent.readOutput()), kTimeout);
        QTcpSocket *program = watch.nextPendingConnection();
        if (killAgent) {
            agent.process.kill();
            QVERIFY(agent.process.waitForFinished(kTimeout));
        } else {
            client.write(remotecontrol::encode({QStringLiteral("AOF"), QStringLiteral("0")}));
        }
        QTRY_COMPARE_WITH_TIMEOUT(program->state(), QAbstractSocket::UnconnectedState, kTimeout);
    }

    // Many idle clients, more than the descriptors allow, never stop the agent serving: it limits
    // its clients, closes silent ones, stops accepting while descriptors run out, says each once,
    // and does not spin meanwhile.
    void busyAgentStaysServing_data()
    {
        QTest::addColumn<int>("fileLimit");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("idleClients");
        QTest::addColumn<QString>("saidOnce");
        // As an operator saw it, with the agent's defaults (silent clients closed after 10 s).
        QTest::newRow("120 idle clients under 100 descriptors") << 100 << QStringList{} << 120
                                                                 << QStringLiteral("client limit of 32 reached");
        QTest::newRow("descriptors run out before the client limit")
            << 40 << QStringList{QStringLiteral("--idle-seconds"), QStringLiteral("2"), QStringLiteral("--max-clients"), QStringLiteral("100")}
            << 60 << QStringLiteral("descriptors running out");
        QTest::newRow("client limit without a descriptor limit")
            << 0 << QStringList{QStringLiteral("--idle-seconds"), QStringLiteral("2"), QStringLiteral("--max-clients"), QStringLiteral("4")}
            << 6 << QStringLiteral("client limit of 4 reached");
    }
    void busyAgentStaysServing()
    {
        QFETCH(int, fileLimit);
        QFETCH(QStringList, arguments);
        QFETCH(int, idleClients);
        QFETCH(QString, saidOnce);
#if defined(Q_OS_WIN)
        if (fileLimit > 0)
            QSKIP("Windows sets no small per-process limit on sockets to run out of");
#endif
        Agent agent;
        agent.process.fileLimit = fileLimit;
        QVERIFY2(agent.start(arguments), qPrintable(agent.output));
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < idleClients; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), agent.port);
        }
        QTest::qWait(300);
        const qint64 before = cpuTicks(agent.process.processId());
        QTest::qWait(1500);
        const qint64 after = cpuTicks(agent.process.processId());
        // A spinning agent uses all of those 1.5 s (150 ticks at the usual 100 a second).
        if (before >= 0 && after >= 0)
            QVERIFY2(after - before < 50, qPrintable(QString::number(after - before)));

        // A client that asks is answered, once the silent ones have been closed if need be.
        QElapsedTimer clock;
        clock.start();
        bool answered = false;
        while (!answered && clock.elapsed() < kTimeout) {
            QTcpSocket asking;
            asking.connectToHost(QHostAddress(QHostAddress::LocalHost), agent.port);
            if (asking.waitForConnected(2000)) {
                asking.write(remotecontrol::encode({QStringLiteral("LST")}));
                answered = asking.waitForReadyRead(1500) && asking.readAll().size() >= 14;
            }
        }
        QVERIFY2(answered, qPrintable(agent.readOutput()));
        QCOMPARE(agent.readOutput().count(saidOnce), 1);
    }

    // ORVEX asks every second: a client that asks stays, one that falls silent is closed.
    void silentClientsAreClosed()
    {
        Agent agent;
        QVERIFY2(agent.start({QStringLiteral("--idle-seconds"), QStringLiteral("1")}), qPrintable(agent.output));
        QTcpSocket silent, asking;
        silent.connectToHost(QHostAddress(QHostAddress::LocalHost), agent.port);
        asking.connectToHost(QHostAddress(QHostAddress::LocalHost), agent.port);
        QVERIFY(silent.waitForConnected(kTimeout) && asking.waitForConnected(kTimeout));
        int answers = 0;
        QObject::connect(&asking, &QIODevice::readyRead, &asking, [&] { answers += asking.readAll().size() >= 14; });
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3500) {
            asking.write(remotecontrol::encode({QStringLiteral("LST")}));
            QTest::qWait(300);
        }
        QCOMPARE(silent.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(asking.state(), QAbstractSocket::ConnectedState);
        QVERIFY(answers >= 5);
        QVERIFY2(agent.readOutput().contains(QStringLiteral("closing 1 client(s) silent for 1 s")), qPrintable(agent.output));
    }

    void badAllowListStopsTheAgent()
    {
        QProcess agent;
        agent.start(testprograms::program("controlagent"),
                    {QStringLiteral("-p"), QStringLiteral("0"), QStringLiteral("--allow"), QStringLiteral("nowhere")});
        QVERIFY(agent.waitForFinished(kTimeout));
        QCOMPARE(agent.exitCode(), 2);
    }
};

QTEST_MAIN(TestControlAgent)
#include "tst_controlagent.moc"

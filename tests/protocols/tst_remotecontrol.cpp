// The remote-control message format and connections: the decoder's bounds, and loopback exchanges
// with the real control-agent program and with hostile peers.

#include "protocols/RemoteControlConnection.h"
#include "protocols/RemoteControlMessage.h"
#include "tests/support/AgentSupport.h"

#include <QDataStream>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using remotecontrol::DecodeStatus;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray qtEncoded(const QStringList &texts)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_13);
    out << texts;
    return bytes;
}

QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, reinterpret_cast<uchar *>(b.data()));
    return b;
}

/// Connects a creator to an address and returns the ready connection (null on failure).
RemoteControlConnection *connectTo(RemoteControlConnectionCreator &creator, const QHostAddress &address, quint16 port)
{
    QSignalSpy ready(&creator, &RemoteControlConnectionCreator::connection_ready);
    creator.connectToAgent(address, port);
    if (!ready.wait(20000) && ready.isEmpty())
        return nullptr;
    return ready.first().first().value<RemoteControlConnection *>();
}

/// The real agent with one ready connection to it.
struct AgentSession {
    conntest::AgentProcess agent;
    RemoteControlConnectionCreator creator;
    RemoteControlConnection *c = nullptr;
    explicit AgentSession(const QStringList &arguments = {}) : agent(arguments) {}
    bool open()
    {
        if (agent.waitReady())
            c = connectTo(creator, agent.address(), agent.port());
        return c != nullptr;
    }
};

/// A peer in this process that plays a (possibly hostile) agent.
struct FakeAgent {
    QTcpServer server;
    QTcpSocket *client = nullptr;
    FakeAgent() { server.listen(QHostAddress::LocalHost, 0); }
    bool accept()
    {
        for (int i = 0; i < 1000 && !client && !server.hasPendingConnections(); ++i)
            QTest::qWait(10);
        if (!client)
            client = server.nextPendingConnection();
        return client != nullptr;
    }
    void send(const QByteArray &bytes)
    {
        client->write(bytes);
        client->flush();
    }
};

} // namespace

Q_DECLARE_METATYPE(RemoteControlConnection *)
Q_DECLARE_METATYPE(QHostAddress)

class TestRemoteControl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<RemoteControlConnection *>();
        qRegisterMetaType<QHostAddress>();
        QVERIFY(QFile::exists(testprograms::program("controlagent")));
    }

    // ---------------------------------------------------------------- format
    void encodesTheWireBytes_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("status query") << QStringList{"LST"} << hex("00 00 00 01 00 00 00 06 00 4C 00 53 00 54");
        QTest::newRow("close all") << QStringList{"AOF", "0"}
                                   << hex("00000002 00000006 0041004F0046 00000002 0030");
        QTest::newRow("no texts") << QStringList{} << hex("00000000");
        QTest::newRow("null text") << QStringList{QString()} << hex("00000001 FFFFFFFF");
        QTest::newRow("cyrillic") << QStringList{QStringLiteral("Я")} << hex("00000001 00000002 042F");
    }
    void encodesTheWireBytes()
    {
        QFETCH(QStringList, texts);
        QFETCH(QByteArray, bytes);
        QCOMPARE(remotecontrol::encode(texts), bytes);
        QCOMPARE(qtEncoded(texts), bytes);
        const auto d = remotecontrol::decode(bytes);
        QCOMPARE(int(d.status), int(DecodeStatus::Complete));
        QCOMPARE(d.consumed, qint64(bytes.size()));
        QCOMPARE(d.texts, texts);
        if (!texts.isEmpty() && texts.first().isNull())
            QVERIFY(d.texts.first().isNull());
    }

    void partialMessagesWaitAtEveryOffset()
    {
        const QByteArray message =
            qtEncoded({"LST", "C:/Tarvik/Launcher/Launcher.exe -g //10.0.0.5/Projects/a.xml", "running", QString(), ""});
        for (int k = 0; k < message.size(); ++k) {
            const auto d = remotecontrol::decode(message.left(k));
            QVERIFY2(d.status == DecodeStatus::NeedMore, qPrintable(QString::number(k)));
            QVERIFY(d.texts.isEmpty());
        }
        const auto whole = remotecontrol::decode(message + message.left(3));
        QCOMPARE(int(whole.status), int(DecodeStatus::Complete));
        QCOMPARE(whole.consumed, qint64(message.size()));
    }

    void boundsRefuseHostileLengths_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        const int corrupt = int(DecodeStatus::Corrupt);
        const int more = int(DecodeStatus::NeedMore);
        const int complete = int(DecodeStatus::Complete);
        QTest::newRow("count 0x20000000") << u32(0x20000000) << corrupt;
        QTest::newRow("count 0xFFFFFFFF") << u32(0xFFFFFFFF) << corrupt;
        QTest::newRow("count 4097") << u32(4097) << corrupt;
        QTest::newRow("count 4096 waits") << u32(4096) << more;
        QTest::newRow("text 0x7FFFFFFE") << u32(1) + u32(0x7FFFFFFE) << corrupt;
        QTest::newRow("text 0xFFFFFFFE") << u32(1) + u32(0xFFFFFFFE) << corrupt;
        QTest::newRow("odd length") << u32(1) + u32(3) + QByteArray(3, 'x') << corrupt;
        const quint32 largest = quint32(remotecontrol::kMaxMessageBytes - 8);
        QTest::newRow("largest text waits") << u32(1) + u32(largest) << more;
        QTest::newRow("largest text") << u32(1) + u32(largest) + QByteArray(int(largest), 'a') << complete;
        QTest::newRow("one unit over") << u32(1) + u32(largest + 2) << corrupt;
        // The bound counts the length fields still to come.
        QTest::newRow("text leaves no room") << u32(2) + u32(largest) << corrupt;
    }
    void boundsRefuseHostileLengths()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QCOMPARE(int(remotecontrol::decode(bytes).status), status);
    }

    void decodesWhatQtWrites()
    {
        // Mixed lists as the agents' own Qt code writes them decode to the same texts.
        QStringList texts;
        for (int i = 0; i < 300; ++i)
            texts << (i % 7 == 0 ? QString() : QString(i % 13, QChar(0x410 + i % 32)));
        const auto d = remotecontrol::decode(qtEncoded(texts));
        QCOMPARE(int(d.status), int(DecodeStatus::Complete));
        QCOMPARE(d.texts, texts);
    }

    // ---------------------------------------------------------------- the real agent
    void statusQueryAndEmptyReplyWithTheAgent()
    {
        AgentSession session({QStringLiteral("--dump")});
        QVERIFY(session.open());
        RemoteControlConnection *c = session.c;
        conntest::AgentProcess &agent = session.agent;
        QCOMPARE(c->peerAddress(), agent.address());
        QSignalSpy status(c, &RemoteControlConnection::program_status_received);
        c->queryStatus();
        QVERIFY(status.wait(10000));
        // Nothing started yet: "LST" alone, an empty list.
        QCOMPARE(status.first().first().toStringList(), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(agent.output().contains("received 00 00 00 01 00 00 00 06 00 4C 00 53 00 54"), 10000);
    }

    void splitRepliesAreEmittedOnceAtEveryOffset()
    {
        AgentSession session({QStringLiteral("--split-replies")});
        QVERIFY(session.open());
        RemoteControlConnection *c = session.c;
        QSignalSpy status(c, &RemoteControlConnection::program_status_received);
        c->startProgram(conntest::sleepCommand(30));
        const QStringList expected{conntest::sleepCommand(30), QStringLiteral("running")};
        const int replyBytes = remotecontrol::encode(QStringList{"LST"} + expected).size();
        // The agent splits its n-th reply at byte n: one query per offset covers them all.
        for (int k = 1; k < replyBytes; ++k) {
            c->queryStatus();
            QVERIFY2(status.wait(10000) || status.size() == k, qPrintable(QString::number(k)));
            QCOMPARE(status.size(), k);
            QCOMPARE(status.last().first().toStringList(), expected);
        }
        QTest::qWait(100);
        QCOMPARE(status.size(), replyBytes - 1);
        // The close takes effect when the program has ended: at once after SIGTERM, only after the
        // agent's grace on Windows (a console program has no window for WM_CLOSE). Ask until then.
        c->closeAllPrograms();
        QVERIFY(QTest::qWaitFor(
            [&] {
                const int before = status.size();
                c->queryStatus();
                return QTest::qWaitFor([&] { return status.size() > before; }, 5000)
                       && status.last().first().toStringList().value(1) != QLatin1String("running");
            },
            15000));
    }

    void twoRepliesInOneBlockAreBothEmitted()
    {
        AgentSession session;
        QVERIFY(session.open());
        RemoteControlConnection *c = session.c;
        QSignalSpy status(c, &RemoteControlConnection::program_status_received);
        // Two queries in one write: the agent answers both in one write.
        c->socket()->write(remotecontrol::encode({"LST"}) + remotecontrol::encode({"LST"}));
        QTRY_COMPARE_WITH_TIMEOUT(status.size(), 2, 10000);

        // The same from a peer that certainly sends one block.
        FakeAgent fake;
        RemoteControlConnection *f = connectTo(session.creator, QHostAddress::LocalHost, fake.server.serverPort());
        QVERIFY(f && fake.accept());
        QSignalSpy fakeStatus(f, &RemoteControlConnection::program_status_received);
        fake.send(remotecontrol::encode({"LST", "a", "running"}) + remotecontrol::encode({"LST", "b", "stopped"}));
        QTRY_COMPARE_WITH_TIMEOUT(fakeStatus.size(), 2, 10000);
        QCOMPARE(fakeStatus.at(1).first().toStringList(), (QStringList{"b", "stopped"}));
    }

    void otherRepliesAreJournalled()
    {
        conntest::RecordingLog log;
        AgentSession session({QStringLiteral("--acknowledge")});
        QVERIFY(session.open());
        RemoteControlConnection *c = session.c;
        conntest::AgentProcess &agent = session.agent;
        QSignalSpy status(c, &RemoteControlConnection::program_status_received);
        c->closeAllPrograms();
        const QString line = QStringLiteral("E [ORVEX] Не удается разобрать входящие данные от IP 127.0.0.1");
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(line), 10000);
        QVERIFY(log.contains(QStringLiteral("[ORVEX] Вызвана команда закрыть все exe у IP 127.0.0.1")));
        QCOMPARE(status.size(), 0);
        const QString quick = conntest::quickCommand();
        const QStringList parts = QProcess::splitCommand(quick);
        c->startProgram(quick);
        QTRY_VERIFY_WITH_TIMEOUT(log.count(line) == 2, 10000);
        QVERIFY(log.contains(QStringLiteral("[ORVEX] Отправка команды %1 к IP 127.0.0.1").arg(quick)));
        const QString started = QStringLiteral("starting \"%1\" (program %2, %3 arguments)")
                                    .arg(quick, parts.first(), QString::number(parts.size() - 1));
        QTRY_VERIFY_WITH_TIMEOUT(agent.output().contains(started), 10000);
        // Reboot and power off are only logged by the agent without its option.
        c->reboot();
        c->powerOff();
        QTRY_VERIFY_WITH_TIMEOUT(agent.output().contains("power off requested: not allowed, only logged"), 10000);
        QVERIFY(agent.output().contains("reboot requested: not allowed, only logged"));
    }

    void agentNeverUsesAShell()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("made-by-shell"));
        AgentSession session;
        QVERIFY(session.open());
        RemoteControlConnection *c = session.c;
        QSignalSpy status(c, &RemoteControlConnection::program_status_received);
        #if defined(Q_OS_WIN)
        const QString line = conntest::quickCommand() + QStringLiteral(" & copy nul ") + QDir::toNativeSeparators(marker);
#else
        const QString line = QStringLiteral("true ; touch ") + marker;
#endif
        c->startProgram(line);
        c->queryStatus();
        QVERIFY(status.wait(10000));
        QCOMPARE(status.last().first().toStringList().value(0), line);
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker));
    }

    // ---------------------------------------------------------------- hostile peers
    void hostileLengthPrefixesDropTheConnection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("count 0x20000000") << u32(0x20000000);
        QTest::newRow("count 0xFFFFFFFF") << u32(0xFFFFFFFF);
        QTest::newRow("text 0x7FFFFFFE") << u32(1) + u32(0x7FFFFFFE) + QByteArray(64, 'x');
        QTest::newRow("after a good reply") << remotecontrol::encode({"LST"}) + u32(0x10000000);
    }
    void hostileLengthPrefixesDropTheConnection()
    {
        QFETCH(QByteArray, bytes);
        conntest::RecordingLog log;
        FakeAgent fake;
        RemoteControlConnectionCreator creator;
        RemoteControlConnection *c = connectTo(creator, QHostAddress::LocalHost, fake.server.serverPort());
        QVERIFY(c && fake.accept());
        QSignalSpy errors(c, &RemoteControlConnection::error_occured);
        QSignalSpy status(c, &RemoteControlConnection::program_status_received);
        const qint64 before = conntest::residentKiB();
        for (int i = 0; i < 8 && c->socket()->state() == QAbstractSocket::ConnectedState; ++i) {
            fake.send(bytes);
            QTest::qWait(20);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
        QCOMPARE(c->socket()->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(qAbs(conntest::residentKiB() - before) < 64 * 1024);
        QVERIFY(status.size() <= 1);
        // Later sends are skipped silently.
        c->queryStatus();
    }

    void floodOfValidMessagesKeepsMemoryFlat()
    {
        FakeAgent fake;
        RemoteControlConnectionCreator creator;
        RemoteControlConnection *c = connectTo(creator, QHostAddress::LocalHost, fake.server.serverPort());
        QVERIFY(c && fake.accept());
        QSignalSpy status(c, &RemoteControlConnection::program_status_received);
        const QByteArray one = remotecontrol::encode({"LST", QString(1000, 'x'), "running"});
        QByteArray block;
        for (int i = 0; i < 100; ++i)
            block += one;
        const qint64 before = conntest::residentKiB();
        for (int i = 0; i < 50; ++i)
            fake.send(block);
        QTRY_COMPARE_WITH_TIMEOUT(status.size(), 5000, 30000);
        QVERIFY(qAbs(conntest::residentKiB() - before) < 64 * 1024);
    }

    void failedAttemptOnlyReportsTheAddress()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        RemoteControlConnectionCreator creator;
        QSignalSpy failed(&creator, &RemoteControlConnectionCreator::error_occured);
        QSignalSpy ready(&creator, &RemoteControlConnectionCreator::connection_ready);
        creator.connectToAgent(QHostAddress::LocalHost, port);
        // Counted, not awaited: a refusal may already be reported from inside the call.
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QCOMPARE(failed.first().first().value<QHostAddress>(), QHostAddress(QHostAddress::LocalHost));
        QVERIFY(ready.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(creator.pendingCount(), 0, 20000);
    }
};

QTEST_GUILESS_MAIN(TestRemoteControl)
#include "tst_remotecontrol.moc"

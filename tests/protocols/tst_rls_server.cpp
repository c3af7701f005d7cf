// The RLS server over loopback with real station sockets.

#include "protocols/RLS_Server.h"
#include "tests/protocols/JournalCapture.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <thread>

#if !defined(Q_OS_WIN)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr int kTimeout = 20000;

QByteArray answerBytes(uint16_t icId, uint16_t got)
{
    C1_IC::IC ic{C1_IC::kPacketId, 14, icId, got, 0, 0, 0};
    QByteArray bytes;
    records::append(bytes, ic);
    return bytes;
}

/// The socket a spied signal carried, by its address only: a gone station's socket is freed, and
/// QVariant::value would look into the freed object.
QTcpSocket *socketIn(const QVariant &argument)
{
    return *static_cast<QTcpSocket *const *>(argument.constData());
}

uint32_t lengthOf(const QByteArray &packet)
{
    uint32_t length = 0;
    std::memcpy(&length, packet.constData() + 2, 4);
    return length;
}

/// One station connected to the server, with the server-side socket it was given.
struct Station {
    std::unique_ptr<QTcpSocket> client{new QTcpSocket};
    QTcpSocket *serverSide = nullptr;
    QByteArray received;

    /// Reads until exactly n more bytes have arrived; false on time-out or extra bytes.
    bool receive(int n)
    {
        const int want = received.size() + n;
        QElapsedTimer t;
        t.start();
        // The server runs in this thread: wait with the event loop turning.
        while (received.size() < want && t.elapsed() < kTimeout) {
            received.append(client->readAll());
            if (received.size() < want)
                QTest::qWait(2);
        }
        return received.size() == want;
    }
    void answer(const QByteArray &bytes)
    {
        client->write(bytes);
        client->flush();
    }
};
} // namespace

class TestRlsServer : public QObject {
    Q_OBJECT

    std::unique_ptr<RLS_Server> server;
    std::unique_ptr<JournalCapture> journalLines;
    C1_MTM::Init_SK sk{};

    std::unique_ptr<Station> connectStation(bool addToList = true)
    {
        auto station = std::make_unique<Station>();
        QSignalSpy added(server.get(), &RLS_Server::addedNewConnection);
        station->client->connectToHost(QHostAddress::LocalHost, server->serverPort());
        if (!added.wait(kTimeout) && added.isEmpty())
            return nullptr;
        if (station->client->state() != QAbstractSocket::ConnectedState &&
            !QTest::qWaitFor([&] { return station->client->state() == QAbstractSocket::ConnectedState; }, kTimeout))
            return nullptr;
        station->serverSide = added.first().first().value<QTcpSocket *>();
        if (addToList)
            server->addToMain(station->serverSide);
        return station;
    }

    /// A station in the list that has received the 69-byte packet of an empty scene.
    std::unique_ptr<Station> stationWithFirstPacket()
    {
        auto station = connectStation();
        if (!station)
            return nullptr;
        std::vector<TypeLib::MTM_Object> mtm;
        std::vector<TypeLib::RLI> rli;
        server->sendDataToAllSockets(&mtm, &rli, sk);
        if (!station->receive(69))
            return nullptr;
        return station;
    }

private slots:
    void initTestCase() { qRegisterMetaType<QTcpSocket *>(); }
    void init()
    {
        journalLines = std::make_unique<JournalCapture>();
        server = std::make_unique<RLS_Server>(0);
        QVERIFY2(server->isListening(), "the server could not listen on loopback");
        sk = C1_MTM::Init_SK{{0.1, 0.2, 3.0}, {0.4, 0.5, 6.0}, 0.7, 1};
    }
    void cleanup()
    {
        server.reset();
        journalLines.reset();
    }

    void emptyListBuildsNothing()
    {
        std::vector<TypeLib::MTM_Object> mtm;
        std::vector<TypeLib::RLI> rli;
        server->sendDataToAllSockets(&mtm, &rli, sk);
        QVERIFY(server->packetBuffer().isEmpty());
        QVERIFY(journalLines->lines().isEmpty());
    }

    void fourResendsThenDropAtTheFifth()
    {
        auto station = stationWithFirstPacket();
        QVERIFY(station);
        int answers = 0;
        connect(server.get(), &RLS_Server::rlsStateChanged, this, [&] { ++answers; });
        QSignalSpy states(server.get(), &RLS_Server::socketStateChanged);
        // The drop is reported while the station is still connected; the socket closes afterwards.
        struct Drop {
            QString address;
            int count;
            bool open;
            int statesBefore;
        };
        QList<Drop> drops;
        connect(server.get(), &RLS_Server::stationDropped, this, [&](const QString &address, int count) {
            drops.append({address, count, station->serverSide->state() == QAbstractSocket::ConnectedState,
                          int(states.size())});
        });
        // Each answer is reported before the server acts on it: the counter is still the old one.
        QList<int> countersSeen;
        connect(server.get(), &RLS_Server::rlsStateChanged, this,
                [&](C1_IC::IC &, QTcpSocket *s) { countersSeen.append(server->answerCounter(s)); });
        for (int i = 1; i <= 4; ++i) {
            station->answer(answerBytes(7, 0));
            QVERIFY2(station->receive(69), qPrintable(QStringLiteral("resend %1").arg(i)));
            QCOMPARE(server->answerCounter(station->serverSide), i);
        }
        QVERIFY(drops.isEmpty());
        station->answer(answerBytes(7, 0));
        QTRY_COMPARE_WITH_TIMEOUT(station->client->state(), QAbstractSocket::UnconnectedState, kTimeout);
        QCOMPARE(answers, 5);
        QCOMPARE(countersSeen, (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(drops.size(), 1);
        QCOMPARE(drops[0].address, QStringLiteral("127.0.0.1"));
        QCOMPARE(drops[0].count, 5);
        QVERIFY(drops[0].open);
        QCOMPARE(drops[0].statesBefore, 0);
        QVERIFY(!states.isEmpty());
        QCOMPARE(states.first().at(1).toBool(), false);
        station->received.append(station->client->readAll());
        QCOMPARE(station->received.size(), 5 * 69); // no fifth resend
    }

    void confirmedStationIsNeverResent()
    {
        auto station = stationWithFirstPacket();
        QVERIFY(station);
        std::vector<TypeLib::MTM_Object> mtm;
        std::vector<TypeLib::RLI> rli;
        int answers = 0;
        connect(server.get(), &RLS_Server::rlsStateChanged, this, [&] { ++answers; });
        QSignalSpy drops(server.get(), &RLS_Server::stationDropped);
        QByteArray stream = answerBytes(3, 1);
        for (int i = 0; i < 7; ++i)
            stream += answerBytes(3, 0);
        station->answer(stream);
        QTRY_COMPARE_WITH_TIMEOUT(answers, 8, kTimeout);
        QCOMPARE(server->answerCounter(station->serverSide), -1);
        // A packet of another length sent now is the next thing the station sees.
        rli.push_back(TypeLib::RLI{1, 2, 3, 4, 5, 6, 1, 9});
        server->sendDataToSocket(&mtm, &rli, sk, station->serverSide);
        QVERIFY(station->receive(69 + 51));
        QCOMPARE(lengthOf(station->received.mid(69)), 120u);
        QVERIFY(drops.isEmpty());
    }

    void answersSplitOverReadsAndSeveralInOneRead()
    {
        auto station = connectStation();
        QVERIFY(station);
        QList<uint16_t> ids;
        connect(server.get(), &RLS_Server::rlsStateChanged, this,
                [&](C1_IC::IC &ic, QTcpSocket *) { ids.append(ic.icId); });
        uint16_t id = 100;
        for (int cut = 1; cut < 14; ++cut) {
            const QByteArray first = answerBytes(id, 1);
            const QByteArray second = answerBytes(uint16_t(id + 1), 1);
            station->answer(first.left(cut));
            QTRY_COMPARE_WITH_TIMEOUT(server->pendingAnswerBytes(station->serverSide), cut, kTimeout);
            QCOMPARE(ids.size(), int(id - 100));
            station->answer(first.mid(cut) + second);
            QTRY_COMPARE_WITH_TIMEOUT(ids.size(), int(id - 100) + 2, kTimeout);
            QCOMPARE(server->pendingAnswerBytes(station->serverSide), 0);
            id = uint16_t(id + 2);
        }
        QList<uint16_t> expected;
        for (uint16_t i = 100; i < id; ++i)
            expected.append(i);
        QCOMPARE(ids, expected);
    }

    void twoConnectionsFromOneAddressLeaveTogether()
    {
        auto a = connectStation();
        auto b = connectStation();
        auto c = connectStation(false);
        QVERIFY(a && b && c);
        QCOMPARE(server->stationList().size(), 2);
        QSignalSpy states(server.get(), &RLS_Server::socketStateChanged);
        a->client->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty(), kTimeout);
        QCOMPARE(socketIn(states.first().at(0)), a->serverSide);
        QVERIFY(server->stationList().isEmpty());
        // The other connection is still there and may be added again.
        server->addToMain(c->serverSide);
        QCOMPARE(server->stationList().size(), 1);
    }

    void packetLayoutWithModelsAndMissingFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("models"));
        QFile model(dir.filePath(QStringLiteral("models/a.mtm")));
        QVERIFY(model.open(QIODevice::WriteOnly));
        const QByteArray modelBytes = QByteArray("MODEL-BYTES-") + QByteArray(100, '\x07');
        model.write(modelBytes);
        model.close();
        const QString icPath = dir.filePath(QStringLiteral("ic1.xml"));
        server->setIcPathSource([icPath] { return icPath; });

        auto station = connectStation();
        QVERIFY(station);
        const std::string present = "models/a.mtm", missing1 = "models/none.mtm", missing2 = "gone/x.mtm";
        std::vector<TypeLib::MTM_Object> mtm{{11, 1.5, 2.5, 3.5, &missing1},
                                             {12, 4.0, 5.0, 6.0, &present},
                                             {13, 7.0, 8.0, 9.0, &missing2}};
        std::vector<TypeLib::RLI> rli{{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 1, 0xBEEF}};
        server->sendDataToAllSockets(&mtm, &rli, sk);
        const int expected = 69 + 3 * 26 + modelBytes.size() + 51;
        QVERIFY(station->receive(expected));
        const QByteArray &p = station->received;
        QCOMPARE(lengthOf(p), uint32_t(expected));

        C1_RLS::PacketHeader head{};
        QVERIFY(records::read(p.constData(), std::size_t(p.size()), head));
        QCOMPARE(uint16_t(head.packetId), uint16_t(0x1601));
        QCOMPARE(uint16_t(head.stationCount), uint16_t(1));
        QCOMPARE(uint16_t(head.mtmCount), uint16_t(3));
        QCOMPARE(uint16_t(head.rliCount), uint16_t(1));
        QCOMPARE(QByteArray(p.constData() + 6, 57),
                 QByteArray(reinterpret_cast<const char *>(&sk), 57));
        C1_RLS::MtmEntryHead e{};
        QVERIFY(records::readAt(p.constData(), std::size_t(p.size()), 69, e));
        QCOMPARE(uint16_t(e.carriageNumber), uint16_t(11));
        QCOMPARE(double(e.x), 1.5);
        QVERIFY(records::readAt(p.constData(), std::size_t(p.size()), 69 + 26, e));
        QCOMPARE(uint16_t(e.carriageNumber), uint16_t(12));
        QCOMPARE(p.mid(69 + 52, modelBytes.size()), modelBytes);
        QVERIFY(records::readAt(p.constData(), std::size_t(p.size()), 69 + 52 + std::size_t(modelBytes.size()), e));
        QCOMPARE(uint16_t(e.carriageNumber), uint16_t(13));
        TypeLib::RLI r{};
        QVERIFY(records::readAt(p.constData(), std::size_t(p.size()), std::size_t(expected - 51), r));
        QCOMPARE(uint16_t(r.imitatorNumber), uint16_t(0xBEEF));
        QCOMPARE(uint8_t(r.allIc), uint8_t(1));

        QCOMPARE(journalLines->matching(QStringLiteral("E Не удалось открыть МТМ по пути ")).size(), 2);
        QCOMPARE(journalLines->matching(QStringLiteral("I Открывается МТМ по пути... ")).size(), 3);
        QVERIFY(journalLines->lines().contains(QStringLiteral("I Открывается МТМ по пути... ") +
                                                QDir::cleanPath(dir.filePath(QStringLiteral("models/a.mtm")))));
        QCOMPARE(journalLines->lines().first(), QStringLiteral("I Отправлены данные ко всем РЛС"));
        // The journal line of the send comes once the station has its bytes.
        QTRY_VERIFY_WITH_TIMEOUT(!journalLines->matching(QStringLiteral("I Данные были отправлены к 127.0.0.1")).isEmpty(),
                                 kTimeout);
    }

    void shortPacketAfterALongOne()
    {
        QTemporaryDir dir;
        QFile model(dir.filePath(QStringLiteral("big.mtm")));
        QVERIFY(model.open(QIODevice::WriteOnly));
        model.write(QByteArray(5000, 'x'));
        model.close();
        server->setIcPathSource([&dir] { return dir.filePath(QStringLiteral("ic.xml")); });
        auto station = connectStation();
        QVERIFY(station);
        const std::string path = "big.mtm";
        std::vector<TypeLib::MTM_Object> mtm{{1, 0, 0, 0, &path}};
        std::vector<TypeLib::RLI> rli;
        server->sendDataToAllSockets(&mtm, &rli, sk);
        QVERIFY(station->receive(69 + 26 + 5000));
        mtm.clear();
        server->sendDataToSocket(&mtm, &rli, sk, station->serverSide);
        QCOMPARE(server->packetBuffer().size(), 69);
        QVERIFY(station->receive(69));
        QCOMPARE(lengthOf(station->received.mid(69 + 26 + 5000)), 69u);
    }

    void sendsToOneStationDoNotInterleave()
    {
        // A resend queued while a large packet is still going out follows it whole.
        QTemporaryDir dir;
        QFile model(dir.filePath(QStringLiteral("m.mtm")));
        QVERIFY(model.open(QIODevice::WriteOnly));
        model.write(QByteArray(3 * int(Sender::kSliceBytes) + 17, 'm'));
        model.close();
        server->setIcPathSource([&dir] { return dir.filePath(QStringLiteral("ic.xml")); });
        auto station = connectStation();
        QVERIFY(station);
        const std::string path = "m.mtm";
        std::vector<TypeLib::MTM_Object> mtm{{1, 0, 0, 0, &path}};
        std::vector<TypeLib::RLI> rli;
        server->sendDataToAllSockets(&mtm, &rli, sk);
        server->sendDataToSocket(&mtm, &rli, sk, station->serverSide);
        const int size = server->packetBuffer().size();
        QVERIFY(station->receive(2 * size));
        QCOMPARE(station->received.left(size), server->packetBuffer());
        QCOMPARE(station->received.mid(size), server->packetBuffer());
    }

    void manyStationsShareOneTurn()
    {
        // Stations that do not read let the queued bytes pile up on the server's sockets: together
        // they stay within one turn's share however many stations there are, and every station
        // still gets the whole packet once it reads.
        constexpr int kStations = 12;
        QTemporaryDir dir;
        QFile model(dir.filePath(QStringLiteral("m.mtm")));
        QVERIFY(model.open(QIODevice::WriteOnly));
        model.write(QByteArray(16 << 20, 'm'));
        model.close();
        server->setIcPathSource([&dir] { return dir.filePath(QStringLiteral("ic.xml")); });
        std::vector<std::unique_ptr<Station>> stations;
        for (int i = 0; i < kStations; ++i) {
            stations.push_back(connectStation());
            QVERIFY(stations.back());
            // Small system buffers on both ends, so the bytes pile up in the server's own queues
            // wherever the system would otherwise take a whole packet at once.
            stations.back()->serverSide->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 64 * 1024);
            stations.back()->client->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
        }
        const std::string path = "m.mtm";
        std::vector<TypeLib::MTM_Object> mtm{{1, 0, 0, 0, &path}};
        std::vector<TypeLib::RLI> rli;
        server->sendDataToAllSockets(&mtm, &rli, sk);
        const int size = server->packetBuffer().size();
        qint64 mostQueued = 0;
        for (int turn = 0; turn < 200; ++turn) {
            QTest::qWait(1);
            qint64 queued = 0;
            for (const auto &station : stations)
                queued += station->serverSide->bytesToWrite();
            mostQueued = std::max(mostQueued, queued);
        }
#ifdef Q_OS_WIN
        // Wine's sockets take each slice whole whatever their buffer sizes, so nothing queues here.
        if (mostQueued == 0)
            QSKIP("the system took every byte at once: no queue to measure");
#endif
        QVERIFY2(mostQueued > 0, "the sends never queued anything");
        QVERIFY2(mostQueued <= Sender::kTurnBytes, qPrintable(QString::number(mostQueued)));
        for (const auto &station : stations) {
            QVERIFY(station->receive(size));
            QCOMPARE(lengthOf(station->received), uint32_t(size));
        }
    }

    void answerBeforeAnyPacketSendsNothing()
    {
        // Nothing has been built yet: an IC_Got = 0 answer has nothing to be resent, and no journal
        // line may say that data went out.
        auto station = connectStation();
        QVERIFY(station);
        int answers = 0;
        connect(server.get(), &RLS_Server::rlsStateChanged, this, [&] { ++answers; });
        station->answer(answerBytes(4, 0));
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, kTimeout);
        QTest::qWait(100);
        station->received.append(station->client->readAll());
        QVERIFY(station->received.isEmpty());
        QVERIFY(journalLines->matching(QStringLiteral("Данные были отправлены")).isEmpty());
    }

    void sendToAStationThatWentSaysNothing()
    {
        auto station = connectStation();
        QVERIFY(station);
        QPointer<QTcpSocket> serverSide(station->serverSide);
        QSignalSpy states(server.get(), &RLS_Server::socketStateChanged);
        station->client->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty(), kTimeout);
        std::vector<TypeLib::MTM_Object> mtm;
        std::vector<TypeLib::RLI> rli;
        server->sendDataToSocket(&mtm, &rli, sk, serverSide.data());
        QCOMPARE(server->packetBuffer().size(), 69);
        QTest::qWait(100);
        QVERIFY(journalLines->matching(QStringLiteral("Данные были отправлены")).isEmpty());
    }

    void goneStationReleasesItsSocket()
    {
        // A station that answered and went keeps nothing on the server: the socket with its read
        // buffer is closed and freed, its records are forgotten.
        auto station = stationWithFirstPacket();
        QVERIFY(station);
        int answers = 0;
        connect(server.get(), &RLS_Server::rlsStateChanged, this, [&] { ++answers; });
        station->answer(answerBytes(5, 1) + answerBytes(5, 1).left(6));
        QTRY_COMPARE_WITH_TIMEOUT(server->pendingAnswerBytes(station->serverSide), 6, kTimeout);
        QCOMPARE(server->answerCounter(station->serverSide), -1);
        QPointer<QTcpSocket> serverSide(station->serverSide);
        QSignalSpy states(server.get(), &RLS_Server::socketStateChanged);
        station->client->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty(), kTimeout);
        QCOMPARE(socketIn(states.first().at(0)), station->serverSide);
        QTRY_VERIFY_WITH_TIMEOUT(serverSide.isNull(), kTimeout);
        QVERIFY(server->stationList().isEmpty());

        // The same address again is a new station: its answers count from the start.
        auto again = connectStation();
        QVERIFY(again);
        QCOMPARE(server->answerCounter(again->serverSide), 0);
        QCOMPARE(server->pendingAnswerBytes(again->serverSide), 0);
    }

    void busyPortIsJournalledAndReported()
    {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::AnyIPv4, 0));
        const quint16 busy = holder.serverPort();
        RLS_Server second(busy);
        QVERIFY(!second.isListening() || second.serverPort() != busy);
        const QStringList lines = journalLines->matching(QStringLiteral("E Не удалось открыть порт РЛС %1: ").arg(busy));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().size() > QStringLiteral("E Не удалось открыть порт РЛС %1: ").arg(busy).size());

        QSignalSpy failed(&second, &RLS_Server::listenFailed);
        second.startServer();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).value<quint16>(), busy);
        QVERIFY(lines.first().endsWith(failed.first().at(1).toString()));
        QVERIFY(!failed.first().at(1).toString().isEmpty());
        // The fixed port when it was free, none when that too was taken.
        const quint16 listening = failed.first().at(2).value<quint16>();
        QCOMPARE(listening, second.isListening() ? second.serverPort() : quint16(0));
        if (listening != 0)
            QCOMPARE(listening, RLS_Server::kFallbackPort);
    }

    void unchangedSceneIsNotReadAgain()
    {
        // The next Load and a reconnect with the same scene reuse the packet's bytes; a changed
        // model file, a changed object or more stations give a packet of their own.
        QTemporaryDir dir;
        QFile model(dir.filePath(QStringLiteral("m.mtm")));
        QVERIFY(model.open(QIODevice::WriteOnly));
        model.write(QByteArray(3000, 'a'));
        model.close();
        server->setIcPathSource([&dir] { return dir.filePath(QStringLiteral("ic.xml")); });
        auto station = connectStation();
        QVERIFY(station);
        const std::string path = "m.mtm";
        std::vector<TypeLib::MTM_Object> mtm{{1, 1.0, 2.0, 3.0, &path}};
        std::vector<TypeLib::RLI> rli{{1, 2, 3, 4, 5, 6, 1, 9}};
        const int size = 69 + 26 + 3000 + 51;
        const QString opening = QStringLiteral("I Открывается МТМ по пути... ");
        server->sendDataToAllSockets(&mtm, &rli, sk);
        QVERIFY(station->receive(size));
        const QByteArray first = station->received;
        QCOMPARE(journalLines->matching(opening).size(), 1);

        server->sendDataToAllSockets(&mtm, &rli, sk);
        server->sendDataToSocket(&mtm, &rli, sk, station->serverSide);
        QVERIFY(station->receive(2 * size));
        QCOMPARE(station->received.mid(size, size), first);
        QCOMPARE(station->received.mid(2 * size), first);
        QCOMPARE(journalLines->matching(opening).size(), 1);

        // One more station: the header counts it, the bytes after it stay.
        auto other = connectStation();
        QVERIFY(other);
        server->sendDataToAllSockets(&mtm, &rli, sk);
        QVERIFY(other->receive(size));
        C1_RLS::PacketHeader head{};
        QVERIFY(records::read(other->received.constData(), std::size_t(size), head));
        QCOMPARE(uint16_t(head.stationCount), uint16_t(2));
        QCOMPARE(other->received.mid(69), first.mid(69));
        QCOMPARE(journalLines->matching(opening).size(), 1);

        // A changed model file is read again.
        QVERIFY(model.open(QIODevice::WriteOnly | QIODevice::Truncate));
        model.write(QByteArray(2000, 'b'));
        model.close();
        server->sendDataToSocket(&mtm, &rli, sk, other->serverSide);
        QVERIFY(other->receive(size - 1000));
        QCOMPARE(other->received.mid(size + 69 + 26, 2000), QByteArray(2000, 'b'));
        QCOMPARE(journalLines->matching(opening).size(), 2);

        // So is a moved object.
        mtm[0].x = 1.5;
        server->sendDataToSocket(&mtm, &rli, sk, other->serverSide);
        QVERIFY(other->receive(size - 1000));
        C1_RLS::MtmEntryHead e{};
        QVERIFY(records::readAt(other->received.constData(), std::size_t(other->received.size()),
                                std::size_t(2 * size - 1000 + 69), e));
        QCOMPARE(double(e.x), 1.5);
        QCOMPARE(journalLines->matching(opening).size(), 3);
    }

    void slowModelFileDoesNotHoldTheCaller()
    {
#if defined(Q_OS_WIN)
        QSKIP("a file that is slow to read is a FIFO here, and Windows has none in the file system");
#else
        // A model file that takes its time (a pipe whose writer comes late): the send returns at
        // once, the packet follows when the file has been read.
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("slow.mtm"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        server->setIcPathSource([&dir] { return dir.filePath(QStringLiteral("ic.xml")); });
        auto station = connectStation();
        QVERIFY(station);
        const std::string path = "slow.mtm";
        std::vector<TypeLib::MTM_Object> mtm{{1, 0, 0, 0, &path}};
        std::vector<TypeLib::RLI> rli;
        std::thread writer([fifo] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
            if (fd >= 0) {
                const char bytes[5] = {'s', 'l', 'o', 'w', '!'};
                (void)::write(fd, bytes, sizeof bytes);
                ::close(fd);
            }
        });
        QElapsedTimer held;
        held.start();
        server->sendDataToAllSockets(&mtm, &rli, sk);
        const qint64 heldMs = held.elapsed();
        const bool received = station->receive(69 + 26 + 5);
        writer.join();
        QVERIFY2(heldMs < 1000, qPrintable(QStringLiteral("the send held its caller %1 ms").arg(heldMs)));
        QVERIFY(received);
        QCOMPARE(station->received.mid(69 + 26), QByteArray("slow!"));
#endif
    }

    void startServerWhileListeningChangesNothing()
    {
        const quint16 port = server->serverPort();
        QVERIFY(port != 0);
        QSignalSpy failed(server.get(), &RLS_Server::listenFailed);
        server->startServer();
        QCOMPARE(server->serverPort(), port);
        QVERIFY(failed.isEmpty());
    }
};

QTEST_MAIN(TestRlsServer)
#include "tst_rls_server.moc"

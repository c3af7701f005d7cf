// The DD exchange over loopback UDP: status datagrams out, object-state datagrams in.

#include "protocols/DD_UDP_Communication.h"
#include "tests/protocols/JournalCapture.h"

#include <QUdpSocket>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {
// Runs a DD_UDP_Communication against a plain UDP socket, the Partner, and checks both directions,
// the send interval, the dropping of unwanted datagrams and the time conversion. init() gives each
// test a new object and a new journal capture, and packets announced by kpmReady collect in one
// list. Ports are picked by the system, so a test starts the server first and then asks for
// boundReceivePort() before it sends. Reception needs the event loop, which the waiting macros
// turn; this limit is reached only when something fails to arrive.
constexpr int kTimeout = 20000;

/// The DD partner's end: receives status datagrams, sends object-state datagrams.
struct Partner {
    QUdpSocket socket;
    explicit Partner(const QHostAddress &address = QHostAddress::LocalHost)
    {
        // Port 0 lets the system pick a free one. If the bind fails, port() stays 0, which the
        // foreign sender test uses to detect a missing address.
        socket.bind(address, 0);
    }
    quint16 port() const { return socket.localPort(); }
    /// The next status datagram, empty on time-out.
    QByteArray nextDatagram()
    {
        if (!QTest::qWaitFor([&] { return socket.hasPendingDatagrams(); }, kTimeout))
            return {};
        // Sized from the waiting datagram, because a UDP read into a smaller buffer loses the
        // rest.
        QByteArray bytes(int(socket.pendingDatagramSize()), Qt::Uninitialized);
        socket.readDatagram(bytes.data(), bytes.size());
        return bytes;
    }
    void drain()
    {
        // A zero-length read still consumes the whole datagram. The loop ends once nothing is
        // waiting, so a datagram still on its way arrives afterwards.
        while (socket.hasPendingDatagrams())
            socket.readDatagram(nullptr, 0);
    }
    void send(const QByteArray &bytes, quint16 port)
    {
        socket.writeDatagram(bytes, QHostAddress::LocalHost, port);
    }
};

// Builds a packet and then cuts or extends it to the given size. Each parameter is its index plus
// 0.5, so a value read from the wrong slot shows: params[21] must be 21.5.
QByteArray packetBytes(double time, int32_t state, int size = int(sizeof(C1_PEVM_DD::kpm_pack)))
{
    C1_PEVM_DD::kpm_pack p{};
    p.time = time;
    for (int k = 0; k < C1_PEVM_DD::kParameterCount; ++k)
        p.params[k] = k + 0.5;
    p.kpmState = state;
    QByteArray bytes;
    records::append(bytes, p);
    bytes.resize(size);
    return bytes;
}
} // namespace

class TestDdExchange : public QObject {
    Q_OBJECT

    std::unique_ptr<JournalCapture> journalLines;
    std::unique_ptr<DD_UDP_Communication> dd;
    QList<C1_PEVM_DD::kpm_pack> received;

    void start(const QString &ip, quint16 sendPort, float interval)
    {
        // The receive port is given as 0, so the real one is known only from boundReceivePort()
        // after this call.
        dd->startServer(ip, 0, sendPort, interval);
    }

private slots:
    void init()
    {
        journalLines = std::make_unique<JournalCapture>();
        dd = std::make_unique<DD_UDP_Communication>();
        received.clear();
        // The signal passes a reference; the list keeps its own copy of the packet.
        connect(dd.get(), &DD_UDP_Communication::kpmReady, this,
                [this](C1_PEVM_DD::kpm_pack &p) { received.append(p); });
    }
    void cleanup()
    {
        // The exchange goes first, so that the journal capture is still attached while it shuts
        // down.
        dd.reset();
        journalLines.reset();
    }

    void statusDatagramBeforeAndAfterACombinedState()
    {
        Partner partner;
        start(QStringLiteral("127.0.0.1"), partner.port(), 30.0f);
        // startServer() alone does not send; that waits for startSend().
        QVERIFY(!dd->isSending());
        dd->startSend();
        QCOMPARE(partner.nextDatagram(), QByteArray::fromHex("0226080000000000"));
        C1_IC::IC combined = C1_IC::unknownState();
        combined.IC_Got = 0x0101; // only the low byte travels
        combined.IC_AO = 1;
        dd->handleICstateChanged(combined);
        partner.drain();
        // The sending thread may have taken the old state just before the change: that one
        // datagram can still arrive after the drain, the one after it carries the new state.
        QByteArray next = partner.nextDatagram();
        if (next == QByteArray::fromHex("0226080000000000"))
            next = partner.nextDatagram();
        // Compared with the first datagram, the bytes at offsets 4 and 7 have gone from 00 to 01,
        // and two fields were set above. The high byte of 0x0101 leaves no trace.
        QCOMPARE(next, QByteArray::fromHex("0226080001000001"));
        dd->stopSend();
        QVERIFY(!dd->isSending());
    }

    void statusKeepsItsIntervalWhileTheGuiThreadIsBusy()
    {
        Partner partner;
        start(QStringLiteral("127.0.0.1"), partner.port(), 20.0f);
        dd->startSend();
        QElapsedTimer busy;
        busy.start();
        // Spins without processing events, so a timer living on this thread could not fire here.
        while (busy.elapsed() < 300) {
        } // a long packet build, a modal box's slow paint...
        dd->stopSend();
        // About 15 datagrams went out while this thread did not turn its event loop once.
        QVERIFY2(dd->statusDatagramsSent() >= 8, qPrintable(QString::number(dd->statusDatagramsSent())));
        // The counter is the sender's own account; this confirms that something reached the
        // partner.
        QTRY_VERIFY_WITH_TIMEOUT(partner.socket.hasPendingDatagrams(), kTimeout);
    }

    void sendIntervalFromASetting_data()
    {
        // The fraction is dropped, so 30.9 becomes 30. Results below 1, negative settings, NaN and
        // infinity all give 1, while a huge finite value such as 1e12 is capped at 24 * 3600 *
        // 1000 = 86400000 ms.
        QTest::addColumn<float>("setting");
        QTest::addColumn<int>("ms");
        QTest::newRow("30.9") << 30.9f << 30;
        QTest::newRow("30") << 30.0f << 30;
        QTest::newRow("1.99") << 1.99f << 1;
        QTest::newRow("0.4 runs at 1") << 0.4f << 1;
        QTest::newRow("negative") << -5.0f << 1;
        QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << 1;
        QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 1;
        QTest::newRow("a day") << 1e12f << 24 * 3600 * 1000;
    }
    void sendIntervalFromASetting()
    {
        QFETCH(float, setting);
        QFETCH(int, ms);
        Partner partner;
        start(QStringLiteral("127.0.0.1"), partner.port(), setting);
        // Sending was never started, so the interval is already settled by startServer().
        QCOMPARE(dd->sendIntervalMs(), ms);
    }

    void startServerWhileSendingKeepsSendingWithTheNewSettings()
    {
        Partner first;
        start(QStringLiteral("127.0.0.1"), first.port(), 30.0f);
        dd->startSend();
        QVERIFY(!first.nextDatagram().isEmpty());
        Partner second;
        // Called while sending, with a new port and interval: sending must go on without another
        // startSend(), now to the second partner and every 12 ms, since 12.5 loses its fraction.
        start(QStringLiteral("127.0.0.1"), second.port(), 12.5f);
        QVERIFY(dd->isSending());
        QCOMPARE(dd->sendIntervalMs(), 12);
        QCOMPARE(dd->sendPort(), second.port());
        QCOMPARE(second.nextDatagram().size(), 8);
        // And a restart while stopped stays stopped.
        dd->stopSend();
        start(QStringLiteral("127.0.0.1"), second.port(), 30.0f);
        QVERIFY(!dd->isSending());
    }

    void packetsAreReceivedWhole()
    {
        Partner partner;
        start(QStringLiteral("127.0.0.1"), partner.port(), 30.0f);
        partner.send(packetBytes(12.5, 3), dd->boundReceivePort());
        // A longer datagram is read whole and its first 194 bytes taken.
        partner.send(packetBytes(13.0, 1) + QByteArray(300, '\xAB'), dd->boundReceivePort());
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, kTimeout);
        QCOMPARE(double(received[0].time), 12.5);
        QCOMPARE(int(received[0].kpmState), 3);
        // Taken from the oversized datagram: 21 + 0.5 shows that the extra 300 bytes did not shift
        // the fields.
        QCOMPARE(double(received[1].params[21]), 21.5);
        QCOMPARE(int(received[1].kpmState), 1);
        QCOMPARE(dd->shortDatagrams(), quint64(0));
    }

    void batchedIntakeTakesEveryDatagramInOrder()
    {
        // While batching, the datagrams that came are taken together once the first has waited,
        // each on its own and in order; the socket goes on notifying after every batch; going
        // back to one at a time takes what waits at once.
        Partner partner;
        start(QStringLiteral("127.0.0.1"), partner.port(), 30.0f);
        constexpr int kBatchMs = 150;
        dd->setIntakeBatchMs(kBatchMs);
        QElapsedTimer sinceFirst;
        int taken = 0;
        for (int round = 0; round < 3; ++round) {
            // Started before the first send, so the measured time cannot come out shorter than the
            // wait of the batch.
            sinceFirst.start();
            for (int i = 0; i < 4; ++i)
                partner.send(packetBytes(10.0 * round + i, 3), dd->boundReceivePort());
            QTRY_COMPARE_WITH_TIMEOUT(received.size(), taken + 4, kTimeout);
            // Accepts 135 ms for a 150 ms batch, as timers may fire slightly early.
            QVERIFY2(sinceFirst.elapsed() >= kBatchMs * 9 / 10, qPrintable(QString::number(sinceFirst.elapsed())));
            // Times are unique across the rounds: the third one expects 20, 21, 22 and 23, so a
            // lost, merged or reordered datagram shows.
            for (int i = 0; i < 4; ++i)
                QCOMPARE(double(received[taken + i].time), 10.0 * round + i);
            taken += 4;
        }
        partner.send(packetBytes(40.0, 3), dd->boundReceivePort());
        partner.send(packetBytes(41.0, 3), dd->boundReceivePort());
        // Long enough for both to arrive and well below the 150 ms batch time, so neither has been
        // taken yet.
        QTest::qWait(30); // both wait in the socket
        dd->setIntakeBatchMs(0);
        // A plain compare with no event loop turn in between: the call above must itself have
        // taken both, making 12 + 2 = 14.
        QCOMPARE(received.size(), taken + 2);
        QCOMPARE(double(received.last().time), 41.0);
        // Checks that the socket still notifies after the switch back to single intake.
        partner.send(packetBytes(42.0, 3), dd->boundReceivePort());
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), taken + 3, kTimeout);
    }

    void shortDatagramsAreDroppedAndLoggedOncePerSender()
    {
        Partner partner;
        start(QStringLiteral("127.0.0.1"), partner.port(), 30.0f);
        // From empty up to 193 bytes, one short of a full packet, to catch an off-by-one in the
        // length check.
        for (int size : {0, 1, 100, 193})
            partner.send(packetBytes(1.0, 3, size), dd->boundReceivePort());
        // Sent last from the same socket, so its arrival tells that the four short ones have
        // already been handled.
        partner.send(packetBytes(2.0, 3), dd->boundReceivePort());
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, kTimeout);
        QCOMPARE(dd->shortDatagrams(), quint64(4));
        QCOMPARE(double(received[0].time), 2.0);
        // Four datagrams were dropped but they share one sender, so the journal holds a single
        // line.
        QCOMPARE(journalLines->matching(QStringLiteral("короткая датаграмма")).size(), 1);
    }

    void foreignSenderIsDroppedWhenThePartnerIsUnicast()
    {
        Partner partner;
        Partner stranger(QHostAddress(QStringLiteral("127.0.0.2")));
        if (stranger.port() == 0)
            QSKIP("127.0.0.2 is not available on this machine");
        // Wine binds a UDP socket given an interface address to the whole interface, so its
        // datagrams leave from the interface's first address (127.0.0.1): no stranger is possible.
        {
            // Finds out which source address the stranger's datagrams really carry, using a
            // throwaway receiver before the server is started. If it is not the bound address, the
            // test is skipped.
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
            stranger.send("?", probe.localPort());
            QVERIFY(QTest::qWaitFor([&] { return probe.hasPendingDatagrams(); }, kTimeout));
            QHostAddress from;
            char byte = 0;
            probe.readDatagram(&byte, 1, &from);
            if (from != stranger.socket.localAddress())
                QSKIP(qPrintable(QStringLiteral("datagrams from a socket bound to 127.0.0.2 arrive from %1 "
                                                "here (wine's UDP bind), a foreign sender cannot be played")
                                     .arg(from.toString())));
        }
        start(QStringLiteral("127.0.0.1"), partner.port(), 30.0f);
        stranger.send(packetBytes(5.0, 1), dd->boundReceivePort());
        stranger.send(packetBytes(6.0, 1), dd->boundReceivePort());
        // The one packet that should pass comes last; with time 7.0 it cannot be mistaken for the
        // stranger's 5.0 or 6.0.
        partner.send(packetBytes(7.0, 1), dd->boundReceivePort());
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, kTimeout);
        QCOMPARE(double(received[0].time), 7.0);
        QTRY_COMPARE_WITH_TIMEOUT(dd->foreignDatagrams(), quint64(2), kTimeout);
        QCOMPARE(journalLines->matching(QStringLiteral("постороннего")).size(), 1);
    }

    void anotherSocketCannotShareTheUnicastReceivePort()
    {
        Partner partner;
        start(QStringLiteral("127.0.0.1"), partner.port(), 30.0f);
        QUdpSocket thief;
        // The second socket asks to share the port, so the refusal has to come from the way the
        // exchange bound its own.
        QVERIFY(!thief.bind(QHostAddress::AnyIPv4, dd->boundReceivePort(),
                            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    }

    void timesThatDoNotFitAreNotTaken()
    {
        Partner partner;
        start(QStringLiteral("127.0.0.1"), partner.port(), 30.0f);
        // 3e6 seconds is 3e9 milliseconds, beyond the 32-bit limit of 2147483647, and likewise
        // below the lower limit for -3e6.
        const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 3e6, -3e6};
        // A good time has to come first, because it is the value the later packets are expected to
        // show.
        partner.send(packetBytes(4.25, 1), dd->boundReceivePort());
        for (double t : bad)
            partner.send(packetBytes(t, 1), dd->boundReceivePort());
        // Six means that packets with a bad time are still delivered: one good and five bad. Their
        // time is replaced by the last good one, 4.25, and the rest of the packet is not lost.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 6, kTimeout);
        for (const auto &p : received)
            QCOMPARE(double(p.time), 4.25);
        QCOMPARE(dd->badTimes(), quint64(5));
    }

    void modelMilliseconds_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<int>("ms");
        QTest::newRow("zero") << 0.0 << true << 0;
        QTest::newRow("1.5 s") << 1.5 << true << 1500;
        QTest::newRow("negative") << -2.0 << true << -2000;
        // The limit lies between this row and the next: 2147483600 still fits in 32 signed bits,
        // while 2147483.648 s gives 2147483648, one more than the maximum.
        QTest::newRow("large") << 2147483.6 << true << 2147483600;
        QTest::newRow("just past") << 2147483.648 << false << 0;
        QTest::newRow("nan") << std::nan("") << false << 0;
    }
    void modelMilliseconds()
    {
        QFETCH(double, seconds);
        QFETCH(bool, fits);
        QFETCH(int, ms);
        qint32 out = 0;
        QCOMPARE(DD_UDP_Communication::toModelMilliseconds(seconds, &out), fits);
        // The output is checked only when the conversion succeeds, and one millisecond of
        // difference is allowed because a decimal fraction of a second is not exact in a double.
        if (fits)
            QVERIFY(std::abs(out - ms) <= 1);
    }

    void closeServerStopsEverything()
    {
        dd->closeServer(); // before any start: nothing
        QVERIFY(!dd->isStarted());
        Partner partner;
        start(QStringLiteral("127.0.0.1"), partner.port(), 30.0f);
        dd->startSend();
        // Called without stopSend(), so closing has to end the sending as well.
        dd->closeServer();
        QVERIFY(!dd->isSending());
    }
};

QTEST_MAIN(TestDdExchange)
#include "tst_dd_exchange.moc"

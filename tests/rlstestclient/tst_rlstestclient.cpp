// The test station under offscreen: its window, its framing and reading of packets, its log.

#include "protocols/RLS_Server.h"
#include "rlstestclient/Client.h"
#include "rlstestclient/MainWindow.h"
#include "rlstestclient/PacketParser.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
constexpr int kTimeout = 20000;

/// A packet as ORVEX's server lays it out, with models of the layout the station reads.
struct PacketBuilder {
    // Counts grow with each entry added, while packetLength stays unset until bytes() works it
    // out. A test may overwrite a count in between to make the header disagree with the body.
    C1_RLS::PacketHeader header{};
    QByteArray body;

    PacketBuilder()
    {
        header.packetId = C1_RLS::kPacketId;
        header.stationCount = 1;
    }
    // Appends the 26-byte entry head, a 24-byte model head with n, p and q at offsets 4, 8 and 12,
    // then n records of 24 bytes and n*p*q cells of 16. For n, p, q = 1, 2, 1 that is 26 + 24 + 24
    // + 32 = 106 bytes. cutModelBy drops bytes from the model's end and leaves the counts as they
    // were.
    PacketBuilder &mtm(uint16_t carriage, double x, double y, double z, uint32_t n, uint32_t p, int32_t q,
                       int cutModelBy = 0)
    {
        C1_RLS::MtmEntryHead head{carriage, x, y, z};
        records::append(body, head);
        QByteArray model(24, '\0');
        std::memcpy(model.data() + 4, &n, 4);
        std::memcpy(model.data() + 8, &p, 4);
        std::memcpy(model.data() + 12, &q, 4);
        // Widened before multiplying, so the product is not formed in 32 bits. A negative q gives
        // no cells but still stands in the model head for the parser to judge.
        const qint64 cells = qint64(n) * p * (q > 0 ? q : 0);
        model.append(QByteArray(int(n) * 24 + int(cells) * 16, '\x5A'));
        model.chop(cutModelBy);
        body.append(model);
        ++header.mtmCount;
        return *this;
    }
    // Entries go out in the order of the calls; the packets here that hold both kinds add their
    // MTM entries first.
    PacketBuilder &rli(const TypeLib::RLI &r)
    {
        records::append(body, r);
        ++header.rliCount;
        return *this;
    }
    QByteArray bytes(int announceExtra = 0) const
    {
        C1_RLS::PacketHeader h = header;
        // The length is set on a copy and follows the body as it really is, so a cut model still
        // gives a packet whose framing is right and whose contents are not.
        h.packetLength = uint32_t(int(sizeof(h)) + body.size() + announceExtra);
        QByteArray out;
        records::append(out, h);
        return out + body;
    }
};

// Returns an empty list both for a missing file and for an empty one; tests that must tell them
// apart ask QFile::exists().
QStringList readLog(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // A closing newline makes split() yield one empty string at the end. It is dropped so that
    // line counts and last() refer to real lines.
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

/// A server end for one test client.
struct Peer {
    QTcpServer server;
    // Belongs to the server, which deletes it as its child; null until accept() succeeds.
    QTcpSocket *socket = nullptr;
    bool listen() { return server.listen(QHostAddress::LocalHost, 0); }
    bool accept()
    {
        // A connection may already be queued when this is called. Waiting without asking first
        // would then look for another one and time out.
        if (!server.hasPendingConnections() && !server.waitForNewConnection(kTimeout))
            return false;
        socket = server.nextPendingConnection();
        return socket != nullptr;
    }
    void write(const QByteArray &bytes)
    {
        socket->write(bytes);
        // Pushes the bytes towards the system at once, so a part of a packet can travel before the
        // next part is written.
        socket->flush();
    }
};
} // namespace

// The tests go through three layers: parsePacket() and PacketStream on plain byte arrays, Client
// against a bare Peer socket, and MainWindow driven by its widgets' object names. One temporary
// directory holds the log they share, so init() clears it before each test and each data row.
class TestRlsTestClient : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString logPath() const { return dir.filePath(QStringLiteral("Client log.txt")); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The windows are given no log path, and their clients write into the working directory.
        // Moving there makes logPath() name the same file for them as for the clients built with
        // an explicit path.
        QDir::setCurrent(dir.path());
        // Lets the socket pointer travel in a QVariant, which is how a signal spy hands it back.
        qRegisterMetaType<QTcpSocket *>();
    }
    void init() { QFile::remove(logPath()); }

    void windowAsGiven_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("label") << "label" << "IP" << QRect(10, 12, 31, 16);
        QTest::newRow("IPLE") << "IPLE" << "127.0.0.1" << QRect(41, 11, 114, 19);
        QTest::newRow("label_2") << "label_2" << "Порт" << QRect(161, 10, 41, 16);
        QTest::newRow("portLE") << "portLE" << "7000" << QRect(195, 11, 111, 20);
        QTest::newRow("connectButton") << "connectButton" << "Подключиться" << QRect(312, 9, 131, 23);
        QTest::newRow("IDLabel") << "IDLabel" << "IC ID" << QRect(9, 38, 151, 16);
        QTest::newRow("IDLineEdit") << "IDLineEdit" << "" << QRect(163, 38, 281, 20);
        QTest::newRow("IC_Got") << "IC_Got" << "IC_Got" << QRect(9, 63, 151, 18);
        QTest::newRow("IC_Izl") << "IC_Izl" << "IC_Izl" << QRect(312, 63, 131, 18);
        QTest::newRow("IC_NM") << "IC_NM" << "IC_NM" << QRect(9, 87, 151, 18);
        QTest::newRow("IC_A0") << "IC_A0" << "IC_A0" << QRect(312, 87, 131, 18);
        QTest::newRow("sendButton") << "sendButton" << "Отправить " << QRect(9, 111, 181, 23);
    }
    void windowAsGiven()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QRect, geometry);
        MainWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("РЛС"));
        // The given 455 x 147 area, and the status bar below it.
        const QSize size(455, 147 + w.statusBar()->sizeHint().height());
        QCOMPARE(w.minimumSize(), size);
        QCOMPARE(w.maximumSize(), size);
        QVERIFY(!w.windowIcon().isNull());
        auto *widget = w.findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        // Labels, line edits, check boxes and buttons all have a text property, so one check
        // serves every row without a cast.
        const QVariant shown = widget->property("text");
        QCOMPARE(shown.toString(), text);
        // The controls for answering start disabled, as no packet has come yet; those for
        // connecting start enabled.
        const bool answerControl = QStringList{"IDLabel", "IDLineEdit", "IC_Got", "IC_Izl", "IC_NM", "IC_A0",
                                               "sendButton"}
                                       .contains(name);
        QCOMPARE(widget->isEnabled(), !answerControl);
    }

    void validators()
    {
        MainWindow w;
        auto *id = w.findChild<QLineEdit *>(QStringLiteral("IDLineEdit"));
        auto *ip = w.findChild<QLineEdit *>(QStringLiteral("IPLE"));
        auto *port = w.findChild<QLineEdit *>(QStringLiteral("portLE"));
        // The field starts disabled, and a disabled widget ignores key presses.
        id->setEnabled(true);
        QTest::keyClicks(id, QStringLiteral("1000"));
        QCOMPARE(id->text(), QStringLiteral("1000"));
        QVERIFY(id->hasAcceptableInput());
        id->clear();
        QTest::keyClicks(id, QStringLiteral("-5a"));
        // Only the letter is ruled out here; what becomes of the minus sign is left open.
        QVERIFY(!id->text().contains(QLatin1Char('a')));
        ip->clear();
        QTest::keyClicks(ip, QStringLiteral("10.0.0.1x"));
        QCOMPARE(ip->text(), QStringLiteral("10.0.0.1"));
        port->clear();
        // The sixth digit is refused while typing, so the text stops at five.
        QTest::keyClicks(port, QStringLiteral("123456"));
        QCOMPARE(port->text(), QStringLiteral("12345"));
    }

    void packetSplitAtEveryOffsetIsLoggedOnce()
    {
        Peer peer;
        QVERIFY(peer.listen());
        Client client(QStringLiteral("127.0.0.1"), peer.server.serverPort(), nullptr, logPath());
        QVERIFY(peer.accept());
        QSignalSpy complete(&client, &Client::responseReceived);
        const QByteArray packet = PacketBuilder()
                                      .mtm(7, 1.25, -2.5, 3.0, 1, 2, 1)
                                      .rli({1, 2, 3, 4, 5, 6, 1, 300})
                                      .bytes();
        // The expected lines come from parsing the same bytes directly. The loop below thus tests
        // how reads are joined, not the wording of the log.
        const QStringList expected = rlsclient::logLines([&] {
            rlsclient::Packet p;
            rlsclient::parsePacket(packet.constData(), std::size_t(packet.size()), p);
            return p;
        }());
        QVERIFY(expected.size() > 5);
        for (int cut = 1; cut < packet.size(); ++cut) {
            // Removed on every round; otherwise the log of the previous cut would pass for this
            // one's.
            QFile::remove(logPath());
            const int before = complete.size();
            peer.write(packet.left(cut));
            // Waits until the client holds exactly the first part. Writing the rest earlier could
            // let both parts arrive in one read, and the cut would not be tested.
            QTRY_COMPARE_WITH_TIMEOUT(client.bufferedBytes(), cut, kTimeout);
            QCOMPARE(complete.size(), before);
            QVERIFY(!QFile::exists(logPath()));
            peer.write(packet.mid(cut));
            QTRY_COMPARE_WITH_TIMEOUT(complete.size(), before + 1, kTimeout);
            QCOMPARE(client.bufferedBytes(), 0);
            QCOMPARE(readLog(logPath()), expected);
        }
        // The cuts run from 1 to size - 1, one packet each: 225 for this packet of 69 + 106 + 51 =
        // 226 bytes.
        QCOMPARE(client.packetsLogged(), packet.size() - 1);
    }

    void packetWithoutObjectsWritesFiveLines()
    {
        Peer peer;
        QVERIFY(peer.listen());
        Client client(QStringLiteral("127.0.0.1"), peer.server.serverPort(), nullptr, logPath());
        QVERIFY(peer.accept());
        peer.write(PacketBuilder().bytes());
        QTRY_COMPARE_WITH_TIMEOUT(client.packetsLogged(), 1, kTimeout);
        QCOMPARE(readLog(logPath()),
                 (QStringList{"ID: 5633", "Size: 69", "Number of IC: 1", "Number of RLI: 0", "Number of MTM: 0"}));
    }

    void bytesPastOnePacketStartTheNext()
    {
        Peer peer;
        QVERIFY(peer.listen());
        Client client(QStringLiteral("127.0.0.1"), peer.server.serverPort(), nullptr, logPath());
        QVERIFY(peer.accept());
        const QByteArray first = PacketBuilder().rli({9, 9, 9, 9, 9, 9, 0, 1}).bytes();
        const QByteArray second = PacketBuilder().mtm(2, 0, 0, 0, 0, 0, 0).bytes();
        // 120 and 119 bytes, then the first 10 of a third packet, written in one go so that the
        // client may find two packets and a remainder in a single read.
        peer.write(first + second + first.left(10));
        QTRY_COMPARE_WITH_TIMEOUT(client.packetsLogged(), 2, kTimeout);
        QCOMPARE(client.bufferedBytes(), 10);
        // The second packet overwrote the first's log.
        QCOMPARE(readLog(logPath()).at(4), QStringLiteral("Number of MTM: 1"));
        // The 110 bytes still missing complete the third packet, which shows that the remainder
        // was kept from its first byte.
        peer.write(first.mid(10));
        QTRY_COMPARE_WITH_TIMEOUT(client.packetsLogged(), 3, kTimeout);
        QCOMPARE(readLog(logPath()).at(3), QStringLiteral("Number of RLI: 1"));
    }

    void countsAreCheckedAgainstTheBytes_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("objectsRead");
        // auto makes a copy here. mtm() returns a reference to the temporary builder, which is
        // gone at the end of the statement.
        auto moreMtmThanSent = PacketBuilder().mtm(1, 0, 0, 0, 1, 1, 1);
        moreMtmThanSent.header.mtmCount = 3;
        auto moreRliThanSent = PacketBuilder().rli({});
        // 40000 records would need 40000 * 51 = 2040000 bytes, while one record is present.
        // objectsRead counts MTM objects only, hence 0 in this row.
        moreRliThanSent.header.rliCount = 40000;
        // The model should be 24 + 3 * 24 + 12 * 16 = 288 bytes and is sent with 287, so a size
        // check that is off by one would let it through.
        QTest::newRow("model cut short") << PacketBuilder().mtm(1, 0, 0, 0, 3, 2, 2, 1).bytes() << 0;
        // The 26-byte entry head is whole; it is the 24-byte model head after it that is left with
        // 14 bytes.
        QTest::newRow("entry head cut short") << PacketBuilder().mtm(1, 0, 0, 0, 0, 0, 0, 10).bytes() << 0;
        QTest::newRow("more MTM than sent") << moreMtmThanSent.bytes() << 1;
        QTest::newRow("more RLI than sent") << moreRliThanSent.bytes() << 0;
        QTest::newRow("negative q") << PacketBuilder().mtm(1, 0, 0, 0, 1, 1, -1).bytes() << 0;
        // n*p*q*16 past 64 bits must not wrap round to a small size.
        QTest::newRow("huge n*p*q") << PacketBuilder().mtm(1, 0, 0, 0, 0, 0, 0).bytes() << 0;
    }
    void countsAreCheckedAgainstTheBytes()
    {
        QFETCH(QByteArray, packet);
        QFETCH(int, objectsRead);
        // This row is patched by hand, because the builder would try to allocate the records that
        // such counts announce.
        if (QByteArray(QTest::currentDataTag()) == "huge n*p*q") {
            // Rewrite the model head: n = 0x10000000, p = 0xFFFFFFFF, q = 0x7FFFFFFF, no records sent.
            const auto put = [&packet](int offset, auto value) {
                // Replaces as many bytes as it inserts, so the packet keeps its size. The width
                // comes from the argument's type, which is why the calls spell out 32-bit types.
                packet.replace(69 + 26 + offset, int(sizeof value), reinterpret_cast<const char *>(&value), int(sizeof value));
            };
            put(4, uint32_t(0));
            put(8, uint32_t(0xFFFFFFFFu));
            put(12, int32_t(0x7FFFFFFF));
            rlsclient::Packet parsed;
            QVERIFY(rlsclient::parsePacket(packet.constData(), std::size_t(packet.size()), parsed)); // n = 0: no cells
            // Now n*p*q*16 is about 2^95, while no byte follows the model head.
            put(4, uint32_t(0x10000000));
        }
        rlsclient::Packet parsed;
        // A failed parse still leaves in parsed what was read before the error. With three objects
        // announced and one sent, that one is kept and logged ahead of the error line.
        QVERIFY(!rlsclient::parsePacket(packet.constData(), std::size_t(packet.size()), parsed));
        QVERIFY(!parsed.error.isEmpty());
        QCOMPARE(int(parsed.mtm.size()), objectsRead);
        const QStringList lines = rlsclient::logLines(parsed);
        QVERIFY(lines.last().startsWith(QStringLiteral("Packet error: ")));
    }

    void startThatCannotBeAPacketIsSkippedToTheNextPacket_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QString>("reason");
        auto lying = [](uint32_t length) {
            QByteArray bytes = PacketBuilder().rli({1, 2, 3, 4, 5, 6, 1, 2}).bytes();
            // The announced length is the four bytes after the two-byte packet id.
            std::memcpy(bytes.data() + 2, &length, 4);
            return bytes;
        };
        // 50 and 0 are below the 69 bytes of the header alone, so they are refused without looking
        // at the counts.
        QTest::newRow("length 50") << lying(50) << "announced packet length 50 cannot be a packet";
        QTest::newRow("length 0") << lying(0) << "announced packet length 0 cannot be a packet";
        QTest::newRow("length 0xFFFFFFFF") << lying(0xFFFFFFFFu)
                                           << "announced packet length 4294967295 cannot be a packet";
        // Fits the limit, but not the one RLI record the header announces.
        QTest::newRow("length below its counts") << lying(70) << "announced packet length 70 is too short";
        QByteArray otherId = PacketBuilder().bytes();
        // The id is stored low byte first, so changing byte 0 turns 0x1601 into 0x1602.
        otherId[0] = '\x02';
        QTest::newRow("another id") << otherId << "packet id 0x1602 is not 0x1601";
        // The last noise byte equals the first byte of an id and stands right before a real
        // packet: 01 01 16. The search has to start again at the second 01, or it would lose the
        // good packet.
        QTest::newRow("noise") << QByteArray(1000, '\x01') << "packet id 0x0101 is not 0x1601";
    }
    void startThatCannotBeAPacketIsSkippedToTheNextPacket()
    {
        QFETCH(QByteArray, bad);
        QFETCH(QString, reason);
        const QByteArray good = PacketBuilder().mtm(3, 1, 2, 3, 1, 1, 1).rli({9, 9, 9, 9, 9, 9, 0, 1}).bytes();
        // Whole, and cut into reads at every offset: the same pieces.
        const QByteArray stream = bad + good + good;
        // Each offset below 200 is tried, then every 97th to keep the run short. Cut 0 makes the
        // first read an empty one.
        for (int cut = 0; cut < stream.size(); cut += (cut < 200 ? 1 : 97)) {
            rlsclient::PacketStream framing;
            std::vector<rlsclient::StreamPiece> pieces = framing.append(stream.constData(), cut);
            for (rlsclient::StreamPiece &piece : framing.append(stream.constData() + cut, stream.size() - cut))
                pieces.push_back(std::move(piece));
            QCOMPARE(int(pieces.size()), 3);
            // A piece carries either a packet or an error. The whole bad stretch gives one error,
            // whose text starts with the reason found at its beginning.
            QVERIFY2(pieces[0].packet.isEmpty() && pieces[0].error.startsWith(reason), qPrintable(pieces[0].error));
            QCOMPARE(pieces[1].packet, good);
            QCOMPARE(pieces[2].packet, good);
            QCOMPARE(framing.bufferedBytes(), 0);
            // Exactly the bad bytes are counted as skipped, so nothing was taken from the good
            // packets behind them.
            QCOMPARE(framing.skippedBytes(), qint64(bad.size()));
        }
    }

    void skippedBytesAreNotHeld()
    {
        // Megabytes without a packet start hold at most the bytes that may still begin one.
        rlsclient::PacketStream framing;
        const QByteArray noise(64 * 1024, '\x7F');
        QByteArray tailWithIdByte = noise;
        tailWithIdByte.back() = '\x01';
        int reports = 0;
        for (int i = 0; i < 200; ++i) {
            // Every second chunk ends in 0x01, which might begin an id and has to be held. The
            // 0x7F that opens the next chunk rules it out.
            const QByteArray &chunk = i % 2 ? tailWithIdByte : noise;
            reports += int(framing.append(chunk.constData(), chunk.size()).size());
            QVERIFY(framing.bufferedBytes() <= 1);
        }
        QCOMPARE(reports, 1); // one report for one run of skipped bytes
        const QByteArray good = PacketBuilder().bytes();
        // The last chunk ended in 0x01, so one byte is still held here. It is dropped without a
        // second report, as it belongs to the run already reported.
        const std::vector<rlsclient::StreamPiece> pieces = framing.append(good.constData(), good.size());
        QCOMPARE(int(pieces.size()), 1);
        QCOMPARE(pieces[0].packet, good);
    }

    void lyingLengthLeavesTheStationListening_data()
    {
        // The rows use unsigned literals because the type streamed in must match the column's type
        // exactly.
        QTest::addColumn<uint32_t>("length");
        QTest::newRow("50") << 50u;
        QTest::newRow("0") << 0u;
        QTest::newRow("0xFFFFFFFF") << 0xFFFFFFFFu;
    }
    void lyingLengthLeavesTheStationListening()
    {
        QFETCH(uint32_t, length);
        Peer peer;
        QVERIFY(peer.listen());
        MainWindow w;
        w.findChild<QLineEdit *>(QStringLiteral("portLE"))->setText(QString::number(peer.server.serverPort()));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("connectButton")), Qt::LeftButton);
        QVERIFY(peer.accept());
        Client *client = w.client();
        QByteArray lying = PacketBuilder().bytes();
        // Only the length is wrong; the id is valid, so the station gets as far as judging the
        // length.
        std::memcpy(lying.data() + 2, &length, 4);
        peer.write(lying);
        // The error is logged first; the status bar then names the length (a connection message
        // may hold the same digits, so it alone does not show the packet came).
        QTRY_COMPARE_WITH_TIMEOUT(client->packetsLogged(), 1, kTimeout);
        QVERIFY2(w.statusBar()->currentMessage().contains(QString::number(length)), qPrintable(w.statusBar()->currentMessage()));
        QVERIFY(readLog(logPath()).last().startsWith(QStringLiteral("Packet error: ")));
        peer.write(PacketBuilder().rli({1, 2, 3, 4, 5, 6, 1, 2}).bytes());
        QTRY_COMPARE_WITH_TIMEOUT(client->packetsLogged(), 2, kTimeout);
        QCOMPARE(readLog(logPath()).at(3), QStringLiteral("Number of RLI: 1"));
        // The expected text is built by the same function from a header with length 120 and one
        // RLI. This checks that the good packet replaced the error in the status bar, not how the
        // message is worded.
        QCOMPARE(w.statusBar()->currentMessage(), Client::statusOf([] {
                     rlsclient::Packet p;
                     p.header.packetLength = uint32_t(sizeof(C1_RLS::PacketHeader) + sizeof(TypeLib::RLI));
                     p.header.rliCount = 1;
                     return p;
                 }()));
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("sendButton"))->isEnabled());
    }

    void answersEveryPacketByItselfWhenAsked()
    {
        // An unattended station (--answer got,ao): each packet is answered at once, the operator's
        // IC ID kept; an unknown flag is refused.
        Peer peer;
        QVERIFY(peer.listen());
        MainWindow w;
        // One unknown flag refuses the whole list, although got is valid.
        QVERIFY(!w.setAutoAnswer({QStringLiteral("got"), QStringLiteral("fly")}));
        QVERIFY(w.setAutoAnswer({QStringLiteral("got"), QStringLiteral("ao")}));
        w.findChild<QLineEdit *>(QStringLiteral("portLE"))->setText(QString::number(peer.server.serverPort()));
        w.findChild<QLineEdit *>(QStringLiteral("IDLineEdit"))->setText(QStringLiteral("17"));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("connectButton")), Qt::LeftButton);
        QVERIFY(peer.accept());
        for (int i = 0; i < 2; ++i) {
            peer.write(PacketBuilder().bytes());
            // Each answer is read before the next packet goes out, so two answers cannot run
            // together into 28 bytes.
            QTRY_COMPARE_WITH_TIMEOUT(peer.socket->bytesAvailable(), qint64(14), kTimeout);
            // Seven 16-bit words, low byte first: id 0x1602, length 14, station 17, then four
            // flags, of which the first (got) and the last (ao) are 1.
            QCOMPARE(peer.socket->readAll(), QByteArray::fromHex("02160E0011000100000000000100"));
        }
    }

    void answerBytesForId17WithOnlyIcGot()
    {
        Peer peer;
        QVERIFY(peer.listen());
        MainWindow w;
        w.findChild<QLineEdit *>(QStringLiteral("portLE"))->setText(QString::number(peer.server.serverPort()));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("connectButton")), Qt::LeftButton);
        // Checked before the peer accepts: the click alone must lock the address, the port and the
        // button.
        QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("connectButton"))->isEnabled());
        QVERIFY(!w.findChild<QLineEdit *>(QStringLiteral("IPLE"))->isEnabled());
        QVERIFY(!w.findChild<QLineEdit *>(QStringLiteral("portLE"))->isEnabled());
        QVERIFY(peer.accept());
        auto *send = w.findChild<QPushButton *>(QStringLiteral("sendButton"));
        QVERIFY(!send->isEnabled());
        peer.write(PacketBuilder().bytes());
        QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), kTimeout);

        QTest::keyClicks(w.findChild<QLineEdit *>(QStringLiteral("IDLineEdit")), QStringLiteral("17"));
        w.findChild<QCheckBox *>(QStringLiteral("IC_Got"))->setChecked(true);
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(peer.socket->bytesAvailable(), qint64(14), kTimeout);
        // Only the first of the four flag words is set; the length word 0E00 is the 14 bytes
        // waited for above.
        QCOMPARE(peer.socket->readAll(), QByteArray::fromHex("02160E0011000100000000000000"));
        QVERIFY(send->isEnabled()); // an answer with IC_Got keeps the controls

        w.findChild<QCheckBox *>(QStringLiteral("IC_Got"))->setChecked(false);
        w.findChild<QCheckBox *>(QStringLiteral("IC_A0"))->setChecked(true);
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(peer.socket->bytesAvailable(), qint64(14), kTimeout);
        // The set flag has moved from the first flag word to the last, and the station number is
        // still 17 without being typed again.
        QCOMPARE(peer.socket->readAll(), QByteArray::fromHex("02160E0011000000000000000100"));
        QVERIFY(!send->isEnabled()); // until the next packet
        peer.socket->disconnectFromHost();
        // Losing the connection disables the answer controls again; the event loop has to run for
        // the window to learn of it.
        QTRY_VERIFY_WITH_TIMEOUT(!w.findChild<QLineEdit *>(QStringLiteral("IDLineEdit"))->isEnabled(), kTimeout);
    }

    void icIdOutsideZeroToThousandIsNotSent_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("number");
        QTest::newRow("0") << "0" << true << "0";
        QTest::newRow("1000") << "1000" << true << "1000";
        // 1001 and 9999 have as many digits as 1000, so the field accepts the typing and the range
        // has to be checked when sending.
        QTest::newRow("1001") << "1001" << false << "";
        QTest::newRow("9999") << "9999" << false << "";
        QTest::newRow("empty: station 0") << "" << true << "0";
    }
    void icIdOutsideZeroToThousandIsNotSent()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        QFETCH(QString, number);
        Peer peer;
        QVERIFY(peer.listen());
        MainWindow w;
        w.findChild<QLineEdit *>(QStringLiteral("portLE"))->setText(QString::number(peer.server.serverPort()));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("connectButton")), Qt::LeftButton);
        QVERIFY(peer.accept());
        auto *send = w.findChild<QPushButton *>(QStringLiteral("sendButton"));
        peer.write(PacketBuilder().bytes());
        QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), kTimeout);
        auto *id = w.findChild<QLineEdit *>(QStringLiteral("IDLineEdit"));
        QTest::keyClicks(id, typed);
        QCOMPARE(id->text(), typed); // the validator lets it stand as unfinished input
        w.findChild<QCheckBox *>(QStringLiteral("IC_Got"))->setChecked(true);
        QTest::mouseClick(send, Qt::LeftButton);
        if (sent) {
            QTRY_COMPARE_WITH_TIMEOUT(peer.socket->bytesAvailable(), qint64(14), kTimeout);
            const QByteArray answer = peer.socket->readAll();
            uint16_t station = 0;
            // The station number is the third word, after the id and the length.
            std::memcpy(&station, answer.constData() + 4, 2);
            QCOMPARE(QString::number(station), number);
            QVERIFY(w.statusBar()->currentMessage().contains(number));
        } else {
            // One byte written after it arrives alone: nothing went before it.
            w.client()->socket()->write("X");
            QTRY_VERIFY_WITH_TIMEOUT(peer.socket->bytesAvailable() > 0, kTimeout);
            // Leaves time for anything sent behind the X to arrive as well, so the comparison
            // covers both sides.
            QTest::qWait(50);
            QCOMPARE(peer.socket->readAll(), QByteArray("X"));
            QVERIFY(w.statusBar()->currentMessage().contains(QStringLiteral("1000")));
        }
    }

    void answerDoesNotWaitForAPeerThatDoesNotRead()
    {
        // The peer reads nothing: the socket's buffers fill. The answer is queued, the window goes on.
        Peer peer;
        QVERIFY(peer.listen());
        Client client(QStringLiteral("127.0.0.1"), peer.server.serverPort(), nullptr, logPath());
        QVERIFY(peer.accept());
        // The peer can accept before the client has handled its own connected event, so the state
        // is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(client.socket()->state(), QAbstractSocket::ConnectedState, kTimeout);
        // Limits what Qt itself takes from the system, so the system's buffers fill up instead of
        // being emptied in the background.
        peer.socket->setReadBufferSize(1);
        client.socket()->write(QByteArray(64 * 1024 * 1024, 'x'));
        // Runs the event loop, so that the client really pushes data until the connection takes no
        // more; write() by itself only queues.
        QTest::qWait(200);
        C1_IC::IC ic{C1_IC::kPacketId, 14, 3, 1, 0, 0, 0};
        QElapsedTimer clock;
        clock.start();
        client.sendAnswer(ic);
        // The limit is generous for a slow machine. It is there to catch a sendAnswer() that waits
        // for its bytes to leave.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        // 3 is the station number placed in the answer, so the status speaks of it although the
        // bytes are still queued.
        QVERIFY(client.status().contains(QStringLiteral("3")));
    }

    void helpWithoutADisplay()
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these variables the program cannot be told to use the offscreen platform or find
        // a display, so --help has to work without either.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ORVEX_BIN_DIR "/RlsTestClient"), {QStringLiteral("--help")});
        QVERIFY(program.waitForFinished(kTimeout));
        // Checked first, since an exit code means something only after a normal exit.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("--connect")) && out.contains(QStringLiteral("--port")), qPrintable(out));
    }

    void packetFromOrvexServer()
    {
        // Against the real server: the log begins with ID: 5633 and the station's answer arrives.
        ScriptedDialogs dialogs;
        RLS_Server server(0);
        QSignalSpy added(&server, &RLS_Server::addedNewConnection);
        Client client(QStringLiteral("127.0.0.1"), server.serverPort(), nullptr, logPath());
        QVERIFY(added.wait(kTimeout) || !added.isEmpty());
        // The server's end of the connection is handed over before sending, and the client is
        // given no packet before that.
        server.addToMain(added.first().first().value<QTcpSocket *>());
        std::vector<TypeLib::MTM_Object> mtm;
        std::vector<TypeLib::RLI> rli{{1, 2, 3, 4, 5, 6, 1, 2}};
        C1_MTM::Init_SK sk{};
        server.sendDataToAllSockets(&mtm, &rli, sk);
        QTRY_COMPARE_WITH_TIMEOUT(client.packetsLogged(), 1, kTimeout);
        const QStringList log = readLog(logPath());
        QCOMPARE(log.first(), QStringLiteral("ID: 5633"));
        // The RLI's last field is 2 and the record is the last thing in the packet, so it ends the
        // log.
        QCOMPARE(log.last(), QStringLiteral("IC: 2"));
        int answers = 0;
        connect(&server, &RLS_Server::rlsStateChanged, this, [&] { ++answers; });
        // Station 3 with only the first flag set; 14 is the answer's own length in bytes.
        C1_IC::IC ic{C1_IC::kPacketId, 14, 3, 1, 0, 0, 0};
        client.sendAnswer(ic);
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, kTimeout);
    }
};

QTEST_MAIN(TestRlsTestClient)
#include "tst_rlstestclient.moc"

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
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
constexpr int kTimeout = 20000;

/// A packet as ORVEX's server lays it out, with models of the layout the station reads.
struct PacketBuilder {
    C1_RLS::PacketHeader header{};
    QByteArray body;

    PacketBuilder()
    {
        header.packetId = C1_RLS::kPacketId;
        header.stationCount = 1;
    }
    PacketBuilder &mtm(uint16_t carriage, double x, double y, double z, uint32_t n, uint32_t p, int32_t q,
                       int cutModelBy = 0)
    {
        C1_RLS::MtmEntryHead head{carriage, x, y, z};
        records::append(body, head);
        QByteArray model(24, '\0');
        std::memcpy(model.data() + 4, &n, 4);
        std::memcpy(model.data() + 8, &p, 4);
        std::memcpy(model.data() + 12, &q, 4);
        const qint64 cells = qint64(n) * p * (q > 0 ? q : 0);
        model.append(QByteArray(int(n) * 24 + int(cells) * 16, '\x5A'));
        model.chop(cutModelBy);
        body.append(model);
        ++header.mtmCount;
        return *this;
    }
    PacketBuilder &rli(const TypeLib::RLI &r)
    {
        records::append(body, r);
        ++header.rliCount;
        return *this;
    }
    QByteArray bytes(int announceExtra = 0) const
    {
        C1_RLS::PacketHeader h = header;
        h.packetLength = uint32_t(int(sizeof(h)) + body.size() + announceExtra);
        QByteArray out;
        records::append(out, h);
        return out + body;
    }
};

QStringList readLog(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

/// A server end for one test client.
struct Peer {
    QTcpServer server;
    QTcpSocket *socket = nullptr;
    bool listen() { return server.listen(QHostAddress::LocalHost, 0); }
    bool accept()
    {
        if (!server.hasPendingConnections() && !server.waitForNewConnection(kTimeout))
            return false;
        socket = server.nextPendingConnection();
        return socket != nullptr;
    }
    void write(const QByteArray &bytes)
    {
        socket->write(bytes);
        socket->flush();
    }
};
} // namespace

class TestRlsTestClient : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString logPath() const { return dir.filePath(QStringLiteral("Client log.txt")); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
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
        QCOMPARE(w.minimumSize(), QSize(455, 147));
        QCOMPARE(w.maximumSize(), QSize(455, 147));
        QVERIFY(!w.windowIcon().isNull());
        auto *widget = w.findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        const QVariant shown = widget->property("text");
        QCOMPARE(shown.toString(), text);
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
        id->setEnabled(true);
        QTest::keyClicks(id, QStringLiteral("1000"));
        QCOMPARE(id->text(), QStringLiteral("1000"));
        QVERIFY(id->hasAcceptableInput());
        id->clear();
        QTest::keyClicks(id, QStringLiteral("-5a"));
        QVERIFY(!id->text().contains(QLatin1Char('a')));
        ip->clear();
        QTest::keyClicks(ip, QStringLiteral("10.0.0.1x"));
        QCOMPARE(ip->text(), QStringLiteral("10.0.0.1"));
        port->clear();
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
        const QStringList expected = rlsclient::logLines([&] {
            rlsclient::Packet p;
            rlsclient::parsePacket(packet.constData(), std::size_t(packet.size()), p);
            return p;
        }());
        QVERIFY(expected.size() > 5);
        for (int cut = 1; cut < packet.size(); ++cut) {
            QFile::remove(logPath());
            const int before = complete.size();
            peer.write(packet.left(cut));
            QTRY_COMPARE_WITH_TIMEOUT(client.bufferedBytes(), cut, kTimeout);
            QCOMPARE(complete.size(), before);
            QVERIFY(!QFile::exists(logPath()));
            peer.write(packet.mid(cut));
            QTRY_COMPARE_WITH_TIMEOUT(complete.size(), before + 1, kTimeout);
            QCOMPARE(client.bufferedBytes(), 0);
            QCOMPARE(readLog(logPath()), expected);
        }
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
        peer.write(first + second + first.left(10));
        QTRY_COMPARE_WITH_TIMEOUT(client.packetsLogged(), 2, kTimeout);
        QCOMPARE(client.bufferedBytes(), 10);
        // The second packet overwrote the first's log.
        QCOMPARE(readLog(logPath()).at(4), QStringLiteral("Number of MTM: 1"));
        peer.write(first.mid(10));
        QTRY_COMPARE_WITH_TIMEOUT(client.packetsLogged(), 3, kTimeout);
        QCOMPARE(readLog(logPath()).at(3), QStringLiteral("Number of RLI: 1"));
    }

    void countsAreCheckedAgainstTheBytes_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("objectsRead");
        auto moreMtmThanSent = PacketBuilder().mtm(1, 0, 0, 0, 1, 1, 1);
        moreMtmThanSent.header.mtmCount = 3;
        auto moreRliThanSent = PacketBuilder().rli({});
        moreRliThanSent.header.rliCount = 40000;
        QTest::newRow("model cut short") << PacketBuilder().mtm(1, 0, 0, 0, 3, 2, 2, 1).bytes() << 0;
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
        if (QByteArray(QTest::currentDataTag()) == "huge n*p*q") {
            // Rewrite the model head: n = 0x10000000, p = 0xFFFFFFFF, q = 0x7FFFFFFF, no records sent.
            const uint32_t n = 0, p = 0xFFFFFFFFu;
            const int32_t q = 0x7FFFFFFF;
            std::memcpy(packet.data() + 69 + 26 + 4, &n, 4);
            std::memcpy(packet.data() + 69 + 26 + 8, &p, 4);
            std::memcpy(packet.data() + 69 + 26 + 12, &q, 4);
            rlsclient::Packet parsed;
            QVERIFY(rlsclient::parsePacket(packet.constData(), std::size_t(packet.size()), parsed)); // n = 0: no cells
            const uint32_t n2 = 0x10000000;
            std::memcpy(packet.data() + 69 + 26 + 4, &n2, 4);
        }
        rlsclient::Packet parsed;
        QVERIFY(!rlsclient::parsePacket(packet.constData(), std::size_t(packet.size()), parsed));
        QVERIFY(!parsed.error.isEmpty());
        QCOMPARE(int(parsed.mtm.size()), objectsRead);
        const QStringList lines = rlsclient::logLines(parsed);
        QVERIFY(lines.last().startsWith(QStringLiteral("Packet error: ")));
    }

    void lengthThatCannotBeAPacketStopsTheStream()
    {
        rlsclient::PacketStream stream;
        QByteArray bad = PacketBuilder().bytes();
        const uint32_t tiny = 10;
        std::memcpy(bad.data() + 2, &tiny, 4);
        QVERIFY(stream.append(bad.constData(), bad.size()).empty());
        QVERIFY(stream.failed());
        const QByteArray good = PacketBuilder().bytes();
        QVERIFY(stream.append(good.constData(), good.size()).empty());
        QCOMPARE(stream.bufferedBytes(), 0);
    }

    void answerBytesForId17WithOnlyIcGot()
    {
        Peer peer;
        QVERIFY(peer.listen());
        MainWindow w;
        w.findChild<QLineEdit *>(QStringLiteral("portLE"))->setText(QString::number(peer.server.serverPort()));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("connectButton")), Qt::LeftButton);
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
        QCOMPARE(peer.socket->readAll(), QByteArray::fromHex("02160E0011000100000000000000"));
        QVERIFY(send->isEnabled()); // an answer with IC_Got keeps the controls

        w.findChild<QCheckBox *>(QStringLiteral("IC_Got"))->setChecked(false);
        w.findChild<QCheckBox *>(QStringLiteral("IC_A0"))->setChecked(true);
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(peer.socket->bytesAvailable(), qint64(14), kTimeout);
        QCOMPARE(peer.socket->readAll(), QByteArray::fromHex("02160E0011000000000000000100"));
        QVERIFY(!send->isEnabled()); // until the next packet
        peer.socket->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(!w.findChild<QLineEdit *>(QStringLiteral("IDLineEdit"))->isEnabled(), kTimeout);
    }

    void packetFromOrvexServer()
    {
        // Against the real server: the log begins with ID: 5633 and the station's answer arrives.
        ScriptedDialogs dialogs;
        RLS_Server server(0);
        QSignalSpy added(&server, &RLS_Server::addedNewConnection);
        Client client(QStringLiteral("127.0.0.1"), server.serverPort(), nullptr, logPath());
        QVERIFY(added.wait(kTimeout) || !added.isEmpty());
        server.addToMain(added.first().first().value<QTcpSocket *>());
        std::vector<TypeLib::MTM_Object> mtm;
        std::vector<TypeLib::RLI> rli{{1, 2, 3, 4, 5, 6, 1, 2}};
        C1_MTM::Init_SK sk{};
        server.sendDataToAllSockets(&mtm, &rli, sk);
        QTRY_COMPARE_WITH_TIMEOUT(client.packetsLogged(), 1, kTimeout);
        const QStringList log = readLog(logPath());
        QCOMPARE(log.first(), QStringLiteral("ID: 5633"));
        QCOMPARE(log.last(), QStringLiteral("IC: 2"));
        int answers = 0;
        connect(&server, &RLS_Server::rlsStateChanged, this, [&] { ++answers; });
        C1_IC::IC ic{C1_IC::kPacketId, 14, 3, 1, 0, 0, 0};
        client.sendAnswer(ic);
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, kTimeout);
    }
};

QTEST_MAIN(TestRlsTestClient)
#include "tst_rlstestclient.moc"

// The DD partner stand-in against ORVEX's DD exchange: both directions, run and pause, the flight.

#include "peers/ddpartner/DdPartner.h"
#include "protocols/DD_UDP_Communication.h"
#include "protocols/SceneData.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {
/// A source that only says which model times it was asked for (a replay plugs in the same way).
class RecordingSource final : public ddpartner::DatagramSource {
public:
    // Keeps a reference, not a list of its own: the caller's list must outlive the partner that
    // owns this source.
    explicit RecordingSource(QList<double> &asked) : m_asked(asked) {}
    void stateAt(double modelSeconds, C1_PEVM_DD::kpm_pack &packet) override
    {
        m_asked.append(modelSeconds);
        packet.time = modelSeconds;
        // Derived from the model time, so a test can tell that the values and the time of a
        // datagram come from the same request.
        packet.params[0] = 1000.0 * modelSeconds;
    }

private:
    QList<double> &m_asked;
};

// Returns everything written to the file so far, from its start. Reading on to the end leaves the
// position there, so the partner can go on writing to the same file and a later call sees old and
// new text together.
QString readAll(FILE *file)
{
    std::fflush(file);
    std::rewind(file);
    QByteArray text;
    char chunk[512];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, file))
        text.append(chunk, int(n));
    return QString::fromUtf8(text);
}
} // namespace

class TestDdPartner : public QObject {
    Q_OBJECT
private slots:
    // Both ends run over loopback with real sockets and timers, hence the generous 20 s limits:
    // they bound a hang and do not measure speed.
    void exchangeBothWays()
    {
        DD_UDP_Communication dd;
        // ORVEX's ports first, chosen by the system; then the partner aims at them.
        QUdpSocket probe;
        // Port 0 lets the system pick a free one. The probe has to be closed before the partner
        // starts, since the partner listens on that very port.
        QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        const quint16 statusPort = probe.localPort();
        probe.close();
        dd.startServer(QStringLiteral("127.0.0.1"), 0, statusPort, 30.0f);

        ddpartner::PartnerSettings s;
        // The server was started with receive port 0, so the port it really got can only be read
        // back after startServer.
        s.sendPort = dd.boundReceivePort();
        s.listenPort = statusPort;
        s.rate = 200;
        // Pause from the start, run from 0.3 s on: the first datagram has to show pause and a
        // later one run.
        s.schedule = {{0.3, true}};
        FILE *sink = std::fopen("/dev/null", "w");
        ddpartner::DdPartner partner(s, sink);
        QString error;
        QVERIFY2(partner.start(&error), qPrintable(error));

        QList<C1_PEVM_DD::kpm_pack> packets;
        connect(&dd, &DD_UDP_Communication::kpmReady, this, [&](C1_PEVM_DD::kpm_pack &p) { packets.append(p); });
        QTRY_VERIFY_WITH_TIMEOUT(!packets.isEmpty(), 20000);
        QCOMPARE(int(packets.first().kpmState), C1_PEVM_DD::kPauseState);
        QCOMPARE(double(packets.first().time), 0.0); // model time stands still in pause
        // More than 0.5 s of model time means that many run datagrams have come, so the last two,
        // compared below, both lie in the run.
        QTRY_VERIFY_WITH_TIMEOUT(packets.last().kpmState != C1_PEVM_DD::kPauseState && packets.last().time > 0.5, 20000);

        // The flight: position on the earth near the start point, consistent with its velocity.
        const C1_PEVM_DD::kpm_pack a = packets.at(packets.size() - 2), b = packets.last();
        const double dt = b.time - a.time;
        QVERIFY(dt > 0);
        for (int k = 0; k < 3; ++k) {
            const double moved = b.params[k] - a.params[k];
            // The allowance is 2 m plus 1 % of the distance: an axis that moved 100 m may differ
            // by 3 m from what elements 6 to 8, the velocity, predict over dt.
            QVERIFY2(std::abs(moved - a.params[6 + k] * dt) < 2.0 + 0.01 * std::abs(moved),
                     qPrintable(QStringLiteral("axis %1 moved %2, velocity says %3").arg(k).arg(moved).arg(a.params[6 + k] * dt)));
        }
        // The angles come back in radians, hence the conversion to degrees before the comparison.
        const scenedata::Geodetic g = scenedata::toGeodetic(b.params[0], b.params[1], b.params[2]);
        QVERIFY(std::abs(g.latitude * 180 / M_PI - 55.75) < 0.5);
        QVERIFY(std::abs(g.height - 1000.0) < 50.0);
        QVERIFY(std::abs(b.params[3]) <= 180.0 && std::abs(b.params[5]) <= 180.0 && std::abs(b.params[4]) <= 90.0);

        // ORVEX's status reaches the partner.
        QList<C1_PEVM_DD::StatusDatagram> statuses;
        connect(&partner, &ddpartner::DdPartner::statusReceived, this,
                [&](C1_PEVM_DD::StatusDatagram st) { statuses.append(st); });
        C1_IC::IC combined = C1_IC::unknownState();
        combined.IC_Got = 1;
        // The state is handed over before sending starts, and the check waits for it to come out
        // of the partner's signal.
        dd.handleICstateChanged(combined);
        dd.startSend();
        QTRY_VERIFY_WITH_TIMEOUT(!statuses.isEmpty(), 20000);
        QCOMPARE(int(statuses.last().IC_Got), 1);
        std::fclose(sink);
    }

    // Calls datagramAt directly with chosen deadlines, without sockets or waiting, so every value
    // can be computed beforehand.
    void datagramIsAFunctionOfItsDeadline()
    {
        // 100 Hz, run from 0.5 s: model time stands at 0 until then and follows the deadlines after.
        ddpartner::PartnerSettings s;
        s.rate = 100;
        s.schedule = {{0.5, true}, {0.8, false}};
        FILE *sink = std::tmpfile();
        QList<double> asked;
        ddpartner::DdPartner partner(s, sink, nullptr, std::make_unique<RecordingSource>(asked));
        for (int k = 0; k <= 100; ++k) {
            // Deadlines are in nanoseconds: 10,000,000 ns is the 10 ms step of 100 Hz, and k = 100
            // is one second.
            const qint64 deadline = qint64(k) * 10'000'000;
            const C1_PEVM_DD::kpm_pack p = partner.datagramAt(deadline);
            // Time only counts between 0.5 and 0.8 s: k = 30 gives 0, k = 65 gives 0.15, and k =
            // 100 stays at 0.3.
            const double expected = std::clamp(k * 0.01, 0.5, 0.8) - 0.5;
            // The fields are copied out first, so the checks take references to ordinary locals
            // and not into the packet.
            const double time = p.time, param = p.params[0];
            const int32_t state = p.kpmState;
            QVERIFY2(std::abs(time - expected) < 1e-9, qPrintable(QStringLiteral("k %1: %2").arg(k).arg(time)));
            QCOMPARE(param, 1000.0 * time);
            // The datagram at 0.8 s ends the run with the model time it reached: still run.
            const bool running = k >= 50 && k <= 80;
            QCOMPARE(state, running ? ddpartner::kRunState : C1_PEVM_DD::kPauseState);
            uint16_t sequence = 0;
            // The first two bytes of the tail hold a counter that starts at 0 and goes up by one
            // per datagram, in pause as well as in run.
            std::memcpy(&sequence, p.tail, sizeof sequence);
            QCOMPARE(int(sequence), k);
        }
        // One request per datagram for k = 0 to 100: the source is asked in pause too, and never
        // twice for one deadline.
        QCOMPARE(asked.size(), 101);
        std::fclose(sink);
    }

    void warnsWhenStatusDatagramsStop()
    {
        ddpartner::PartnerSettings s;
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        s.listenPort = probe.localPort();
        probe.close();
        s.sendPort = 9; // discard: nobody needs the object states here
        s.rate = 20;
        FILE *out = std::tmpfile();
        ddpartner::DdPartner partner(s, out);
        QString error;
        QVERIFY2(partner.start(&error), qPrintable(error));
        QSignalSpy lost(&partner, &ddpartner::DdPartner::statusLost);

        // Nothing came yet: nothing stopped.
        QTest::qWait(1300);
        // The wait was longer than the 900 ms of silence demanded further down, so a warning that
        // did not need a first datagram would have shown.
        QCOMPARE(lost.size(), 0);

        QUdpSocket orvex;
        // Zeroed first, then given the id and size of a real status datagram.
        C1_PEVM_DD::StatusDatagram status{};
        status.packetId = C1_PEVM_DD::kStatusPacketId;
        status.packetSize = uint16_t(sizeof status);
        status.IC_Got = 1;
        auto sendStatus = [&] {
            orvex.writeDatagram(reinterpret_cast<const char *>(&status), qint64(sizeof status),
                                QHostAddress(QHostAddress::LocalHost), partner.statusPort());
        };
        // Every 100 ms for 1.5 s: no warning.
        QTimer every;
        // The lambda refers to the socket, the status and the partner on this stack; the timer is
        // declared after them and so is destroyed before them.
        connect(&every, &QTimer::timeout, this, sendStatus);
        every.start(100);
        QTest::qWait(1500);
        QCOMPARE(lost.size(), 0);
        QVERIFY(!partner.statusSilent());
        every.stop();
        QElapsedTimer sinceLast;
        // The last datagram may have left up to 100 ms before this clock starts, so the silence
        // measured here can be shorter than the partner's own. The bound of 900 ms allows for
        // that.
        sinceLast.start();
        QVERIFY(lost.wait(5000));
        QVERIFY2(sinceLast.elapsed() >= 900, qPrintable(QString::number(sinceLast.elapsed())));
        QVERIFY(partner.statusSilent());
        QVERIFY(readAll(out).contains(QStringLiteral("warning: no status datagram from ORVEX")));

        // They come again: said once, and the next stop is warned again.
        sendStatus();
        QTRY_VERIFY_WITH_TIMEOUT(!partner.statusSilent(), 5000);
        QVERIFY(readAll(out).contains(QStringLiteral("status datagrams from ORVEX again")));
        QVERIFY(lost.wait(5000));
        // Exactly two: one warning for each stop, none repeated while a silence lasts.
        QCOMPARE(lost.size(), 2);
        std::fclose(out);
    }

    void schedule_data()
    {
        // Entries have the form time=state, separated by commas; the second column is whether
        // parseSchedule accepts the whole text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("two") << "5=run,60=pause" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("bad state") << "5=fly" << false;
        QTest::newRow("negative") << "-1=run" << false;
        QTest::newRow("no time") << "=run" << false;
    }
    void schedule()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QList<QPair<double, bool>> out;
        QCOMPARE(ddpartner::parseSchedule(text, out), ok);
    }
};

QTEST_MAIN(TestDdPartner)
#include "tst_ddpartner.moc"

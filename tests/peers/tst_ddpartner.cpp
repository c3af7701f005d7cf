// The DD partner stand-in against ORVEX's DD exchange: both directions, run and pause, the flight.

#include "peers/ddpartner/DdPartner.h"
#include "protocols/DD_UDP_Communication.h"
#include "protocols/SceneData.h"

#include <QBuffer>
#include <QUdpSocket>
#include <QtTest>

#include <cmath>
#include <cstdio>

class TestDdPartner : public QObject {
    Q_OBJECT
private slots:
    void exchangeBothWays()
    {
        DD_UDP_Communication dd;
        // ORVEX's ports first, chosen by the system; then the partner aims at them.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        const quint16 statusPort = probe.localPort();
        probe.close();
        dd.startServer(QStringLiteral("127.0.0.1"), 0, statusPort, 30.0f);

        ddpartner::PartnerSettings s;
        s.sendPort = dd.boundReceivePort();
        s.listenPort = statusPort;
        s.rate = 200;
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
        QTRY_VERIFY_WITH_TIMEOUT(packets.last().kpmState != C1_PEVM_DD::kPauseState && packets.last().time > 0.5, 20000);

        // The flight: position on the earth near the start point, consistent with its velocity.
        const C1_PEVM_DD::kpm_pack a = packets.at(packets.size() - 2), b = packets.last();
        const double dt = b.time - a.time;
        QVERIFY(dt > 0);
        for (int k = 0; k < 3; ++k) {
            const double moved = b.params[k] - a.params[k];
            QVERIFY2(std::abs(moved - a.params[6 + k] * dt) < 2.0 + 0.01 * std::abs(moved),
                     qPrintable(QStringLiteral("axis %1 moved %2, velocity says %3").arg(k).arg(moved).arg(a.params[6 + k] * dt)));
        }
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
        dd.handleICstateChanged(combined);
        dd.startSend();
        QTRY_VERIFY_WITH_TIMEOUT(!statuses.isEmpty(), 20000);
        QCOMPARE(int(statuses.last().IC_Got), 1);
        std::fclose(sink);
    }

    void schedule_data()
    {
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

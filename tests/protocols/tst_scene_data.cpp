// Scene data for the stations: datum shift, geodetic conversion, and the two steps end to end.

#include "protocols/RLS_Server.h"
#include "protocols/SceneData.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <cmath>

namespace {
constexpr double kA = 6378137.0;
constexpr double kB = 6356752.314245179;
// Square of the first eccentricity, about 0.0066944, derived from the two axes so that it cannot
// disagree with them.
const double kE2 = 1.0 - (kB * kB) / (kA * kA);
const double kPi = std::acos(-1.0);

double rad(double degrees)
{
    return degrees * kPi / 180.0;
}

/// Geodetic to earth-centred, the closed form: the independent reference for the conversion.
void toEarthCentred(double lat, double lon, double h, double &x, double &y, double &z)
{
    // Angles are radians, lengths metres. On the equator n equals kA, so x = kA + h at longitude
    // 0; at a pole n * (1 - kE2) comes to kB, so z = kB + h.
    const double n = kA / std::sqrt(1.0 - kE2 * std::sin(lat) * std::sin(lat));
    x = (n + h) * std::cos(lat) * std::cos(lon);
    y = (n + h) * std::cos(lat) * std::sin(lon);
    z = (n * (1.0 - kE2) + h) * std::sin(lat);
}

// Copies fixed tables out on request. Only mtmObjects() counts, so calls tells how often the
// objects were fetched, not the targets.
class TableSource : public scenedata::SceneSource {
public:
    std::vector<TypeLib::MTM_Object> objects;
    std::vector<TypeLib::RLI> targets;
    int calls = 0;
    void mtmObjects(std::vector<TypeLib::MTM_Object> *out) override
    {
        ++calls;
        *out = objects;
    }
    void rliStructs(std::vector<TypeLib::RLI> *out) override { *out = targets; }
};
} // namespace

// Works from the inside out: gather() is checked on points with known results, toGeodetic()
// against the inverse formula above and at the poles, and then both send functions through a real
// server and a loopback socket, by reading back the packet the server built.
class TestSceneData : public QObject {
    Q_OBJECT
private slots:
    void givenPoints()
    {
        // Shift then conversion: the broadcast step.
        TableSource source;
        // Each input is the wanted point minus the shift (+0.36, -0.08, -0.18): 6378136.64 + 0.36
        // = 6378137.0 and 0.08 - 0.08 = 0, which is the equator at the prime meridian, height 0.
        source.objects = {{1, 6378136.64, 0.08, 0.18, nullptr},
                          {2, 2849867.133 - 0.36, 2196278.333 + 0.08, 5248950.858 + 0.18, nullptr}};
        const auto broadcast = scenedata::gather(&source, scenedata::kBroadcast);
        QCOMPARE(broadcast.mtm.size(), std::size_t(2));
        // In a broadcast scene the same three fields hold latitude and longitude in radians and
        // height in metres.
        QVERIFY(std::abs(broadcast.mtm[0].x) < 1e-12);
        QVERIFY(std::abs(broadcast.mtm[0].y) < 1e-12);
        QVERIFY(std::abs(broadcast.mtm[0].z) < 1e-6);
        // The tolerances are half a unit of the last digit given: 5e-8 for seven decimals of a
        // radian, 5e-4 for three decimals of a metre.
        QVERIFY(std::abs(broadcast.mtm[1].x - 0.9730211) < 5e-8);
        QVERIFY(std::abs(broadcast.mtm[1].y - 0.6565929) < 5e-8);
        QVERIFY(std::abs(broadcast.mtm[1].z - 150.000) < 5e-4);
        QCOMPARE(broadcast.mtm[1].carriageNumber, uint16_t(2));

        const auto one = scenedata::gather(&source, scenedata::kOneStation);
        // For one station the shift is applied but the conversion is not, so the fields stay
        // earth-centred metres.
        QVERIFY(std::abs(one.mtm[0].x - 6378137.0) < 1e-6);
        QVERIFY(std::abs(one.mtm[0].y) < 1e-12);
        QVERIFY(std::abs(one.mtm[0].z) < 1e-12);
        QVERIFY(std::abs(one.mtm[1].z - 5248950.858) < 1e-6);
    }

    void againstTheClosedForm_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("h");
        QTest::newRow("equator, prime meridian") << 0.0 << 0.0 << 0.0;
        QTest::newRow("equator, 90 E, 10 km") << 0.0 << 90.0 << 10000.0;
        // The expected value is +pi, so a result of -pi fails although it names the same meridian.
        QTest::newRow("equator, 180") << 0.0 << 180.0 << 500.0;
        QTest::newRow("south, west") << -33.9 << -70.6 << 520.0;
        QTest::newRow("45 N, below the ellipsoid") << 45.0 << 10.0 << -400.0;
        // Only about 112 m from the axis, where a small error in the distance from it turns the
        // latitude most.
        QTest::newRow("89.999 N") << 89.999 << 45.0 << 100.0;
        QTest::newRow("orbit height") << 30.0 << 60.0 << 400000.0;
    }
    void againstTheClosedForm()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, h);
        double x, y, z;
        toEarthCentred(rad(lat), rad(lon), h, x, y, z);
        const scenedata::Geodetic g = scenedata::toGeodetic(x, y, z);
        // 1e-9 rad is about 6 mm on the ground. A failure prints 17 digits, enough to restore the
        // exact double.
        QVERIFY2(std::abs(g.latitude - rad(lat)) < 1e-9, qPrintable(QString::number(g.latitude, 'g', 17)));
        QVERIFY2(std::abs(g.longitude - rad(lon)) < 1e-12, qPrintable(QString::number(g.longitude, 'g', 17)));
        QVERIFY2(std::abs(g.height - h) < 1e-3, qPrintable(QString::number(g.height, 'g', 17)));
    }

    void polarAxis()
    {
        // The closed form divides by p there; the conversion gives the pole on Z's side.
        scenedata::Geodetic g = scenedata::toGeodetic(0.0, 0.0, kB + 250.0);
        QCOMPARE(g.latitude, kPi / 2);
        QCOMPARE(g.longitude, 0.0);
        QVERIFY(std::abs(g.height - 250.0) < 1e-9);
        g = scenedata::toGeodetic(0.0, 0.0, -kB);
        QCOMPARE(g.latitude, -kPi / 2);
        QVERIFY(std::abs(g.height) < 1e-9);
        // The earth's centre has no latitude of its own; the rule is latitude 0, which puts it kA
        // below the equator.
        g = scenedata::toGeodetic(0.0, 0.0, 0.0);
        QCOMPARE(g.latitude, 0.0);
        QCOMPARE(g.height, -kA);
        // Next to the axis the closed form agrees with the pole.
        g = scenedata::toGeodetic(1e-3, 0.0, kB + 250.0);
        QVERIFY(std::isfinite(g.latitude));
        QVERIFY(std::abs(g.latitude - kPi / 2) < 1e-9);
        QVERIFY(std::abs(g.height - 250.0) < 1e-3);
    }

    void withoutASourceTheSceneIsEmpty()
    {
        const auto scene = scenedata::gather(nullptr, scenedata::kBroadcast);
        QVERIFY(scene.mtm.empty());
        QVERIFY(scene.rli.empty());
    }

    void stepsEndToEnd()
    {
        RLS_Server server(0);
        QSignalSpy added(&server, &RLS_Server::addedNewConnection);
        QTcpSocket station;
        station.connectToHost(QHostAddress::LocalHost, server.serverPort());
        // wait() reports only signals that arrive while it runs, so one recorded earlier is
        // accepted through the second test.
        QVERIFY(added.wait(20000) || !added.isEmpty());
        auto *socket = added.first().first().value<QTcpSocket *>();
        server.addToMain(socket);

        TableSource source;
        source.objects = {{5, 6378136.64, 0.08, 0.18, nullptr}};
        source.targets = {{1, 2, 3, 4, 5, 6, 0, 77}};
        const C1_MTM::Init_SK sk{{1, 2, 3}, {4, 5, 6}, 7, 1};
        scenedata::sendToAllStations(&source, sk, server);
        C1_RLS::MtmEntryHead e{};
        const QByteArray p = server.packetBuffer();
        // 69 bytes of header, 26 for the object's entry head (a two-byte number and three doubles)
        // and 51 for the target. The null model adds no bytes.
        QCOMPARE(p.size(), 69 + 26 + 51);
        QVERIFY(records::readAt(p.constData(), std::size_t(p.size()), 69, e));
        // Without the shift z would still be 0.18 m and the latitude about 2.8e-8, so this shows
        // that both steps ran.
        QVERIFY(std::abs(double(e.x)) < 1e-12); // latitude

        scenedata::sendToStation(&source, sk, server, socket);
        const QByteArray q = server.packetBuffer();
        QVERIFY(records::readAt(q.constData(), std::size_t(q.size()), 69, e));
        QVERIFY(std::abs(double(e.x) - 6378137.0) < 1e-6); // shifted, earth-centred
        QCOMPARE(source.calls, 2);
        // Both steps took the engine's catalogue afresh; the source's own objects are untouched.
        QCOMPARE(source.objects[0].x, 6378136.64);

        // Without a source: only the coordinate-system record.
        scenedata::sendToStation(nullptr, sk, server, socket);
        // The null source does not stop the send: a new packet replaces the earlier one in the
        // buffer.
        QCOMPARE(server.packetBuffer().size(), 69);
    }
};

QTEST_MAIN(TestSceneData)
#include "tst_scene_data.moc"

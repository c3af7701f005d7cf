// The local plane: known points land where a surveyor would put them, and come back.

#include "situation/LocalPlane.h"

#include <QtTest>

#include <cmath>

using namespace situation;

Q_DECLARE_METATYPE(situation::GeoPoint)

namespace {

constexpr double kPi = 3.14159265358979323846;

// Metres of one degree of latitude and of longitude on the ellipsoid at latitude lat (degrees).
double metresPerDegreeLatitude(double lat)
{
    const double a = 6378137.0, e2 = 0.00669437999014, s = std::sin(lat * kPi / 180.0);
    return kPi / 180.0 * a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5);
}

double metresPerDegreeLongitude(double lat)
{
    const double a = 6378137.0, e2 = 0.00669437999014, s = std::sin(lat * kPi / 180.0);
    return kPi / 180.0 * a * std::cos(lat * kPi / 180.0) / std::sqrt(1 - e2 * s * s);
}

} // namespace

class PlaneTest : public QObject {
    Q_OBJECT
private slots:
    void knownPoints_data()
    {
        QTest::addColumn<GeoPoint>("origin");
        QTest::addColumn<GeoPoint>("point");
        QTest::addColumn<double>("east");
        QTest::addColumn<double>("north");
        QTest::addColumn<double>("tolerance");
        const GeoPoint moscow{55.745, 37.61, 0};
        const double dLat = 1000.0 / metresPerDegreeLatitude(55.745);
        const double dLon = 1000.0 / metresPerDegreeLongitude(55.745);
        QTest::newRow("origin") << moscow << moscow << 0.0 << 0.0 << 1e-6;
        QTest::newRow("1 km north") << moscow << GeoPoint{55.745 + dLat, 37.61, 0} << 0.0 << 1000.0 << 0.5;
        QTest::newRow("1 km east") << moscow << GeoPoint{55.745, 37.61 + dLon, 0} << 1000.0 << 0.0 << 0.5;
        QTest::newRow("1 km south-west") << moscow << GeoPoint{55.745 - dLat, 37.61 - dLon, 0} << -1000.0 << -1000.0 << 0.5;
        // 0.02 degrees of longitude across the antimeridian at the equator: about 2.2 km east.
        QTest::newRow("across the antimeridian") << GeoPoint{0, 179.99, 0} << GeoPoint{0, -179.99, 0}
                                                 << 0.02 * metresPerDegreeLongitude(0) << 0.0 << 0.5;
        QTest::newRow("across the antimeridian, westward") << GeoPoint{0, -179.99, 0} << GeoPoint{0, 179.99, 0}
                                                           << -0.02 * metresPerDegreeLongitude(0) << 0.0 << 0.5;
        // Near the pole: the point on the far meridian lies beyond the pole, straight north.
        const double toPole = 0.1 * metresPerDegreeLatitude(89.95);
        QTest::newRow("over the pole") << GeoPoint{89.9, 0, 0} << GeoPoint{89.9, 180, 0} << 0.0 << 2 * toPole << 5.0;
        QTest::newRow("at the pole") << GeoPoint{89.9, 30, 0} << GeoPoint{90, 0, 0} << 0.0 << toPole << 5.0;
        QTest::newRow("beside, near the pole") << GeoPoint{89.9, 0, 0} << GeoPoint{89.9, 90, 0}
                                                << toPole << toPole << 5.0;
    }
    void knownPoints()
    {
        QFETCH(GeoPoint, origin);
        QFETCH(GeoPoint, point);
        QFETCH(double, east);
        QFETCH(double, north);
        QFETCH(double, tolerance);
        const LocalPlane plane(origin);
        const LocalPoint p = plane.toLocal(point);
        QVERIFY2(std::abs(p.east - east) <= tolerance, qPrintable(QString::number(p.east, 'f', 3)));
        QVERIFY2(std::abs(p.north - north) <= tolerance, qPrintable(QString::number(p.north, 'f', 3)));
        // The plane is tangent: a point a few km off drops below it by about d² / 2R.
        const double d = std::hypot(east, north);
        QVERIFY2(std::abs(p.up + d * d / (2 * 6371000.0)) < 0.05 * d * d / 6371000.0 + 1e-3,
                 qPrintable(QString::number(p.up, 'f', 3)));
    }

    void roundTrips_data()
    {
        QTest::addColumn<GeoPoint>("point");
        QTest::newRow("Moscow, 1 km up") << GeoPoint{55.745, 37.61, 1000};
        QTest::newRow("St Petersburg, sea level") << GeoPoint{59.93, 30.3, 0};
        QTest::newRow("antimeridian") << GeoPoint{-12.5, -179.999, 250};
        QTest::newRow("near the north pole") << GeoPoint{89.95, 123.0, 10};
        QTest::newRow("southern hemisphere") << GeoPoint{-33.9, 151.2, 40};
    }
    void roundTrips()
    {
        QFETCH(GeoPoint, point);
        const GeoPoint back = toGeo(toEarth(point));
        QVERIFY(std::abs(back.latitudeDeg - point.latitudeDeg) < 1e-9);
        QVERIFY(std::abs(std::remainder(back.longitudeDeg - point.longitudeDeg, 360.0)) < 1e-9);
        QVERIFY(std::abs(back.heightM - point.heightM) < 1e-4);
        // Through the plane of a far origin and back: the plane loses nothing.
        const LocalPlane plane(GeoPoint{point.latitudeDeg + 0.3, point.longitudeDeg - 0.4, 0});
        const LocalPoint local = plane.toLocal(point);
        const EarthPoint earth = plane.toEarth(local);
        const EarthPoint direct = toEarth(point);
        QVERIFY(std::abs(earth.x - direct.x) < 1e-6 && std::abs(earth.y - direct.y) < 1e-6
                && std::abs(earth.z - direct.z) < 1e-6);
    }

    void headings()
    {
        // Near the origin the ground's headings are the plane's.
        const LocalPlane plane(GeoPoint{55.745, 37.61, 0});
        for (double h : {0.0, 45.0, 90.0, 180.0, 270.0, 359.0})
            QVERIFY2(std::abs(std::remainder(plane.headingOnPlane(GeoPoint{55.75, 37.62, 0}, h) - h, 360.0)) < 0.02,
                     qPrintable(QString::number(h)));
        // Across the pole north there points south here.
        const LocalPlane polar(GeoPoint{89.9, 0, 0});
        QVERIFY(std::abs(polar.headingOnPlane(GeoPoint{89.9, 180, 0}, 0.0) - 180.0) < 0.5);
        // A degree of longitude east, north turns by the meridians' convergence (about sin(lat)).
        const double turned = plane.headingOnPlane(GeoPoint{55.745, 38.61, 0}, 0.0);
        QVERIFY2(std::abs(std::remainder(turned + std::sin(55.745 * kPi / 180.0), 360.0)) < 0.05,
                 qPrintable(QString::number(turned)));
    }
};

QTEST_GUILESS_MAIN(PlaneTest)
#include "tst_situation_plane.moc"

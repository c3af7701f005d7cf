/*
 * Converts between geodetic degrees, earth-centred metres and metres on the plane at an origin.
 * Geodetic input becomes earth-centred first; toLocal() then takes the offset from the origin and
 * turns it by three rows that the constructor fills once. The member toEarth() runs the same
 * rotation backwards, and headingOnPlane() turns a direction by the rows without an offset. Angles
 * are degrees at the interface and radians inside.
 */
#include "situation/LocalPlane.h"

#include "protocols/SceneData.h"

#include <cmath>

namespace situation {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
// WGS-84, the ellipsoid scenedata::toGeodetic works on.
constexpr double kA = 6378137.0;
constexpr double kF = 1.0 / 298.257223563;
constexpr double kE2 = kF * (2.0 - kF);

double dot(const double (&row)[3], double x, double y, double z)
{
    return row[0] * x + row[1] * y + row[2] * z;
}

} // namespace

EarthPoint toEarth(const GeoPoint &point)
{
    const double lat = point.latitudeDeg * kDeg;
    const double lon = point.longitudeDeg * kDeg;
    const double sinLat = std::sin(lat);
    // Radius of curvature across the meridian: kA at the equator, growing towards the poles. For z
    // it is shortened by 1 - kE2, because the ellipsoid is flattened along its axis.
    const double n = kA / std::sqrt(1.0 - kE2 * sinLat * sinLat);
    const double r = (n + point.heightM) * std::cos(lat);
    return EarthPoint{r * std::cos(lon), r * std::sin(lon), (n * (1.0 - kE2) + point.heightM) * sinLat};
}

GeoPoint toGeo(const EarthPoint &point)
{
    const scenedata::Geodetic g = scenedata::toGeodetic(point.x, point.y, point.z);
    return GeoPoint{g.latitude / kDeg, g.longitude / kDeg, g.height};
}

LocalPlane::LocalPlane(const GeoPoint &origin) : m_origin(origin), m_originEarth(situation::toEarth(origin))
{
    const double lat = origin.latitudeDeg * kDeg;
    const double lon = origin.longitudeDeg * kDeg;
    const double sLat = std::sin(lat), cLat = std::cos(lat), sLon = std::sin(lon), cLon = std::cos(lon);
    // Unit vectors at right angles to one another. At latitude 0, longitude 0 they are east (0, 1,
    // 0), north (0, 0, 1) and up (1, 0, 0).
    m_east[0] = -sLon;
    m_east[1] = cLon;
    m_east[2] = 0;
    m_north[0] = -sLat * cLon;
    m_north[1] = -sLat * sLon;
    m_north[2] = cLat;
    m_up[0] = cLat * cLon;
    m_up[1] = cLat * sLon;
    m_up[2] = sLat;
}

LocalPoint LocalPlane::toLocal(const EarthPoint &point) const
{
    const double dx = point.x - m_originEarth.x;
    const double dy = point.y - m_originEarth.y;
    const double dz = point.z - m_originEarth.z;
    return LocalPoint{dot(m_east, dx, dy, dz), dot(m_north, dx, dy, dz), dot(m_up, dx, dy, dz)};
}

EarthPoint LocalPlane::toEarth(const LocalPoint &p) const
{
    // The rows are orthonormal, so their transpose is the inverse and no matrix has to be
    // inverted.
    return EarthPoint{m_originEarth.x + m_east[0] * p.east + m_north[0] * p.north + m_up[0] * p.up,
                      m_originEarth.y + m_east[1] * p.east + m_north[1] * p.north + m_up[1] * p.up,
                      m_originEarth.z + m_east[2] * p.east + m_north[2] * p.north + m_up[2] * p.up};
}

double LocalPlane::headingOnPlane(const GeoPoint &at, double headingDeg) const
{
    // The direction as an earth-centred vector in the point's own east and north, then seen in
    // the plane's.
    const double lat = at.latitudeDeg * kDeg;
    const double lon = at.longitudeDeg * kDeg;
    const double h = headingDeg * kDeg;
    const double sLat = std::sin(lat), cLat = std::cos(lat), sLon = std::sin(lon), cLon = std::cos(lon);
    const double e = std::sin(h), n = std::cos(h);
    const double x = -sLon * e - sLat * cLon * n;
    const double y = cLon * e - sLat * sLon * n;
    const double z = cLat * n;
    // The part along the plane's up is ignored. With east as the first argument the angle runs
    // clockwise from north; due west gives -90, which becomes 270.
    double deg = std::atan2(dot(m_east, x, y, z), dot(m_north, x, y, z)) / kDeg;
    if (deg < 0)
        deg += 360.0;
    return deg;
}

} // namespace situation

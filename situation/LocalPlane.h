#pragma once
// The situation view's ground: a local east-north-up plane tangent to the WGS-84 ellipsoid at an
// origin. Earth-centred points (the catalogue's, the DD packets') and geodetic ones (Plotter's
// archive) land on it in metres, north up. Turning earth-centred offsets instead of subtracting
// longitudes keeps the antimeridian and the poles free of wrap-around and of division by zero.

namespace situation {

/// Earth-centred, earth-fixed metres.
struct EarthPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

/// Geodetic degrees and metres above the ellipsoid.
struct GeoPoint {
    double latitudeDeg = 0;
    double longitudeDeg = 0;
    double heightM = 0;
};

/// Metres on the plane: east, north, and up from the plane (not the height above the ellipsoid).
struct LocalPoint {
    double east = 0;
    double north = 0;
    double up = 0;
};

EarthPoint toEarth(const GeoPoint &point);
GeoPoint toGeo(const EarthPoint &point);

class LocalPlane {
public:
    LocalPlane() : LocalPlane(GeoPoint{}) {}
    explicit LocalPlane(const GeoPoint &origin);

    const GeoPoint &origin() const { return m_origin; }
    LocalPoint toLocal(const EarthPoint &point) const;
    LocalPoint toLocal(const GeoPoint &point) const { return toLocal(situation::toEarth(point)); }
    EarthPoint toEarth(const LocalPoint &point) const;
    /// A direction over the ground (degrees clockwise from north at the point) as the angle on the
    /// plane, clockwise from the plane's north; equal near the origin, turned by the meridians'
    /// convergence far from it.
    double headingOnPlane(const GeoPoint &at, double headingDeg) const;

private:
    GeoPoint m_origin;
    EarthPoint m_originEarth;
    // Rows of the rotation from earth-centred offsets to east, north, up.
    double m_east[3];
    double m_north[3];
    double m_up[3];
};

} // namespace situation

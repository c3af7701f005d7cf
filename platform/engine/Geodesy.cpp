/*
 * Converts positions between latitude, longitude and altitude over the WGS-84 ellipsoid and
 * Earth-centred x, y, z in metres. The forward way is a closed formula and the way back iterates
 * on the latitude. Geodetic angles are in degrees at both functions' borders and in radians
 * inside; the converter interface brings its input to degrees first.
 */
#include "platform/engine/Geodesy.h"

#include <cmath>

namespace tellurn::engine {
namespace {
constexpr double kA = 6378137.0;               // semi-major axis, m
constexpr double kF = 1.0 / 298.257223563;     // flattening
// About 0.00669438.
constexpr double kE2 = kF * (2.0 - kF);        // first eccentricity squared
constexpr double kB = kA * (1.0 - kF);         // semi-minor axis
constexpr double kPi = 3.14159265358979323846;
// Radians in one degree: multiply to enter the trigonometry, divide to leave it.
constexpr double kDeg = kPi / 180.0;
} // namespace

// Leaves out untouched when it returns false. Longitude has no range check because sine and cosine
// repeat: 370 degrees gives the same point as 10.
bool geodeticToCartesian(const Geodetic &in, Cartesian &out)
{
    if (!std::isfinite(in.latitude) || !std::isfinite(in.longitude) ||
        !std::isfinite(in.altitude) || in.latitude < -90.0 || in.latitude > 90.0)
        return false;
    const double lat = in.latitude * kDeg;
    const double lon = in.longitude * kDeg;
    const double sinLat = std::sin(lat);
    // Radius of curvature across the meridian: kA at the equator, about 6399594 m at the poles.
    const double n = kA / std::sqrt(1.0 - kE2 * sinLat * sinLat);
    out.x = (n + in.altitude) * std::cos(lat) * std::cos(lon);
    out.y = (n + in.altitude) * std::cos(lat) * std::sin(lon);
    out.z = (n * (1.0 - kE2) + in.altitude) * sinLat;
    return true;
}

Geodetic cartesianToGeodetic(const Cartesian &in)
{
    Geodetic g;
    const double p = std::hypot(in.x, in.y);
    g.longitude = std::atan2(in.y, in.x) / kDeg;
    // On the axis the longitude has no meaning and the height is simply measured from the polar
    // radius. The Earth's centre also lands here, as latitude 90.
    if (p < 1e-9) {
        g.latitude = in.z >= 0 ? 90.0 : -90.0;
        g.altitude = std::fabs(in.z) - kB;
        return g;
    }
    // Iterate on the latitude; converges to below a micrometre in a few steps.
    double lat = std::atan2(in.z, p * (1.0 - kE2));
    double height = 0;
    for (int i = 0; i < 10; ++i) {
        const double sinLat = std::sin(lat);
        const double n = kA / std::sqrt(1.0 - kE2 * sinLat * sinLat);
        // This form does not divide by the cosine of the latitude, so it holds near the poles too.
        // At the equator with p = 6378237 it gives 100 m.
        height = p * std::cos(lat) + in.z * sinLat - kA * std::sqrt(1.0 - kE2 * sinLat * sinLat);
        const double next = std::atan2(in.z, p * (1.0 - kE2 * n / (n + height)));
        // 1e-14 rad is under 0.1 micrometre on the ground.
        const bool done = std::fabs(next - lat) < 1e-14;
        lat = next;
        if (done)
            break;
    }
    g.latitude = lat / kDeg;
    g.altitude = height;
    return g;
}

// On failure x, y and z keep their old values and success, which may be null, is false.
HRESULT Converter::SphericalToCartesian(double latitude, double longitude, double altitude,
                                        double *x, double *y, double *z, VARIANT_BOOL inDegrees,
                                        VARIANT_BOOL *success)
{
    if (success != nullptr)
        *success = VARIANT_FALSE;
    if (x == nullptr || y == nullptr || z == nullptr)
        return E_POINTER;
    // Radians are turned into degrees here: 0.5 becomes about 28.648.
    const double scale = isTrue(inDegrees) ? 1.0 : 1.0 / kDeg;
    Cartesian c;
    if (!geodeticToCartesian({latitude * scale, longitude * scale, altitude}, c))
        return E_INVALIDARG;
    *x = c.x;
    *y = c.y;
    *z = c.z;
    if (success != nullptr)
        *success = VARIANT_TRUE;
    return S_OK;
}

} // namespace tellurn::engine

#include "peers/ddpartner/FlightModel.h"

#include <cmath>
#include <cstring>

namespace ddpartner {

namespace {
constexpr double kA = 6378137.0;
constexpr double kB = 6356752.314245179;
constexpr double kE2 = 1.0 - (kB * kB) / (kA * kA);
constexpr double kG = 9.80665;
const double kPi = std::acos(-1.0);
const double kDeg = 180.0 / kPi;

double wrapDeg(double d)
{
    d = std::fmod(d + 180.0, 360.0);
    if (d < 0)
        d += 360.0;
    return d - 180.0;
}
} // namespace

void toEarthCentred(double lat, double lon, double h, double &x, double &y, double &z)
{
    const double sinLat = std::sin(lat);
    const double n = kA / std::sqrt(1.0 - kE2 * sinLat * sinLat);
    x = (n + h) * std::cos(lat) * std::cos(lon);
    y = (n + h) * std::cos(lat) * std::sin(lon);
    z = (n * (1.0 - kE2) + h) * sinLat;
}

FlightModel::FlightModel(const FlightSettings &settings)
    : m_settings(settings), m_lat(settings.latitudeDeg / kDeg), m_lon(settings.longitudeDeg / kDeg),
      m_height(settings.heightM), m_heading(0.0)
{
}

void FlightModel::stateAt(double modelSeconds, C1_PEVM_DD::kpm_pack &packet)
{
    advance(modelSeconds - m_time);
    fill(packet);
}

void FlightModel::advance(double dt)
{
    if (!(dt > 0))
        return;
    const double omega = m_settings.turnRateDeg / kDeg;
    const double vUp = m_settings.climbAmplitude * std::sin(2 * kPi * m_time / m_settings.climbPeriod);
    const double vNorth = m_settings.speed * std::cos(m_heading);
    const double vEast = m_settings.speed * std::sin(m_heading);
    const double sinLat = std::sin(m_lat);
    const double n = kA / std::sqrt(1.0 - kE2 * sinLat * sinLat);
    const double m = kA * (1.0 - kE2) / std::pow(1.0 - kE2 * sinLat * sinLat, 1.5);
    m_lat += vNorth / (m + m_height) * dt;
    m_lon += vEast / ((n + m_height) * std::cos(m_lat)) * dt;
    m_height += vUp * dt;
    m_heading = std::fmod(m_heading + omega * dt, 2 * kPi);
    m_time += dt;
}

void FlightModel::fill(C1_PEVM_DD::kpm_pack &p) const
{
    const double omega = m_settings.turnRateDeg / kDeg;
    const double w = 2 * kPi / m_settings.climbPeriod;
    const double vUp = m_settings.climbAmplitude * std::sin(w * m_time);
    const double aUp = m_settings.climbAmplitude * w * std::cos(w * m_time);
    const double pitch = std::atan2(vUp, m_settings.speed);
    const double roll = std::atan(m_settings.speed * omega / kG); // coordinated turn
    double x, y, z;
    toEarthCentred(m_lat, m_lon, m_height, x, y, z);

    // Velocity: east-north-up turned into earth-centred axes.
    const double vn = m_settings.speed * std::cos(m_heading), ve = m_settings.speed * std::sin(m_heading);
    const double sl = std::sin(m_lat), cl = std::cos(m_lat), so = std::sin(m_lon), co = std::cos(m_lon);
    const double vx = -so * ve - sl * co * vn + cl * co * vUp;
    const double vy = co * ve - sl * so * vn + cl * so * vUp;
    const double vz = cl * vn + sl * vUp;

    p.time = m_time;
    double k[C1_PEVM_DD::kParameterCount]; // the packed record's own array may be misaligned
    k[0] = x;
    k[1] = y;
    k[2] = z;
    k[3] = wrapDeg(m_heading * kDeg); // course
    k[4] = pitch * kDeg;
    k[5] = roll * kDeg;
    k[6] = vx;
    k[7] = vy;
    k[8] = vz;
    k[9] = vUp; // rate of height change
    // Body rates of a steady banked turn: the turn rate split over the yaw and pitch axes.
    k[10] = 0.0;
    k[11] = m_settings.turnRateDeg * std::cos(roll);
    k[12] = m_settings.turnRateDeg * std::sin(roll);
    // Load factors in g: along the path, sideways (none in a coordinated turn), normal.
    k[13] = aUp * std::sin(pitch) / kG;
    k[14] = 0.0;
    k[15] = 1.0 / std::cos(roll) + aUp * std::cos(pitch) / kG;
    // The dynamic stand follows the attitude; the target carriages sweep slowly.
    k[16] = k[3];
    k[17] = k[4];
    k[18] = k[5];
    k[19] = 30.0 * std::sin(0.1 * m_time);
    k[20] = -30.0 * std::sin(0.1 * m_time);
    k[21] = 10.0 * std::sin(0.05 * m_time);
    std::memcpy(p.params, k, sizeof(k));
}

} // namespace ddpartner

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
    : s_(settings), lat_(settings.latitudeDeg / kDeg), lon_(settings.longitudeDeg / kDeg), h_(settings.heightM),
      heading_(0.0)
{
}

void FlightModel::advance(double dt)
{
    if (!(dt > 0))
        return;
    const double omega = s_.turnRateDeg / kDeg;
    const double vUp = s_.climbAmplitude * std::sin(2 * kPi * t_ / s_.climbPeriod);
    const double vNorth = s_.speed * std::cos(heading_);
    const double vEast = s_.speed * std::sin(heading_);
    const double sinLat = std::sin(lat_);
    const double n = kA / std::sqrt(1.0 - kE2 * sinLat * sinLat);
    const double m = kA * (1.0 - kE2) / std::pow(1.0 - kE2 * sinLat * sinLat, 1.5);
    lat_ += vNorth / (m + h_) * dt;
    lon_ += vEast / ((n + h_) * std::cos(lat_)) * dt;
    h_ += vUp * dt;
    heading_ = std::fmod(heading_ + omega * dt, 2 * kPi);
    t_ += dt;
}

void FlightModel::fill(C1_PEVM_DD::kpm_pack &p) const
{
    const double omega = s_.turnRateDeg / kDeg;
    const double w = 2 * kPi / s_.climbPeriod;
    const double vUp = s_.climbAmplitude * std::sin(w * t_);
    const double aUp = s_.climbAmplitude * w * std::cos(w * t_);
    const double pitch = std::atan2(vUp, s_.speed);
    const double roll = std::atan(s_.speed * omega / kG); // coordinated turn
    double x, y, z;
    toEarthCentred(lat_, lon_, h_, x, y, z);

    // Velocity: east-north-up turned into earth-centred axes.
    const double vn = s_.speed * std::cos(heading_), ve = s_.speed * std::sin(heading_);
    const double sl = std::sin(lat_), cl = std::cos(lat_), so = std::sin(lon_), co = std::cos(lon_);
    const double vx = -so * ve - sl * co * vn + cl * co * vUp;
    const double vy = co * ve - sl * so * vn + cl * so * vUp;
    const double vz = cl * vn + sl * vUp;

    p.time = t_;
    double k[C1_PEVM_DD::kParameterCount]; // the packed record's own array may be misaligned
    k[0] = x;
    k[1] = y;
    k[2] = z;
    k[3] = wrapDeg(heading_ * kDeg); // course
    k[4] = pitch * kDeg;
    k[5] = roll * kDeg;
    k[6] = vx;
    k[7] = vy;
    k[8] = vz;
    k[9] = vUp; // rate of height change
    // Body rates of a steady banked turn: the turn rate split over the yaw and pitch axes.
    k[10] = 0.0;
    k[11] = s_.turnRateDeg * std::cos(roll);
    k[12] = s_.turnRateDeg * std::sin(roll);
    // Load factors in g: along the path, sideways (none in a coordinated turn), normal.
    k[13] = aUp * std::sin(pitch) / kG;
    k[14] = 0.0;
    k[15] = 1.0 / std::cos(roll) + aUp * std::cos(pitch) / kG;
    // The dynamic stand follows the attitude; the target carriages sweep slowly.
    k[16] = k[3];
    k[17] = k[4];
    k[18] = k[5];
    k[19] = 30.0 * std::sin(0.1 * t_);
    k[20] = -30.0 * std::sin(0.1 * t_);
    k[21] = 10.0 * std::sin(0.05 * t_);
    std::memcpy(p.params, k, sizeof(k));
}

} // namespace ddpartner

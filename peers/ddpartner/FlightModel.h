#pragma once
// A plausible flight of the controlled object: a steady banked turn with a gentle climb and
// descent, at the start point's latitude and longitude. Position, attitude, velocities, angular
// rates and accelerations follow from one state, so they agree with each other.

#include "peers/ddpartner/DatagramSource.h"
#include "contracts/ExchangeRecords.h"

namespace ddpartner {

struct FlightSettings {
    double latitudeDeg = 55.75;
    double longitudeDeg = 37.62;
    double heightM = 1000.0;
    double speed = 200.0;        // m/s, horizontal
    double turnRateDeg = 3.0;    // deg/s, positive to the right
    double climbAmplitude = 5.0; // m/s, vertical speed swings by this much
    double climbPeriod = 60.0;   // s
};

class FlightModel final : public DatagramSource {
public:
    explicit FlightModel(const FlightSettings &settings = {});

    /// Advances to modelSeconds and fills the packet.
    void stateAt(double modelSeconds, C1_PEVM_DD::kpm_pack &packet) override;

    /// Advances the flight by dt seconds (model time advances with it).
    void advance(double dt);
    double time() const { return m_time; }
    /// Fills time and the 22 parameters of a packet; head, tail and state are the caller's.
    void fill(C1_PEVM_DD::kpm_pack &packet) const;

private:
    FlightSettings m_settings;
    double m_time = 0.0;
    double m_lat, m_lon, m_height; // radians, radians, metres
    double m_heading;              // radians from north, clockwise
};

/// WGS-84 geodetic (radians, metres) to earth-centred metres.
void toEarthCentred(double lat, double lon, double h, double &x, double &y, double &z);

} // namespace ddpartner

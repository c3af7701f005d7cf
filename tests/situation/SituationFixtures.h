#pragma once
// Small scenes for the situation view's tests: earth-centred points around a known place,
// catalogue records and DD packets.

#include "contracts/ExchangeRecords.h"
#include "situation/SituationModel.h"

#include <cmath>
#include <cstring>
#include <string>

namespace fixtures {

inline const situation::GeoPoint kMoscow{55.745, 37.61, 0};

/// The earth-centred point east/north metres from the place (on the place's tangent plane).
inline situation::EarthPoint offset(const situation::GeoPoint &place, double east, double north, double up = 0)
{
    return situation::LocalPlane(place).toEarth(situation::LocalPoint{east, north, up});
}

inline TypeLib::MTM_Object model(const std::string *path, uint16_t number, const situation::EarthPoint &at)
{
    TypeLib::MTM_Object m;
    m.carriageNumber = number;
    m.x = at.x;
    m.y = at.y;
    m.z = at.z;
    m.modelPath = path;
    return m;
}

inline TypeLib::RLI target(uint16_t number, const situation::EarthPoint &at, double radius = 50)
{
    TypeLib::RLI r{};
    r.x = at.x;
    r.y = at.y;
    r.z = at.z;
    r.radius = radius;
    r.startTime = 0;
    r.endTime = 600;
    r.allIc = 1;
    r.imitatorNumber = number;
    return r;
}

/// A DD packet: position, course (deg) and velocity (earth-centred m/s) at time (s).
inline C1_PEVM_DD::kpm_pack packet(double time, const situation::EarthPoint &at, double psi,
                                   const double (&velocity)[3])
{
    C1_PEVM_DD::kpm_pack p{};
    double params[C1_PEVM_DD::kParameterCount] = {};
    params[0] = at.x;
    params[1] = at.y;
    params[2] = at.z;
    params[3] = psi;
    params[6] = velocity[0];
    params[7] = velocity[1];
    params[8] = velocity[2];
    std::memcpy(reinterpret_cast<char *>(&p) + offsetof(C1_PEVM_DD::kpm_pack, time), &time, sizeof time);
    std::memcpy(reinterpret_cast<char *>(&p) + offsetof(C1_PEVM_DD::kpm_pack, params), params, sizeof params);
    return p;
}

} // namespace fixtures

#pragma once
// WGS-84 conversions between geodetic coordinates (latitude, longitude in degrees, height in
// metres above the ellipsoid) and Earth-centred, Earth-fixed Cartesian coordinates in metres.

#include "contracts/EngineInterfaces.h"

namespace tellurn::engine {

struct Geodetic {
    double latitude = 0;  // degrees
    double longitude = 0; // degrees
    double altitude = 0;  // metres
};

struct Cartesian {
    double x = 0;
    double y = 0;
    double z = 0;
};

/// False (result untouched) for a latitude outside -90..90 or any value that is not finite.
bool geodeticToCartesian(const Geodetic &in, Cartesian &out);
/// Any finite point; the centre of the Earth gives latitude 90, longitude 0.
Geodetic cartesianToGeodetic(const Cartesian &in);

/// The engine's converter object.
class Converter final : public IConverter {
public:
    HRESULT SphericalToCartesian(double latitude, double longitude, double altitude, double *x,
                                 double *y, double *z, VARIANT_BOOL inDegrees,
                                 VARIANT_BOOL *success) override;
};

} // namespace tellurn::engine

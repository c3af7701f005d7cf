#pragma once
// Scene data for the radar stations: the objects and radar targets of the 3D scene, moved by the
// fixed datum shift and, for a broadcast, turned into geodetic coordinates, then sent by the RLS
// server. The broadcast and the one-station step are one path with a small policy.

#include "contracts/ExchangeRecords.h"

#include <vector>

namespace host {
class IOrvexExtension;
}
class QTcpSocket;
class RLS_Server;

namespace scenedata {

/// Where the objects and radar targets come from: the engine extension in ORVEX, a table in tests.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    /// Each fills an empty vector with a copy of the scene's current catalogue.
    virtual void mtmObjects(std::vector<TypeLib::MTM_Object> *out) = 0;
    virtual void rliStructs(std::vector<TypeLib::RLI> *out) = 0;
};

/// The engine extension's slots 8 and 9 as a scene source; a null extension gives an empty scene.
class ExtensionSceneSource : public SceneSource {
public:
    explicit ExtensionSceneSource(host::IOrvexExtension *extension) : m_extension(extension) {}
    void mtmObjects(std::vector<TypeLib::MTM_Object> *out) override;
    void rliStructs(std::vector<TypeLib::RLI> *out) override;

private:
    host::IOrvexExtension *m_extension;
};

/// What differs between the two steps.
struct StepPolicy {
    bool geodetic; // replace x, y, z with latitude, longitude (radians) and height (metres)
};
inline constexpr StepPolicy kBroadcast{true};
inline constexpr StepPolicy kOneStation{false};

/// Datum shift applied to every object point, metres.
inline constexpr double kShiftX = 0.36;
inline constexpr double kShiftY = -0.08;
inline constexpr double kShiftZ = -0.18;

struct Geodetic {
    double latitude;  // radians
    double longitude; // radians
    double height;    // metres above the WGS-84 ellipsoid
};

/// Earth-centred (X, Y, Z) metres to WGS-84 geodetic coordinates. On the polar axis (X = Y = 0)
/// the result is the pole on Z's side (latitude ±pi/2, longitude 0, height |Z| - b); the centre
/// of the earth gives latitude 0, longitude 0, height -a.
Geodetic toGeodetic(double x, double y, double z);

struct SceneData {
    std::vector<TypeLib::MTM_Object> mtm;
    std::vector<TypeLib::RLI> rli;
};

/// Fetches the scene from the source (null: empty scene) and transforms the object points.
SceneData gather(SceneSource *source, StepPolicy policy);

/// The broadcast step: every station in the server's list, geodetic coordinates.
void sendToAllStations(SceneSource *source, const C1_MTM::Init_SK &sk, RLS_Server &server);
/// The one-station step: shifted earth-centred coordinates to that station only.
void sendToStation(SceneSource *source, const C1_MTM::Init_SK &sk, RLS_Server &server,
                   QTcpSocket *socket);

} // namespace scenedata

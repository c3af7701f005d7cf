#include "protocols/SceneData.h"

#include "contracts/HostInterface.h"
#include "protocols/RLS_Server.h"

#include <cmath>

namespace scenedata {

namespace {
// WGS-84, derived once.
constexpr double kA = 6378137.0;
constexpr double kB = 6356752.314245179;
constexpr double kF = (kA - kB) / kA;
constexpr double kE2 = 1.0 - (kB * kB) / (kA * kA);
constexpr double kHalfPi = 1.57079632679489661923;

void run(SceneSource *source, const C1_MTM::Init_SK &sk, StepPolicy policy, RLS_Server &server,
         QTcpSocket *socket)
{
    SceneData scene = gather(source, policy);
    C1_MTM::Init_SK record = sk;
    if (socket == nullptr)
        server.sendDataToAllSockets(&scene.mtm, &scene.rli, record);
    else
        server.sendDataToSocket(&scene.mtm, &scene.rli, record, socket);
}
} // namespace

void ExtensionSceneSource::mtmObjects(std::vector<TypeLib::MTM_Object> *out)
{
    if (m_extension == nullptr)
        return;
    int count = 0;
    m_extension->GetMTMObjects(&count, out);
}

void ExtensionSceneSource::rliStructs(std::vector<TypeLib::RLI> *out)
{
    if (m_extension == nullptr)
        return;
    unsigned count = 0;
    m_extension->GetRLIstructs(&count, out);
}

Geodetic toGeodetic(double x, double y, double z)
{
    const double p = std::sqrt(x * x + y * y);
    if (p == 0.0) {
        // The polar axis: the closed form divides by p. Every latitude there is the pole on Z's
        // side, and the height over the ellipsoid is |Z| - b; the centre itself is taken on the
        // equator.
        if (z == 0.0)
            return {0.0, 0.0, -kA};
        return {z > 0 ? kHalfPi : -kHalfPi, 0.0, std::fabs(z) - kB};
    }
    const double longitude = std::atan2(y, x);
    const double r = std::sqrt(z * z + p * p);
    const double u = std::atan((z / p) * (kA * kE2 / r + (1.0 - kF)));
    const double sinU = std::sin(u);
    const double cosU = std::cos(u);
    const double latitude = std::atan((sinU * sinU * sinU * kA * kE2 + (1.0 - kF) * z) /
                                      ((p - cosU * cosU * cosU * kA * kE2) * (1.0 - kF)));
    const double sinLat = std::sin(latitude);
    const double height = p * std::cos(latitude) + z * sinLat - kA * std::sqrt(1.0 - kE2 * sinLat * sinLat);
    return {latitude, longitude, height};
}

SceneData gather(SceneSource *source, StepPolicy policy)
{
    SceneData scene;
    if (source != nullptr) {
        source->mtmObjects(&scene.mtm);
        source->rliStructs(&scene.rli);
    }
    for (TypeLib::MTM_Object &object : scene.mtm) {
        object.x += kShiftX;
        object.y += kShiftY;
        object.z += kShiftZ;
        if (policy.geodetic) {
            const Geodetic g = toGeodetic(object.x, object.y, object.z);
            object.x = g.latitude;
            object.y = g.longitude;
            object.z = g.height;
        }
    }
    return scene;
}

void sendToAllStations(SceneSource *source, const C1_MTM::Init_SK &sk, RLS_Server &server)
{
    run(source, sk, kBroadcast, server, nullptr);
}

void sendToStation(SceneSource *source, const C1_MTM::Init_SK &sk, RLS_Server &server, QTcpSocket *socket)
{
    if (socket != nullptr)
        run(source, sk, kOneStation, server, socket);
}

} // namespace scenedata

#pragma once
// The engine's scene as interface objects: scene objects (with their coordinates and LODs),
// cameras (observers) and channels. One Generation holds everything one load built; the engine
// keeps every generation until it unloads, so a pointer handed out stays valid.

#include "platform/engine/Geodesy.h"
#include "platform/engine/IcScene.h"
#include "contracts/EngineInterfaces.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tellurn::engine {

class GLod final : public IGLod {
public:
    explicit GLod(QString fileName) : m_fileName(std::move(fileName)) {}
    HRESULT GetFileName(BSTR *fileName) override;

private:
    QString m_fileName;
};

class GCartesian final : public IGCartesian {
public:
    double x = 0, y = 0, z = 0;
    HRESULT GetX(double *v) override;
    HRESULT GetY(double *v) override;
    HRESULT GetZ(double *v) override;
};

class GSpherical final : public IGSpherical {
public:
    double latitude = 0, longitude = 0, altitude = 0;
    HRESULT GetLatitude(double *v) override;
    HRESULT GetLongitude(double *v) override;
    HRESULT GetAltitude(double *v) override;
};

class GCoordinates final : public IGCoordinates {
public:
    explicit GCoordinates(const IcCoordinates &c);
    HRESULT GetType(int32_t *type) override;
    HRESULT GetCartesian(IGCartesian **cartesian) override;
    HRESULT GetSpherical(IGSpherical **spherical) override;

private:
    int32_t m_type;
    GCartesian m_cartesian;
    GSpherical m_spherical;
};

/// Current values of an object as the real-time fields publish them.
struct ObjectValues {
    Cartesian position;
    double yaw = 0, pitch = 0, roll = 0;
    uint64_t positionCommands = 0; // SetPosition calls since the load
};

class GSceneObject final : public IGSceneObject, public IGMovableObject {
public:
    explicit GSceneObject(const IcSceneObject &description);
    const QString &name() const { return m_description.name; }
    ObjectValues values() const;

    HRESULT GetCoordinates(IGCoordinates **coordinates) override;
    HRESULT GetLods(SAFEARRAY **lods) override;
    HRESULT HasLods(VARIANT_BOOL *has) override;
    HRESULT IsRli(VARIANT_BOOL *isRli) override;
    HRESULT GetNumber(uint16_t *number) override;
    HRESULT GetX(double *x) override;
    HRESULT GetY(double *y) override;
    HRESULT GetZ(double *z) override;
    HRESULT GetRadius(double *radius) override;
    HRESULT GetStartTime(double *time) override;
    HRESULT GetEndTime(double *time) override;
    HRESULT GetAllIc(VARIANT_BOOL *allIc) override;
    HRESULT GetImitatorNum(uint16_t *number) override;

    HRESULT SetPosition(double x, double y, double z) override;
    HRESULT SetOrientation(double pitch, double roll, double yaw) override;

private:
    IcSceneObject m_description;
    GCoordinates m_coordinates;
    std::vector<std::unique_ptr<GLod>> m_lods;
    mutable std::mutex m_mutex;
    ObjectValues m_values;
};

class GCamera final : public ICamera {
public:
    explicit GCamera(const IcObserver &description);
    const QString &name() const { return m_name; }

    HRESULT SetPosition(double latitude, double longitude, double altitude) override;
    HRESULT SetOrientation(double yaw, double pitch, double roll) override;
    HRESULT SetLookFrom(IGMovableObject *object) override;
    HRESULT ClearLookFrom() override;
    HRESULT SetLookAt(IGMovableObject *object) override;
    HRESULT ClearLookAt() override;

private:
    QString m_name;
};

class GChannel final : public IChannel {
public:
    explicit GChannel(const IcChannel &description);
    const QString &name() const { return m_name; }

    HRESULT SetRenderFlag(int32_t mask, VARIANT_BOOL on) override;
    HRESULT SetOffset(double x, double y, double z, double pitch, double roll,
                      double yaw) override;
    HRESULT SetObserver(ICamera *camera) override;

private:
    QString m_name;
};

/// Everything one load built.
struct Generation {
    QString icPath;
    IcScene description;
    std::vector<std::unique_ptr<GSceneObject>> objects;
    std::vector<std::unique_ptr<GCamera>> cameras;
    std::vector<std::unique_ptr<GChannel>> channels;

    explicit Generation(const QString &path, const IcScene &scene);
    GSceneObject *object(const QString &name) const;
    GCamera *camera(const QString &name) const;
    GChannel *channel(const QString &name) const;
};

} // namespace tellurn::engine

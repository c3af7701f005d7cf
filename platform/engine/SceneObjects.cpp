#include "platform/engine/SceneObjects.h"

#include "platform/engine/CallLog.h"

namespace tellurn::engine {
namespace {

template <class T>
HRESULT answer(T *out, T value)
{
    if (out == nullptr)
        return E_POINTER;
    *out = value;
    return S_OK;
}

QString nameOf(IGMovableObject *object)
{
    auto *o = dynamic_cast<GSceneObject *>(object);
    return o != nullptr ? o->name() : QStringLiteral("none");
}

QString nameOf(ICamera *camera)
{
    auto *c = dynamic_cast<GCamera *>(camera);
    return c != nullptr ? c->name() : QStringLiteral("none");
}

QString numbers(std::initializer_list<double> values)
{
    QStringList parts;
    for (double v : values)
        parts.append(logNumber(v));
    return parts.join(QLatin1Char(' '));
}

void logCall(const char *kind, const QString &name, const char *operation, const QString &args)
{
    QString line = QLatin1String(kind) + QLatin1Char(' ') + name + QLatin1Char(' ') +
                   QLatin1String(operation);
    if (!args.isEmpty())
        line += QLatin1Char(' ') + args;
    callLogAppend(line);
}

} // namespace

HRESULT GLod::GetFileName(BSTR *fileName)
{
    if (fileName == nullptr)
        return E_POINTER;
    *fileName = allocBstr(m_fileName.toStdU16String());
    return *fileName != nullptr ? S_OK : E_FAIL;
}

HRESULT GCartesian::GetX(double *v) { return answer(v, x); }
HRESULT GCartesian::GetY(double *v) { return answer(v, y); }
HRESULT GCartesian::GetZ(double *v) { return answer(v, z); }
HRESULT GSpherical::GetLatitude(double *v) { return answer(v, latitude); }
HRESULT GSpherical::GetLongitude(double *v) { return answer(v, longitude); }
HRESULT GSpherical::GetAltitude(double *v) { return answer(v, altitude); }

GCoordinates::GCoordinates(const IcCoordinates &c) : m_type(c.type)
{
    m_cartesian.x = c.x;
    m_cartesian.y = c.y;
    m_cartesian.z = c.z;
    m_spherical.latitude = c.latitude;
    m_spherical.longitude = c.longitude;
    m_spherical.altitude = c.altitude;
}

HRESULT GCoordinates::GetType(int32_t *type) { return answer(type, m_type); }

HRESULT GCoordinates::GetCartesian(IGCartesian **cartesian)
{
    return answer<IGCartesian *>(cartesian, &m_cartesian);
}

HRESULT GCoordinates::GetSpherical(IGSpherical **spherical)
{
    return answer<IGSpherical *>(spherical, &m_spherical);
}

GSceneObject::GSceneObject(const IcSceneObject &description)
    : m_description(description), m_coordinates(description.coordinates)
{
    for (const QString &file : description.lods)
        m_lods.push_back(std::make_unique<GLod>(file));
    const IcCoordinates &c = description.coordinates;
    if (c.type == kCoordinatesSpherical)
        geodeticToCartesian({c.latitude, c.longitude, c.altitude}, m_values.position);
    else
        m_values.position = {c.x, c.y, c.z};
    m_values.yaw = description.yaw;
    m_values.pitch = description.pitch;
    m_values.roll = description.roll;
}

ObjectValues GSceneObject::values() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values;
}

HRESULT GSceneObject::GetCoordinates(IGCoordinates **coordinates)
{
    return answer<IGCoordinates *>(coordinates, &m_coordinates);
}

HRESULT GSceneObject::GetLods(SAFEARRAY **lods)
{
    if (lods == nullptr)
        return E_POINTER;
    *lods = makePointerArray(ULONG(m_lods.size()),
                             [this](ULONG i) { return static_cast<void *>(static_cast<IGLod *>(m_lods[i].get())); });
    return *lods != nullptr ? S_OK : E_FAIL;
}

HRESULT GSceneObject::HasLods(VARIANT_BOOL *has) { return answer(has, toVariantBool(!m_lods.empty())); }
HRESULT GSceneObject::IsRli(VARIANT_BOOL *isRli) { return answer(isRli, toVariantBool(m_description.rli.present)); }
HRESULT GSceneObject::GetNumber(uint16_t *number) { return answer(number, m_description.number); }
HRESULT GSceneObject::GetX(double *x) { return answer(x, m_description.rli.x); }
HRESULT GSceneObject::GetY(double *y) { return answer(y, m_description.rli.y); }
HRESULT GSceneObject::GetZ(double *z) { return answer(z, m_description.rli.z); }
HRESULT GSceneObject::GetRadius(double *radius) { return answer(radius, m_description.rli.radius); }
HRESULT GSceneObject::GetStartTime(double *time) { return answer(time, m_description.rli.startTime); }
HRESULT GSceneObject::GetEndTime(double *time) { return answer(time, m_description.rli.endTime); }
HRESULT GSceneObject::GetAllIc(VARIANT_BOOL *allIc) { return answer(allIc, toVariantBool(m_description.rli.allIc)); }
HRESULT GSceneObject::GetImitatorNum(uint16_t *number) { return answer(number, m_description.rli.imitatorNumber); }

HRESULT GSceneObject::SetPosition(double x, double y, double z)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values.position = {x, y, z};
        ++m_values.positionCommands;
    }
    logCall("Object", name(), "SetPosition", numbers({x, y, z}));
    return S_OK;
}

HRESULT GSceneObject::SetOrientation(double pitch, double roll, double yaw)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values.pitch = pitch;
        m_values.roll = roll;
        m_values.yaw = yaw;
    }
    logCall("Object", name(), "SetOrientation", numbers({pitch, roll, yaw}));
    return S_OK;
}

GCamera::GCamera(const IcObserver &description) : m_name(description.name) {}

HRESULT GCamera::SetPosition(double latitude, double longitude, double altitude)
{
    logCall("Camera", m_name, "SetPosition", numbers({latitude, longitude, altitude}));
    return S_OK;
}

HRESULT GCamera::SetOrientation(double yaw, double pitch, double roll)
{
    logCall("Camera", m_name, "SetOrientation", numbers({yaw, pitch, roll}));
    return S_OK;
}

HRESULT GCamera::SetLookFrom(IGMovableObject *object)
{
    logCall("Camera", m_name, "SetLookFrom", nameOf(object));
    return S_OK;
}

HRESULT GCamera::ClearLookFrom()
{
    logCall("Camera", m_name, "ClearLookFrom", {});
    return S_OK;
}

HRESULT GCamera::SetLookAt(IGMovableObject *object)
{
    logCall("Camera", m_name, "SetLookAt", nameOf(object));
    return S_OK;
}

HRESULT GCamera::ClearLookAt()
{
    logCall("Camera", m_name, "ClearLookAt", {});
    return S_OK;
}

GChannel::GChannel(const IcChannel &description) : m_name(description.name) {}

HRESULT GChannel::SetRenderFlag(int32_t mask, VARIANT_BOOL on)
{
    logCall("Channel", m_name, "SetRenderFlag",
            QStringLiteral("0x%1 %2").arg(uint32_t(mask), 0, 16).arg(on));
    return S_OK;
}

HRESULT GChannel::SetOffset(double x, double y, double z, double pitch, double roll, double yaw)
{
    logCall("Channel", m_name, "SetOffset", numbers({x, y, z, pitch, roll, yaw}));
    return S_OK;
}

HRESULT GChannel::SetObserver(ICamera *camera)
{
    logCall("Channel", m_name, "SetObserver", nameOf(camera));
    return S_OK;
}

Generation::Generation(const QString &path, const IcScene &scene)
    : icPath(path), description(scene)
{
    for (const IcSceneObject &o : scene.objects)
        objects.push_back(std::make_unique<GSceneObject>(o));
    for (const IcObserver &o : scene.observers)
        cameras.push_back(std::make_unique<GCamera>(o));
    for (const IcChannel &c : scene.channels)
        channels.push_back(std::make_unique<GChannel>(c));
}

namespace {
template <class T>
T *byName(const std::vector<std::unique_ptr<T>> &items, const QString &name)
{
    for (const auto &item : items)
        if (item->name() == name)
            return item.get();
    return nullptr;
}
} // namespace

GSceneObject *Generation::object(const QString &name) const
{
    return byName(objects, name);
}

GCamera *Generation::camera(const QString &name) const
{
    return byName(cameras, name);
}

GChannel *Generation::channel(const QString &name) const
{
    return byName(channels, name);
}

} // namespace tellurn::engine

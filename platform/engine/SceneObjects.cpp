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
    *fileName = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(fileName_.utf16()),
                                  int32_t(fileName_.size()));
    return S_OK;
}

HRESULT GCartesian::GetX(double *v) { return answer(v, x); }
HRESULT GCartesian::GetY(double *v) { return answer(v, y); }
HRESULT GCartesian::GetZ(double *v) { return answer(v, z); }
HRESULT GSpherical::GetLatitude(double *v) { return answer(v, latitude); }
HRESULT GSpherical::GetLongitude(double *v) { return answer(v, longitude); }
HRESULT GSpherical::GetAltitude(double *v) { return answer(v, altitude); }

GCoordinates::GCoordinates(const IcCoordinates &c) : type_(c.type)
{
    cartesian_.x = c.x;
    cartesian_.y = c.y;
    cartesian_.z = c.z;
    spherical_.latitude = c.latitude;
    spherical_.longitude = c.longitude;
    spherical_.altitude = c.altitude;
}

HRESULT GCoordinates::GetType(int32_t *type) { return answer(type, type_); }

HRESULT GCoordinates::GetCartesian(IGCartesian **cartesian)
{
    return answer<IGCartesian *>(cartesian, &cartesian_);
}

HRESULT GCoordinates::GetSpherical(IGSpherical **spherical)
{
    return answer<IGSpherical *>(spherical, &spherical_);
}

GSceneObject::GSceneObject(const IcSceneObject &description)
    : description_(description), coordinates_(description.coordinates)
{
    for (const QString &file : description.lods)
        lods_.push_back(std::make_unique<GLod>(file));
    const IcCoordinates &c = description.coordinates;
    if (c.type == kCoordinatesSpherical)
        geodeticToCartesian({c.latitude, c.longitude, c.altitude}, values_.position);
    else
        values_.position = {c.x, c.y, c.z};
    values_.yaw = description.yaw;
    values_.pitch = description.pitch;
    values_.roll = description.roll;
}

ObjectValues GSceneObject::values() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
}

HRESULT GSceneObject::GetCoordinates(IGCoordinates **coordinates)
{
    return answer<IGCoordinates *>(coordinates, &coordinates_);
}

HRESULT GSceneObject::GetLods(SAFEARRAY **lods)
{
    if (lods == nullptr)
        return E_POINTER;
    *lods = SafeArrayCreateVector(uint32_t(lods_.size()));
    if (*lods == nullptr)
        return E_FAIL;
    for (std::size_t i = 0; i < lods_.size(); ++i)
        (*lods)->pvData[i] = static_cast<IGLod *>(lods_[i].get());
    return S_OK;
}

HRESULT GSceneObject::HasLods(VARIANT_BOOL *has) { return answer(has, toVariantBool(!lods_.empty())); }
HRESULT GSceneObject::IsRli(VARIANT_BOOL *isRli) { return answer(isRli, toVariantBool(description_.rli.present)); }
HRESULT GSceneObject::GetNumber(uint16_t *number) { return answer(number, description_.number); }
HRESULT GSceneObject::GetX(double *x) { return answer(x, description_.rli.x); }
HRESULT GSceneObject::GetY(double *y) { return answer(y, description_.rli.y); }
HRESULT GSceneObject::GetZ(double *z) { return answer(z, description_.rli.z); }
HRESULT GSceneObject::GetRadius(double *radius) { return answer(radius, description_.rli.radius); }
HRESULT GSceneObject::GetStartTime(double *time) { return answer(time, description_.rli.startTime); }
HRESULT GSceneObject::GetEndTime(double *time) { return answer(time, description_.rli.endTime); }
HRESULT GSceneObject::GetAllIc(VARIANT_BOOL *allIc) { return answer(allIc, toVariantBool(description_.rli.allIc)); }
HRESULT GSceneObject::GetImitatorNum(uint16_t *number) { return answer(number, description_.rli.imitatorNumber); }

HRESULT GSceneObject::SetPosition(double x, double y, double z)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        values_.position = {x, y, z};
    }
    logCall("Object", name(), "SetPosition", numbers({x, y, z}));
    return S_OK;
}

HRESULT GSceneObject::SetOrientation(double pitch, double roll, double yaw)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        values_.pitch = pitch;
        values_.roll = roll;
        values_.yaw = yaw;
    }
    logCall("Object", name(), "SetOrientation", numbers({pitch, roll, yaw}));
    return S_OK;
}

GCamera::GCamera(const IcObserver &description) : name_(description.name) {}

HRESULT GCamera::SetPosition(double latitude, double longitude, double altitude)
{
    logCall("Camera", name_, "SetPosition", numbers({latitude, longitude, altitude}));
    return S_OK;
}

HRESULT GCamera::SetOrientation(double yaw, double pitch, double roll)
{
    logCall("Camera", name_, "SetOrientation", numbers({yaw, pitch, roll}));
    return S_OK;
}

HRESULT GCamera::SetLookFrom(IGMovableObject *object)
{
    logCall("Camera", name_, "SetLookFrom", nameOf(object));
    return S_OK;
}

HRESULT GCamera::ClearLookFrom()
{
    logCall("Camera", name_, "ClearLookFrom", {});
    return S_OK;
}

HRESULT GCamera::SetLookAt(IGMovableObject *object)
{
    logCall("Camera", name_, "SetLookAt", nameOf(object));
    return S_OK;
}

HRESULT GCamera::ClearLookAt()
{
    logCall("Camera", name_, "ClearLookAt", {});
    return S_OK;
}

GChannel::GChannel(const IcChannel &description) : name_(description.name) {}

HRESULT GChannel::SetRenderFlag(int32_t mask, VARIANT_BOOL on)
{
    logCall("Channel", name_, "SetRenderFlag",
            QStringLiteral("0x%1 %2").arg(uint32_t(mask), 0, 16).arg(on));
    return S_OK;
}

HRESULT GChannel::SetOffset(double x, double y, double z, double pitch, double roll, double yaw)
{
    logCall("Channel", name_, "SetOffset", numbers({x, y, z, pitch, roll, yaw}));
    return S_OK;
}

HRESULT GChannel::SetObserver(ICamera *camera)
{
    logCall("Channel", name_, "SetObserver", nameOf(camera));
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

/*
 * Passes single edits on to the running engine, going ahead only while the loaded flag is set.
 * Cameras and channels come from the host's lookup, look targets from the scene's FindObject, and
 * the environment and channel list from the shared bridge state. Look-at and look-from share one
 * attach and one detach routine, which a LookKind steers. A camera or channel that is not found
 * ends the call quietly, while a missing look target is journalled as an error.
 */
#include "scenelink/LiveScene.h"

#include "contracts/HostInterface.h"
#include "common/Journal.h"
#include "scenelink/BridgeState.h"
#include "scenelink/HostLookup.h"

#include <QString>

namespace scenelink {

using namespace tellurn;

namespace {

ICamera *camera(const char *observer)
{
    return hostLookup<ICamera>(kICameraId, kCameraClass, observer);
}

IChannel *channel(const char *name)
{
    return hostLookup<IChannel>(kIChannelId, kChannelClass, name);
}

QString text(const char *name)
{
    return QString::fromLocal8Bit(name != nullptr ? name : "");
}

// The scene pointers are filled from the pre-load callback, so a non-null pointer alone does not
// show that the load has finished.
bool loaded()
{
    return bridge().engineLoaded.load();
}

// Look-at and look-from differ only in the word of their journal lines and the camera call.
struct LookKind {
    const char *word;
    HRESULT (ICamera::*attach)(IGMovableObject *);
    HRESULT (ICamera::*detach)();
};
constexpr LookKind kLookAt{"LookAt", &ICamera::SetLookAt, &ICamera::ClearLookAt};
constexpr LookKind kLookFrom{"LookFrom", &ICamera::SetLookFrom, &ICamera::ClearLookFrom};

void attachLook(const LookKind &kind, const char *observer, const char *object)
{
    // Read once into a local, so the null test and the FindObject call use the same pointer even
    // if another thread clears the atomic in between.
    IGScene *scene = bridge().scene.load();
    if (!loaded() || scene == nullptr)
        return;
    // Written before the lookups, so an attempt with an unknown observer still leaves this line.
    journal::info(QStringLiteral("Попытка установить %1 для наблюдателя ").arg(kind.word) +
                  text(observer) + QStringLiteral(" с объектом ") + text(object) +
                  QStringLiteral(" ..."));
    ICamera *cam = camera(observer);
    if (cam == nullptr)
        return;
    // Preset to null and tested afterwards, so a lookup that writes nothing counts as not found.
    IGMovableObject *target = nullptr;
    scene->FindObject(object != nullptr ? object : "", &target);
    if (target == nullptr) {
        journal::error(QStringLiteral("Объект с именем ") + text(object) +
                       QStringLiteral(" не найден."));
        return;
    }
    (cam->*kind.attach)(target);
}

void detachLook(const LookKind &kind, const char *observer)
{
    if (!loaded() || bridge().scene.load() == nullptr)
        return;
    journal::info(QStringLiteral("Попытка открепить %1 для наблюдателя ").arg(kind.word) +
                  text(observer) + QStringLiteral(" ..."));
    if (ICamera *cam = camera(observer))
        (cam->*kind.detach)();
}

} // namespace

void applyChannelOffset(const char *name, double x, double y, double z, double yaw, double pitch,
                        double roll)
{
    if (!loaded())
        return;
    // The channel takes its angles in another order than this function: yaw 1, pitch 2, roll 3 are
    // passed on as 2, 3, 1.
    if (IChannel *ch = channel(name))
        ch->SetOffset(x, y, z, pitch, roll, yaw);
}

void applyObserverPose(const char *observer, double latitude, double longitude, double altitude,
                       double yaw, double pitch, double roll)
{
    if (!loaded())
        return;
    if (ICamera *cam = camera(observer)) {
        // Unlike a channel's SetOffset, the camera gets the angles in the order yaw, pitch, roll.
        cam->SetOrientation(yaw, pitch, roll);
        cam->SetPosition(latitude, longitude, altitude);
    }
}

void attachObserverToChannel(const char *channelName, const char *observer)
{
    if (!loaded())
        return;
    // The camera is looked up first, so with an unknown observer the channel keeps the one it has.
    ICamera *cam = camera(observer);
    if (cam == nullptr)
        return;
    if (IChannel *ch = channel(channelName))
        ch->SetObserver(cam);
}

void attachLookAt(const char *observer, const char *object)
{
    attachLook(kLookAt, observer, object);
}

void attachLookFrom(const char *observer, const char *object)
{
    attachLook(kLookFrom, observer, object);
}

void detachLookAt(const char *observer)
{
    detachLook(kLookAt, observer);
}

void detachLookFrom(const char *observer)
{
    detachLook(kLookFrom, observer);
}

void applyTimeOfDay(float hours)
{
    IGEnvironment *environment = bridge().environment.load();
    if (!loaded() || environment == nullptr)
        return;
    environment->SetTimeOfDay(hours);
}

void applyRenderFlag(int32_t mask, int16_t on)
{
    if (!loaded())
        return;
    // channels() gives a copy, so no lock is held during the engine calls and a new list set
    // meanwhile does not disturb the loop.
    for (IChannel *ch : bridge().channels())
        if (ch != nullptr)
            ch->SetRenderFlag(mask, on);
}

} // namespace scenelink

#pragma once
// Live scene operations: the settings window applies each edit that has an engine counterpart to
// the running engine at once. All run on ORVEX's GUI thread and do nothing (no engine call, no
// journal line) while the engine has no loaded scene. Names are 8-bit texts in the local code
// page; cameras and channels are looked up by name through the host on every call.

#include <cstdint>

namespace scenelink {

/// Channel offset: metres and degrees.
void applyChannelOffset(const char *channel, double x, double y, double z, double yaw,
                        double pitch, double roll);
/// Observer pose: degrees, degrees, metres; then yaw, pitch, roll in degrees.
void applyObserverPose(const char *observer, double latitude, double longitude, double altitude,
                       double yaw, double pitch, double roll);
void attachObserverToChannel(const char *channel, const char *observer);
void attachLookAt(const char *observer, const char *object);
void attachLookFrom(const char *observer, const char *object);
void detachLookAt(const char *observer);
void detachLookFrom(const char *observer);
void applyTimeOfDay(float hours);
/// Hours for the time slider's value (half hours): 25 gives 12.5.
inline float sliderHours(int sliderValue)
{
    return static_cast<float>(sliderValue) / 2.0f;
}
/// on: -1 (on) or 0 (off), for every channel of the loaded scene in order.
void applyRenderFlag(int32_t mask, int16_t on);

} // namespace scenelink

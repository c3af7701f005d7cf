#pragma once
// An engine object from the host's interface lookup, by (interface id, class id, instance name).

#include "contracts/HostInterface.h"
#include "scenelink/BridgeState.h"

namespace scenelink {

/// Null without a host or when the host has no such object.
template <class T>
T *hostLookup(const char *interfaceId, const char *classId, const char *name)
{
    host::IHostObject *hostObject = bridge().hostObject.load();
    if (hostObject == nullptr)
        return nullptr;
    void *out = nullptr;
    hostObject->GetInterface(interfaceId, classId, name != nullptr ? name : "", &out);
    return static_cast<T *>(out);
}

} // namespace scenelink

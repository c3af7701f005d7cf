#pragma once
// An engine object from the host's interface lookup, by (interface id, class id, instance name).

#include "scenelink/BridgeState.h"

namespace scenelink {

/// Null without a host or when the host has no such object.
template <class T>
T *hostLookup(const char *interfaceId, const char *classId, const char *name)
{
    return static_cast<T *>(bridge().frame.lookup(interfaceId, classId, name != nullptr ? name : ""));
}

} // namespace scenelink

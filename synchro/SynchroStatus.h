#pragma once
// Result of copying or checking one remote computer's project copy. Travels in queued signals from
// the synchronisation threads, so it is a registered meta type.

#include <QMetaType>

enum class SynchroStatus : int {
    Failed = 0,
    NotStarted = 1,
    InProgress = 2,
    Succeeded = 3,
};

Q_DECLARE_METATYPE(SynchroStatus)

/// Registers the type under its own name for queued connections; safe to call repeatedly.
inline void registerSynchroStatusType()
{
    qRegisterMetaType<SynchroStatus>("SynchroStatus");
}

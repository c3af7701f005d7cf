#pragma once
// What the project synchronisation shares across the process: the lock that keeps synchronisation
// runs and change checks apart, the cancel flag and whether a checksum step runs.

#include <atomic>
#include <mutex>

namespace synchro {

/// Held by a synchronisation run and by a change check for their whole length.
std::mutex &runMutex();

/// Set by the operator's cancel; every running copy stops after its current chunk.
std::atomic<bool> &cancelFlag();

/// Set while a checksum step runs: the agent connections are not rebuilt meanwhile.
void setVerificationRunning(bool on);
bool verificationRunning();

} // namespace synchro

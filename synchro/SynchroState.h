#pragma once
// What the project synchronisation shares across the process: the lock that keeps synchronisation
// runs and change checks apart, the cancel flag, and the flag with which the main window's Load
// asks to be continued once a synchronisation has ended.

#include <atomic>
#include <mutex>

namespace synchro {

/// Held by a synchronisation run and by a change check for their whole length.
std::mutex &runMutex();

/// Set by the operator's cancel; every running copy stops after its current chunk.
std::atomic<bool> &cancelFlag();

/// Set by the main window's Load ("Синхронизировать и продолжить"): when the copy has ended
/// without a failure, the connections window emits signalLoadTellurn() and clears it.
void setLoadAfterSync(bool on);
bool loadAfterSync();
/// Clears the flag and tells whether it was set (one Load continues at most once).
bool takeLoadAfterSync();

/// Set while a checksum step runs: the agent connections are not rebuilt meanwhile.
void setVerificationRunning(bool on);
bool verificationRunning();

} // namespace synchro

/*
 * Hands out one process-wide mutex and cancel flag by reference, while the verification flag is
 * reached only through its setter and getter.
 */
#include "synchro/SynchroState.h"

namespace synchro {
namespace {
std::atomic<bool> g_verificationRunning{false};
} // namespace

std::mutex &runMutex()
{
    // Built on the first call, exactly once even if threads race, so every caller locks the same
    // mutex.
    static std::mutex mutex;
    return mutex;
}

std::atomic<bool> &cancelFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}

void setVerificationRunning(bool on)
{
    g_verificationRunning.store(on);
}

bool verificationRunning()
{
    return g_verificationRunning.load();
}

} // namespace synchro

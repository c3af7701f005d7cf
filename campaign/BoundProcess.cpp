#include "campaign/BoundProcess.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#endif

namespace campaign {

#ifdef Q_OS_WIN

namespace {
// One job for the station's life: never closed, so the system closes it with the process.
HANDLE stationJob(QString *why)
{
    static HANDLE job = [] {
        HANDLE h = CreateJobObjectW(nullptr, nullptr);
        if (!h)
            return h;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(h, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            CloseHandle(h);
            return HANDLE(nullptr);
        }
        return h;
    }();
    if (!job && why)
        *why = QStringLiteral("no job object: system error %1").arg(GetLastError());
    return job;
}
} // namespace

bool BoundProcess::bindToStation(QString *why)
{
    HANDLE job = stationJob(why);
    if (!job)
        return false;
    HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(processId()));
    const bool bound = child && AssignProcessToJobObject(job, child);
    if (!bound && why)
        *why = QStringLiteral("system error %1").arg(GetLastError());
    if (child)
        CloseHandle(child);
    return bound;
}

void BoundProcess::setupChildProcess() {}

#else

bool BoundProcess::bindToStation(QString *)
{
    return true; // bound as it started
}

void BoundProcess::setupChildProcess()
{
    // In the child, between fork and exec: only async-signal-safe calls.
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The station may have died before the request above: the child would wait for nothing.
    if (getppid() != pid_t(m_starter))
        _exit(127);
#endif
}

#endif

} // namespace campaign

#include "peers/controlagent/ProgramGroup.h"

#include <QProcess>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace programgroup {

#if defined(Q_OS_WIN)

bool bindToThisProcess(QString *error)
{
    // The handle is never closed by the agent: its closing, by the system at the agent's end, is
    // what ends the programs.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    const bool ok = job && SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)
        && AssignProcessToJobObject(job, GetCurrentProcess());
    if (!ok) {
        if (error)
            *error = QStringLiteral("job object refused (Windows error %1)").arg(GetLastError());
        if (job)
            CloseHandle(job);
    }
    return ok;
}

QProcess *newProgram(QObject *parent)
{
    return new QProcess(parent);
}

void terminate(QProcess *process)
{
    process->terminate();
}

void kill(QProcess *process)
{
    process->kill();
}

#else

namespace {

class BoundProcess : public QProcess {
public:
    explicit BoundProcess(QObject *parent) : QProcess(parent), m_agent(getpid()) {}

protected:
    // Runs in the child between fork and exec: only async-signal-safe calls.
    void setupChildProcess() override
    {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The agent may have died before the signal was asked for.
        if (getppid() != m_agent)
            _exit(127);
    }

private:
    pid_t m_agent;
};

void signalGroup(QProcess *process, int signal)
{
    const pid_t pid = pid_t(process->processId());
    // A program caught before it made its group is reached alone.
    if (pid > 0 && ::kill(-pid, signal) == 0)
        return;
    if (signal == SIGKILL)
        process->kill();
    else
        process->terminate();
}

} // namespace

bool bindToThisProcess(QString *)
{
    return true; // each program binds itself as it starts
}

QProcess *newProgram(QObject *parent)
{
    return new BoundProcess(parent);
}

void terminate(QProcess *process)
{
    signalGroup(process, SIGTERM);
}

void kill(QProcess *process)
{
    signalGroup(process, SIGKILL);
}

#endif

} // namespace programgroup

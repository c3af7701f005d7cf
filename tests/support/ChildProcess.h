#pragma once
// A QProcess that ends with the test program, even when ctest kills the test on a time-out: the
// parent-death signal on Linux, a job object that kills its processes when its last handle (this
// program's) closes on Windows.

#include <QProcess>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include <csignal>
#include <sys/prctl.h>
#endif

namespace testprocess {

class ChildProcess : public QProcess {
public:
    ChildProcess()
    {
#if defined(Q_OS_WIN)
        connect(this, &QProcess::started, this, [this] {
            HANDLE process = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(processId()));
            if (!process)
                return;
            if (!AssignProcessToJobObject(killOnCloseJob(), process))
                qWarning("child %lld not tied to the test's job: error %lu", processId(), GetLastError());
            CloseHandle(process);
        });
#endif
    }

protected:
#if defined(Q_OS_LINUX)
    void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }
#endif

private:
#if defined(Q_OS_WIN)
    static HANDLE killOnCloseJob()
    {
        static const HANDLE job = [] {
            HANDLE j = CreateJobObjectW(nullptr, nullptr);
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            if (j)
                SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits);
            return j; // left open: the system closes it when this program ends
        }();
        return job;
    }
#endif
};

} // namespace testprocess

#include "peers/ddpartner/ParentWatch.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <QFile>
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace ddpartner {

#if defined(Q_OS_WIN)
struct ParentWatch::Handle {
    HANDLE process = nullptr;
};

ParentWatch::ParentWatch(qint64 pid, std::function<void()> onGone, int intervalMs, QObject *parent)
    : QObject(parent), m_pid(pid), m_handle(std::make_unique<Handle>())
{
    m_handle->process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this, onGone] {
        if (!gone())
            return;
        m_timer.stop();
        onGone();
    });
    m_timer.start();
}

ParentWatch::~ParentWatch()
{
    if (m_handle->process)
        CloseHandle(m_handle->process);
}

bool ParentWatch::gone() const
{
    return !m_handle->process || WaitForSingleObject(m_handle->process, 0) == WAIT_OBJECT_0;
}
#else
struct ParentWatch::Handle {
    bool wasParent = false;
};

ParentWatch::ParentWatch(qint64 pid, std::function<void()> onGone, int intervalMs, QObject *parent)
    : QObject(parent), m_pid(pid), m_handle(std::make_unique<Handle>())
{
    m_handle->wasParent = pid == qint64(::getppid());
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this, onGone] {
        if (!gone())
            return;
        m_timer.stop();
        onGone();
    });
    m_timer.start();
}

ParentWatch::~ParentWatch() = default;

bool ParentWatch::gone() const
{
    if (m_pid <= 0)
        return true;
    if (m_handle->wasParent && qint64(::getppid()) != m_pid)
        return true;
    if (::kill(pid_t(m_pid), 0) != 0 && errno == ESRCH)
        return true;
    // A process that ended and was not yet waited for is still there as a zombie.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readLine(4096);
    const int close = line.lastIndexOf(')'); // the name may hold spaces and parentheses
    return close >= 0 && line.size() > close + 2 && line.at(close + 2) == 'Z';
}
#endif

} // namespace ddpartner

#pragma once
// Helpers of the tests that meet the agents: a recording log object, the control-agent program on
// loopback, and the process's resident memory.

#include "common/Journal.h"
#include "tests/support/HostDouble.h"
#include "tests/support/Programs.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#if defined(Q_OS_WIN)
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <psapi.h>
#include <vector>
#else
#include <unistd.h>
#endif

namespace conntest {

/// The shared log double, attached to the journal for the test's lifetime. Lines read
/// "[ORVEX] text", error lines with "E " in front.
class RecordingLog : public hostdouble::LogDouble {
public:
    RecordingLog() { journal::attach(this, "[ORVEX] "); }
    ~RecordingLog() { journal::attach(nullptr, "[ORVEX] "); }
    QStringList lines() const { return texts(); }
    int count(const QString &line) const { return texts().count(line); }
};

/// A command line the agent can start that runs for the given seconds, and one that ends at once:
/// the system's own on Linux, the tests' sleeper on Windows (neither "sleep" nor "true" is there).
inline QString sleepCommand(int seconds)
{
#if defined(Q_OS_WIN)
    return testprograms::binDir() + QStringLiteral("/../tests/test_sleeper.exe %1").arg(seconds);
#else
    return QStringLiteral("sleep %1").arg(seconds);
#endif
}
inline QString quickCommand()
{
#if defined(Q_OS_WIN)
    return sleepCommand(0);
#else
    return QStringLiteral("true");
#endif
}

/// The real controlagent program, listening on a port the system chose.
class AgentProcess {
public:
    explicit AgentProcess(const QStringList &extraArguments = {}, const QString &address = QStringLiteral("127.0.0.1"))
        : m_address(address)
    {
        m_process.setProgram(testprograms::program("controlagent"));
        m_process.setArguments(QStringList{QStringLiteral("--address"), address, QStringLiteral("--port"),
                                           QStringLiteral("0")}
                               + extraArguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
    }
    ~AgentProcess() { stop(); }

    /// Waits for "listening on ..."; false when the agent did not come up.
    bool waitReady(int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        static const QRegularExpression listening(QStringLiteral("listening on [^ ]+:(\\d+)"));
        while (timer.elapsed() < timeoutMs) {
            if (!m_process.waitForReadyRead(200) && m_process.state() == QProcess::NotRunning) {
                qWarning("controlagent did not come up: %s", qPrintable(m_process.errorString()));
                return false;
            }
            m_output += m_process.readAllStandardOutput();
            const auto match = listening.match(QString::fromUtf8(m_output));
            if (match.hasMatch()) {
                m_port = quint16(match.captured(1).toUInt());
                return true;
            }
        }
        return false;
    }
    /// Everything the agent printed so far.
    QString output()
    {
        m_output += m_process.readAllStandardOutput();
        // The agent writes in the local code page (1251 on a Russian Windows).
        return QString::fromLocal8Bit(m_output);
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    quint16 port() const { return m_port; }
    QHostAddress address() const { return QHostAddress(m_address); }
    qint64 pid() const { return m_process.processId(); }

private:
    QString m_address;
    QProcess m_process;
    QByteArray m_output;
    quint16 m_port = 0;
};

#if defined(Q_OS_WIN)
/// Resident memory (the working set) of this process in KiB.
inline qint64 residentKiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return qint64(counters.WorkingSetSize / 1024);
}

/// Open TCP sockets of this process (rows of the system's TCP table it owns). iphlpapi is loaded
/// here, so the tests that include this need no link line of their own.
inline int openSocketCount()
{
    using TableFn = DWORD(WINAPI *)(PVOID, PDWORD, BOOL, ULONG, TCP_TABLE_CLASS, ULONG);
    static const auto table = reinterpret_cast<TableFn>(
        reinterpret_cast<void *>(GetProcAddress(LoadLibraryW(L"iphlpapi.dll"), "GetExtendedTcpTable")));
    if (!table)
        return 0;
    int n = 0;
    const DWORD self = GetCurrentProcessId();
    for (const ULONG family : {ULONG(AF_INET), ULONG(AF_INET6)}) {
        DWORD size = 0;
        table(nullptr, &size, FALSE, family, TCP_TABLE_OWNER_PID_ALL, 0);
        std::vector<char> buffer(size + 4096);
        size = DWORD(buffer.size());
        if (table(buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_ALL, 0) != NO_ERROR)
            continue;
        if (family == AF_INET) {
            const auto *rows = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID *>(buffer.data());
            for (DWORD i = 0; i < rows->dwNumEntries; ++i)
                n += rows->table[i].dwOwningPid == self && rows->table[i].dwState != MIB_TCP_STATE_TIME_WAIT;
        } else {
            const auto *rows = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID *>(buffer.data());
            for (DWORD i = 0; i < rows->dwNumEntries; ++i)
                n += rows->table[i].dwOwningPid == self && rows->table[i].dwState != MIB_TCP_STATE_TIME_WAIT;
        }
    }
    return n;
}
#else
/// Resident memory of this process in KiB.
inline qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

/// Open TCP sockets of this process (entries of /proc/self/fd that are sockets).
inline int openSocketCount()
{
    int n = 0;
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QString &fd : fds) {
        char target[128] = {};
        const QByteArray path = QByteArrayLiteral("/proc/self/fd/") + fd.toLatin1();
        const ssize_t len = ::readlink(path.constData(), target, sizeof(target) - 1);
        if (len > 0 && QByteArray(target, int(len)).startsWith("socket:"))
            ++n;
    }
    return n;
}
#endif

} // namespace conntest

#pragma once
// Helpers of the tests that meet the agents: a recording log object, the control-agent program on
// loopback, and the process's resident memory.

#include "common/Journal.h"
#include "tests/support/HostDouble.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <unistd.h>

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

/// The real controlagent program, listening on a port the system chose.
class AgentProcess {
public:
    explicit AgentProcess(const QStringList &extraArguments = {}, const QString &address = QStringLiteral("127.0.0.1"))
        : m_address(address)
    {
        m_process.setProgram(QStringLiteral(ORVEX_BIN_DIR "/controlagent"));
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
            if (!m_process.waitForReadyRead(200) && m_process.state() == QProcess::NotRunning)
                return false;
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
        return QString::fromUtf8(m_output);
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

} // namespace conntest

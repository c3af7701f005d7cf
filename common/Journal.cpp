#include "common/Journal.h"

#include "contracts/HostInterface.h"

#include <QByteArray>

#include <atomic>

namespace journal {
namespace {
std::atomic<host::ILogObject *> g_log{nullptr};
std::atomic<const char *> g_prefix{""};

QByteArray line(const QString &message)
{
    // The prefix is ASCII; the message arrives as UTF-8 literals converted to QString.
    return QByteArray(g_prefix.load()) + message.toLocal8Bit();
}
} // namespace

void attach(host::ILogObject *log, const char *prefix)
{
    g_prefix.store(prefix ? prefix : "");
    g_log.store(log);
}

host::ILogObject *logObject()
{
    return g_log.load();
}

void info(const QString &message)
{
    if (host::ILogObject *log = g_log.load()) {
        const QByteArray text = line(message);
        log->LogInfo(text.constData());
    }
}

void error(const QString &message)
{
    if (host::ILogObject *log = g_log.load()) {
        const QByteArray text = line(message);
        log->LogError(text.constData());
    }
}

} // namespace journal

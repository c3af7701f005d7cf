#include "platform/engine/CallLog.h"

#include <QFile>

#include <mutex>

namespace tellurn::engine {
namespace {
// The log is bounded so a long run cannot grow it (at 100 packets a second it holds the last
// minute or so); a CallLogFile keeps everything for readers in other processes.
constexpr int kMaxLines = 10000;

struct CallLogState {
    std::mutex mutex;
    QStringList lines;
    QString file;
};

CallLogState &state()
{
    static CallLogState s;
    return s;
}
} // namespace

void callLogAppend(const QString &line)
{
    CallLogState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.lines.size() >= kMaxLines)
        s.lines.removeFirst();
    s.lines.append(line);
    if (!s.file.isEmpty()) {
        QFile out(s.file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Append))
            out.write((line + QLatin1Char('\n')).toUtf8());
    }
}

QStringList callLogLines()
{
    CallLogState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.lines;
}

void callLogClear()
{
    CallLogState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.lines.clear();
}

void callLogSetFile(const QString &path)
{
    CallLogState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.file = path;
}

QString logNumber(double value)
{
    return QString::number(value, 'g', 12);
}

} // namespace tellurn::engine

#include "platform/engine/CallLog.h"

#include "common/AtomicWrite.h"
#include "common/Journal.h"

#include <QFile>

#include <mutex>

namespace tellurn::engine {
namespace {
// The log is bounded so a long run cannot grow it (at 100 packets a second it holds the last
// minute or so); a CallLogFile keeps the lines for readers in other processes, bounded as well.
constexpr int kMaxLines = 10000;

struct CallLogState {
    std::mutex mutex;
    QStringList lines;
    QString file;
    qint64 maxBytes = kCallLogFileBytes;
    QFile out;
    bool failing = false;         // the file took a line only in part or not at all: said once
    bool rotationFailing = false; // the file could not be moved aside: said once
};

CallLogState &state()
{
    static CallLogState s;
    return s;
}

/// Appends one line to the file (state locked), rotating first when it would pass the bound. A
/// line the file cannot take whole is cut off again, so the file holds only whole lines.
void appendToFile(CallLogState &s, const QByteArray &bytes)
{
    if (s.out.isOpen() && s.out.size() > 0 && s.out.size() + bytes.size() > s.maxBytes) {
        s.out.close();
        QString why;
        const bool moved = atomicwrite::moveOver(s.file, s.file + QStringLiteral(".1"), &why, 0);
        // Held open by a reader (Windows): the file grows on and the move is tried at the next line.
        if (!moved && !s.rotationFailing)
            journal::error(QStringLiteral("Журнал вызовов не перенесен в ") + s.file + QStringLiteral(".1: ") + why);
        s.rotationFailing = !moved;
    }
    if (!s.out.isOpen()) {
        s.out.setFileName(s.file);
        if (!s.out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            if (!s.failing)
                journal::error(QStringLiteral("Журнал вызовов не открывается: ") + s.file + QStringLiteral(": ") +
                               s.out.errorString());
            s.failing = true;
            return;
        }
    }
    const qint64 before = s.out.size();
    if (s.out.write(bytes) == bytes.size()) {
        if (s.failing)
            journal::info(QStringLiteral("Журнал вызовов снова пишется: ") + s.file);
        s.failing = false;
        return;
    }
    if (!s.failing)
        journal::error(QStringLiteral("Журнал вызовов не пишется: ") + s.file + QStringLiteral(": ") +
                       s.out.errorString());
    s.failing = true;
    // Cut a partial line off; the next line opens the file afresh.
    s.out.close();
    QFile::resize(s.file, before);
}
} // namespace

void callLogAppend(const QString &line)
{
    CallLogState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.lines.size() >= kMaxLines)
        s.lines.removeFirst();
    s.lines.append(line);
    if (!s.file.isEmpty())
        appendToFile(s, (line + QLatin1Char('\n')).toUtf8());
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

void callLogSetFile(const QString &path, qint64 maxBytes)
{
    CallLogState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.out.close();
    s.file = path;
    s.maxBytes = maxBytes;
    s.failing = false;
    s.rotationFailing = false;
}

QString logNumber(double value)
{
    return QString::number(value, 'g', 12);
}

} // namespace tellurn::engine

/*
 * Formats each message into one stamped line and sends it to the console, then to the log file.
 * Formatting is static and touches no shared state, so it runs outside the mutex; the mutex covers
 * both outputs, which keeps lines whole and in the same order in each. When the file reports
 * trouble or recovers, the console gets an additional line about it.
 */
#include "platform/launcher/LineLog.h"

#include <chrono>
#include <cstring>
#include <ctime>

namespace launcher {

LineLog::LineLog(std::FILE *console)
    : m_console(console),
      m_file([](bool error, const QString &text) {
          // Calls format directly, not info or error: those take m_mutex, which write already
          // holds while it appends to m_file.
          return QByteArray::fromStdString(format(error, ("[launcher] " + text.toLocal8Bit().toStdString()).c_str()));
      })
{
}

LineLog::~LineLog() = default;

bool LineLog::openFile(const std::string &path, std::string *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QString why;
    if (m_file.open(QString::fromLocal8Bit(path.c_str()), &why))
        return true;
    if (error)
        *error = why.toLocal8Bit().toStdString();
    return false;
}

std::string LineLog::format(bool error, const char *line)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
#if defined(_WIN32)
    // The two platforms swap the arguments, but both fill the caller's own tm, which matters
    // because threads format at the same time.
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char stamp[40];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // Continues over strftime's terminating zero: 19 characters of date and time, then ".007" for
    // 7 ms, well within the 40 bytes.
    std::snprintf(stamp + n, sizeof stamp - n, ".%03ld", ms);

    // One call, one line: line breaks inside the text would split it.
    std::string text(line ? line : "", line ? strnlen(line, kMaxLineBytes) : 0);
    for (char &c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    const char *level = error ? "ERROR" : "INFO ";
    return std::string(stamp) + ' ' + level + ' ' + text;
}

void LineLog::write(bool error, const char *line)
{
    // The time is taken before the lock, so lines from two threads can appear with stamps slightly
    // out of order.
    const std::string text = format(error, line);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_console) {
        std::fprintf(m_console, "%s\n", text.c_str());
        std::fflush(m_console);
    }
    const journal::Trouble trouble = m_file.append(QByteArray::fromStdString(text));
    // The console says it too: it is where the stand's engineer looks when no window is up.
    if (m_console && !trouble.file.isEmpty()) {
        const std::string note = trouble.failing
            ? "[launcher] the log file " + trouble.file.toLocal8Bit().toStdString() + " cannot be written (" +
                  trouble.reason.toLocal8Bit().toStdString() + "); the last lines are kept in memory"
            : "[launcher] the log file " + trouble.file.toLocal8Bit().toStdString() + " is written again; " +
                  std::to_string(trouble.lost) + " lines lost";
        // Printed directly because m_mutex is still held; calling error() here would deadlock.
        std::fprintf(m_console, "%s\n", format(true, note.c_str()).c_str());
        std::fflush(m_console);
    }
}

} // namespace launcher

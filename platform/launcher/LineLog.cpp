#include "platform/launcher/LineLog.h"

#include <chrono>
#include <cstring>
#include <ctime>

namespace launcher {

LineLog::~LineLog()
{
    if (m_file)
        std::fclose(m_file);
}

bool LineLog::openFile(const std::string &path, std::string *error)
{
    std::FILE *f = std::fopen(path.c_str(), "a");
    if (!f) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file)
        std::fclose(m_file);
    m_file = f;
    return true;
}

void LineLog::write(bool error, const char *line)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char stamp[40];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(stamp + n, sizeof stamp - n, ".%03ld", ms);

    // One call, one line: line breaks inside the text would split it.
    std::string text(line ? line : "", line ? strnlen(line, kMaxLineBytes) : 0);
    for (char &c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    const char *level = error ? "ERROR" : "INFO ";

    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::FILE *out : {m_console, m_file}) {
        if (!out)
            continue;
        std::fprintf(out, "%s %s %s\n", stamp, level, text.c_str());
        std::fflush(out);
    }
}

} // namespace launcher

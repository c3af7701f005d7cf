#pragma once
// The host's log object: one line per call, stamped with the local time and the level, written to
// standard output and optionally to a file. Safe to call from any thread.

#include "contracts/HostInterface.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace launcher {

class LineLog : public host::ILogObject {
public:
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;

    explicit LineLog(std::FILE *console = stdout) : m_console(console) {}
    ~LineLog();
    LineLog(const LineLog &) = delete;
    LineLog &operator=(const LineLog &) = delete;

    /// Appends every later line to path as well.
    bool openFile(const std::string &path, std::string *error);

    void LogInfo(const char *line) override { write(false, line); }
    void LogError(const char *line) override { write(true, line); }

    /// The launcher's own lines, prefixed "[launcher] ".
    void info(const std::string &text) { write(false, ("[launcher] " + text).c_str()); }
    void error(const std::string &text) { write(true, ("[launcher] " + text).c_str()); }

private:
    void write(bool error, const char *line);

    std::mutex m_mutex;
    std::FILE *m_console;
    std::FILE *m_file = nullptr;
};

} // namespace launcher

#pragma once
// The host's log object: one line per call, stamped with the local time and the level, written to
// standard output and optionally to a file (the journal's LineFile: a full disk cuts no line and
// loses only what memory cannot hold, and the windows are told). Safe to call from any thread.

#include "common/Journal.h"
#include "contracts/HostInterface.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace launcher {

class LineLog : public host::ILogObject {
public:
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;

    explicit LineLog(std::FILE *console = stdout);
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
    /// "<local time> <level> <text>", the text on one line.
    static std::string format(bool error, const char *line);

    std::mutex m_mutex;
    std::FILE *m_console;
    journal::LineFile m_file;
};

} // namespace launcher

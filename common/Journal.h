#pragma once
// The journal: every line goes to the host's log object with the module's prefix, in the local
// 8-bit code page, without a time stamp. Each plug-in library has its own copy (its own prefix).

#include <QString>

namespace host {
class ILogObject;
}

namespace journal {

/// Saves the log object and the prefix ("[ORVEX] ", "[Scenelink] ", "[Plotter] "). A null log
/// object drops every later line.
void attach(host::ILogObject *log, const char *prefix);
host::ILogObject *logObject();

/// Lines before attach() are dropped silently; callable from any thread.
void info(const QString &message);
void error(const QString &message);

} // namespace journal

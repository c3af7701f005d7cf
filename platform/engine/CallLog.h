#pragma once
// Every engine call that changes the scene, one line each, kept for tests and end-to-end checks.
// Lines are "<Kind> <name> <Operation> <arguments>" with numbers in the shortest exact-enough form
// ('g', 12 digits); a configured file receives each line as it is added (UTF-8).

#include <QString>
#include <QStringList>

namespace tellurn::engine {

void callLogAppend(const QString &line);
QStringList callLogLines();
void callLogClear();
/// Empty path: no file. The file is appended to, never truncated.
void callLogSetFile(const QString &path);

/// Number as it appears in the call log.
QString logNumber(double value);

} // namespace tellurn::engine

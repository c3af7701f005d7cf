#pragma once
// Every engine call that changes the scene, one line each, kept for tests and end-to-end checks.
// Lines are "<Kind> <name> <Operation> <arguments>" with numbers in the shortest exact-enough form
// ('g', 12 digits); a configured file receives each line as it is added (UTF-8). The file is
// bounded like a real program's log: when a line would take it past its size it is renamed to
// "<file>.1" (replacing the one before) and a new file begins, so a long soak keeps at most twice
// the size on the disk and the newest lines are always in the file itself.

#include <QString>
#include <QStringList>

namespace tellurn::engine {

void callLogAppend(const QString &line);
QStringList callLogLines();
void callLogClear();
/// 64 MiB: at a 1 kHz soak's 655 MB an hour, the last six minutes or so in each of the two files.
constexpr qint64 kCallLogFileBytes = 64 * 1024 * 1024;

/// Empty path: no file. The file is appended to, never truncated; it is rotated at maxBytes.
void callLogSetFile(const QString &path, qint64 maxBytes = kCallLogFileBytes);

/// Number as it appears in the call log.
QString logNumber(double value);

} // namespace tellurn::engine

#pragma once
// What the reader targets share: the input as Qt's bytes, a check that stops the run with what
// broke, and the line number a reader's error names.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

/// The input without a copy (it lives for the call).
inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
}

/// Stops the run when ok is false; what is printed with the crash.
inline void require(bool ok, const char *what, const QString &detail = QString())
{
    if (ok)
        return;
    std::fprintf(stderr, "check failed: %s %s\n", what, detail.toLocal8Bit().constData());
    std::abort();
}

/// The number an error text gives right after prefix ("FILE:" or "line "); 0 when there is none.
inline int lineAfter(const QString &error, const QString &prefix)
{
    if (!error.startsWith(prefix))
        return 0;
    int end = prefix.size();
    while (end < error.size() && error.at(end).isDigit())
        ++end;
    return error.mid(prefix.size(), end - prefix.size()).toInt();
}

/// Lines the text has (a last line without a break counts).
inline int lineCount(const QByteArray &text)
{
    return int(text.count('\n')) + 1;
}

} // namespace fuzzsupport

#pragma once
// The one reading of a port in the settings files and the operator's cells: the complex model,
// the connections window and orvex-campaign all judge a port alike.

#include <QString>

namespace portcheck {

/// A port as typed or read: decimal 1…65535 and nothing else (no wrap, no port 0 meaning "any").
bool parse(const QString &text, quint16 *port);
/// Empty when text is a usable port; else a journal phrase naming what (e.g. "Порт 1") is wrong.
QString problem(const QString &what, const QString &text);

} // namespace portcheck

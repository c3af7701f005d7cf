#pragma once
// The one way the system reads an XML file: a streaming pass refuses entity declarations and
// nesting beyond kMaxDepth before a DOM is built, so hostile files get the "malformed" result
// instead of exhausting memory or the stack.

#include <QByteArray>
#include <QDomDocument>
#include <QString>

namespace xmlguard {

inline constexpr int kMaxDepth = 256;
inline constexpr qint64 kMaxFileBytes = 64ll * 1024 * 1024;

/// Parses data into doc. On refusal or a parse error doc is left empty and false is returned.
bool parse(const QByteArray &data, QDomDocument &doc, QString *errorText = nullptr);

/// Reads and parses a file; a missing, unreadable, oversized or malformed file gives false and an
/// empty doc.
bool load(const QString &path, QDomDocument &doc, QString *errorText = nullptr);

} // namespace xmlguard

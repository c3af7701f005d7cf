#pragma once
// JSON read with the line of every value, so a reader of a hand-written file can name the line an
// error is on. The values are Qt's; lines are kept by path ("/runs/2/duration"). Duplicate keys
// are an error, as they would silently hide one of the operator's settings.

#include <QHash>
#include <QJsonValue>
#include <QString>

namespace campaign {

struct JsonWithLines {
    QJsonValue root;
    QHash<QString, int> lines; ///< path of every value → its 1-based line
    /// The line of the value at path, or of its nearest enclosing value that has one.
    int lineOf(QString path) const;
};

/// Parses UTF-8 text. On failure returns false with error = "line N: what".
bool parseJsonWithLines(const QByteArray &text, JsonWithLines &out, QString &error);

/// "/a/b" + key → "/a/b/key"; index for arrays.
QString childPath(const QString &path, const QString &key);
QString childPath(const QString &path, int index);

} // namespace campaign

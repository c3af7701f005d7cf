#pragma once
// The one thing ORVEX reads from an initial-condition file: its human-readable description.

#include <QCoreApplication>
#include <QString>

class IcDescription {
    Q_DECLARE_TR_FUNCTIONS(IcDescription)
public:
    /// The description of the IC file at path; invalidText() when the file cannot be read or
    /// parsed or has no qualifying description, emptyText() when the description is empty.
    /// One streaming pass per file; the result is kept while the file's size and modification
    /// time stay the same, so reopening a list of large files reads nothing again. Any thread.
    static QString read(const QString &path);

    /// Marks an unusable file; callers compare descriptions against this exact text.
    static QString invalidText();
    static QString emptyText();
    /// True when the description marks the file as unusable.
    static bool isInvalid(const QString &description) { return description == invalidText(); }
};

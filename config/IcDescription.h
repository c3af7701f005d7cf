#pragma once
// The one thing ORVEX reads from an initial-condition file: its human-readable description.

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <optional>

class IcDescription {
    Q_DECLARE_TR_FUNCTIONS(IcDescription)
public:
    /// The description of the IC file at path; invalidText() when the file cannot be read or
    /// parsed or has no qualifying description, emptyText() when the description is empty.
    /// One pass per file (one of the plain form most have: a quick check of its mapped bytes, then
    /// the stream reader only up to the description); the result is kept while the file's size and
    /// modification time stay the same, so reopening a list of large files reads nothing again.
    /// Any thread.
    static QString read(const QString &path);
    /// As read(), but gives up (nullopt, nothing kept) soon after stop becomes true.
    static std::optional<QString> read(const QString &path, const std::atomic<bool> &stop);
    /// The kept description when the file's size and modification time are still those it was
    /// read with; nullopt when it would have to be read. Reads nothing but the file's metadata.
    static std::optional<QString> kept(const QString &path);
    /// The description read() gives a file of this text; nothing is kept.
    static QString describe(const QByteArray &text);

    /// Marks an unusable file; callers compare descriptions against this exact text.
    static QString invalidText();
    static QString emptyText();
    /// True when the description marks the file as unusable.
    static bool isInvalid(const QString &description) { return description == invalidText(); }
};

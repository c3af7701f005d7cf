#pragma once
// The journal: every line goes to the host's log object with the module's prefix, in the local
// 8-bit code page, without a time stamp. Each plug-in library has its own copy (its own prefix).
//
// Whoever writes the journal to a file (the host's log object) does it through LineFile: every
// write checked, the file always ending in a whole line, the newest lines kept in memory while the
// disk takes none, and a line saying how many were lost once it takes them again. The writer's
// trouble reaches the windows process-wide (every plug-in's copy of this library sees it) through
// announceTrouble() and watchTrouble(), so each window can say so in its own language.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

class QObject;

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

/// The state of the journal's file as the windows are told it.
struct Trouble {
    bool failing = false; // false: written again (or never failed)
    QString file;
    QString reason;       // the system's, while failing
    qint64 lost = 0;      // lines dropped from memory, once written again
};

/// The operator's text for a trouble, in the caller's language.
QString troubleText(const Trouble &trouble);

/// Tells every watcher of the process (any thread). False when there is no application object
/// yet to carry it: the caller tries again later.
bool announceTrouble(const Trouble &trouble);

/// Calls show on receiver's thread whenever a trouble is announced, and at once (queued) when one
/// is standing. Ends with receiver. GUI thread, with the application object in place.
void watchTrouble(QObject *receiver, std::function<void(const Trouble &trouble)> show);

/// The journal's file. Not thread-safe: its owner serialises the calls (the log object holds its
/// lock around each line).
class LineFile {
public:
    /// Formats a line of the file's own (the lost-lines notice) as the owner formats its lines.
    using Format = std::function<QByteArray(bool error, const QString &text)>;
    /// 1 MiB of the newest lines (about ten thousand) are kept while the disk is full.
    static constexpr qint64 kHeldBytes = 1024 * 1024;
    /// While failing, writing is tried again at most this often (each try may move a lot).
    static constexpr std::chrono::milliseconds kRetry{500};

    explicit LineFile(Format format, qint64 heldBytes = kHeldBytes, std::chrono::milliseconds retry = kRetry);
    /// Tries once more to write the lines still held.
    ~LineFile();
    LineFile(const LineFile &) = delete;
    LineFile &operator=(const LineFile &) = delete;

    /// Opens path for appending; false with the system's reason.
    bool open(const QString &path, QString *errorText);
    bool isOpen() const { return m_file.isOpen(); }
    /// Appends one line (without its line break). Returns the trouble when it changed with this
    /// line (the owner may say so on its console too); failing == false and an empty file otherwise.
    Trouble append(const QByteArray &line);

    bool failing() const { return m_failing; }
    qint64 lost() const { return m_lost; }
    std::size_t held() const { return m_held.size(); }

private:
    bool writeWhole(const QByteArray &bytes);
    /// The lost-lines notice and the lines held, then extra; true when the disk took them all.
    bool writeHeld(const QByteArray &extra);
    void hold(const QByteArray &bytes);

    Format m_format;
    qint64 m_heldLimit;
    std::chrono::milliseconds m_retry;
    QFile m_file;
    bool m_failing = false;
    bool m_unannounced = false; // a change the windows have not been told yet
    Trouble m_trouble;
    std::deque<QByteArray> m_held; // each with its line break
    qint64 m_heldBytes = 0;
    qint64 m_lost = 0;
    std::chrono::steady_clock::time_point m_lastTry{};
};

} // namespace journal

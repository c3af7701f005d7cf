#pragma once
// A refusal that may come again on every tick (the object feed runs 50 times a second): the first
// line of a cause goes to the journal at once, its repeats are only counted, and when the cause
// changes (another refusal, or the operation goes through again) one line gives how often the
// previous cause came in all. Callable from any thread.

#include <QString>

#include <cstdint>
#include <mutex>

namespace scenelink {

class RefusalJournal {
public:
    /// One refusal; line is its journal text (error level), which also tells the causes apart.
    void refuse(const QString &line);
    /// The refused operation succeeded: the count of the last cause, if it repeated.
    void succeeded();
    /// Forgets the current cause without a line (a new session).
    void forget();

    /// The count line of a cause that came `count` times in all.
    static QString countLine(const QString &line, uint64_t count);

private:
    void closeCurrent();

    std::mutex m_mutex;
    QString m_line;       // the current cause; empty: none
    uint64_t m_count = 0; // how often it came so far
};

} // namespace scenelink

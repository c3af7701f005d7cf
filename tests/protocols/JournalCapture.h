/*
 * Stands in as the journal's log object and keeps what it is given as a list that a test can read
 * back. A mutex guards the list, so lines may be written on one thread while the test reads on
 * another.
 */
#pragma once
// Captures the journal's lines for a test: attached on construction, detached on destruction.

#include "contracts/HostInterface.h"
#include "common/Journal.h"

#include <QStringList>
#include <QTextCodec>

#include <mutex>

class JournalCapture final : public host::ILogObject {
public:
    JournalCapture()
    {
        // fromLocal8Bit() in add() decodes with this codec, so Cyrillic lines survive whatever the
        // system locale is.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        journal::attach(this, "[ORVEX] ");
    }
    ~JournalCapture() { journal::attach(nullptr, ""); }

    void LogInfo(const char *line) override { add(QStringLiteral("I "), line); }
    void LogError(const char *line) override { add(QStringLiteral("E "), line); }

    /// Lines as "I text" / "E text", without the prefix.
    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // Filters a copy, after lines() has released the lock.
    QStringList matching(const QString &part) const { return lines().filter(part); }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    void add(const QString &level, const char *line)
    {
        QString text = QString::fromLocal8Bit(line);
        // Cuts eight characters without comparing them, so it relies on the prefix given to
        // attach().
        text.remove(0, int(qstrlen("[ORVEX] ")));
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.append(level + text);
    }
    mutable std::mutex mutex_;
    QStringList lines_;
};

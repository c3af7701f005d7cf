#pragma once
// Captures the journal's lines for a test: attached on construction, detached on destruction.

#include "contracts/HostInterface.h"
#include "common/Journal.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTextCodec>

class JournalCapture final : public host::ILogObject {
public:
    JournalCapture()
    {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        journal::attach(this, "[ORVEX] ");
    }
    ~JournalCapture() { journal::attach(nullptr, ""); }

    void LogInfo(const char *line) override { add(QStringLiteral("I "), line); }
    void LogError(const char *line) override { add(QStringLiteral("E "), line); }

    /// Lines as "I text" / "E text", without the prefix.
    QStringList lines() const
    {
        QMutexLocker lock(&mutex_);
        return lines_;
    }
    QStringList matching(const QString &part) const { return lines().filter(part); }
    void clear()
    {
        QMutexLocker lock(&mutex_);
        lines_.clear();
    }

private:
    void add(const QString &level, const char *line)
    {
        QString text = QString::fromLocal8Bit(line);
        text.remove(0, int(qstrlen("[ORVEX] ")));
        QMutexLocker lock(&mutex_);
        lines_.append(level + text);
    }
    mutable QMutex mutex_;
    QStringList lines_;
};

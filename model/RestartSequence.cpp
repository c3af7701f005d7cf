/*
 * Times a restart in two stages: a repeating timer asks whether programs still run, and once none
 * does or the wait is used up, a single-shot timer runs the delay that ends in startDue. At most
 * one of the two timers is active, and both stopped means no sequence.
 */
#include "model/RestartSequence.h"

#include "common/Journal.h"

#include <QTimer>

namespace {
constexpr int kPollMs = 1000;
// A program that never reports its end (agent gone, row's command unknown to it) must not hold a
// Load back for ever.
constexpr int kMaxWaitSteps = 60;
} // namespace

RestartSequence::RestartSequence(std::function<bool()> anyRunning, QObject *parent)
    : QObject(parent), m_anyRunning(std::move(anyRunning))
{
    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &RestartSequence::poll);
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    connect(m_delay, &QTimer::timeout, this, &RestartSequence::startDue);
}

void RestartSequence::begin()
{
    // A sequence already in its delay would otherwise send startDue while the new wait is still
    // polling.
    m_delay->stop();
    m_steps = 0;
    m_poll->start();
}

void RestartSequence::cancel()
{
    m_poll->stop();
    m_delay->stop();
}

bool RestartSequence::inProgress() const
{
    return m_poll->isActive() || m_delay->isActive();
}

void RestartSequence::poll()
{
    const bool running = m_anyRunning && m_anyRunning();
    // Counts only polls that find a program running: the first 59 return, the 60th reports the
    // overrun and goes on to the delay regardless. An empty callback counts as nothing running.
    if (running && ++m_steps < kMaxWaitSteps)
        return;
    if (running)
        journal::error(QStringLiteral("Программы на удаленных компьютерах не закрылись за %1 с, перезапуск продолжается")
                           .arg(kMaxWaitSteps * kPollMs / 1000));
    m_poll->stop();
    m_delay->start(m_delayMs);
}

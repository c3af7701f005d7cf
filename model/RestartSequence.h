#pragma once
// The timing of a restart of every remote program: after the stop requests, wait (polling every
// second, at most 60 s) until no program reports that it runs, then a further delay (10 s), then
// the start is due. Nothing blocks the GUI thread meanwhile.

#include <QObject>

#include <functional>

class QTimer;

class RestartSequence : public QObject {
    Q_OBJECT

public:
    /// anyRunning: whether some remote program still runs (asked once per poll).
    explicit RestartSequence(std::function<bool()> anyRunning, QObject *parent = nullptr);

    /// Starts waiting for the programs to end (a sequence already under way starts over).
    void begin();
    /// Drops a sequence under way: no start follows.
    void cancel();
    bool inProgress() const;
    /// The delay between "no program runs" and the start (10 s; tests shorten it).
    void setDelayMs(int ms) { m_delayMs = ms; }

signals:
    /// The programs may be started again.
    void startDue();

private:
    void poll();

    std::function<bool()> m_anyRunning;
    QTimer *m_poll = nullptr;
    QTimer *m_delay = nullptr;
    int m_delayMs = 10000;
    int m_steps = 0;
};

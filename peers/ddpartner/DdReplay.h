#pragma once
// A DD stream played back from ORVEX's DD archive: one datagram per archived line, at the model
// times the archive recorded (scaled by a speed factor), run while the model time advanced and
// pause while it stood still (the partner's model time stops in pause).

#include "contracts/ExchangeRecords.h"
#include "peers/ddpartner/DatagramSource.h"

#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

namespace ddpartner {

struct ReplayFrame {
    qint64 timeMs = 0;
    double params[C1_PEVM_DD::kParameterCount] = {};
    bool running = false;
};

class DdReplay {
public:
    /// Reads the archive with the viewer's reader. False with a reason when it is not a DD archive
    /// with data lines.
    bool load(const QString &path, QString *error);
    /// The same from a device it takes over; name stands for the file in the reasons.
    bool load(std::unique_ptr<QIODevice> device, const QString &name, QString *error);
    /// speed: model seconds per wall second; pauseRate: datagrams per second while paused.
    void setPace(double speed, double pauseRate);
    /// Datagrams per second of the recording while it ran (from the median model-time step).
    double recordedRate() const;
    /// Whether the first line was recorded in run.
    bool initiallyRunning() const { return !m_frames.isEmpty() && m_frames.first().running; }
    /// The run state changes as the partner's schedule: (wall seconds after the start, run?),
    /// ending in pause after the last line.
    QList<QPair<double, bool>> stateSchedule() const;

    const QVector<ReplayFrame> &frames() const { return m_frames; }
    /// Wall seconds after the start at which frame i is due.
    double dueAt(int i) const { return m_due.value(i); }
    /// The datagram of frame i; its time is the frame's with half a millisecond added, so the
    /// receiver's truncation to whole ms gives back the archived time exactly.
    C1_PEVM_DD::kpm_pack packet(int i) const;

    /// The line in force at a model time counted from the first line, scaled by the speed.
    int frameAt(double modelSeconds) const;

private:
    QVector<ReplayFrame> m_frames;
    QVector<double> m_due;
    double m_speed = 1;
    double m_pauseRate = 50;
    /// source: what the archive reader's header read takes (a path or a device).
    template <class Source>
    bool read(Source &&source, const QString &name, QString *error);
    void schedule();
};

/// The partner's object states taken from a replay: the partner's own model time (which runs
/// only while the schedule says run) picks the archived line.
class ReplaySource : public DatagramSource {
public:
    explicit ReplaySource(const DdReplay &replay) : m_replay(replay) {}
    void stateAt(double modelSeconds, C1_PEVM_DD::kpm_pack &packet) override;

private:
    const DdReplay &m_replay;
};

} // namespace ddpartner

#pragma once
// A DD stream played back from ORVEX's DD archive: one datagram per archived line, at the model
// times the archive recorded (scaled by a speed factor), run while the model time advanced and
// pause while it stood still (the partner's model time stops in pause).

#include "contracts/ExchangeRecords.h"

#include <QString>
#include <QVector>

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
    /// speed: model seconds per wall second; pauseRate: datagrams per second while paused.
    void setPace(double speed, double pauseRate);

    const QVector<ReplayFrame> &frames() const { return m_frames; }
    /// Wall seconds after the start at which frame i is due.
    double dueAt(int i) const { return m_due.value(i); }
    /// The datagram of frame i; its time is the frame's with half a millisecond added, so the
    /// receiver's truncation to whole ms gives back the archived time exactly.
    C1_PEVM_DD::kpm_pack packet(int i) const;

private:
    QVector<ReplayFrame> m_frames;
    QVector<double> m_due;
    double m_speed = 1;
    double m_pauseRate = 50;
    void schedule();
};

} // namespace ddpartner

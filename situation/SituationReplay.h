#pragma once
// A recorded run played back in the situation view: ORVEX's DD archive (the controlled object) or
// Plotter's archive (every scene object's latitude, longitude, altitude, speed and course), read
// with the viewer's archive reader, then set into the model at any moment of its time span with
// the tracks as recorded up to that moment.

#include "situation/SituationModel.h"

#include <QString>
#include <QVector>

namespace situation {

class SituationReplay {
public:
    /// Reads the whole archive. False with the reader's reason in error() (the replay stays empty).
    bool open(const QString &path);
    bool isEmpty() const { return m_tracks.isEmpty(); }
    qint64 startMs() const { return m_startMs; }
    qint64 endMs() const { return m_endMs; }
    /// The object names the archive holds.
    QStringList objectNames() const;

    /// Sets each recorded object at timeMs (the last sample at or before it; an object not
    /// recorded yet is taken out), its track the samples of the model's track length behind it.
    /// Playing forward adds the samples since the previous moment; a jump back or far ahead makes
    /// the tracks anew. The model's other objects stay. Without an origin, the first recorded
    /// position sets it.
    void applyAt(qint64 timeMs, SituationModel &model) const;

    QString error() const { return m_error; }

    /// One object's recorded samples, oldest first.
    struct Track {
        QString name;
        ObjectKind kind = ObjectKind::Model;
        QVector<qint64> timesMs;
        QVector<GeoPoint> points;
        QVector<double> headingsDeg;
        QVector<double> speeds;
    };
    const QVector<Track> &tracks() const { return m_tracks; }

private:
    QVector<Track> m_tracks;
    qint64 m_startMs = 0;
    qint64 m_endMs = 0;
    QString m_error;
};

/// The playback speeds the window offers.
inline constexpr double kReplaySpeeds[] = {1, 2, 4, 10};

} // namespace situation

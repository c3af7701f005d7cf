#pragma once
// What the situation view shows, widget-free: the scene's objects and radar targets, the
// controlled object, the radar stations with their ranges, a track behind everything that moves,
// the model time and the run state. Live feeds and replays write into it; the painter and the
// window only read it.

#include "contracts/ExchangeRecords.h"
#include "situation/LocalPlane.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

namespace situation {

enum class ObjectKind {
    Model,       ///< a scene object with a model file
    RadarTarget, ///< a radar target of the scene (radius, time window)
    Controlled,  ///< the controlled object the DD partner leads
};

struct TrackPoint {
    qint64 timeMs = 0;
    LocalPoint at;
};

constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

/// What the painter keeps of one object between frames (defined by the painter). A copy of an
/// object starts without it; a moved object takes it along.
struct PaintCache;
class PaintCacheSlot {
public:
    PaintCacheSlot();
    ~PaintCacheSlot();
    PaintCacheSlot(const PaintCacheSlot &);
    PaintCacheSlot &operator=(const PaintCacheSlot &);
    PaintCacheSlot(PaintCacheSlot &&) noexcept;
    PaintCacheSlot &operator=(PaintCacheSlot &&) noexcept;
    mutable std::unique_ptr<PaintCache> cache;
};

struct SituationObject {
    QString name;
    ObjectKind kind = ObjectKind::Model;
    GeoPoint geo;          ///< where it is now
    LocalPoint at;         ///< the same on the plane
    double speed = kUnknown;     ///< m/s over the ground, when known
    double headingDeg = kUnknown; ///< over the ground, clockwise from north, when known
    /// Radar targets: the radius (m) and the time window (s of model time); allIc: shown always.
    double radiusM = 0;
    double startTimeS = 0;
    double endTimeS = 0;
    bool allIc = false;
    int number = 0;        ///< the carriage number (models) or the imitator number (targets)
    std::deque<TrackPoint> track; ///< oldest first, at most trackMinutes behind the newest
    /// Changes whenever the track is started afresh or its points move (a new origin), so what
    /// was drawn of it before is known to be stale.
    quint64 trackEpoch = 0;
    PaintCacheSlot paint;  ///< the painter's; one painter at a time per model
    bool hasHeading() const { return !std::isnan(headingDeg); }
    /// Whether the object is in the scene at a model time: a radar target only within its time
    /// window (unless allIc, or without a window: end not after start); everything else always.
    bool shownAt(qint64 modelTimeMs) const
    {
        if (kind != ObjectKind::RadarTarget || allIc || !(endTimeS > startTimeS))
            return true;
        const double s = double(modelTimeMs) / 1000.0;
        return s >= startTimeS && s <= endTimeS;
    }
};

/// Most points one track keeps. A feed faster than the track can hold at this count is thinned:
/// points no further in time than the track's length / kMaxTrackPoints from the one before them replace
/// the newest point instead of adding one, so the head is always the latest position (a 100 Hz
/// feed over 10 minutes keeps about one point in 20).
constexpr int kMaxTrackPoints = 3000;

/// Adds point to the track (oldest first) and drops what lies more than windowMs behind it; a
/// point before the newest one (time went back) starts the track afresh; windowMs <= 0 keeps no
/// track. The one track rule of the live feeds and the replay. True when the track was started
/// afresh (its earlier points gone, not only its oldest).
bool appendTrackPoint(std::deque<TrackPoint> &track, const TrackPoint &point, qint64 windowMs);

/// A radar station as the operator placed it.
struct StationPlace {
    QString name;    ///< the station's name in the complex settings
    QString address; ///< its IP address there
    GeoPoint position;
    double rangeM = 0;
};

class SituationModel {
public:
    /// The plane's origin. Set by the first catalogue (the centre of its objects) or, without one,
    /// by the first position that arrives; kept until clear().
    const LocalPlane &plane() const { return m_plane; }
    bool hasOrigin() const { return m_hasOrigin; }
    void setOrigin(const GeoPoint &origin);

    /// Every object, the model time and the run state go; the next catalogue or position sets a
    /// new origin (a new IC, a new replay). The stations and the track length, the operator's
    /// settings, stay.
    void clear();

    /// The scene's catalogue as Scenelink lists it (earth-centred points, no datum shift): models
    /// are named after their model file and number, targets after their imitator number. Replaces
    /// the previous catalogue's objects and keeps the controlled object and its track.
    void setCatalogue(const std::vector<TypeLib::MTM_Object> &models, const std::vector<TypeLib::RLI> &targets);

    /// One position of a named object at a model time; a new name adds the object. A time before
    /// the object's newest track point (model time started again) starts its track afresh.
    void place(const QString &name, ObjectKind kind, const EarthPoint &at, qint64 timeMs,
               double headingDeg = kUnknown, double speed = kUnknown);
    void place(const QString &name, ObjectKind kind, const GeoPoint &at, qint64 timeMs,
               double headingDeg = kUnknown, double speed = kUnknown);
    /// One DD packet: the controlled object (position, course, speed from its velocity), the
    /// model time.
    void placeControlled(const QString &name, const C1_PEVM_DD::kpm_pack &packet);

    /// Sets a whole object (the replay's, with its recorded track), replacing the one of that name;
    /// its plane point is computed from its geodetic one.
    void put(SituationObject object);
    /// Drops the named object's track points older than oldestMs (a moment that moved on past
    /// the last sample); false when there is no such object.
    bool trimTrack(const QString &name, qint64 oldestMs);
    /// Removes the named object; false when there is none.
    bool remove(const QString &name);
    /// Index of the named object in objects(), -1 when there is none.
    int indexOf(const QString &name) const;

    void setStations(const QVector<StationPlace> &stations);
    const QVector<StationPlace> &stations() const { return m_stations; }

    /// How far back the tracks reach, minutes of model time (a setting; 0: no tracks).
    void setTrackMinutes(double minutes);
    double trackMinutes() const { return m_trackMinutes; }
    /// The same in ms of model time.
    qint64 trackWindowMs() const;

    void setModelTime(qint64 ms);
    qint64 modelTime() const { return m_modelTimeMs; }
    /// The run state as the main structure carries it (0 preinit … 4 closed).
    void setRunState(int state);
    int runState() const { return m_runState; }

    const std::vector<SituationObject> &objects() const { return m_objects; }
    /// Index of the controlled object, -1 when there is none.
    int controlledIndex() const;
    /// Bumped by every change, so a window repaints only when something moved.
    quint64 revision() const { return m_revision; }

private:
    /// The named object, added with the kind when there is none.
    SituationObject &slot(const QString &name, ObjectKind kind);
    void reindex();
    void moveTo(SituationObject &object, const GeoPoint &geo, const LocalPoint &at, qint64 timeMs);
    void ensureOrigin(const GeoPoint &first);
    /// One position given both ways (the caller has the other form already or makes it once).
    void placeAt(const QString &name, ObjectKind kind, const GeoPoint &geo, const EarthPoint &earth, qint64 timeMs,
                 double headingDeg, double speed);

    LocalPlane m_plane;
    bool m_hasOrigin = false;
    std::vector<SituationObject> m_objects;
    QHash<QString, int> m_index; ///< name to index in m_objects: a frame places every object once
    QVector<StationPlace> m_stations;
    double m_trackMinutes = 5;
    qint64 m_modelTimeMs = 0;
    int m_runState = 0;
    quint64 m_revision = 0;
    quint64 m_nextEpoch = 1;
};

} // namespace situation

/*
 * Keeps the situation view's objects by name, with place, motion and track on one shared local
 * plane. Catalogue, packet and single-place input goes through slot(), which finds or creates the
 * object, and moveTo(), which sets the place and extends the track; put() replaces an object
 * whole. The first position received fixes the plane through ensureOrigin(), which has to run
 * before toLocal(). m_index holds positions in m_objects and must be rebuilt when these shift.
 * m_revision grows with changes, and an object's trackEpoch is renewed when its track is
 * restarted, replaced or moved to another plane.
 */
#include "situation/SituationModel.h"

#include "situation/SituationTexts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace situation {

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

QString modelStem(const std::string *path)
{
    if (!path || path->empty())
        return QCoreApplication::translate("situation", "Объект");
    // Scenelink's paths are the Windows stand's: either separator.
    QString p = QString::fromStdString(*path);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only the last suffix goes: "a/tank.v2.ive" gives "tank.v2". A name that is nothing but a
    // suffix leaves an empty stem and takes the fallback.
    const QString stem = QFileInfo(p).completeBaseName();
    return stem.isEmpty() ? QCoreApplication::translate("situation", "Объект") : stem;
}

/// Makes name unique among taken by a " (2)", " (3)"… suffix.
QString uniqueName(const QString &name, QSet<QString> &taken)
{
    // The first user of a name keeps it bare, the next gets " (2)", so the result depends on the
    // order of the calls.
    QString result = name;
    for (int n = 2; taken.contains(result); ++n)
        result = name + QStringLiteral(" (%1)").arg(n);
    taken.insert(result);
    return result;
}

} // namespace

// Returns true when earlier points were thrown away as a whole, by a window of zero or by time
// running backwards. Points replaced at the end or expired at the front do not count.
bool appendTrackPoint(std::deque<TrackPoint> &track, const TrackPoint &point, qint64 windowMs)
{
    if (windowMs <= 0) {
        const bool had = !track.empty();
        track.clear();
        return had;
    }
    bool afresh = false;
    if (!track.empty() && point.timeMs < track.back().timeMs) {
        track.clear();
        afresh = true;
    }
    // Rounded up, so the kept points never exceed the bound.
    const qint64 spacing = (windowMs + kMaxTrackPoints - 1) / kMaxTrackPoints;
    // The newest point is compared with the one before the last. With a spacing of 100 ms and
    // points at 0, 60 and 120, a point at 150 replaces the one at 120 (150 - 60 = 90), while one
    // at 170 is appended.
    const std::size_t n = track.size();
    if (n >= 1 && track.back().timeMs == point.timeMs)
        track.back() = point;
    else if (n >= 2 && point.timeMs - track[n - 2].timeMs <= spacing)
        track.back() = point; // thinned: the newest point moves on, the one before it stays
    else
        track.push_back(point);
    // A point exactly as old as the window stays. The point just added is never older than this
    // limit, so the track does not end up empty here.
    const qint64 oldest = point.timeMs - windowMs;
    while (!track.empty() && track.front().timeMs < oldest)
        track.pop_front();
    return afresh;
}

void SituationModel::setOrigin(const GeoPoint &origin)
{
    // Track points hold plane coordinates only, so the old plane is needed to turn them back to
    // earth-centred ones before they land on the new plane. Without an earlier origin there is
    // nothing to turn them back with, and the tracks are dropped.
    const LocalPlane old = m_plane;
    const bool had = m_hasOrigin;
    m_plane = LocalPlane(origin);
    m_hasOrigin = true;
    for (SituationObject &o : m_objects) {
        o.at = m_plane.toLocal(o.geo);
        o.trackEpoch = m_nextEpoch++;
        if (had)
            for (TrackPoint &p : o.track)
                p.at = m_plane.toLocal(old.toEarth(p.at));
        else
            o.track.clear();
    }
    ++m_revision;
}

void SituationModel::ensureOrigin(const GeoPoint &first)
{
    // Height 0 puts the plane on the ellipsoid itself, whatever height the first object has. Later
    // calls change nothing until clear().
    if (!m_hasOrigin)
        setOrigin(GeoPoint{first.latitudeDeg, first.longitudeDeg, 0});
}

void SituationModel::clear()
{
    // m_nextEpoch is not reset, so objects added afterwards do not repeat an epoch handed out
    // before. Stations and the track length stay too.
    m_plane = LocalPlane();
    m_hasOrigin = false;
    m_objects.clear();
    m_index.clear();
    m_modelTimeMs = 0;
    m_runState = 0;
    ++m_revision;
}

void SituationModel::reindex()
{
    m_index.clear();
    m_index.reserve(int(m_objects.size()));
    for (std::size_t i = 0; i < m_objects.size(); ++i)
        m_index.insert(m_objects[i].name, int(i));
}

int SituationModel::indexOf(const QString &name) const
{
    return m_index.value(name, -1);
}

// The kind is used only for a new object; callers set it themselves on one that exists. The
// reference points into m_objects and is good only until an object is added or removed.
SituationObject &SituationModel::slot(const QString &name, ObjectKind kind)
{
    const int i = indexOf(name);
    if (i >= 0)
        return m_objects[std::size_t(i)];
    SituationObject o;
    o.name = name;
    o.kind = kind;
    o.trackEpoch = m_nextEpoch++;
    m_objects.push_back(std::move(o));
    m_index.insert(name, int(m_objects.size() - 1));
    return m_objects.back();
}

void SituationModel::moveTo(SituationObject &object, const GeoPoint &geo, const LocalPoint &at, qint64 timeMs)
{
    object.geo = geo;
    object.at = at;
    if (appendTrackPoint(object.track, TrackPoint{timeMs, at}, trackWindowMs()))
        object.trackEpoch = m_nextEpoch++;
    ++m_revision;
}

void SituationModel::setCatalogue(const std::vector<TypeLib::MTM_Object> &models, const std::vector<TypeLib::RLI> &targets)
{
    struct Entry {
        QString name;
        ObjectKind kind;
        EarthPoint at;
        const TypeLib::RLI *target;
        int number;
    };
    std::vector<Entry> entries;
    entries.reserve(models.size() + targets.size());
    QSet<QString> taken;
    for (const TypeLib::MTM_Object &m : models)
        entries.push_back({uniqueName(QStringLiteral("%1 №%2").arg(modelStem(m.modelPath)).arg(m.carriageNumber), taken),
                           ObjectKind::Model, EarthPoint{m.x, m.y, m.z}, nullptr, m.carriageNumber});
    for (const TypeLib::RLI &r : targets) {
        // A bytewise copy asks no alignment of the source record; the fields are read from the
        // local copy.
        TypeLib::RLI copy;
        std::memcpy(&copy, &r, sizeof copy);
        entries.push_back({uniqueName(QCoreApplication::translate("situation", "РЛИ №%1").arg(copy.imitatorNumber), taken), ObjectKind::RadarTarget,
                           EarthPoint{copy.x, copy.y, copy.z}, &r, copy.imitatorNumber});
    }

    if (!m_hasOrigin && !entries.empty()) {
        // The mean is taken on earth-centred coordinates because longitudes do not average: 179
        // and -179 would give 0, the far side of the earth, while the mean vector points to 180.
        // Its height is dropped by ensureOrigin().
        EarthPoint c;
        for (const Entry &e : entries) {
            c.x += e.at.x;
            c.y += e.at.y;
            c.z += e.at.z;
        }
        const double n = double(entries.size());
        ensureOrigin(toGeo(EarthPoint{c.x / n, c.y / n, c.z / n}));
    }

    // Objects of the previous catalogue that are still listed keep their tracks; the others go.
    std::vector<SituationObject> kept;
    kept.reserve(entries.size() + 1);
    for (SituationObject &o : m_objects)
        if (o.kind == ObjectKind::Controlled || taken.contains(o.name))
            kept.push_back(std::move(o));
    m_objects = std::move(kept);
    // slot() below looks names up in m_index, which still describes the list before the filtering.
    reindex();

    for (const Entry &e : entries) {
        SituationObject &o = slot(e.name, e.kind);
        o.kind = e.kind;
        o.number = e.number;
        if (e.target) {
            TypeLib::RLI r;
            std::memcpy(&r, e.target, sizeof r);
            o.radiusM = r.radius;
            o.startTimeS = r.startTime;
            o.endTimeS = r.endTime;
            o.allIc = r.allIc != 0;
        }
        const LocalPoint at = m_plane.toLocal(e.at);
        // The catalogue carries no velocity: a moving object's comes from its last two places.
        if (!o.track.empty() && m_modelTimeMs > o.track.back().timeMs) {
            // Has to come before moveTo(), which adds the new place to the track. From a point at
            // 1000 ms to a model time of 3000 ms, 30 m east and 40 m north make 50 m in 2 s: speed
            // 25, heading about 36.9. If the time has not advanced, the earlier values stay.
            const double dt = double(m_modelTimeMs - o.track.back().timeMs) / 1000.0;
            const double de = at.east - o.track.back().at.east;
            const double dn = at.north - o.track.back().at.north;
            o.speed = std::hypot(de, dn) / dt;
            // An object standing still keeps its last heading; atan2(0, 0) would turn it north.
            if (o.speed > 0)
                o.headingDeg = std::fmod(std::atan2(de, dn) * kRadToDeg + 360.0, 360.0);
        }
        moveTo(o, toGeo(e.at), at, m_modelTimeMs);
    }
    ++m_revision;
}

void SituationModel::place(const QString &name, ObjectKind kind, const EarthPoint &at, qint64 timeMs,
                           double headingDeg, double speed)
{
    // placeAt() takes both forms of the position; each overload computes the one it was not given.
    placeAt(name, kind, toGeo(at), at, timeMs, headingDeg, speed);
}

void SituationModel::place(const QString &name, ObjectKind kind, const GeoPoint &at, qint64 timeMs,
                           double headingDeg, double speed)
{
    placeAt(name, kind, at, toEarth(at), timeMs, headingDeg, speed);
}

void SituationModel::placeAt(const QString &name, ObjectKind kind, const GeoPoint &geo, const EarthPoint &earth,
                             qint64 timeMs, double headingDeg, double speed)
{
    // Comes before slot(), so that setOrigin() does not run over a new object that has no position
    // yet.
    ensureOrigin(geo);
    SituationObject &o = slot(name, kind);
    o.kind = kind;
    o.headingDeg = headingDeg;
    o.speed = speed;
    moveTo(o, geo, m_plane.toLocal(earth), timeMs);
}

void SituationModel::placeControlled(const QString &name, const C1_PEVM_DD::kpm_pack &packet)
{
    // The packed record's doubles are not aligned: copied out first.
    double time = 0;
    double p[C1_PEVM_DD::kParameterCount];
    std::memcpy(&time, reinterpret_cast<const char *>(&packet) + offsetof(C1_PEVM_DD::kpm_pack, time), sizeof time);
    std::memcpy(p, reinterpret_cast<const char *>(&packet) + offsetof(C1_PEVM_DD::kpm_pack, params), sizeof p);
    // A time that is no finite number of ms, or a position that is none, says nothing.
    if (!std::isfinite(time) || std::abs(time) > 9.0e12 || !std::isfinite(p[0]) || !std::isfinite(p[1])
        || !std::isfinite(p[2]))
        return;
    // Seconds to milliseconds. The limit above keeps the product within 9.0e15, well inside the
    // range of qint64.
    const qint64 ms = qint64(std::llround(time * 1000.0));
    const EarthPoint at{p[0], p[1], p[2]};
    const GeoPoint geo = toGeo(at);
    // Over the ground: the velocity less its part along the local vertical.
    const double lat = geo.latitudeDeg / kRadToDeg, lon = geo.longitudeDeg / kRadToDeg;
    const double up[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
    // At latitude 0, longitude 0 the vertical is (1, 0, 0): a velocity of (7, 3, 4) has vUp 7,
    // leaving (0, 3, 4) and a ground speed of 5.
    const double vUp = p[6] * up[0] + p[7] * up[1] + p[8] * up[2];
    const double h[3] = {p[6] - vUp * up[0], p[7] - vUp * up[1], p[8] - vUp * up[2]};
    const double speed = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    // The inner fmod keeps the sign, hence the added turn and the second fmod: -30 gives 330, 750
    // gives 30.
    const double course = std::isfinite(p[3]) ? std::fmod(std::fmod(p[3], 360.0) + 360.0, 360.0) : kUnknown;
    // The packet also moves the model clock, with which setCatalogue() stamps its places.
    setModelTime(ms);
    place(name, ObjectKind::Controlled, at, ms, course, std::isfinite(speed) ? speed : kUnknown);
}

// Only the place is recomputed, from geo. The track is taken as it comes, so its points must
// already lie on the current plane.
void SituationModel::put(SituationObject object)
{
    ensureOrigin(object.geo);
    object.at = m_plane.toLocal(object.geo);
    object.trackEpoch = m_nextEpoch++;
    const int i = indexOf(object.name);
    if (i >= 0) {
        m_objects[std::size_t(i)] = std::move(object);
    } else {
        m_objects.push_back(std::move(object));
        // The name is read from the stored object, since the parameter has been moved from.
        m_index.insert(m_objects.back().name, int(m_objects.size() - 1));
    }
    ++m_revision;
}

// Returns whether the object exists, not whether points were removed. Unlike trimming by the
// window, this can empty the track.
bool SituationModel::trimTrack(const QString &name, qint64 oldestMs)
{
    const int i = indexOf(name);
    if (i < 0)
        return false;
    std::deque<TrackPoint> &track = m_objects[std::size_t(i)].track;
    const std::size_t before = track.size();
    while (!track.empty() && track.front().timeMs < oldestMs)
        track.pop_front();
    if (track.size() != before)
        ++m_revision;
    return true;
}

bool SituationModel::remove(const QString &name)
{
    const int i = indexOf(name);
    if (i < 0)
        return false;
    m_objects.erase(m_objects.begin() + i);
    // Objects behind the erased one have moved down by one place.
    reindex();
    ++m_revision;
    return true;
}

void SituationModel::setStations(const QVector<StationPlace> &stations)
{
    m_stations = stations;
    ++m_revision;
}

void SituationModel::setTrackMinutes(double minutes)
{
    // NaN, infinite and negative lengths become 0, which switches tracks off.
    m_trackMinutes = std::isfinite(minutes) && minutes > 0 ? minutes : 0;
    const qint64 window = trackWindowMs();
    for (SituationObject &o : m_objects) {
        if (window <= 0) {
            o.track.clear();
            continue;
        }
        if (o.track.empty())
            continue;
        // Measured from the track's own last point, not from the model time, so an object without
        // recent updates keeps its tail. A longer window does not bring dropped points back.
        const qint64 oldest = o.track.back().timeMs - window;
        while (!o.track.empty() && o.track.front().timeMs < oldest)
            o.track.pop_front();
    }
    ++m_revision;
}

qint64 SituationModel::trackWindowMs() const
{
    // A day of track at most: the setting cannot ask for an unbounded one.
    return qint64(std::llround(std::min(m_trackMinutes, 24.0 * 60.0) * 60000.0));
}

void SituationModel::setModelTime(qint64 ms)
{
    // An unchanged time leaves m_revision alone. Tracks are not touched here; after a step back
    // they restart with their next point.
    if (ms != m_modelTimeMs) {
        m_modelTimeMs = ms;
        ++m_revision;
    }
}

void SituationModel::setRunState(int state)
{
    if (state != m_runState) {
        m_runState = state;
        ++m_revision;
    }
}

int SituationModel::controlledIndex() const
{
    // The first match in list order wins; -1 means there is none.
    for (std::size_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i].kind == ObjectKind::Controlled)
            return int(i);
    return -1;
}

} // namespace situation

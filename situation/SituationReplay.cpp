/*
 * Turns a recorded archive into per-object tracks once, then sets them into a situation model for
 * any requested moment. Opening probes the header to choose between two archive layouts, reads
 * just the columns needed, and converts each record into parallel lists of time, position, heading
 * and speed. The lists share one index, and tracks without samples are dropped, so later code may
 * take the first sample of a track without checking. Applying a moment leaves the replay
 * unchanged: what was shown before is found in the model's own tracks, not remembered here.
 */
#include "situation/SituationReplay.h"

#include "viewer/ArchiveReader.h"
#include "situation/SituationTexts.h"
#include "viewer/ViewerFeed.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace situation {

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// The DD packet's parameters in the archive's order.
constexpr int kX = 0, kY = 1, kZ = 2, kPsi = 3, kVx = 6, kVy = 7, kVz = 8;
// Plotter's seven slots.
constexpr int kLat = 0, kLon = 1, kAlt = 2, kV = 3, kYaw = 4;

// Guards the upper bounds because a column may be absent or shorter than the time list; such a
// value becomes kUnknown. Negative indexes are not checked, so callers pass the constants above
// and a loop counter.
double valueAt(const viewer::SceneObjectRecord &o, int parameter, int sample)
{
    if (parameter >= o.values.size() || sample >= o.values[parameter].size())
        return kUnknown;
    return o.values[parameter][sample];
}

// Converts earth-centred coordinates to latitude, longitude and height, and derives the speed from
// the velocity vector. A sample without a finite position is skipped before anything is appended,
// which keeps the four lists the same length.
SituationReplay::Track ddTrack(const viewer::SceneObjectRecord &o)
{
    SituationReplay::Track t;
    t.name = o.name;
    t.kind = ObjectKind::Controlled;
    for (int i = 0; i < o.times.size(); ++i) {
        const EarthPoint at{valueAt(o, kX, i), valueAt(o, kY, i), valueAt(o, kZ, i)};
        if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z))
            continue;
        const GeoPoint geo = toGeo(at);
        const double lat = geo.latitudeDeg * kDegToRad, lon = geo.longitudeDeg * kDegToRad;
        const double up[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
        const double v[3] = {valueAt(o, kVx, i), valueAt(o, kVy, i), valueAt(o, kVz, i)};
        // Removes the vertical part of the velocity so that the length of the rest is the
        // horizontal speed. At latitude 0, longitude 0, up is (1, 0, 0): a velocity of (30, 40, 0)
        // gives vUp 30, a remainder of (0, 40, 0) and a speed of 40.
        const double vUp = v[0] * up[0] + v[1] * up[1] + v[2] * up[2];
        const double h[3] = {v[0] - vUp * up[0], v[1] - vUp * up[1], v[2] - vUp * up[2]};
        t.timesMs.append(o.times[i]);
        t.points.append(geo);
        t.headingsDeg.append(valueAt(o, kPsi, i));
        t.speeds.append(std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]));
    }
    return t;
}

// Position, heading and speed are taken as recorded. Only a missing position drops a sample;
// heading and speed may stay non-finite and are dealt with in applyAt.
SituationReplay::Track plotterTrack(const viewer::SceneObjectRecord &o)
{
    SituationReplay::Track t;
    t.name = o.name;
    t.kind = ObjectKind::Model;
    for (int i = 0; i < o.times.size(); ++i) {
        const GeoPoint geo{valueAt(o, kLat, i), valueAt(o, kLon, i), valueAt(o, kAlt, i)};
        if (!std::isfinite(geo.latitudeDeg) || !std::isfinite(geo.longitudeDeg) || !std::isfinite(geo.heightM))
            continue;
        t.timesMs.append(o.times[i]);
        t.points.append(geo);
        t.headingsDeg.append(valueAt(o, kYaw, i));
        t.speeds.append(valueAt(o, kV, i));
    }
    return t;
}

/// Reads the whole archive with the variant's reader, only the parameters a track is made of
/// (a long archive's other columns would only take memory).
bool readAll(const QString &path, const viewer::ViewerVariant &variant, std::initializer_list<int> wanted,
             viewer::Catalogue &objects, QString &error)
{
    viewer::ArchiveReader reader(variant);
    if (!reader.readHeader(path, objects)) {
        error = reader.errorString();
        return false;
    }
    viewer::SelectionMarks marks;
    for (const viewer::SceneObjectRecord &o : objects) {
        // One mark per column of the object, 1 for those to read. A wanted index beyond the
        // object's columns is passed over.
        QVector<int> m(o.descriptors.size(), 0);
        for (int j : wanted)
            if (j < m.size())
                m[j] = 1;
        marks.append(m);
    }
    if (!reader.readData(objects, marks)) {
        error = reader.errorString();
        return false;
    }
    return true;
}

} // namespace

bool SituationReplay::open(const QString &path)
{
    m_tracks.clear();
    m_startMs = m_endMs = 0;
    m_error.clear();

    viewer::Catalogue objects;
    QString error;
    bool dd = false;
    {
        // The built-in layout is used only if the header reads and shows no mismatch; anything
        // else is tried as a Plotter archive, whose read then supplies the error text.
        viewer::ArchiveReader probe(viewer::builtInVariant());
        dd = probe.readHeader(path, objects) && viewer::ddArchiveMismatch(objects).isEmpty();
    }
    // The probe may have filled the catalogue, so it is emptied before the real read.
    objects.clear();
    viewer::ViewerVariant variant = dd ? viewer::builtInVariant() : viewer::plotterVariant();
    // Every recorded line: the tracks as they were, not the chart's thinned view.
    variant.dataStride = 1;
    const bool read = dd ? readAll(path, variant, {kX, kY, kZ, kPsi, kVx, kVy, kVz}, objects, error)
                         : readAll(path, variant, {kLat, kLon, kAlt, kV, kYaw}, objects, error);
    if (!read) {
        m_error = error;
        return false;
    }
    QVector<Track> tracks;
    for (viewer::SceneObjectRecord &o : objects) {
        Track t = dd ? ddTrack(o) : plotterTrack(o);
        o = viewer::SceneObjectRecord(); // its columns go as soon as its track is made
        if (!t.timesMs.isEmpty())
            tracks.append(std::move(t));
    }
    if (tracks.isEmpty()) {
        m_error = QCoreApplication::translate("situation", "В архиве нет ни одной записи положения");
        return false;
    }
    // Any track's times will do as a start, since the loop widens the span over all tracks.
    m_startMs = tracks.first().timesMs.first();
    m_endMs = tracks.first().timesMs.last();
    for (const Track &t : tracks) {
        m_startMs = std::min(m_startMs, *std::min_element(t.timesMs.begin(), t.timesMs.end()));
        m_endMs = std::max(m_endMs, *std::max_element(t.timesMs.begin(), t.timesMs.end()));
    }
    // Stored only after every check has passed, so a failed open leaves no tracks behind.
    m_tracks = std::move(tracks);
    return true;
}

QStringList SituationReplay::objectNames() const
{
    QStringList names;
    for (const Track &t : m_tracks)
        names.append(t.name);
    return names;
}

// The binary searches here rely on each track's times being in ascending order. For each track the
// model's object is either removed, extended with the new samples, or built afresh.
void SituationReplay::applyAt(qint64 timeMs, SituationModel &model) const
{
    if (!model.hasOrigin() && !m_tracks.isEmpty()) {
        // The first position recorded sets the plane, as the first one to arrive does live.
        const Track *first = &m_tracks.first();
        for (const Track &t : m_tracks)
            if (t.timesMs.first() < first->timesMs.first())
                first = &t;
        model.setOrigin(GeoPoint{first->points.first().latitudeDeg, first->points.first().longitudeDeg, 0});
    }
    const qint64 window = model.trackWindowMs();
    for (const Track &t : m_tracks) {
        // The last sample at or before the moment; none: the object is not there yet.
        const auto end = std::upper_bound(t.timesMs.begin(), t.timesMs.end(), timeMs);
        // With samples at 100, 200 and 300, the moment 250 makes end point at 300 and last 1; the
        // moment 50 gives end equal to begin, so nothing was recorded yet.
        if (end == t.timesMs.begin()) {
            model.remove(t.name);
            continue;
        }
        const int last = int(end - t.timesMs.begin()) - 1;
        const qint64 oldest = timeMs - window;
        const double heading = std::isfinite(t.headingsDeg[last]) ? t.headingsDeg[last] : kUnknown;
        const double speed = std::isfinite(t.speeds[last]) ? t.speeds[last] : kUnknown;
        // Playing forward: only the samples since the last moment are added, so the track (and
        // what the painter keeps of it) carries on instead of being made anew every frame.
        const int i = model.indexOf(t.name);
        if (i >= 0 && window > 0) {
            const SituationObject &o = model.objects()[std::size_t(i)];
            // The track can be extended only if its newest point is neither later than the current
            // sample, as after a jump back, nor older than the window, as after a long jump
            // forward.
            if (o.kind == t.kind && !o.track.empty() && o.track.back().timeMs <= t.timesMs[last]
                && o.track.back().timeMs >= oldest) {
                // Searching past the newest point keeps it from being added twice. With samples at
                // 100, 200, 300 and 400 and a track ending at 200, the loop places 300 and 400; if
                // nothing is new it places none.
                const auto next = std::upper_bound(t.timesMs.begin(), end, o.track.back().timeMs);
                for (int k = int(next - t.timesMs.begin()); k <= last; ++k)
                    model.place(t.name, t.kind, t.points[k], t.timesMs[k], k == last ? heading : t.headingsDeg[k],
                                k == last ? speed : t.speeds[k]);
                // The cut follows the moment, not the last sample, so the tail shortens even when
                // no sample was added.
                model.trimTrack(t.name, oldest);
                continue;
            }
        }
        SituationObject o;
        o.name = t.name;
        o.kind = t.kind;
        o.geo = t.points[last];
        o.headingDeg = heading;
        o.speed = speed;
        // A sample exactly at oldest is kept. If the last sample is itself older than the window,
        // first becomes last + 1 and the object is set with an empty track.
        const int first = int(std::lower_bound(t.timesMs.begin(), end, oldest) - t.timesMs.begin());
        if (window > 0)
            for (int k = first; k <= last; ++k)
                appendTrackPoint(o.track, TrackPoint{t.timesMs[k], model.plane().toLocal(t.points[k])}, window);
        model.put(std::move(o));
    }
    model.setModelTime(timeMs);
}

} // namespace situation

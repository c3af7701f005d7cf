#include "situation/SituationPainter.h"

#include "situation/SituationTexts.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <cmath>

namespace situation {

/// One object's track in pixels from the plane's origin (x = east / m per pixel, y = -north / m
/// per pixel) at one scale, thinned to whole-pixel steps, and its name laid out: a frame adds the
/// points that arrived since the last one and moves the whole by the view's centre, so panning,
/// following and a feed cost the new points, not the whole track. The track's newest point moves
/// (thinning replaces it) and is never kept here.
struct PaintCache {
    quint64 epoch = 0;
    double metresPerPixel = 0; ///< the scale the points are at; 0: nothing built
    bool coarse = false;       ///< built from every few points only, to be built again
    qint64 newestMs = std::numeric_limits<qint64>::min();
    long lastX = 0;
    long lastY = 0;
    int start = 0;            ///< the first point still on the track
    QVector<QPointF> points;
    QVector<qint64> timesMs;  ///< the time of the first track point of each
    QString labelSource;
    QStaticText label;
};

PaintCacheSlot::PaintCacheSlot() = default;
PaintCacheSlot::~PaintCacheSlot() = default;
PaintCacheSlot::PaintCacheSlot(const PaintCacheSlot &) {}
PaintCacheSlot &PaintCacheSlot::operator=(const PaintCacheSlot &other)
{
    if (this != &other)
        cache.reset();
    return *this;
}
PaintCacheSlot::PaintCacheSlot(PaintCacheSlot &&) noexcept = default;
PaintCacheSlot &PaintCacheSlot::operator=(PaintCacheSlot &&) noexcept = default;

namespace {

PaintCache &cacheOf(const SituationObject &o)
{
    if (!o.paint.cache)
        o.paint.cache = std::make_unique<PaintCache>();
    return *o.paint.cache;
}

constexpr double kPi = 3.14159265358979323846;

struct Palette {
    QColor background{244, 242, 236};
    QColor grid{214, 210, 200};
    QColor gridText{110, 106, 98};
    QColor track{70, 110, 170, 170};
    QColor controlledTrack{200, 60, 40, 200};
    QColor model{30, 80, 150};
    QColor target{150, 60, 150};
    QColor controlled{210, 50, 30};
    QColor station{40, 120, 60};
    QColor text{30, 30, 30};
    QColor hover{255, 170, 0};
    QColor mark{220, 0, 0};
};

const Palette &palette()
{
    static const Palette p;
    return p;
}

QColor colourOf(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Model: return palette().model;
    case ObjectKind::RadarTarget: return palette().target;
    case ObjectKind::Controlled: return palette().controlled;
    }
    return palette().model;
}

/// Grid step: 1, 2 or 5 × 10^k metres, at least minPixels apart on screen.
double gridStep(double metresPerPixel, double minPixels)
{
    const double least = metresPerPixel * minPixels;
    if (!(least > 0) || !std::isfinite(least))
        return 0;
    const double decade = std::pow(10.0, std::floor(std::log10(least)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= least)
            return m * decade;
    return 10.0 * decade;
}

void paintGrid(QPainter &painter, const ViewTransform &view)
{
    const QVector<GridLine> lines = gridLines(view);
    painter.setPen(QPen(palette().grid, 0));
    for (const GridLine &l : lines) {
        if (l.vertical)
            painter.drawLine(QPointF(l.pixel, 0), QPointF(l.pixel, view.size.height()));
        else
            painter.drawLine(QPointF(0, l.pixel), QPointF(view.size.width(), l.pixel));
    }
    // Easting along the bottom edge, northing along the left one.
    painter.setPen(palette().gridText);
    const QFontMetricsF fm(painter.font());
    for (const GridLine &l : lines) {
        if (l.vertical)
            painter.drawText(QPointF(l.pixel + 3, view.size.height() - fm.descent() - 3), l.label);
        else if (l.pixel - fm.height() > fm.height() + 8) // the top line is the model time's
            painter.drawText(QPointF(3, l.pixel - fm.descent() - 1), l.label);
    }
}

/// Track points a frame may turn into pixels when a whole track must be built again (a new
/// scale, a first frame): about 2 ms. The tracks beyond it are drawn coarse, or at their previous
/// scale, for the few frames until their turn comes.
constexpr std::size_t kRebuildBudget = 100000;
/// Points of a coarse track: its shape, for a frame or two.
constexpr std::size_t kCoarsePoints = 24;
/// Names a frame lays out for the first time (about 1 ms); the others show a frame later.
constexpr int kLayoutBudget = 250;

/// Adds the track's points from index from (every stride-th, and the last settled one) to the
/// cache at its scale.
void appendPoints(PaintCache &c, const std::deque<TrackPoint> &track, std::size_t from, std::size_t stride)
{
    const std::size_t settled = track.size() - 1;
    const double k = 1.0 / c.metresPerPixel;
    // Iterators rather than indices: a deque's index costs a division.
    auto it = track.begin() + std::ptrdiff_t(from);
    const auto last = track.begin() + std::ptrdiff_t(settled - 1);
    for (std::size_t i = from; i < settled;) {
        const double x = it->at.east * k;
        const double y = -it->at.north * k;
        const long ix = long(std::floor(x + 0.5)), iy = long(std::floor(y + 0.5));
        if (c.points.isEmpty() || ix != c.lastX || iy != c.lastY) {
            c.lastX = ix;
            c.lastY = iy;
            c.points.append(QPointF(x, y));
            c.timesMs.append(it->timeMs);
        }
        if (i == settled - 1)
            break;
        const std::size_t next = std::min(i + stride, settled - 1);
        it = next == settled - 1 ? last : it + std::ptrdiff_t(next - i);
        i = next;
    }
    c.newestMs = track[settled - 1].timeMs;
}

void rebuild(PaintCache &c, const SituationObject &o, double metresPerPixel, std::size_t stride)
{
    c.epoch = o.trackEpoch;
    c.metresPerPixel = metresPerPixel;
    c.coarse = stride > 1;
    c.newestMs = std::numeric_limits<qint64>::min();
    c.start = 0;
    c.points.resize(0);
    c.timesMs.resize(0);
    appendPoints(c, o.track, 0, stride);
}

/// Brings the object's cached track up to date with its track, at the view's scale when the
/// budget allows; budget is what is left of this frame's.
void updateTrack(const SituationObject &o, double metresPerPixel, std::size_t &budget)
{
    PaintCache &c = cacheOf(o);
    const std::deque<TrackPoint> &track = o.track;
    if (track.size() < 2) {
        c.metresPerPixel = 0;
        return;
    }
    const bool valid = c.metresPerPixel > 0 && c.epoch == o.trackEpoch && track[track.size() - 2].timeMs >= c.newestMs;
    if (!valid || c.coarse || c.metresPerPixel != metresPerPixel) {
        if (track.size() <= budget) {
            budget -= track.size();
            rebuild(c, o, metresPerPixel, 1);
        } else if (!valid) {
            rebuild(c, o, metresPerPixel, (track.size() + kCoarsePoints - 1) / kCoarsePoints);
        }
    }
    // The points that became settled since the last frame: all but the newest, after newestMs.
    std::size_t from = track.size() - 1;
    while (from > 0 && track[from - 1].timeMs > c.newestMs)
        --from;
    if (from < track.size() - 1)
        appendPoints(c, track, from, 1);
    // The oldest points the track dropped; the one the track's first point lies past stays.
    const qint64 front = track.front().timeMs;
    while (c.points.size() - c.start >= 2 && c.timesMs[c.start + 1] <= front)
        ++c.start;
    if (c.start > 256 && c.start > c.points.size() / 2) {
        c.points.remove(0, c.start);
        c.timesMs.remove(0, c.start);
        c.start = 0;
    }
}

/// The track up to the object's place; the painter stands translated to the plane's origin.
void paintTrack(QPainter &painter, const SituationObject &o, double metresPerPixel, std::size_t &budget)
{
    updateTrack(o, metresPerPixel, budget);
    PaintCache &c = cacheOf(o);
    const int n = c.points.size() - c.start;
    if (c.metresPerPixel <= 0 || n < 1)
        return;
    painter.setPen(QPen(o.kind == ObjectKind::Controlled ? palette().controlledTrack : palette().track, 0));
    // A track still at its previous scale is drawn scaled until its turn comes.
    const bool scaled = c.metresPerPixel != metresPerPixel;
    if (scaled) {
        painter.save();
        painter.scale(c.metresPerPixel / metresPerPixel, c.metresPerPixel / metresPerPixel);
    }
    c.points.append(QPointF(o.at.east / c.metresPerPixel, -o.at.north / c.metresPerPixel));
    painter.drawPolyline(c.points.constData() + c.start, n + 1);
    c.points.removeLast();
    if (scaled)
        painter.restore();
}

/// A symbol's body at its place, turned to its heading on screen (the controlled object's).
void paintBody(QPainter &painter, ObjectKind kind, const QPointF &at, double headingOnScreen)
{
    const QColor c = colourOf(kind);
    painter.setPen(QPen(c, 1.5));
    switch (kind) {
    case ObjectKind::Model:
        painter.setBrush(c.lighter(170));
        painter.drawEllipse(at, 4.5, 4.5);
        break;
    case ObjectKind::RadarTarget: {
        painter.setBrush(Qt::NoBrush);
        const QPointF d[4] = {at + QPointF(0, -5.5), at + QPointF(5.5, 0), at + QPointF(0, 5.5), at + QPointF(-5.5, 0)};
        painter.drawPolygon(d, 4);
        painter.drawPoint(at);
        break;
    }
    case ObjectKind::Controlled: {
        painter.setBrush(c);
        const double a = headingOnScreen * kPi / 180.0;
        const QPointF fwd(std::sin(a), -std::cos(a));
        const QPointF side(-fwd.y(), fwd.x());
        const QPointF t[3] = {at + fwd * 9.0, at - fwd * 6.0 + side * 6.0, at - fwd * 6.0 - side * 6.0};
        painter.drawPolygon(t, 3);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(at, 12, 12);
        break;
    }
    }
    painter.setBrush(Qt::NoBrush);
}

constexpr int kSpriteHalf = 8;

/// The symbols that do not turn, drawn once into an image per kind and pixel ratio: a thousand
/// of them are then a thousand small copies instead of a thousand antialiased outlines.
const QImage &sprite(ObjectKind kind, qreal ratio)
{
    struct Sprite {
        qreal ratio = 0;
        QImage image;
    };
    static thread_local Sprite sprites[3];
    Sprite &s = sprites[int(kind)];
    if (s.ratio != ratio || s.image.isNull()) {
        const int side = int(std::ceil(2 * kSpriteHalf * ratio));
        s.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        s.image.setDevicePixelRatio(ratio);
        s.image.fill(Qt::transparent);
        QPainter p(&s.image);
        p.setRenderHint(QPainter::Antialiasing, true);
        paintBody(p, kind, QPointF(kSpriteHalf, kSpriteHalf), 0);
        p.end();
        s.ratio = ratio;
    }
    return s.image;
}

void paintSymbols(QPainter &painter, const SituationModel &model, const ViewTransform &view, bool labels)
{
    struct Shown {
        const SituationObject *object;
        QPointF at;
        double heading;
    };
    static thread_local std::vector<Shown> shown;
    static thread_local QVector<QLineF> lines[3];
    shown.clear();
    for (QVector<QLineF> &l : lines)
        l.resize(0);
    const QRectF visible = QRectF(QPointF(0, 0), QSizeF(view.size)).adjusted(-30, -30, 30, 30);
    for (const SituationObject &o : model.objects()) {
        const QPointF at = view.toScreen(o.at);
        if (!visible.contains(at) || !o.shownAt(model.modelTime()))
            continue;
        const double heading = o.hasHeading() ? model.plane().headingOnPlane(o.geo, o.headingDeg) : 0;
        shown.push_back({&o, at, heading});
        if (o.hasHeading()) {
            const double a = heading * kPi / 180.0;
            const double len = o.kind == ObjectKind::Controlled ? 22 : 16;
            lines[int(o.kind)].append(QLineF(at, at + QPointF(std::sin(a) * len, -std::cos(a) * len)));
        }
    }
    // Heading lines under the symbols, one call per colour.
    for (ObjectKind kind : {ObjectKind::Model, ObjectKind::RadarTarget, ObjectKind::Controlled}) {
        if (lines[int(kind)].isEmpty())
            continue;
        painter.setPen(QPen(colourOf(kind), 1.5));
        painter.drawLines(lines[int(kind)]);
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const Shown &s : shown) {
        if (s.object->kind == ObjectKind::Controlled)
            paintBody(painter, ObjectKind::Controlled, s.at, s.heading);
        else
            painter.drawImage(s.at - QPointF(kSpriteHalf, kSpriteHalf), sprite(s.object->kind, ratio));
    }
    if (!labels)
        return;
    painter.setPen(palette().text);
    const double ascent = QFontMetricsF(painter.font()).ascent();
    // A name that would overprint one already drawn is left out: a dense cluster shows one legible
    // name instead of a smudge, and hovering still names every object. The names drawn are kept in
    // buckets of 32-pixel cells, so each new one is tried against its neighbours only; the
    // controlled object's name goes first.
    constexpr int kCell = 32;
    const int columns = view.size.width() / kCell + 1;
    const int rows = view.size.height() / kCell + 1;
    static thread_local std::vector<std::vector<QRectF>> taken;
    taken.resize(std::size_t(columns) * std::size_t(rows));
    for (std::vector<QRectF> &cell : taken)
        cell.clear();
    const auto claim = [&](const QRectF &r) {
        const int c0 = std::max(0, int(std::floor(r.left() / kCell)));
        const int c1 = std::min(columns - 1, int(std::floor(r.right() / kCell)));
        const int r0 = std::max(0, int(std::floor(r.top() / kCell)));
        const int r1 = std::min(rows - 1, int(std::floor(r.bottom() / kCell)));
        for (int y = r0; y <= r1; ++y)
            for (int x = c0; x <= c1; ++x)
                for (const QRectF &other : taken[std::size_t(y) * std::size_t(columns) + std::size_t(x)])
                    if (other.intersects(r))
                        return false;
        for (int y = r0; y <= r1; ++y)
            for (int x = c0; x <= c1; ++x)
                taken[std::size_t(y) * std::size_t(columns) + std::size_t(x)].push_back(r);
        return true;
    };
    int layouts = kLayoutBudget;
    for (const bool controlled : {true, false}) {
        for (const Shown &s : shown) {
            if ((s.object->kind == ObjectKind::Controlled) != controlled)
                continue;
            // Laid out once per name: a frame of a thousand names costs their glyphs only.
            PaintCache &c = cacheOf(*s.object);
            if (c.labelSource != s.object->name) {
                if (layouts-- <= 0)
                    continue;
                c.labelSource = s.object->name;
                c.label.setText(s.object->name);
                c.label.setTextFormat(Qt::PlainText);
                c.label.setPerformanceHint(QStaticText::AggressiveCaching);
            }
            const QPointF topLeft = s.at + QPointF(8, -6 - ascent);
            if (!claim(QRectF(topLeft, c.label.size())))
                continue;
            painter.drawStaticText(topLeft, c.label);
        }
    }
}

void paintStations(QPainter &painter, const SituationModel &model, const ViewTransform &view, bool labels)
{
    for (const StationPlace &s : model.stations()) {
        const QPointF at = view.toScreen(model.plane().toLocal(s.position));
        const double r = s.rangeM / view.metresPerPixel;
        painter.setPen(QPen(palette().station, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        if (r > 1)
            painter.drawEllipse(at, r, r);
        painter.setPen(QPen(palette().station, 1.5));
        painter.setBrush(palette().station.lighter(160));
        const QPointF t[3] = {at + QPointF(0, -7), at + QPointF(6, 5), at + QPointF(-6, 5)};
        painter.drawPolygon(t, 3);
        painter.setBrush(Qt::NoBrush);
        if (labels) {
            painter.setPen(palette().station.darker(130));
            painter.drawText(at + QPointF(9, 12), s.name);
        }
    }
}

int nearestInTime(const std::deque<TrackPoint> &track, qint64 timeMs)
{
    if (track.empty())
        return -1;
    const auto it = std::lower_bound(track.begin(), track.end(), timeMs,
                                     [](const TrackPoint &p, qint64 t) { return p.timeMs < t; });
    if (it == track.end())
        return int(track.size()) - 1;
    if (it == track.begin())
        return 0;
    const auto before = it - 1;
    return int((timeMs - before->timeMs <= it->timeMs - timeMs ? before : it) - track.begin());
}

void paintMarks(QPainter &painter, const SituationModel &model, const ViewTransform &view, const QVector<TrackMark> &marks)
{
    for (const TrackMark &m : marks) {
        const int i = model.indexOf(m.objectName);
        if (i < 0)
            continue;
        const SituationObject &o = model.objects()[std::size_t(i)];
        const int j = nearestInTime(o.track, m.timeMs);
        const QPointF at = view.toScreen(j >= 0 ? o.track[std::size_t(j)].at : o.at);
        painter.setPen(QPen(palette().mark, 2));
        painter.drawLine(at + QPointF(-5, -5), at + QPointF(5, 5));
        painter.drawLine(at + QPointF(-5, 5), at + QPointF(5, -5));
        if (!m.text.isEmpty())
            painter.drawText(at + QPointF(7, -7), m.text);
    }
}

QString timeText(qint64 ms)
{
    const qint64 a = std::abs(ms);
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(ms < 0 ? QStringLiteral("-") : QString())
        .arg(a / 3600000, 2, 10, QLatin1Char('0'))
        .arg(a / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(a / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(a / 100 % 10);
}

void paintOverlay(QPainter &painter, const SituationModel &model, const ViewTransform &view)
{
    const QFontMetricsF fm(painter.font());
    // Model time and run state, top left.
    painter.setPen(palette().text);
    painter.drawText(QPointF(8, 8 + fm.ascent()),
                     QCoreApplication::translate("situation", "Время модели: %1").arg(timeText(model.modelTime())) + QStringLiteral("   ")
                         + runStateText(model.runState()));
    // Scale bar, bottom right above the grid's eastings (their northings are on the left).
    const double bar = scaleBarMetres(view.metresPerPixel, std::min(200.0, view.size.width() / 3.0));
    if (bar > 0) {
        const double px = bar / view.metresPerPixel;
        const double y = view.size.height() - fm.height() - 14;
        const QPointF a(view.size.width() - 12 - px, y), b(view.size.width() - 12, y);
        painter.setPen(QPen(palette().text, 2));
        painter.drawLine(a, b);
        painter.drawLine(a + QPointF(0, -4), a + QPointF(0, 4));
        painter.drawLine(b + QPointF(0, -4), b + QPointF(0, 4));
        painter.drawText(QPointF(a.x(), y - 6), distanceText(bar));
    }
    // North arrow, top right.
    const QPointF n(view.size.width() - 20, 40);
    painter.setPen(QPen(palette().text, 1.5));
    painter.setBrush(palette().text);
    const QPointF arrow[3] = {n + QPointF(0, -14), n + QPointF(5, 2), n + QPointF(-5, 2)};
    painter.drawPolygon(arrow, 3);
    painter.setBrush(Qt::NoBrush);
    const QString north = QCoreApplication::translate("situation", "С");
    painter.drawText(n + QPointF(-fm.horizontalAdvance(north) / 2, 6 + fm.ascent()), north);
    // The plane's origin.
    if (model.hasOrigin()) {
        const QPointF o = view.toScreen(LocalPoint{});
        painter.setPen(QPen(palette().gridText, 1));
        painter.drawLine(o + QPointF(-6, 0), o + QPointF(6, 0));
        painter.drawLine(o + QPointF(0, -6), o + QPointF(0, 6));
    }
}

void paintHover(QPainter &painter, const SituationObject &o, const QPointF &at, const QSize &size)
{
    painter.setPen(QPen(palette().hover, 3));
    painter.drawEllipse(at, 10, 10);
    const QString body = o.name + QLatin1Char('\n') + describe(o);
    const QFontMetricsF fm(painter.font());
    QRectF box = fm.boundingRect(QRectF(0, 0, 400, 400), Qt::AlignLeft | Qt::AlignTop, body).adjusted(-6, -4, 6, 4);
    box.moveTopLeft(at + QPointF(14, 14));
    // Beside the object, on whichever side has room, and never off the view.
    if (box.right() > size.width())
        box.moveRight(at.x() - 14);
    if (box.bottom() > size.height())
        box.moveBottom(at.y() - 14);
    box.moveLeft(std::max(0.0, std::min(box.left(), size.width() - box.width())));
    box.moveTop(std::max(0.0, std::min(box.top(), size.height() - box.height())));
    painter.setPen(QPen(palette().text, 1));
    painter.setBrush(QColor(255, 255, 240, 235));
    painter.drawRect(box);
    painter.setBrush(Qt::NoBrush);
    painter.drawText(box.adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignTop, body);
}

} // namespace

QPointF ViewTransform::toScreen(const LocalPoint &p) const
{
    return QPointF(size.width() / 2.0 + (p.east - centreEast) / metresPerPixel,
                   size.height() / 2.0 - (p.north - centreNorth) / metresPerPixel);
}

LocalPoint ViewTransform::toPlane(const QPointF &screen) const
{
    return LocalPoint{centreEast + (screen.x() - size.width() / 2.0) * metresPerPixel,
                      centreNorth - (screen.y() - size.height() / 2.0) * metresPerPixel, 0};
}

void ViewTransform::zoomAt(const QPointF &screen, double factor)
{
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    const LocalPoint fixed = toPlane(screen);
    metresPerPixel = std::clamp(metresPerPixel / factor, 0.01, 1.0e6);
    // Keep fixed under screen.
    centreEast = fixed.east - (screen.x() - size.width() / 2.0) * metresPerPixel;
    centreNorth = fixed.north + (screen.y() - size.height() / 2.0) * metresPerPixel;
}

ViewTransform fitAll(const SituationModel &model, const QSize &size, int index)
{
    double minE = std::numeric_limits<double>::infinity(), maxE = -minE, minN = minE, maxN = -minE;
    auto take = [&](double e, double n, double r) {
        minE = std::min(minE, e - r);
        maxE = std::max(maxE, e + r);
        minN = std::min(minN, n - r);
        maxN = std::max(maxN, n + r);
    };
    const auto &objects = model.objects();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (index >= 0 && int(i) != index)
            continue;
        take(objects[i].at.east, objects[i].at.north, 0);
        for (const TrackPoint &p : objects[i].track)
            take(p.at.east, p.at.north, 0);
    }
    if (index < 0)
        for (const StationPlace &s : model.stations()) {
            const LocalPoint p = model.plane().toLocal(s.position);
            take(p.east, p.north, std::max(0.0, s.rangeM));
        }
    ViewTransform v;
    v.size = size.isEmpty() ? QSize(800, 600) : size;
    if (!std::isfinite(minE)) {
        v.metresPerPixel = 2000.0 / std::min(v.size.width(), v.size.height());
        return v;
    }
    double w = maxE - minE, h = maxN - minN;
    const double ce = (minE + maxE) / 2, cn = (minN + maxN) / 2;
    if (w < 1.0 && h < 1.0)
        w = h = 2000.0;
    v.centreEast = ce;
    v.centreNorth = cn;
    // A tenth of the view on every side for the symbols and their names.
    v.metresPerPixel = std::max(w / (v.size.width() * 0.8), h / (v.size.height() * 0.8));
    return v;
}

void paintSituation(QPainter &painter, const SituationModel &model, const ViewTransform &view, const PaintOptions &options)
{
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), view.size), palette().background);
    paintGrid(painter, view);

    painter.setRenderHint(QPainter::Antialiasing, true);
    paintStations(painter, model, view, options.labels);

    // Tracks without antialiasing: thin lines of many points stay on the raster's fast path.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPointF origin = view.toScreen(LocalPoint{});
    painter.translate(origin);
    std::size_t budget = kRebuildBudget;
    for (const SituationObject &o : model.objects())
        paintTrack(painter, o, view.metresPerPixel, budget);
    painter.translate(-origin);

    painter.setRenderHint(QPainter::Antialiasing, true);
    paintSymbols(painter, model, view, options.labels);
    const auto &objects = model.objects();
    paintMarks(painter, model, view, options.marks);
    if (options.hovered >= 0 && std::size_t(options.hovered) < objects.size()) {
        const SituationObject &o = objects[std::size_t(options.hovered)];
        paintHover(painter, o, view.toScreen(o.at), view.size);
    }
    if (options.overlay)
        paintOverlay(painter, model, view);
    painter.restore();
}

int objectAt(const SituationModel &model, const ViewTransform &view, const QPointF &screen, double radius)
{
    int best = -1;
    double bestD = radius * radius;
    const auto &objects = model.objects();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i].shownAt(model.modelTime()))
            continue;
        const QPointF d = view.toScreen(objects[i].at) - screen;
        const double d2 = d.x() * d.x() + d.y() * d.y();
        if (d2 <= bestD) {
            bestD = d2;
            best = int(i);
        }
    }
    return best;
}

QString describe(const SituationObject &object)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QStringList lines;
    lines << QCoreApplication::translate("situation", "Широта: %1 град").arg(locale.toString(object.geo.latitudeDeg, 'f', 6))
          << QCoreApplication::translate("situation", "Долгота: %1 град").arg(locale.toString(object.geo.longitudeDeg, 'f', 6))
          << QCoreApplication::translate("situation", "Высота: %1 м").arg(locale.toString(object.geo.heightM, 'f', 1));
    if (std::isfinite(object.speed))
        lines << QCoreApplication::translate("situation", "Скорость: %1 м/с").arg(locale.toString(object.speed, 'f', 1));
    if (object.hasHeading())
        lines << QCoreApplication::translate("situation", "Курс: %1 град").arg(locale.toString(object.headingDeg, 'f', 1));
    return lines.join(QLatin1Char('\n'));
}

QVector<GridLine> gridLines(const ViewTransform &view)
{
    QVector<GridLine> lines;
    const double step = gridStep(view.metresPerPixel, 90);
    if (step <= 0)
        return lines;
    const LocalPoint topLeft = view.toPlane(QPointF(0, 0));
    const LocalPoint bottomRight = view.toPlane(QPointF(view.size.width(), view.size.height()));
    // Whole multiples of the step, so 0 is written as 0 and not as a rounding error.
    for (double k = std::ceil(topLeft.east / step); k * step <= bottomRight.east; ++k)
        lines.append(GridLine{true, view.toScreen(LocalPoint{k * step, 0, 0}).x(), k * step, distanceText(k * step)});
    for (double k = std::floor(topLeft.north / step); k * step >= bottomRight.north; --k)
        lines.append(GridLine{false, view.toScreen(LocalPoint{0, k * step, 0}).y(), k * step, distanceText(k * step)});
    return lines;
}

double scaleBarMetres(double metresPerPixel, double maxPixels)
{
    const double most = metresPerPixel * maxPixels;
    if (!(most > 0) || !std::isfinite(most))
        return 0;
    const double decade = std::pow(10.0, std::floor(std::log10(most)));
    for (double m : {5.0, 2.0, 1.0})
        if (m * decade <= most * (1 + 1e-12))
            return m * decade;
    return decade;
}

} // namespace situation

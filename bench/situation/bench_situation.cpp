// The situation view's frame: every object gets its next position (a 10 Hz feed) and the whole
// view is painted onto a 1280 × 800 image, as the window does on each of its up to ten frames a
// second. 100 and 1 000 objects, each with a 5-minute track behind it; a minute of frames (at
// least 10; BENCH_SCALE shortens it), the median and the worst frame. Aim: both under 16 ms at
// 1 000 objects, so the GUI thread is never held longer than a frame.
// Beside it, in the same run, the reference: as many plain QPainter::drawPolyline calls of the
// same tracks' points, already in pixels, with no model work, on the same image.

#include "situation/SituationPainter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace situation;

namespace {

constexpr int kFeedHz = 10;
constexpr qint64 kStepMs = 1000 / kFeedHz;
constexpr double kTrackMinutes = 5;
const QSize kFrame(1280, 800);

struct Mover {
    QString name;
    double east, north, speed, heading;
};

/// Objects spread over 60 × 40 km, each on a straight course at 5 to 60 m/s.
std::vector<Mover> movers(int count)
{
    std::vector<Mover> m;
    m.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const double u = std::fmod(i * 0.6180339887, 1.0), v = std::fmod(i * 0.7548776662, 1.0);
        m.push_back({QStringLiteral("obj №%1").arg(i + 1), -30000 + 60000 * u, -20000 + 40000 * v,
                     5 + 55 * std::fmod(i * 0.41421356, 1.0), 360 * std::fmod(i * 0.2360679, 1.0)});
    }
    return m;
}

void step(SituationModel &model, std::vector<Mover> &objects, qint64 timeMs)
{
    const double dt = kStepMs / 1000.0;
    for (Mover &m : objects) {
        const double a = m.heading * 3.14159265358979323846 / 180;
        m.east += std::sin(a) * m.speed * dt;
        m.north += std::cos(a) * m.speed * dt;
        model.place(m.name, ObjectKind::Model, model.plane().toEarth(LocalPoint{m.east, m.north, 0}), timeMs, m.heading,
                    m.speed);
    }
    model.setModelTime(timeMs);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    double medianMs = 0;
    double worstMs = 0;
    double referenceMedianMs = 0;
    double firstMs = 0;
    double feedMedianMs = 0;
};

Figures measure(int count, int frames)
{
    SituationModel model;
    model.setOrigin(GeoPoint{55.745, 37.61, 0});
    model.setTrackMinutes(kTrackMinutes);
    model.setRunState(3);
    std::vector<Mover> objects = movers(count);
    qint64 t = 0;
    // The tracks full before the first frame is timed.
    const int fill = int(kTrackMinutes * 60 * kFeedHz);
    for (int i = 0; i < fill; ++i, t += kStepMs)
        step(model, objects, t);
    const ViewTransform view = fitAll(model, kFrame);
    QImage image(kFrame, QImage::Format_ARGB32_Premultiplied);
    PaintOptions options;
    options.hovered = 0;

    std::vector<double> ms, feed;
    ms.reserve(std::size_t(frames));
    feed.reserve(std::size_t(frames));
    for (int f = 0; f < frames; ++f, t += kStepMs) {
        QElapsedTimer timer;
        timer.start();
        step(model, objects, t);
        feed.push_back(double(timer.nsecsElapsed()) / 1e6);
        QPainter painter(&image);
        paintSituation(painter, model, view, options);
        painter.end();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    // The reference: the same points in pixels, drawn with one drawPolyline per track.
    std::vector<QVector<QPointF>> lines;
    lines.reserve(model.objects().size());
    for (const SituationObject &o : model.objects()) {
        QVector<QPointF> l;
        l.reserve(int(o.track.size()));
        for (const TrackPoint &p : o.track)
            l.append(view.toScreen(p.at));
        lines.push_back(std::move(l));
    }
    std::vector<double> ref;
    const int refFrames = std::min(frames, 30);
    for (int f = 0; f < refFrames; ++f) {
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.setPen(QPen(QColor(70, 110, 170, 170), 0));
        for (const QVector<QPointF> &l : lines)
            painter.drawPolyline(l.constData(), l.size());
        painter.end();
        ref.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return Figures{median(ms), *std::max_element(ms.begin(), ms.end()), median(ref), ms.front(), median(feed)};
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const double scale = qEnvironmentVariableIsSet("BENCH_SCALE") ? qgetenv("BENCH_SCALE").toDouble() : 1.0;
    const int frames = std::max(10, int(std::lround(60 * kFeedHz * (scale > 0 ? std::min(scale, 1.0) : 1.0))));
    {
        // The fonts and glyph caches warm, as in the running station whose main window drew
        // before the situation view opened.
        SituationModel warm;
        warm.place(QStringLiteral("warm"), ObjectKind::Model, GeoPoint{55.745, 37.61, 0}, 0);
        QImage image(kFrame, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        paintSituation(painter, warm, fitAll(warm, kFrame));
    }
    QFile load(QStringLiteral("/proc/loadavg"));
    std::printf("load %s\n", load.open(QIODevice::ReadOnly) ? load.readLine().trimmed().constData() : "unknown");
    for (int count : {100, 1000}) {
        const Figures f = measure(count, frames);
        std::printf("situation frame, %d objects, %d frames: median %.2f ms (the feed %.2f ms of it), worst %.2f ms, "
                    "first %.2f ms; reference %.2f ms (%.2fx the reference)\n",
                    count, frames, f.medianMs, f.feedMedianMs, f.worstMs, f.firstMs, f.referenceMedianMs,
                    f.medianMs / f.referenceMedianMs);
        if (count == 1000) {
            std::printf("AIM situation-frame-1000-median: %.2f ms (%.2fx the plain polylines) vs aim < 16 ms %s\n",
                        f.medianMs, f.medianMs / f.referenceMedianMs, f.medianMs < 16 ? "MET" : "MISSED");
            std::printf("AIM situation-frame-1000-worst: %.2f ms vs aim < 16 ms %s\n", f.worstMs,
                        f.worstMs < 16 ? "MET" : "MISSED");
        }
        std::fflush(stdout);
    }
    return 0;
}

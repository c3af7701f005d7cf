// The situation painted on offscreen images: where things land, the grid and the scale bar, the
// tracks, the hover and the marks, fitting and picking, the hover's texts, and a small scene
// against its reference picture.

#include "SituationFixtures.h"
#include "situation/SituationPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QtTest>

#include <cmath>

using namespace situation;

// QTest keeps the rows' values in QVariant, so a type used in addColumn and QFETCH has to be a
// known metatype. The macro belongs outside any namespace and before its first use.
Q_DECLARE_METATYPE(situation::GeoPoint)

namespace {

// The tests find things on the picture by these colours, so they have to agree with the ones the
// painter uses. A changed colour there needs the same change here.
const QColor kBackground(244, 242, 236);
const QColor kModel(30, 80, 150);
const QColor kHover(255, 170, 0);
const QColor kMark(220, 0, 0);

QImage paint(const SituationModel &model, const ViewTransform &view, const PaintOptions &options)
{
    QImage image(view.size, QImage::Format_ARGB32_Premultiplied);
    // White is not kBackground, so a spot the painter leaves untouched can be told from one it has
    // painted as background.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintSituation(painter, model, view, options);
    // The painter is ended before the image is returned, so that all drawing is finished and
    // nothing paints on it any more.
    painter.end();
    return image;
}

// Texts and the overlay would add pixels of their own; without them the searches by colour and the
// comparisons of frames see the drawing alone.
PaintOptions bare()
{
    PaintOptions o;
    o.labels = false;
    o.overlay = false;
    return o;
}

// The tolerance applies to each channel on its own and is inclusive. It lets through pixels that
// antialiasing has shifted a little.
bool near(QRgb pixel, const QColor &c, int tolerance)
{
    return std::abs(qRed(pixel) - c.red()) <= tolerance && std::abs(qGreen(pixel) - c.green()) <= tolerance
           && std::abs(qBlue(pixel) - c.blue()) <= tolerance;
}

/// The centre of the pixels of colour c (NaN point when there are none).
QPointF centroid(const QImage &image, const QColor &c, int tolerance = 12, const QRect &within = QRect())
{
    // A null rectangle stands for the whole image. A given one is cut to the image, so a box
    // around an object near the edge does not read pixels outside.
    const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixel(x, y), c, tolerance)) {
                // Screen positions are continuous and a pixel covers a unit square, so its centre
                // is at +0.5: a single pixel at x = 10 gives 10.5. Without this the result would
                // sit half a pixel up and to the left.
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
    // Any comparison with NaN is false, so a test asking for a distance below some limit fails
    // when the colour is not found, instead of passing by chance.
    return n ? QPointF(sx / n, sy / n) : QPointF(std::nan(""), std::nan(""));
}

// Unlike centroid, a null rectangle counts nothing here, because its intersection with the image
// is empty; callers pass image.rect() when they mean all of it.
int count(const QImage &image, const QColor &c, int tolerance, const QRect &within)
{
    int n = 0;
    const QRect area = within.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(image.pixel(x, y), c, tolerance);
    return n;
}

ViewTransform view(double e, double n, double mpp, QSize size)
{
    ViewTransform v;
    v.centreEast = e;
    v.centreNorth = n;
    v.metresPerPixel = mpp;
    v.size = size;
    return v;
}

/// The small scene of the reference picture: two models with tracks, a target, the controlled
/// object with a heading, a station with its ring.
SituationModel fixtureScene()
{
    // The reference picture shows this scene, so any change to the numbers below calls for a new
    // picture. fitAndPick uses the scene too and relies on its names and on the target being a
    // single point.
    SituationModel model;
    model.setOrigin(fixtures::kMoscow);
    // A reference into the model, good here because the origin is set just above and not changed
    // again while the scene is built.
    const LocalPlane &plane = model.plane();
    for (int i = 0; i <= 20; ++i) {
        const qint64 t = i * 1000;
        model.place(QStringLiteral("ship №1"), ObjectKind::Model, plane.toEarth(LocalPoint{-1500 + 40.0 * i, 600 + 10.0 * i, 0}), t, 76, 41);
        // An arc of radius 800 m around the point 400 m south of the origin; over the 20 steps it
        // turns through 2.4 radians. The track thus has a bend to draw, where the other two are
        // straight.
        model.place(QStringLiteral("ship №2"), ObjectKind::Model,
                    plane.toEarth(LocalPoint{800 * std::cos(i * 0.12), -400 + 800 * std::sin(i * 0.12), 0}), t);
        model.place(QStringLiteral("Изделие"), ObjectKind::Controlled, plane.toEarth(LocalPoint{-200 + 30.0 * i, -900 + 50.0 * i, 500}), t, 31, 58);
    }
    model.place(QStringLiteral("РЛИ №1"), ObjectKind::RadarTarget, plane.toEarth(LocalPoint{1200, 900, 0}), 20000);
    model.setStations({StationPlace{QStringLiteral("РЛС-1"), QStringLiteral("127.0.0.1"), toGeo(plane.toEarth(LocalPoint{-900, -700, 0})), 1200}});
    model.setModelTime(20000);
    model.setRunState(3);
    return model;
}

} // namespace

class PainterTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots. The expected labels and hover texts use the decimal comma,
    // such as "9,2 км", and would differ under the machine's own locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void positions_data()
    {
        QTest::addColumn<GeoPoint>("origin");
        QTest::addColumn<GeoPoint>("point");
        QTest::addColumn<double>("mpp");
        QTest::addColumn<QPointF>("expected");
        // A view of 400 × 600 pixels centred on the origin: north up, east right. The distances:
        // 1 km of longitude at 55.745° is 0.015965°; 0.009° of latitude there is 1002.03 m; 0.02°
        // of longitude at the equator 2226.39 m; 0.2° over the pole at 89.9° 22338.8 m.
        const GeoPoint m = fixtures::kMoscow;
        // The expected pixel is 200 + east / mpp and 300 - north / mpp. So 1000 m east at 10 m a
        // pixel is x = 300, and 1002 m north is y = 199.8.
        QTest::newRow("origin in the middle") << m << m << 10.0 << QPointF(200, 300);
        QTest::newRow("1 km east: 100 px right") << m << GeoPoint{55.745, 37.61 + 0.0159646, 0} << 10.0 << QPointF(300, 300);
        QTest::newRow("north: up") << m << GeoPoint{55.745 + 0.009, 37.61, 0} << 10.0 << QPointF(200, 300 - 100.2);
        QTest::newRow("south-west") << m << GeoPoint{55.745 - 0.009, 37.61 - 0.0159646, 0} << 10.0 << QPointF(100 - 0.057, 300 + 100.19); // longitude is wider further south
        // From 179.99 to -179.99 is 0.02 degree eastward, not 359.98 westward: 2226.39 m / 20 =
        // 111.32 px to the right.
        QTest::newRow("across the antimeridian: right") << GeoPoint{0, 179.99, 0} << GeoPoint{0, -179.99, 0} << 20.0
                                                        << QPointF(200 + 111.32, 300);
        QTest::newRow("over the pole: up") << GeoPoint{89.9, 0, 0} << GeoPoint{89.9, 180, 0} << 100.0
                                           << QPointF(200, 300 - 223.39);
    }
    void positions()
    {
        QFETCH(GeoPoint, origin);
        QFETCH(GeoPoint, point);
        QFETCH(double, mpp);
        QFETCH(QPointF, expected);
        SituationModel model;
        model.setOrigin(origin);
        model.place(QStringLiteral("m"), ObjectKind::Model, point, 0);
        // Width and height differ on purpose: a mix-up of the two would shift the centre from
        // (200, 300) and be seen at once.
        const ViewTransform v = view(0, 0, mpp, QSize(400, 600));
        const QPointF at = v.toScreen(model.objects().front().at);
        QVERIFY2(std::abs(at.x() - expected.x()) < 0.5 && std::abs(at.y() - expected.y()) < 0.5,
                 qPrintable(QStringLiteral("%1 %2").arg(at.x()).arg(at.y())));
        const LocalPoint back = v.toPlane(at);
        QVERIFY(std::abs(back.east - model.objects().front().at.east) < 1e-6);
        // The symbol is painted there.
        const QPointF drawn = centroid(paint(model, v, bare()), kModel, 12, QRect((at - QPointF(15, 15)).toPoint(), QSize(30, 30)));
        QVERIFY2(std::abs(drawn.x() - at.x()) < 1 && std::abs(drawn.y() - at.y()) < 1,
                 qPrintable(QStringLiteral("%1 %2").arg(drawn.x()).arg(drawn.y())));
    }

    void zoomKeepsThePointUnderTheMouse()
    {
        ViewTransform v = view(500, -300, 7, QSize(640, 480));
        const QPointF mouse(100, 400);
        const LocalPoint before = v.toPlane(mouse);
        v.zoomAt(mouse, 2.5);
        // A factor above 1 zooms in: 7 / 2.5 = 2.8 metres a pixel. The mouse is over (-1040,
        // -1420) on the plane, so to keep that point still the centre has to move from (500, -300)
        // to (-424, -972).
        QCOMPARE(v.metresPerPixel, 2.8);
        const QPointF after = v.toScreen(before);
        QVERIFY(std::abs(after.x() - mouse.x()) < 1e-9 && std::abs(after.y() - mouse.y()) < 1e-9);
    }

    void scaleBar_data()
    {
        QTest::addColumn<double>("mpp");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<double>("metres");
        // The bar is the longest of 1, 2 or 5 times a power of ten that fits in the given pixels.
        // An exact fit counts: 100 px at 10 m hold 1000 m and give 1 km, while 99 px hold 990 m
        // and give 500 m.
        QTest::newRow("10 m/px, 200 px: 2 km") << 10.0 << 200.0 << 2000.0;
        QTest::newRow("10 m/px, 100 px: 1 km") << 10.0 << 100.0 << 1000.0;
        QTest::newRow("10 m/px, 99 px: 500 m") << 10.0 << 99.0 << 500.0;
        QTest::newRow("3 m/px, 200 px: 500 m") << 3.0 << 200.0 << 500.0;
        QTest::newRow("0.1 m/px, 150 px: 10 m") << 0.1 << 150.0 << 10.0;
        QTest::newRow("250 m/px, 200 px: 50 km") << 250.0 << 200.0 << 50000.0;
        // A scale of zero gives a bar of zero length, which stands for no bar at all.
        QTest::newRow("nothing fits") << 0.0 << 200.0 << 0.0;
    }
    void scaleBar()
    {
        QFETCH(double, mpp);
        QFETCH(double, pixels);
        QFETCH(double, metres);
        QCOMPARE(scaleBarMetres(mpp, pixels), metres);
    }

    void grid_data()
    {
        QTest::addColumn<double>("mpp");
        QTest::addColumn<double>("centreEast");
        QTest::addColumn<QStringList>("east");  // the vertical lines' labels, left to right
        QTest::addColumn<QStringList>("north"); // the horizontal lines', top to bottom
        // 800 px at 10 m cover -4000 to 4000 m, so a line a kilometre makes nine, those on the
        // very edges included; the 600 px of height make seven. The northings run downwards
        // because north is up.
        QTest::newRow("10 m/px: every km") << 10.0 << 0.0
            << QStringList{"-4 км", "-3 км", "-2 км", "-1 км", "0 м", "1 км", "2 км", "3 км", "4 км"}
            << QStringList{"3 км", "2 км", "1 км", "0 м", "-1 км", "-2 км", "-3 км"};
        // 1600 m of width around 10000 run from 9200 to 10800. Below one kilometre the labels are
        // in metres, from there on in kilometres with a decimal when needed.
        QTest::newRow("2 m/px, off centre: every 200 m") << 2.0 << 10000.0
            << QStringList{"9,2 км", "9,4 км", "9,6 км", "9,8 км", "10 км", "10,2 км", "10,4 км", "10,6 км", "10,8 км"}
            << QStringList{"600 м", "400 м", "200 м", "0 м", "-200 м", "-400 м", "-600 м"};
    }
    void grid()
    {
        QFETCH(double, mpp);
        QFETCH(double, centreEast);
        QFETCH(QStringList, east);
        QFETCH(QStringList, north);
        const ViewTransform v = view(centreEast, 0, mpp, QSize(800, 600));
        QStringList gotEast, gotNorth;
        for (const GridLine &l : gridLines(v)) {
            (l.vertical ? gotEast : gotNorth) << l.label;
            const QPointF at = v.toScreen(l.vertical ? LocalPoint{l.metres, 0, 0} : LocalPoint{0, l.metres, 0});
            // The line's own pixel must match the transform that places the objects, otherwise
            // objects would appear shifted against the grid.
            QCOMPARE(l.pixel, l.vertical ? at.x() : at.y());
        }
        QCOMPARE(gotEast, east);
        QCOMPARE(gotNorth, north);
    }

    void trackHoverAndMarks_data()
    {
        QTest::addColumn<qint64>("markMs");
        QTest::addColumn<double>("markEast"); // where the mark must stand
        // The track has a point each second and 100 m, from -500 at 0 ms. A mark goes to the point
        // nearest in time and is not interpolated: 3400 goes to 3000 (-200 m) and 3600 to 4000
        // (-100 m). Times outside the track go to its first or last point.
        QTest::newRow("at a point") << qint64(3000) << -200.0;
        QTest::newRow("nearest point") << qint64(3400) << -200.0;
        QTest::newRow("nearer the next") << qint64(3600) << -100.0;
        QTest::newRow("before the track") << qint64(-5000) << -500.0;
        QTest::newRow("after it") << qint64(99000) << 500.0;
    }
    void trackHoverAndMarks()
    {
        QFETCH(qint64, markMs);
        QFETCH(double, markEast);
        SituationModel model;
        model.setOrigin(fixtures::kMoscow);
        for (int i = 0; i <= 10; ++i)
            model.place(QStringLiteral("m"), ObjectKind::Model, model.plane().toEarth(LocalPoint{-500 + 100.0 * i, 0, 0}), i * 1000);
        const ViewTransform v = view(0, 0, 5, QSize(300, 200));
        PaintOptions options = bare();
        const QImage plain = paint(model, v, options);
        // The track: every pixel along it, between the points, differs from the background.
        for (double e = -490; e < 480; e += 23) {
            const QPointF at = v.toScreen(LocalPoint{e, 0, 0});
            if (std::abs(e - 500) < 20)
                continue;
            QVERIFY2(plain.pixel(at.toPoint()) != kBackground.rgb(), qPrintable(QString::number(e)));
        }
        QVERIFY2(plain.pixel(v.toScreen(LocalPoint{30, 60, 0}).toPoint()) == kBackground.rgb(), "beside the track");
        // The two zero counts show that neither colour is on the picture by itself; whatever is
        // found further down therefore comes from the hover and the marks.
        QCOMPARE(count(plain, kHover, 30, plain.rect()), 0);
        QCOMPARE(count(plain, kMark, 30, plain.rect()), 0);

        options.hovered = 0;
        // The second mark names an object the model does not have. It must be passed over without
        // disturbing the first, whose centre is measured below.
        options.marks = {TrackMark{QStringLiteral("m"), markMs, QString()}, TrackMark{QStringLiteral("nobody"), 0, QStringLiteral("x")}};
        const QImage marked = paint(model, v, options);
        const QPointF head = v.toScreen(model.objects().front().at);
        QVERIFY(count(marked, kHover, 30, QRect((head - QPointF(14, 14)).toPoint(), QSize(28, 28))) > 20);
        const QPointF mark = centroid(marked, kMark, 30, QRect(0, 0, 300, 130));
        const QPointF want = v.toScreen(LocalPoint{markEast, 0, 0});
        QVERIFY2(std::abs(mark.x() - want.x()) < 1.5 && std::abs(mark.y() - want.y()) < 1.5,
                 qPrintable(QStringLiteral("%1 %2 vs %3 %4").arg(mark.x()).arg(mark.y()).arg(want.x()).arg(want.y())));
    }

    void framesFollowTheModel_data()
    {
        QTest::addColumn<QString>("change");
        for (const char *c : {"the feed goes on", "pan", "zoom", "time goes back", "a new origin", "shorter tracks",
                              "an object goes"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void framesFollowTheModel()
    {
        // What the painter keeps between frames follows every change: the next frame is the
        // picture a fresh copy of the model gives.
        QFETCH(QString, change);
        SituationModel model;
        model.setOrigin(fixtures::kMoscow);
        model.setTrackMinutes(1);
        qint64 t = 0;
        // t is captured by reference, so each call carries on where the last one stopped, and
        // setting t between calls sends the feed to another time. One step is 100 ms, so the first
        // 300 fill half of the one-minute track.
        auto feed = [&](int steps) {
            for (int i = 0; i < steps; ++i, t += 100)
                for (int k = 0; k < 3; ++k) {
                    const double a = t * 0.0002 + k;
                    model.place(QStringLiteral("m%1").arg(k), ObjectKind::Model,
                                fixtures::offset(fixtures::kMoscow, 1500 * std::cos(a) + 300 * k, 1000 * std::sin(a * 1.3)), t);
                }
        };
        feed(300);
        ViewTransform v = view(0, 0, 8, QSize(400, 300));
        // The picture is thrown away: this call is here to make the painter keep something for the
        // change that follows to put out of date.
        paint(model, v, bare());
        if (change == QLatin1String("the feed goes on")) {
            feed(200);
        } else if (change == QLatin1String("pan")) {
            v.centreEast += 333.3;
            v.centreNorth -= 121.7;
            feed(3);
        } else if (change == QLatin1String("zoom")) {
            v.zoomAt(QPointF(120, 80), 1.7);
            feed(3);
        } else if (change == QLatin1String("time goes back")) {
            // From 30 s back to 1 s: the old tracks must vanish and 15 s of new ones take their
            // place.
            t = 1000;
            feed(150);
        } else if (change == QLatin1String("a new origin")) {
            model.setOrigin(toGeo(fixtures::offset(fixtures::kMoscow, 400, -250)));
            feed(2);
        } else if (change == QLatin1String("shorter tracks")) {
            // 0.2 min are 12 s, so the older part of the 30 s tracks has to go although no new
            // point arrives.
            model.setTrackMinutes(0.2);
        } else {
            // The feed that follows places m0 again, so it returns with a new track of two points;
            // what was kept of the old one must not be drawn for it.
            QVERIFY(model.remove(QStringLiteral("m0")));
            feed(2);
        }
        const QImage next = paint(model, v, bare());
        const SituationModel copy = model;
        const QImage fresh = paint(copy, v, bare());
        int differing = 0;
        for (int y = 0; y < next.height(); ++y)
            for (int x = 0; x < next.width(); ++x)
                differing += next.pixel(x, y) != fresh.pixel(x, y);
        // The track's oldest pixel may be the one before it (the track's first point lies in it).
        QVERIFY2(differing <= 6, qPrintable(QString::number(differing)));
    }

    void bigScenesSettle()
    {
        // More track than a frame builds at once: the first frame draws some tracks coarse, the
        // next ones build them properly, and the picture then stays.
        SituationModel model;
        model.setOrigin(fixtures::kMoscow);
        model.setTrackMinutes(5);
        // 3000 steps for 60 objects are 180000 points. They span 299.9 s, just within the 5 min,
        // so none has dropped out when the scene is painted.
        for (int i = 0; i < 3000; ++i)
            for (int k = 0; k < 60; ++k) {
                const double a = i * 0.002 + k * 0.1;
                model.place(QStringLiteral("m%1").arg(k), ObjectKind::Model,
                            model.plane().toEarth(LocalPoint{3000 * std::cos(a) + 40 * k, 2000 * std::sin(2 * a), 0}), i * 100);
            }
        const ViewTransform v = fitAll(model, QSize(400, 300));
        QVector<QImage> frames;
        for (int f = 0; f < 6; ++f)
            frames << paint(model, v, bare());
        // If the first frame already equalled the last, the scene would be too small to bring out
        // the step-by-step building, and the rest of the test would show nothing.
        QVERIFY(frames.first() != frames.last());
        // The picture has to be settled by the fifth frame; the sixth then changes nothing.
        QCOMPARE(frames[4], frames[5]);
        // The same once more after a zoom: the tracks drawn at the old scale meanwhile, then built.
        ViewTransform closer = v;
        closer.zoomAt(QPointF(200, 150), 1.5);
        QImage zoomed;
        for (int f = 0; f < 5; ++f)
            zoomed = paint(model, closer, bare());
        // The copy gets as many frames as the original had after the zoom, so two settled pictures
        // are compared, pixel for pixel.
        const SituationModel copy = model;
        QImage fresh;
        for (int f = 0; f < 5; ++f)
            fresh = paint(copy, closer, bare());
        QCOMPARE(zoomed, fresh);
    }

    void fitAndPick()
    {
        SituationModel model = fixtureScene();
        const QSize size(500, 400);
        const ViewTransform all = fitAll(model, size);
        const QRectF screen(0, 0, size.width(), size.height());
        for (const SituationObject &o : model.objects()) {
            QVERIFY(screen.contains(all.toScreen(o.at)));
            for (const TrackPoint &p : o.track)
                QVERIFY(screen.contains(all.toScreen(p.at)));
        }
        const StationPlace &s = model.stations().front();
        const QPointF c = all.toScreen(model.plane().toLocal(s.position));
        // The ring's radius in pixels: the view has to hold the station's whole circle and not
        // just its centre.
        const double r = s.rangeM / all.metresPerPixel;
        QVERIFY(screen.contains(QRectF(c - QPointF(r, r), c + QPointF(r, r))));

        // One object alone: framed with its track; a single point gets 2 km each way.
        const int ship = model.indexOf(QStringLiteral("ship №1"));
        const ViewTransform one = fitAll(model, size, ship);
        // Fewer metres to a pixel means closer: the ship with its track takes less room than the
        // whole scene.
        QVERIFY(one.metresPerPixel < all.metresPerPixel);
        QVERIFY(screen.contains(one.toScreen(model.objects()[std::size_t(ship)].track.front().at)));
        const ViewTransform point = fitAll(model, size, model.indexOf(QStringLiteral("РЛИ №1")));
        // A single point has no extent to fit, so the view takes a fixed one, at least 2000 m over
        // the 400 px of height and less than twice that, with the point in the middle of the
        // picture.
        QVERIFY(point.metresPerPixel * size.height() >= 2000 && point.metresPerPixel * size.height() < 4000);
        QCOMPARE(point.toScreen(model.objects()[std::size_t(model.indexOf(QStringLiteral("РЛИ №1")))].at), QPointF(250, 200));
        // A model with no objects has to give a usable scale as well, since the scale is a divisor
        // in the conversion to pixels.
        const ViewTransform empty = fitAll(SituationModel(), size);
        QVERIFY(empty.metresPerPixel * size.height() >= 2000);

        // Picking: on a symbol, a few pixels off, too far.
        const QPointF target = all.toScreen(model.objects()[std::size_t(model.indexOf(QStringLiteral("РЛИ №1")))].at);
        QCOMPARE(objectAt(model, all, target), model.indexOf(QStringLiteral("РЛИ №1")));
        // The offset (5, -4) is 6.4 px away and still within the default reach; 12 px is beyond
        // it, and the last check finds the object again by asking for a reach of 15.
        QCOMPARE(objectAt(model, all, target + QPointF(5, -4)), model.indexOf(QStringLiteral("РЛИ №1")));
        QCOMPARE(objectAt(model, all, target + QPointF(12, 0)), -1);
        QCOMPARE(objectAt(model, all, target + QPointF(12, 0), 15), model.indexOf(QStringLiteral("РЛИ №1")));
    }

    void targetsInTheirTime_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<bool>("allIc");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("shown");
        // The window is given in seconds and the model's time in milliseconds, so 10 to 20 stands
        // for 10000 to 20000, with the end itself still inside: 20000 is shown and 20001 is not.
        QTest::newRow("inside the window") << 10.0 << 20.0 << false << qint64(15000) << true;
        QTest::newRow("at its end") << 10.0 << 20.0 << false << qint64(20000) << true;
        QTest::newRow("before it") << 10.0 << 20.0 << false << qint64(9999) << false;
        QTest::newRow("after it") << 10.0 << 20.0 << false << qint64(20001) << false;
        // With the flag set the window does not matter. In the next row start and end are both
        // zero, which counts as having no window, so that target is shown at any time.
        QTest::newRow("after it, for every IC") << 10.0 << 20.0 << true << qint64(30000) << true;
        QTest::newRow("no window") << 0.0 << 0.0 << false << qint64(30000) << true;
    }
    void targetsInTheirTime()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(bool, allIc);
        QFETCH(qint64, now);
        QFETCH(bool, shown);
        SituationModel model;
        // The target is the catalogue's only entry, so the plane's origin falls on it and it
        // stands in the middle of the view, at pixel (50, 50).
        TypeLib::RLI target = fixtures::target(3, toEarth(fixtures::kMoscow));
        target.startTime = start;
        target.endTime = end;
        target.allIc = allIc ? 1 : 0;
        model.setCatalogue({}, {target});
        model.setModelTime(now);
        const ViewTransform v = view(0, 0, 10, QSize(100, 100));
        // Picking and painting must agree: a target that is not drawn must not answer to the mouse
        // either.
        QCOMPARE(objectAt(model, v, QPointF(50, 50)), shown ? 0 : -1);
        const QImage image = paint(model, v, bare());
        QCOMPARE(count(image, QColor(150, 60, 150), 40, QRect(40, 40, 20, 20)) > 0, shown);
    }

    void describeTexts_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("heading");
        QTest::addColumn<QString>("text");
        // Degrees have six decimals and the height one. The speed and course lines are added in
        // the rows below only when their values are known.
        const QString place = QStringLiteral("Широта: 55,745000 град\nДолгота: 37,610000 град\nВысота: 1250,5 м");
        QTest::newRow("all known") << 41.25 << 76.04 << place + QStringLiteral("\nСкорость: 41,3 м/с\nКурс: 76,0 град");
        // 359.96 rounds to 360,0 at one decimal and is expected that way, not folded to 0,0.
        QTest::newRow("no speed") << kUnknown << 359.96 << place + QStringLiteral("\nКурс: 360,0 град");
        QTest::newRow("nothing but the place") << kUnknown << kUnknown << place;
    }
    void describeTexts()
    {
        QFETCH(double, speed);
        QFETCH(double, heading);
        QFETCH(QString, text);
        SituationObject o;
        o.geo = GeoPoint{55.745, 37.61, 1250.5};
        o.speed = speed;
        o.headingDeg = heading;
        QCOMPARE(describe(o), text);
    }

    void referencePicture()
    {
        // Names and the hover off (their fonts differ between machines, and under wine); the
        // grid's and the overlay's few texts stay and are what the budget allows for.
        const SituationModel model = fixtureScene();
        PaintOptions options;
        options.labels = false;
        options.marks = {TrackMark{QStringLiteral("Изделие"), 8000, QString()}};
        // Both pictures are brought to the same format, so the colours are compared alike.
        const QImage image = paint(model, fitAll(model, QSize(400, 300)), options).convertToFormat(QImage::Format_RGB32);
        const QString path = QStringLiteral(ORVEX_SOURCE_DIR "/tests/situation/situation-fixture.png");
        // ORVEX_SITUATION_WRITE_REFERENCE=<file.png> saves this run's picture, to look at and,
        // after a deliberate change of the drawing, to replace the reference with.
        const QByteArray write = qgetenv("ORVEX_SITUATION_WRITE_REFERENCE");
        if (!write.isEmpty())
            QVERIFY(image.save(QString::fromLocal8Bit(write)));
        const QImage reference = QImage(path).convertToFormat(QImage::Format_RGB32);
        // A picture that is missing or cannot be read loads as a null image; the message then
        // names the path.
        QVERIFY2(!reference.isNull(), qPrintable(path));
        // Checked before the loop, which walks over the new image's width and height and would
        // otherwise read outside a smaller reference.
        QCOMPARE(reference.size(), image.size());
        // Where the grid's and the overlay's texts stand: the model time on top, the north
        // letter, the eastings and the scale along the bottom, the northings on the left. Another
        // font (another machine, wine) moves about 3 000 pixels there; everywhere else the
        // drawing must match but for antialiasing.
        const int w = image.width(), h = image.height();
        const QRegion texts = QRegion(0, 0, w, 24) + QRegion(w - 34, 40, 34, 26) + QRegion(0, h - 50, w, 50)
                              + QRegion(0, 0, 50, h);
        int inTexts = 0, elsewhere = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!near(image.pixel(x, y), QColor::fromRgb(reference.pixel(x, y)), 40))
                    ++(texts.contains(QPoint(x, y)) ? inTexts : elsewhere);
        // The strips overlap, so the shared corners are left out to count no pixel twice. At 400 ×
        // 300 that is 9600 + 884 + 17500 + 13800 = 41784 pixels of text area. The drawing may then
        // differ in 78216 / 200 = 391 pixels and the texts in 41784 / 5 = 8356.
        const int textArea = w * 24 + 34 * 26 + (w - 50) * 50 + 50 * (h - 24);
        QVERIFY2(elsewhere <= (w * h - textArea) / 200 && inTexts <= textArea / 5,
                 qPrintable(QStringLiteral("%1 pixels differ in the drawing, %2 in the texts").arg(elsewhere).arg(inTexts)));
    }
};

// Drawing text on an image needs fonts and so a GUI application, unlike the other two tests, which
// run without one.
QTEST_MAIN(PainterTest)
#include "tst_situation_painter.moc"

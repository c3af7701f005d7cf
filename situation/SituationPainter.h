#pragma once
// The situation drawn with a QPainter: the same function paints the window, the PNG export and
// the campaign report's ground tracks, on a widget or an image, without OpenGL.

#include "situation/SituationModel.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>

class QPainter;

namespace situation {

/// Plane metres to pixels: a centre on the plane, a scale, north up.
struct ViewTransform {
    double centreEast = 0;
    double centreNorth = 0;
    double metresPerPixel = 10;
    QSize size{800, 600};

    QPointF toScreen(const LocalPoint &p) const;
    LocalPoint toPlane(const QPointF &screen) const;
    /// Zooms by factor (>1: closer) keeping the plane point under screen where it was.
    void zoomAt(const QPointF &screen, double factor);
};

/// Frames every object, track point and station ring (all of them, or only the given object when
/// index >= 0) with a margin; a single point gets a 2 km square.
ViewTransform fitAll(const SituationModel &model, const QSize &size, int index = -1);

/// A mark on a track: where a limit was broken (the report) or any other moment worth pointing at.
struct TrackMark {
    QString objectName;
    qint64 timeMs = 0;
    QString text;
};

struct PaintOptions {
    int hovered = -1;          ///< object index drawn highlighted with its parameters
    bool labels = true;        ///< names beside the symbols
    bool overlay = true;       ///< model time, run state, scale bar, north arrow, origin
    QVector<TrackMark> marks;  ///< drawn on the named object's track at the track point nearest in time
};

void paintSituation(QPainter &painter, const SituationModel &model, const ViewTransform &view,
                    const PaintOptions &options = {});

/// The object under a screen point (within radius pixels), -1 for none.
int objectAt(const SituationModel &model, const ViewTransform &view, const QPointF &screen,
             double radius = 8);

/// The object's parameters as the tables show them: position (latitude, longitude in degrees),
/// altitude (m), speed (m/s), heading (degrees); unknown ones left out.
QString describe(const SituationObject &object);

/// One grid line across the view: vertical lines stand at an east distance, horizontal ones at a
/// north distance from the plane's origin; pixel is the line's x (vertical) or y (horizontal).
struct GridLine {
    bool vertical = true;
    double pixel = 0;
    double metres = 0;
    QString label; ///< the distance as the grid writes it ("2 км", "-500 м")
};

/// The grid the view shows: lines every 1, 2 or 5 × 10^k metres, at least 90 pixels apart.
QVector<GridLine> gridLines(const ViewTransform &view);

/// A scale bar's length: the largest 1, 2 or 5 × 10^k metres that fits in maxPixels.
double scaleBarMetres(double metresPerPixel, double maxPixels);

} // namespace situation

#include "viewer/ChartLines.h"

#include "viewer/ChartModel.h"

#include <QPainter>

using namespace QtCharts;

namespace {
// The z value of the chart's own series items: above the grid and the axes, below the legend.
constexpr qreal kSeriesZ = 4;
} // namespace

ChartLines::ChartLines(ChartModel *chart) : QGraphicsItem(chart), m_chart(chart)
{
    setZValue(kSeriesZ);
    setFlag(QGraphicsItem::ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::NoButton);
}

void ChartLines::setArea(const QRectF &area)
{
    prepareGeometryChange();
    setPos(area.topLeft());
    m_size = area.size();
    update();
}

QRectF ChartLines::boundingRect() const
{
    // A pixel around the area holds the fractions the clip below lets through.
    return QRectF(QPointF(-1, -1), m_size + QSizeF(2, 2));
}

QPolygonF ChartLines::mapped(int k) const
{
    QPolygonF out;
    if (k < 0 || k >= m_chart->seriesCount())
        return out;
    QLineSeries *series = m_chart->lineSeries(k);
    const QVector<QPointF> &points = m_chart->drawnPoints(k);
    if (!series->isVisible() || points.isEmpty() || m_size.isEmpty())
        return out;
    // The chart's mapping of this series is linear in x and in y: two of its points give it.
    const double x0 = double(m_chart->timeAxis()->min().toMSecsSinceEpoch());
    const double x1 = double(m_chart->timeAxis()->max().toMSecsSinceEpoch());
    const double y0 = m_chart->valueAxis(k)->min();
    const double y1 = m_chart->valueAxis(k)->max();
    if (!(x1 > x0) || !(y1 > y0))
        return out;
    const QPointF a = m_chart->mapToPosition(QPointF(x0, y0), series) - pos();
    const QPointF b = m_chart->mapToPosition(QPointF(x1, y1), series) - pos();
    const double sx = (b.x() - a.x()) / (x1 - x0);
    const double sy = (b.y() - a.y()) / (y1 - y0);
    out.resize(points.size());
    QPointF *o = out.data();
    for (const QPointF &p : points)
        *o++ = QPointF(a.x() + (p.x() - x0) * sx, a.y() + (p.y() - y0) * sy);
    return out;
}

void ChartLines::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_size.isEmpty())
        return;
    // As the chart clips its series: to the plot area, half a pixel wider where the area's edges
    // fall between pixels, so lines along the edges still show and nothing runs beyond them.
    QRectF clip(QPointF(0, 0), m_size);
    const qreal x1 = pos().x() - int(pos().x());
    const qreal y1 = pos().y() - int(pos().y());
    const qreal x2 = (clip.width() + 0.5) - int(clip.width() + 0.5);
    const qreal y2 = (clip.height() + 0.5) - int(clip.height() + 0.5);
    clip.adjust(-x1, -y1, qMax(x1, x2), qMax(y1, y2));
    painter->save();
    painter->setClipRect(clip);
    QVector<QLineF> segments;
    const qreal opacity = painter->opacity();
    for (int k = 0; k < m_chart->seriesCount(); ++k) {
        const QPolygonF line = mapped(k);
        if (line.size() < 2)
            continue;
        painter->setPen(m_chart->lineSeries(k)->pen());
        painter->setOpacity(opacity * m_chart->lineSeries(k)->opacity());
        // Segment by segment, as the chart draws its series' lines: a polyline would join them
        // in other pixels.
        segments.clear();
        segments.reserve(line.size() - 1);
        for (int i = 1; i < line.size(); ++i)
            segments.append(QLineF(line[i - 1], line[i]));
        painter->drawLines(segments);
    }
    painter->restore();
}

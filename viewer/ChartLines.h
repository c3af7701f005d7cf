#pragma once
// The chart's lines, painted over its plot area from the decimated points the chart keeps (at
// most two per pixel column). The chart's own line series stay empty: they carry the colours,
// pens, names and legend markers, while the chart library's per-point outline of each line (its
// hover shape), which cost more than the whole picture, is never built.

#include <QGraphicsItem>
#include <QPolygonF>

class ChartModel;

class ChartLines : public QGraphicsItem {
public:
    explicit ChartLines(ChartModel *chart);

    /// Follows a new plot area (the chart's plotAreaChanged).
    void setArea(const QRectF &area);
    /// Series k's points in this item's coordinates (the plot area's top left at 0, 0), mapped as
    /// the chart maps its series' values; empty for a hidden series.
    QPolygonF mapped(int k) const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    ChartModel *m_chart;
    QSizeF m_size;
};

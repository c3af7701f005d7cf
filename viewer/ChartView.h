#pragma once

#include <QtCharts/QChartView>

class ChartModel;

/// The chart's view: a left click freezes the time axis, a right click lets it follow again;
/// keys and the wheel zoom and scroll.
class ChartView : public QtCharts::QChartView {
    Q_OBJECT
public:
    ChartView(ChartModel *chart, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    ChartModel *m_model;
};

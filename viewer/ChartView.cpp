/*
 * Turns mouse and keyboard input into calls on the chart. Mouse events first set the frozen flag
 * or animation options and then go on to QChartView, while the zoom and scroll keys and the wheel
 * are consumed here.
 */
#include "viewer/ChartView.h"

#include "viewer/ChartModel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

using namespace QtCharts;

ChartView::ChartView(ChartModel *chart, QWidget *parent) : QChartView(chart, parent), m_model(chart)
{
    setRubberBand(QChartView::RectangleRubberBand);
    setRenderHint(QPainter::Antialiasing);
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Set before the base class starts the rubber band, so the time axis is already held while
        // a rectangle is drawn.
        m_model->setFrozen(true);
    } else if (event->button() == Qt::RightButton) {
        m_model->setFrozen(false);
        m_model->setAnimationOptions(QChart::NoAnimation);
    }
    QChartView::mousePressEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing either button turns the animations back on, which undoes the right press.
    m_model->setAnimationOptions(QChart::SeriesAnimations);
    QChartView::mouseReleaseEvent(event);
}

void ChartView::keyPressEvent(QKeyEvent *event)
{
    // Only unhandled keys reach the base class.
    switch (event->key()) {
    case Qt::Key_Plus: m_model->zoomIn(); break;
    case Qt::Key_Minus: m_model->zoomOut(); break;
    case Qt::Key_Left: m_model->scroll(-10, 0); break;
    case Qt::Key_Right: m_model->scroll(10, 0); break;
    case Qt::Key_Up: m_model->scroll(0, 10); break;
    case Qt::Key_Down: m_model->scroll(0, -10); break;
    default: QChartView::keyPressEvent(event); break;
    }
}

void ChartView::wheelEvent(QWheelEvent *event)
{
    // angleDelta() counts eighths of a degree, so a usual wheel notch of 120 gives 15.
    const int degrees = int(std::lround(event->angleDelta().y() / 8.0));
    if (degrees > 0)
        m_model->zoomIn();
    else
        m_model->zoomOut();
    event->accept();
}

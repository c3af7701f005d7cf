#include "situationview/SituationCanvas.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace situationview {

namespace {
/// One wheel notch (120 eighths of a degree) zooms by this much.
constexpr double kZoomPerNotch = 1.25;
} // namespace

SituationCanvas::SituationCanvas(const situation::SituationModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("situationCanvas"));
    setMouseTracking(true);
    setMinimumSize(320, 240);
    setAttribute(Qt::WA_OpaquePaintEvent); // the painter fills the whole area
    m_view.size = size();
}

void SituationCanvas::setView(const situation::ViewTransform &view)
{
    m_view = view;
    m_view.size = size();
    update();
}

void SituationCanvas::fitAll()
{
    m_view = situation::fitAll(m_model, size());
    m_untouched = true;
    update();
}

void SituationCanvas::centreOn(int objectIndex)
{
    const auto &objects = m_model.objects();
    if (objectIndex < 0 || std::size_t(objectIndex) >= objects.size())
        return;
    m_view.centreEast = objects[std::size_t(objectIndex)].at.east;
    m_view.centreNorth = objects[std::size_t(objectIndex)].at.north;
    update();
}

QImage SituationCanvas::image() const
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    situation::PaintOptions options;
    // The objects may have changed since the cursor last moved.
    options.hovered = m_hovered < int(m_model.objects().size()) ? m_hovered : -1;
    situation::paintSituation(painter, m_model, m_view, options);
    return image;
}

void SituationCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    situation::PaintOptions options;
    // The objects may have changed since the cursor last moved.
    options.hovered = m_hovered < int(m_model.objects().size()) ? m_hovered : -1;
    situation::paintSituation(painter, m_model, m_view, options);
}

void SituationCanvas::resizeEvent(QResizeEvent *event)
{
    // The centre stays where it was; the plane shows more or less around it.
    m_view.size = size();
    QWidget::resizeEvent(event);
}

void SituationCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_dragFrom = event->pos();
    setCursor(Qt::ClosedHandCursor);
}

void SituationCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        hoverAt(event->pos());
        return;
    }
    const QPoint delta = event->pos() - m_dragFrom;
    m_dragFrom = event->pos();
    if (delta.isNull())
        return;
    // North is up: a drag down shows what lies further north.
    m_view.centreEast -= delta.x() * m_view.metresPerPixel;
    m_view.centreNorth += delta.y() * m_view.metresPerPixel;
    m_untouched = false;
    emit viewMoved(true);
    update();
}

void SituationCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    unsetCursor();
}

void SituationCanvas::wheelEvent(QWheelEvent *event)
{
    const int eighths = event->angleDelta().y();
    if (eighths == 0)
        return QWidget::wheelEvent(event);
    m_view.zoomAt(event->position(), std::pow(kZoomPerNotch, eighths / 120.0));
    m_untouched = false;
    emit viewMoved(false);
    update();
    event->accept();
}

void SituationCanvas::leaveEvent(QEvent *event)
{
    if (m_hovered >= 0) {
        m_hovered = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

void SituationCanvas::hoverAt(const QPoint &pos)
{
    const int index = situation::objectAt(m_model, m_view, pos);
    if (index != m_hovered) {
        m_hovered = index;
        update();
    }
    if (index < 0) {
        QToolTip::hideText();
        return;
    }
    const situation::SituationObject &object = m_model.objects()[std::size_t(index)];
    // Beside the object, not under the cursor that points at it.
    const QPoint at = m_view.toScreen(object.at).toPoint() + QPoint(12, 12);
    QToolTip::showText(mapToGlobal(at), situation::describe(object), this);
}

} // namespace situationview

#pragma once
// The situation drawn on a widget: the painter over the model, panned with a mouse drag, zoomed
// with the wheel at the cursor, the parameters of the object under the cursor in a tooltip. It
// only reads the model; the window decides when it repaints.

#include "situation/SituationModel.h"
#include "situation/SituationPainter.h"

#include <QPoint>
#include <QWidget>

namespace situationview {

class SituationCanvas : public QWidget {
    Q_OBJECT
public:
    explicit SituationCanvas(const situation::SituationModel &model, QWidget *parent = nullptr);

    const situation::ViewTransform &view() const { return m_view; }
    void setView(const situation::ViewTransform &view);
    /// Frames everything the model holds.
    void fitAll();
    /// Keeps the view's scale and puts the object at the centre.
    void centreOn(int objectIndex);
    /// The operator has not moved the view since it was last framed.
    bool untouched() const { return m_untouched; }
    int hovered() const { return m_hovered; }

    /// The view as an image of the canvas's size (the PNG export).
    QImage image() const;

signals:
    /// The operator dragged (panned) or zoomed the view.
    void viewMoved(bool panned);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void hoverAt(const QPoint &pos);

    const situation::SituationModel &m_model;
    situation::ViewTransform m_view;
    bool m_untouched = true;
    bool m_dragging = false;
    QPoint m_dragFrom;
    int m_hovered = -1;
};

} // namespace situationview

/*
 * Declares the window that owns the chart view and the time-scale input, and offers both to
 * callers along with the chart. Its slots handle the two buttons.
 */
#pragma once
// The chart window: the chart over the list of the chosen parameters and the time-scale input.

#include "viewer/CatalogueRef.h"
#include "viewer/ViewerFeed.h"

#include "viewer/ViewWindow.h"

#include <memory>

// Forward declarations suffice here, as these types appear only as pointers.
class QAbstractItemModel;
class QPushButton;
class QTableView;
class ChartModel;
class ChartView;
class SpinBox;

class ChartWindow : public ViewWindow {
    Q_OBJECT
public:
    ChartWindow(viewer::CatalogueRef catalogue, viewer::ParameterPairs pairs, QAbstractItemModel *chosenModel,
                viewer::Mode mode, std::shared_ptr<viewer::ViewerFeed> feed, QWidget *parent = nullptr);
    ~ChartWindow() override;

    ChartModel *model() const { return m_model; }
    ChartView *view() const { return m_view; }
    SpinBox *spinBox() const { return m_spin; }

public slots:
    void slotButtonChangeXClicked();
    void slotButtonChangeParamsClicked();

signals:
    // Carries the scale in minutes from the apply button to the chart model.
    void signalSendNewMinMaxAxisX(int newAxisX);

private:
    // The view owns the model, so this pointer is valid only as long as the view lives.
    ChartModel *m_model = nullptr;
    ChartView *m_view = nullptr;
    SpinBox *m_spin = nullptr;
};

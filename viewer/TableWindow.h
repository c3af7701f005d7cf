/*
 * Slots declared here receive both the model's signals and the form's widgets, and act on the
 * table or hand control back to the selection window.
 */
#pragma once
// The window of the parameter table; owns its TableModelValues.

#include "viewer/CatalogueRef.h"
#include "viewer/ViewerFeed.h"

#include "viewer/ViewWindow.h"

#include <memory>

class QCheckBox;
class QPushButton;
class QTableView;
class TableModelValues;
namespace Ui {
class TableWindow;
}

class TableWindow : public ViewWindow {
    Q_OBJECT
public:
    TableWindow(viewer::CatalogueRef catalogue, viewer::ParameterPairs pairs, viewer::Mode mode,
                std::shared_ptr<viewer::ViewerFeed> feed, QWidget *parent = nullptr);
    // Defined in the source file, where Ui::TableWindow is complete, as the unique_ptr needs.
    ~TableWindow() override;

    // The pointer is valid only while the window lives.
    TableModelValues *model() const { return m_model; }
    QTableView *view() const { return m_table; }

public slots:
    void slotSelectLastRow();
    void on_checkBoxTrackLastRow_stateChanged(int);
    void on_pushButtonChangeParams_clicked();

private:
    std::unique_ptr<Ui::TableWindow> m_ui;
    TableModelValues *m_model = nullptr;
    QTableView *m_table = nullptr;
    QCheckBox *m_track = nullptr;
    QPushButton *m_changeParams = nullptr;
};

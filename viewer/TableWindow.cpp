/*
 * Builds the table window from a form and ties it to a TableModelValues, which does the sampling.
 * The model's signals come back to the window to select the newest row, show a status text or
 * close it. The feed's variant decides which controls are visible and how columns are sized.
 */
#include "viewer/TableWindow.h"

#include "viewer/TableModelValues.h"
#include "ui_TableWindow.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

using namespace viewer;

TableWindow::TableWindow(CatalogueRef catalogue, ParameterPairs pairs, Mode mode, std::shared_ptr<ViewerFeed> feed,
                         QWidget *parent)
    : ViewWindow(QStringLiteral("TableWindow"), tr("Таблица параметров"), feed->variant.icon, 17, parent),
      m_ui(std::make_unique<Ui::TableWindow>())
{
    // Stays valid after feed is moved below, because the model's shared pointer keeps the same
    // feed alive.
    const ViewerVariant &variant = feed->variant;

    m_ui->setupUi(this);
    m_table = m_ui->tableViewValuesOfParams;
    m_track = m_ui->checkBoxTrackLastRow;
    m_track->setVisible(mode == Mode::Live);
    m_changeParams = m_ui->pushButtonChangeParams;
    m_changeParams->setVisible(variant.changeParamsVisible);

    // Has no parent, so the destructor must delete it.
    m_model = new TableModelValues(std::move(catalogue), std::move(pairs), mode, std::move(feed));
    m_table->setModel(m_model);
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(variant.tableStretch ? QHeaderView::Stretch
                                                                           : QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStyleSheet(
        QStringLiteral("border-style: solid;border-width: 1px;border-collapse: collapse;"));
    m_table->verticalHeader()->setStyleSheet(QStringLiteral("border-style: solid;border-width: 1px;text-align: center;"));

    connect(m_model, &TableModelValues::signalSelectLastRow, this, &TableWindow::slotSelectLastRow);
    connect(m_model, &TableModelValues::signalSetTextToStatusbar, this, &TableWindow::slotChangeStatusBarMsg);
    // The base class sets WA_DeleteOnClose, which deletes through the event loop, so the model is
    // still alive when its emit returns.
    connect(m_model, &TableModelValues::signalCloseWindow, this, &QWidget::close);
}

TableWindow::~TableWindow()
{
    finish(tr("Вызван деструктор TableWindow"));
    // The view is detached first so that it never refers to a deleted model; the widgets
    // themselves are still alive in this body.
    m_table->setModel(nullptr);
    delete m_model;
}

void TableWindow::slotSelectLastRow()
{
    if (m_track->isChecked())
        m_table->selectRow(m_model->rowCount() - 1);
}

// Connected by its name in setupUi(), as is the button's slot below: renaming the slot or the
// widget alone breaks the link.
void TableWindow::on_checkBoxTrackLastRow_stateChanged(int)
{
    m_table->setFocus();
}

void TableWindow::on_pushButtonChangeParams_clicked()
{
    returnToSelection();
}

/*
 * Builds the chart window and wires its controls to the chart. A new time scale reaches
 * ChartModel::slotSetNewDifAxisX() by two paths: straight from the spin box, or from the apply
 * button through this window's own slot and signal. In the other direction the model sends status
 * texts and the request to close.
 */
#include "viewer/ChartWindow.h"

#include "viewer/ChartModel.h"
#include "viewer/ChartView.h"
#include "viewer/SpinBox.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

using namespace viewer;

ChartWindow::ChartWindow(CatalogueRef catalogue, ParameterPairs pairs, QAbstractItemModel *chosenModel, Mode mode,
                         std::shared_ptr<ViewerFeed> feed, QWidget *parent)
    : ViewWindow(QStringLiteral("ChartWindow"), tr("Графики параметров"), QStringLiteral(":/icon/ORVEX.ico"), 22, parent)
{
    // The window and the chart each grab both gestures, since a grab applies only to the object it
    // is made on.
    grabGesture(Qt::PanGesture);
    grabGesture(Qt::PinchGesture);

    auto *central = new QWidget(this);
    auto *grid = new QGridLayout(central);
    // The moved arguments must not be used below this line. The chart is created without a parent
    // because the view takes ownership of it in the next step.
    m_model = new ChartModel(std::move(catalogue), std::move(pairs), mode, std::move(feed));
    m_model->grabGesture(Qt::PanGesture);
    m_model->grabGesture(Qt::PinchGesture);
    m_view = new ChartView(m_model, central);
    // The grid's row numbers set the proportions: the chart spans rows 0 to 23, the table 25 to
    // 31, and the controls share row 33.
    grid->addWidget(m_view, 0, 0, 24, 20);

    auto *chosen = new QTableView(central);
    chosen->setObjectName(QStringLiteral("tableViewSelectedSpecifications"));
    // setModel() does not take ownership, so the model stays with whoever passed it in.
    chosen->setModel(chosenModel);
    chosen->setMinimumHeight(100);
    chosen->setMaximumHeight(300);
    chosen->resizeColumnsToContents();
    // Section 3 exists only from four columns on, and setting the resize mode of a missing section
    // is invalid. A null model is skipped too.
    if (chosenModel && chosenModel->columnCount() > 3) {
        chosen->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        chosen->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    }
    grid->addWidget(chosen, 25, 0, 7, 20);

    auto *changeParams = new QPushButton(tr("Изменить параметры"), central);
    grid->addWidget(changeParams, 33, 0);
    grid->addWidget(new QLabel(central), 33, 1);
    grid->addWidget(new QLabel(tr("Масштаб времени (мин): "), central), 33, 17);
    m_spin = new SpinBox(central);
    m_spin->setRange(1, 999);
    // One minute equals the chart's initial window of 60000 ms, so the field and the axis agree
    // from the start.
    m_spin->setValue(1);
    m_spin->setMaximumSize(100, 30);
    m_spin->setToolTip(tr("Изменение масштаба по оси X. Укажите кол-во минут между минимальной") + QLatin1Char(' ')
                       + tr("и максимальной границей. Чтобы внести изменения, нажмите на кнопку \"Внести\"")
                       + tr(" или нажмите Enter. Минимальное значение - 1, максимальное - 300."));
    grid->addWidget(m_spin, 33, 18);
    auto *apply = new QPushButton(tr("Внести"), central);
    apply->setMaximumSize(150, 30);
    apply->setToolTip(tr("Установить новые мин. и макс. значения по X."));
    grid->addWidget(apply, 33, 19);
    setCentralWidget(central);

    // The button goes through the window's slot because clicked() carries no scale value; the slot
    // reads it from the spin box.
    connect(apply, &QPushButton::clicked, this, &ChartWindow::slotButtonChangeXClicked);
    connect(changeParams, &QPushButton::clicked, this, &ChartWindow::slotButtonChangeParamsClicked);
    connect(m_spin, &SpinBox::signalSendNewDifAxisX, m_model, &ChartModel::slotSetNewDifAxisX);
    connect(this, &ChartWindow::signalSendNewMinMaxAxisX, m_model, &ChartModel::slotSetNewDifAxisX);
    connect(m_model, &ChartModel::signalSetTextToStatusbar, this, &ChartWindow::slotChangeStatusBarMsg);
    connect(m_model, &ChartModel::signalCloseWindow, this, &QWidget::close);
}

ChartWindow::~ChartWindow()
{
    // Runs while the child widgets still exist, because the QWidget base destructor deletes them
    // only after this body.
    finish(tr("Вызван деструктор окна с графиками"));
    // The view owns the chart; it goes with the view.
}

void ChartWindow::slotButtonChangeXClicked()
{
    // Sends minutes as entered, the same unit the spin box sends itself.
    emit signalSendNewMinMaxAxisX(m_spin->value());
}

void ChartWindow::slotButtonChangeParamsClicked()
{
    returnToSelection();
}

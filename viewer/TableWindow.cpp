#include "viewer/TableWindow.h"

#include "viewer/TableModelValues.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>

using namespace viewer;

TableWindow::TableWindow(CatalogueRef catalogue, ParameterPairs pairs, Mode mode, std::shared_ptr<ViewerFeed> feed,
                         QWidget *parent)
    : ViewWindow(QStringLiteral("TableWindow"), tr("Таблица параметров"), feed->variant.icon, 17, parent)
{
    const ViewerVariant &variant = feed->variant;

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    auto *grid3 = new QGridLayout(central);
    grid3->setObjectName(QStringLiteral("gridLayout_3"));
    auto *grid2 = new QGridLayout();
    grid2->setObjectName(QStringLiteral("gridLayout_2"));
    grid3->addLayout(grid2, 0, 0);

    m_table = new QTableView(central);
    m_table->setObjectName(QStringLiteral("tableViewValuesOfParams"));
    m_table->setAcceptDrops(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid2->addWidget(m_table, 0, 0);

    auto *grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    grid->addLayout(row, 0, 0);
    m_track = new QCheckBox(tr("Отслеживать последние данные"), central);
    m_track->setObjectName(QStringLiteral("checkBoxTrackLastRow"));
    m_track->setChecked(true);
    m_track->setVisible(mode == Mode::Live);
    grid->addWidget(m_track, 0, 0);
    m_changeParams = new QPushButton(tr("Изменить параметры"), central);
    m_changeParams->setObjectName(QStringLiteral("pushButtonChangeParams"));
    m_changeParams->setVisible(variant.changeParamsVisible);
    grid->addWidget(m_changeParams, 0, 1);
    grid->addItem(new QSpacerItem(158, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    grid2->addLayout(grid, 1, 0);
    setCentralWidget(central);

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
    connect(m_model, &TableModelValues::signalCloseWindow, this, &QWidget::close);
    connect(m_track, &QCheckBox::stateChanged, this, &TableWindow::on_checkBoxTrackLastRow_stateChanged);
    connect(m_changeParams, &QPushButton::clicked, this, &TableWindow::on_pushButtonChangeParams_clicked);
}

TableWindow::~TableWindow()
{
    finish(tr("Вызван деструктор TableWindow"));
    m_table->setModel(nullptr);
    delete m_model;
}

void TableWindow::slotSelectLastRow()
{
    if (m_track->isChecked())
        m_table->selectRow(m_model->rowCount() - 1);
}

void TableWindow::on_checkBoxTrackLastRow_stateChanged(int)
{
    m_table->setFocus();
}

void TableWindow::on_pushButtonChangeParams_clicked()
{
    returnToSelection();
}

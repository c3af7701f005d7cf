/*
 * Shows the complex model in three tables and turns the operator's clicks and edits into calls on
 * that model. Model signals lead through showTable, insertRow and showRow to the cells, while an
 * edited cell goes back through cellEdited; the m_showing counter stops the first path from
 * triggering the second. The open tab, kept in m_currentTab, decides what the shared add and
 * delete buttons act on. Changing configuration passes mayLeaveRun, and saving settings passes
 * mayWriteSettings. During a synchronisation the controls are locked, and a disabled cancel button
 * also makes reject() refuse to close.
 */
#include "connections/ModuleWindow.h"

#include "common/Journal.h"
#include "common/OperatorDialogs.h"
#include "connections/ConnectionDelegates.h"
#include "connections/DeviceStatusPanel.h"
#include "connections/ProgressBarSynchro.h"
#include "connections/StatusLights.h"
#include "model/ComplexModel.h"
#include "ui_ModuleWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QTabBar>
#include <QTableWidget>

#include <utility>

#include <algorithm>

namespace {

// The text is an untranslated literal marked for translation; the row code passes it to tr() when
// it shows the light. Only string literals belong here, since the pointer is kept without a copy.
struct StatusLook {
    GlobalDiagnosticState light;
    const char *text;
};

/// Column 2 (copy) and column 3 (check) show the same lights; only two of their texts differ.
StatusLook lookOf(SynchroStatus status, const char *notStarted, const char *inProgress)
{
    switch (status) {
    case SynchroStatus::Failed: return {GlobalDiagnosticState::Error, QT_TRANSLATE_NOOP("ModuleWindow", "Ошибка")};
    case SynchroStatus::NotStarted: return {GlobalDiagnosticState::Inactive, notStarted};
    case SynchroStatus::InProgress: return {GlobalDiagnosticState::Warning, inProgress};
    case SynchroStatus::Succeeded: return {GlobalDiagnosticState::Ok, QT_TRANSLATE_NOOP("ModuleWindow", "Успешно")};
    }
    // Reached only by a value that no case above names; it is shown as not started.
    return {GlobalDiagnosticState::Inactive, notStarted};
}

StatusLook copiedLook(SynchroStatus status)
{
    return lookOf(status, QT_TRANSLATE_NOOP("ModuleWindow", "Не копировались"),
                  QT_TRANSLATE_NOOP("ModuleWindow", "Копирование..."));
}

StatusLook checkedLook(SynchroStatus status)
{
    return lookOf(status, QT_TRANSLATE_NOOP("ModuleWindow", "Не проверялись"),
                  QT_TRANSLATE_NOOP("ModuleWindow", "Идет проверка..."));
}

} // namespace

ModuleWindow::ModuleWindow(ComplexModel *model, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::ModuleWindow), m_model(model)
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("ModuleWindow"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(800, 600);
    // A zero-interval single shot fires once control is back in the event loop, so filling a whole
    // table with many setText calls ends in one fitColumns pass.
    m_columnFit.setSingleShot(true);
    m_columnFit.setInterval(0);
    connect(&m_columnFit, &QTimer::timeout, this, &ModuleWindow::fitColumns);

    // Needed before the tables are filled: the link lights and the station panels take these texts
    // while rows are being shown.
    m_connectedText = QCoreApplication::translate("ConnStatOfModule", "Подключено");
    m_notConnectedText = QCoreApplication::translate("ConnStatOfModule", "Не подключено");
    m_errorText = QCoreApplication::translate("ConnStatOfModule", "Ошибка");

    buildTables();

    connect(m_ui->btnAddSection, &QPushButton::clicked, this, &ModuleWindow::AddNewSection);
    connect(m_ui->btnDeleteSection, &QPushButton::clicked, this, &ModuleWindow::DeleteSection);
    connect(m_ui->btnReconnect, &QPushButton::clicked, this, &ModuleWindow::OnReconnect);
    connect(m_ui->btnAddConnection, &QPushButton::clicked, this, &ModuleWindow::AddNewConnection);
    connect(m_ui->btnDeleteConnection, &QPushButton::clicked, this, &ModuleWindow::DeleteConnection);
    connect(m_ui->btnReboot, &QPushButton::clicked, this, &ModuleWindow::RebootComp);
    connect(m_ui->btnPowerOff, &QPushButton::clicked, this, &ModuleWindow::TurnOffComp);
    connect(m_ui->btnApplyNetFolder, &QPushButton::clicked, this, &ModuleWindow::saveNetFolderName);
    connect(m_ui->btnOk, &QPushButton::clicked, this, &ModuleWindow::ok_clicked);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &ModuleWindow::cancel_clicked);
    connect(m_ui->btnSynchro, &QPushButton::clicked, this, &ModuleWindow::synchroSettings_clicked);
    connect(m_ui->btnCancelSynchro, &QPushButton::clicked, this, &ModuleWindow::slotCancel_synchro);
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, &ModuleWindow::OnTabChanged);
    // Connected before the rows are filled, so filling them does emit itemChanged into cellEdited;
    // the m_showing guard there drops those calls.
    for (QTableWidget *table : {m_ui->tableExternal, m_ui->tableRls, m_ui->tableDd})
        connect(table, &QTableWidget::itemChanged, this, &ModuleWindow::cellEdited);

    connectModel();
    showConfigurations();
    showTable(ComplexTable::Agents);
    showTable(ComplexTable::Stations);
    showTable(ComplexTable::Dd);
    connect(m_ui->comboBoxSections, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ModuleWindow::configurationChosen);
    // Showing a DD row has switched the add button off whichever tab is open. This last call takes
    // the real tab index and sets the buttons by that tab's rules, now that the DD row count is
    // known.
    OnTabChanged(m_ui->tabWidget->currentIndex());
}

ModuleWindow::~ModuleWindow()
{
    journal::info(QStringLiteral("Вызвался деструктор окна соединений (Module Window)"));
    // Frees only the form object; the widgets are children of the window and go with it.
    delete m_ui;
}

void ModuleWindow::connectModel()
{
    ComplexModel *model = m_model;
    connect(model, &ComplexModel::configurationSelected, this, &ModuleWindow::showConfigurations);
    connect(model, &ComplexModel::tableReset, this, &ModuleWindow::showTable);
    connect(model, &ComplexModel::rowAppended, this, &ModuleWindow::insertRow);
    // Removing the table row also destroys its items and cell widgets, so the rows below move up
    // together with their lights.
    connect(model, &ComplexModel::rowRemoved, this,
            [this](ComplexTable table, int row) { tableOf(table)->removeRow(row); });
    connect(model, &ComplexModel::rowChanged, this, &ModuleWindow::showRow);
    // Commands to every computer were always given by selecting all rows, then none.
    connect(model, &ComplexModel::allAgentRowsAddressed, m_ui->tableExternal, &QTableWidget::clearSelection);

    ProgressBarSynchro *bar = m_ui->progressBarSynchro;
    connect(model, &ComplexModel::progressTotalAdded, bar, &ProgressBarSynchro::addTotalSize);
    connect(model, &ComplexModel::progressTotalSet, bar, &ProgressBarSynchro::setTotalSize);
    connect(model, &ComplexModel::progressLoadedAdded, bar, &ProgressBarSynchro::addLoadedSize);
    connect(model, &ComplexModel::synchronisationWarning, this, &ModuleWindow::showMsgBoxWarn);
    // The start and cancel buttons take each other's place: one is hidden whenever the other is
    // shown. The counters are reset here so the bar does not add to the previous run's totals.
    connect(model, &ComplexModel::synchronisationStarted, this, [this] {
        m_ui->progressBarSynchro->resetCounters();
        m_ui->btnSynchro->hide();
        m_ui->btnCancelSynchro->show();
    });
    // The signal says "locked" and the method takes "enabled", hence the negation.
    connect(model, &ComplexModel::editingLocked, this, [this](bool locked) { setStateWidgets_synchro(!locked); });
    connect(model, &ComplexModel::copyingEnded, this, &ModuleWindow::copyingEnded);
    // copyingEnded makes the same swap; where it has already run, these two calls change nothing.
    connect(model, &ComplexModel::synchronisationFinished, this, [this] {
        m_ui->btnCancelSynchro->hide();
        m_ui->btnSynchro->show();
    });
}

// ---------------------------------------------------------------- tables

void ModuleWindow::buildTables()
{
    struct Column {
        const char *title;
        int width;
    };
    auto setup = [](QTableWidget *table, const QList<Column> &columns, QStyledItemDelegate *delegate) {
        table->setColumnCount(columns.size());
        QStringList titles;
        for (const Column &c : columns)
            titles << QCoreApplication::translate("ModuleWindow", c.title);
        // The labels must be set before the widths below, because sectionSizeHint measures the
        // translated titles.
        table->setHorizontalHeaderLabels(titles);
        // The given widths, widened where a translated title would not fit.
        for (int i = 0; i < columns.size(); ++i)
            table->setColumnWidth(i, qMax(columns[i].width, table->horizontalHeader()->sectionSizeHint(i)));
        // The view does not take ownership of a delegate, so each one is created with this window
        // as its parent.
        table->setItemDelegate(delegate);
        table->setEditTriggers(QAbstractItemView::DoubleClicked);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::ContiguousSelection);
        table->setShowGrid(true);
    };
    // The position in each list is the column number, and three places must agree on it: this
    // order, the Ext, Rls and Dd column constants, and the numbers in the delegates. Here IP is
    // column 5 and the port column 6, just where ExternalDelegate puts its patterns.
    setup(m_ui->tableExternal,
          {{QT_TRANSLATE_NOOP("ModuleWindow", "ПК"), 55},
           {QT_TRANSLATE_NOOP("ModuleWindow", "Модуль"), 55},
           {QT_TRANSLATE_NOOP("ModuleWindow", "Данные\n скопированы"), 90},
           {QT_TRANSLATE_NOOP("ModuleWindow", "Данные\n проверены"), 75},
           {QT_TRANSLATE_NOOP("ModuleWindow", "Название"), 125},
           {QT_TRANSLATE_NOOP("ModuleWindow", "IP"), 80},
           {QT_TRANSLATE_NOOP("ModuleWindow", "Порт"), 70},
           {QT_TRANSLATE_NOOP("ModuleWindow", "Исполняемый файл"), 150}},
          new ExternalDelegate(this));
    setup(m_ui->tableRls,
          {{QT_TRANSLATE_NOOP("ModuleWindow", "ПК"), 70},
           {QT_TRANSLATE_NOOP("ModuleWindow", "Статус"), 110},
           {QT_TRANSLATE_NOOP("ModuleWindow", "ID"), 150},
           {QT_TRANSLATE_NOOP("ModuleWindow", "IP"), 120},
           {QT_TRANSLATE_NOOP("ModuleWindow", "Порт"), 80}},
          new ProtRLSDelegate(this));
    setup(m_ui->tableDd,
          {{QT_TRANSLATE_NOOP("ModuleWindow", "ПК"), 55},
           {QT_TRANSLATE_NOOP("ModuleWindow", "Название"), 125},
           {QT_TRANSLATE_NOOP("ModuleWindow", "IP"), 80},
           {QT_TRANSLATE_NOOP("ModuleWindow", "Порт 1"), 70},
           {QT_TRANSLATE_NOOP("ModuleWindow", "Порт 2"), 70},
           {QT_TRANSLATE_NOOP("ModuleWindow", "Частота обмена, мс"), 150},
           {QT_TRANSLATE_NOOP("ModuleWindow", "Имя управляемого объекта"), 170}},
          new ProtDDDelegate(this));
}

QTableWidget *ModuleWindow::externalTable() const
{
    return m_ui->tableExternal;
}

QTableWidget *ModuleWindow::rlsTable() const
{
    return m_ui->tableRls;
}

QTableWidget *ModuleWindow::ddTable() const
{
    return m_ui->tableDd;
}

// The last case breaks to the final return, so a value outside the enumeration also gets a valid
// table instead of none.
QTableWidget *ModuleWindow::tableOf(ComplexTable table) const
{
    switch (table) {
    case ComplexTable::Agents:
        return m_ui->tableExternal;
    case ComplexTable::Stations:
        return m_ui->tableRls;
    case ComplexTable::Dd:
        break;
    }
    return m_ui->tableDd;
}

QTableWidget *ModuleWindow::currentTable() const
{
    // The tab index is cast straight to the enumeration, so the tabs must stand in the order of
    // ComplexTable's values. Moving a tab would make deletion read its selection from another
    // table.
    return tableOf(ComplexTable(m_currentTab));
}

QList<int> ModuleWindow::selectedRows(const QTableWidget *table) const
{
    QList<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order; callers get ascending row numbers, and an empty list
    // when nothing is selected.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QString ModuleWindow::lightText(const QTableWidget *table, int row, int column) const
{
    if (!table || row < 0 || row >= table->rowCount())
        return QString();
    // The cast gives null for an empty cell and for a widget that is not a label, such as the
    // station panel, and the result is then empty. Of a tooltip like "Ошибка\nno answer" only
    // "Ошибка" is returned.
    const auto *label = qobject_cast<const QLabel *>(table->cellWidget(row, column));
    return label ? label->toolTip().section(QLatin1Char('\n'), 0, 0) : QString();
}

// ---------------------------------------------------------------- showing the model

void ModuleWindow::showConfigurations()
{
    QComboBox *combo = m_ui->comboBoxSections;
    {
        // Clearing, filling and setting the index would each be able to emit currentIndexChanged.
        // Unblocked, that would reach configurationChosen, which may ask the operator about
        // leaving a run and select another configuration in the model. The inner scope ends the
        // blocking right after the index is set.
        const QSignalBlocker blocker(combo);
        const QStringList names = m_model->configurationNames();
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        // The list is rebuilt only when the names differ; otherwise just the index moves.
        if (shown != names) {
            combo->clear();
            combo->addItems(names);
        }
        combo->setCurrentIndex(m_model->currentIndex());
    }
    // A negative index means no configuration is selected, so there is no folder name to show and
    // the buttons stay as they are.
    if (m_model->currentIndex() < 0)
        return;
    m_ui->lineEditNetFolder->setText(m_model->netFolderName());
    // The tab has not changed, but the button rules depend on the DD row count, so they are worked
    // out again.
    OnTabChanged(m_currentTab);
}

void ModuleWindow::showTable(ComplexTable table)
{
    QTableWidget *widget = tableOf(table);
    // Dropping all rows also destroys their cell widgets. Each insertRow below then appends,
    // because the row number equals the current row count.
    widget->setRowCount(0);
    int rows = 0;
    switch (table) {
    case ComplexTable::Agents:
        rows = m_model->agentRows().size();
        break;
    case ComplexTable::Stations:
        rows = m_model->stationRows().size();
        break;
    case ComplexTable::Dd:
        rows = m_model->ddRows().size();
        break;
    }
    for (int row = 0; row < rows; ++row)
        insertRow(table, row);
}

void ModuleWindow::insertRow(ComplexTable table, int row)
{
    tableOf(table)->insertRow(row);
    showRow(table, row);
    // As when a DD connection was added: only one is allowed.
    if (table == ComplexTable::Dd)
        m_ui->btnAddConnection->setEnabled(false);
}

void ModuleWindow::showRow(ComplexTable table, int row)
{
    // Writing a cell emits itemChanged just as an operator's edit does. While the counter is above
    // zero cellEdited ignores it, so model text is not sent back as an edit. The rollback restores
    // the old value on every way out, and a counter rather than a flag keeps the guard up if one
    // show call runs inside another.
    const QScopedValueRollback<int> showing(m_showing, m_showing + 1);
    switch (table) {
    case ComplexTable::Agents:
        showAgentRow(row);
        break;
    case ComplexTable::Stations:
        showStationRow(row);
        break;
    case ComplexTable::Dd:
        showDdRow(row);
        break;
    }
}

void ModuleWindow::showAgentRow(int row)
{
    // QList::at requires a valid index, so a row the model does not have is skipped; the same
    // check opens the two methods below.
    if (row < 0 || row >= m_model->agentRows().size())
        return;
    const AgentRow &agent = m_model->agentRows().at(row);
    QTableWidget *table = m_ui->tableExternal;
    setLinkLight(table, row, ExtPcLight, agent.pc, agent.problem);
    setLinkLight(table, row, ExtModuleLight, agent.module, agent.programStatus);
    const StatusLook copied = copiedLook(agent.copied);
    setLight(table, row, ExtCopied, copied.light, tr(copied.text));
    const StatusLook checked = checkedLook(agent.checked);
    setLight(table, row, ExtChecked, checked.light, tr(checked.text));
    // Fields go to consecutive columns: field 0 to ExtName, field 1 one column to its right. The
    // order of AgentRow's fields must therefore match the column order, and cellEdited reverses
    // the same offset.
    for (int field = 0; field < AgentRow::FieldCount; ++field)
        setText(table, row, ExtName + field, agent.text(AgentRow::Field(field)));
}

void ModuleWindow::showStationRow(int row)
{
    if (row < 0 || row >= m_model->stationRows().size())
        return;
    const StationRow &station = m_model->stationRows().at(row);
    QTableWidget *table = m_ui->tableRls;
    setLinkLight(table, row, RlsLight, station.link);
    // The panel is made once per row and then reused. It remembers its last mask, so an unchanged
    // station causes no repainting, and the table owns it after setCellWidget.
    auto *panel = qobject_cast<DeviceStatusPanel *>(table->cellWidget(row, RlsPanel));
    if (!panel) {
        panel = new DeviceStatusPanel(m_connectedText, m_notConnectedText, m_errorText);
        table->setCellWidget(row, RlsPanel, panel);
    }
    panel->setMask(station.mask);
    for (int field = 0; field < StationRow::FieldCount; ++field)
        setText(table, row, RlsId + field, station.text(StationRow::Field(field)));
}

void ModuleWindow::showDdRow(int row)
{
    if (row < 0 || row >= m_model->ddRows().size())
        return;
    const DdRow &dd = m_model->ddRows().at(row);
    QTableWidget *table = m_ui->tableDd;
    // Packets that come but cannot be used as they should: yellow, with the reasons.
    const QStringList warnings = row == 0 ? m_model->ddWarnings() : QStringList();
    // Warnings replace the link state altogether: the light is yellow whatever dd.light says, and
    // dd.problem is not shown. With two reasons the tooltip has three lines, "Подключено" and then
    // one reason on each. The warnings are asked for row 0 alone; another row would show its plain
    // link state.
    if (warnings.isEmpty())
        setLinkLight(table, row, DdLight, dd.light, dd.problem);
    else
        setLight(table, row, DdLight, GlobalDiagnosticState::Warning,
                 m_connectedText + QLatin1Char('\n') + warnings.join(QLatin1Char('\n')));
    for (int field = 0; field < DdRow::FieldCount; ++field)
        setText(table, row, DdName + field, dd.text(DdRow::Field(field)));
}

void ModuleWindow::setLight(QTableWidget *table, int row, int column, GlobalDiagnosticState light,
                            const QString &text)
{
    // An existing label is updated in place; a new widget is created only for a cell that has no
    // label yet.
    if (auto *label = qobject_cast<QLabel *>(table->cellWidget(row, column)))
        statuslight::set(label, light, text);
    else
        table->setCellWidget(row, column, statuslight::create(light, text));
}

void ModuleWindow::setLinkLight(QTableWidget *table, int row, int column, LinkState link, const QString &detail)
{
    // The status text stays the tooltip's first line; what the model knows more follows it.
    const QString more = detail.isEmpty() ? QString() : QLatin1Char('\n') + detail;
    switch (link) {
    case LinkState::NotConnected:
        setLight(table, row, column, GlobalDiagnosticState::Inactive, m_notConnectedText + more);
        break;
    case LinkState::Connected:
        setLight(table, row, column, GlobalDiagnosticState::Ok, m_connectedText + more);
        break;
    case LinkState::Error:
        setLight(table, row, column, GlobalDiagnosticState::Error, m_errorText + more);
        break;
    }
}

void ModuleWindow::setText(QTableWidget *table, int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = table->item(row, column)) {
        // A row is shown again with every datagram: an unchanged text needs no new fit.
        if (item->text() == text)
            return;
        item->setText(text);
    } else {
        // The table takes ownership of the new item.
        table->setItem(row, column, new QTableWidgetItem(text));
    }
    // The set keeps each table and column pair once, however many of its cells changed. Starting
    // the running timer again only restarts it, so the columns are fitted together.
    m_unfittedColumns.insert({table, column});
    m_columnFit.start();
}

// The set is emptied before the work starts, so a change made during the fit is kept for the next
// one.
void ModuleWindow::fitColumns()
{
    // A column only widens (from its given width) to show what its cells hold; the table scrolls.
    const QSet<QPair<QTableWidget *, int>> columns = std::exchange(m_unfittedColumns, {});
    for (const auto &[table, column] : columns) {
        // With 80 as the current width, contents needing 120 leave the column at 120, while
        // contents needing 60 shrink it for a moment and the line below puts 80 back.
        const int given = table->columnWidth(column);
        table->resizeColumnToContents(column);
        if (table->columnWidth(column) < given)
            table->setColumnWidth(column, given);
    }
}

void ModuleWindow::cellEdited(QTableWidgetItem *item)
{
    // Drops the changes that showRow itself makes; only edits from outside it go on to the model.
    if (m_showing > 0 || !item)
        return;
    QTableWidget *table = item->tableWidget();
    const int column = item->column();
    // Turns the column back into a field number, the reverse of the offset in the show methods.
    // Columns left of the first text column hold lights and have no field, so a change there
    // reaches nothing.
    if (table == m_ui->tableExternal && column >= ExtName)
        m_model->setText(ComplexTable::Agents, item->row(), column - ExtName, item->text());
    else if (table == m_ui->tableRls && column >= RlsId)
        m_model->setText(ComplexTable::Stations, item->row(), column - RlsId, item->text());
    else if (table == m_ui->tableDd && column >= DdName)
        m_model->setText(ComplexTable::Dd, item->row(), column - DdName, item->text());
}

// ---------------------------------------------------------------- configurations

bool ModuleWindow::askSectionName(QString &name)
{
    // A null string counts as a cancelled dialog, while an empty one is an answer without text.
    // The closing test comes after the dialog because the application may start closing while it
    // is open.
    name = ui::dialogs().textInput(this, tr("Введите название конфигурации"), tr("Название:"));
    return !name.isNull() && !ui::closing();
}

void ModuleWindow::AddNewSection()
{
    QString name;
    if (!askSectionName(name) || name.isEmpty())
        return;
    if (m_model->configurationNames().contains(name)) {
        ui::dialogs().message(QMessageBox::Warning, this, tr("Ошибка добавления конфигурации"),
                              tr("Название конфигурации [%1] уже используется!").arg(name));
        return;
    }
    // Asked last because consent stops the run: an empty or already used name must not cost the
    // operator a loaded complex.
    if (mayLeaveRun())
        m_model->addConfiguration(name);
}

void ModuleWindow::DeleteSection()
{
    if (m_model->currentIndex() < 0)
        return;
    const QString name = m_model->currentConfiguration();
    const auto answer = ui::dialogs().message(QMessageBox::Question, this, tr("Удаление конфигурации"),
                                              tr("Вы уверены, что хотите удалить конфигурацию \"%1\"?").arg(name),
                                              QMessageBox::Ok | QMessageBox::Cancel);
    // The conditions are tested from left to right, so the question about the run appears only
    // after the deletion itself is confirmed.
    if (answer != QMessageBox::Ok || ui::closing() || !mayLeaveRun())
        return;
    m_model->deleteCurrentConfiguration();
}

bool ModuleWindow::mayLeaveRun()
{
    // More than a question: on "Yes" the run has already been left when this method returns true.
    // Callers therefore make it their last condition, directly before the change; a test placed
    // after it could stop a run for nothing.
    if (!m_model->runActive())
        return true;
    const auto answer = ui::dialogs().message(
        QMessageBox::Question, this, tr("Смена конфигурации"),
        tr("Комплекс загружен или в работе. Смена конфигурации закроет программы на удалённых компьютерах и "
           "обмен с ДД, поэтому работа будет остановлена (пауза, затем сброс): потребуется новая загрузка.\n"
           "Сменить конфигурацию?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes || ui::closing())
        return false;
    m_model->leaveRun();
    return true;
}

void ModuleWindow::configurationChosen(int index)
{
    // Choosing the current configuration again is no change and must not bring up the question
    // about the run.
    if (index == m_model->currentIndex())
        return;
    if (!mayLeaveRun()) {
        showConfigurations(); // the combo box shows the configuration that stays
        return;
    }
    m_model->selectConfiguration(index);
}

// ---------------------------------------------------------------- connections

void ModuleWindow::AddNewConnection()
{
    // The station tab has no branch: station rows are not added by hand, and OnTabChanged keeps
    // the button off there.
    if (m_currentTab == ExternalTab)
        m_model->addAgentRow();
    else if (m_currentTab == DdTab)
        m_model->addDdRow();
}

void ModuleWindow::DeleteConnection()
{
    QTableWidget *table = currentTable();
    const QList<int> rows = selectedRows(table);
    if (rows.isEmpty()) {
        ui::dialogs().message(QMessageBox::Warning, this, tr("Выберите соединение"),
                              tr("Для удаления необходимо выбрать соединение."));
        return;
    }
    // Passed to tr() as the count, so %n is replaced and the translation can choose the right
    // plural form.
    const int n = rows.size();
    QString question;
    if (m_currentTab == ExternalTab)
        question = tr("Вы уверены, что хотите удалить %n внешних соединений?", nullptr, n);
    else if (m_currentTab == RlsTab)
        question = tr("Вы уверены, что хотите удалить %n РЛС соединений?", nullptr, n);
    else
        question = tr("Вы уверены, что хотите удалить %n ДД соединений?", nullptr, n);
    const auto answer = ui::dialogs().message(QMessageBox::Question, this, tr("Удаление соединений"), question,
                                              QMessageBox::Ok | QMessageBox::Cancel);
    // Tested before the answer is used: once closing has begun, neither the rows nor the selection
    // are touched.
    if (ui::closing())
        return;
    if (answer != QMessageBox::Ok) {
        if (m_currentTab == ExternalTab)
            table->clearSelection();
        return;
    }
    if (m_currentTab == ExternalTab) {
        m_model->removeAgentRows(rows);
    } else if (m_currentTab == RlsTab) {
        // The row number given to the callback is not used, as the message does not name the row.
        m_model->removeStationRows(rows, [this](int) {
            ui::dialogs().message(QMessageBox::Warning, this, tr("Ошибка"), tr("Нельзя удалить активное РЛС соединение"));
        });
    } else {
        m_model->removeDdRows(rows);
        // Relies on rowRemoved being handled before removeDdRows returns, so the table's count is
        // already the new one. This undoes the disabling in insertRow once no DD row is left.
        if (table->rowCount() == 0)
            m_ui->btnAddConnection->setEnabled(true);
    }
}

void ModuleWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        // The key is the button's shortcut: while a synchronisation holds the button off, deleting
        // rows would shift the rows its threads report to.
        if (m_ui->btnDeleteConnection->isEnabled())
            DeleteConnection();
        // Accepted even when the button is off, so the key does not travel on to a parent widget.
        event->accept();
        return;
    }
    // Other keys keep the dialog's behaviour; Escape ends in the reject() below, with its checks.
    QDialog::keyPressEvent(event);
}

void ModuleWindow::OnTabChanged(int index)
{
    m_currentTab = index;
    // The external tab allows adding, the station tab does not, and the DD tab does only while its
    // table is empty.
    if (index == ExternalTab)
        m_ui->btnAddConnection->setEnabled(true);
    else if (index == RlsTab)
        m_ui->btnAddConnection->setEnabled(false);
    else
        m_ui->btnAddConnection->setEnabled(m_ui->tableDd->rowCount() == 0);
    // Both commands act on the rows selected in the external table, so they are offered only while
    // that table is in view.
    m_ui->btnReboot->setEnabled(index == ExternalTab);
    m_ui->btnPowerOff->setEnabled(index == ExternalTab);
}

// ---------------------------------------------------------------- applying

bool ModuleWindow::mayWriteSettings()
{
    // An empty problem lets the caller write at once. Otherwise only an explicit "Yes" does, and
    // the permission must reach the model before the caller's write.
    const QString problem = m_model->settingsProblem();
    if (problem.isEmpty())
        return true;
    const auto answer = ui::dialogs().message(
        QMessageBox::Question, this, tr("Настройки комплекса"),
        tr("Файл ComplexSettings.xml не читается: %1.\nЗаменить его настройками этого окна? Прежний файл "
           "сохранится как ComplexSettings.xml.bak.")
            .arg(problem),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    m_model->allowSettingsOverwrite();
    return true;
}

void ModuleWindow::ok_clicked()
{
    // Comes before the checks, so the exchange is started even if the save below is declined or
    // fails.
    m_model->startDdExchange();
    if (!mayWriteSettings())
        return;
    QString reason;
    QString warning;
    if (!m_model->apply(&reason, &warning)) {
        // Nothing is lost: the edits stay in the window, the files on disk as they were.
        ui::dialogs().message(QMessageBox::Critical, this, tr("Настройки комплекса"),
                              tr("Настройки комплекса не сохранены: %1.\nОкно остаётся открытым: устраните причину и "
                                 "нажмите OK ещё раз или закройте окно кнопкой \"Отмена\".")
                                  .arg(reason));
        return;
    }
    // A warning accompanies a successful save, so unlike a failure it does not keep the window
    // open.
    if (!warning.isEmpty())
        ui::dialogs().message(QMessageBox::Warning, this, tr("Настройки комплекса"), warning);
    m_ui->progressBarSynchro->resetCounters();
    accept();
}

void ModuleWindow::cancel_clicked()
{
    // The button takes the same way as Escape and the title bar, so the checks in reject() hold
    // for all three.
    reject();
}

void ModuleWindow::reject()
{
    // A synchronisation reports to the rows as they are: they stay until it gives "Отмена" back.
    if (!m_ui->btnCancel->isEnabled())
        return;
    // Going back to the configuration of the opening selects it again: in a run, only on consent.
    if (m_model->discardSelectsAnotherConfiguration() && !mayLeaveRun())
        return;
    // Comes after both refusals, so a window that stays open keeps its edits.
    m_model->discardEdits();
    QDialog::reject();
}

void ModuleWindow::done(int result)
{
    // accept() and reject() both end here. Clearing the flag makes the next show event begin a new
    // round of edits.
    m_editing = false;
    QDialog::done(result);
}

void ModuleWindow::showEvent(QShowEvent *event)
{
    // A show event can also come without a new opening, for instance when a minimised window is
    // restored. The flag keeps beginEdits to one call until done() ends the round.
    if (!m_editing) {
        m_editing = true;
        m_model->beginEdits();
    }
    QDialog::showEvent(event);
}

void ModuleWindow::closeEvent(QCloseEvent *event)
{
    // Spontaneous means the close came from the window system. QDialog's handler then calls
    // reject() and ignores the event if the dialog is still visible, so a refusal there keeps the
    // window open.
    if (event->spontaneous()) {
        QDialog::closeEvent(event); // the title bar's close: as "Отмена"
        return;
    }
    // A close() made by the program only hides the window: neither reject() nor done() is called
    // here, the edits are not discarded, and m_editing keeps its value.
    hide();
    event->accept();
}

void ModuleWindow::saveNetFolderName()
{
    // This button saves without waiting for OK, so it needs its own check for an unreadable
    // settings file.
    if (!mayWriteSettings())
        return;
    QString reason;
    QString warning;
    if (!m_model->setNetFolderName(m_ui->lineEditNetFolder->text(), &reason, &warning))
        ui::dialogs().message(QMessageBox::Critical, this, tr("Ошибка"),
                              reason.isEmpty() ? tr("Не удалось сохранить название сетевой папки")
                                               : tr("Не удалось сохранить название сетевой папки: %1").arg(reason));
    else if (!warning.isEmpty())
        ui::dialogs().message(QMessageBox::Warning, this, tr("Настройки комплекса"), warning);
}

// ---------------------------------------------------------------- remote commands

void ModuleWindow::StartExecCommand()
{
    // As with the commands below, the model gets the selected rows in ascending order, or an empty
    // list when none is selected.
    m_model->startPrograms(selectedRows(m_ui->tableExternal));
}

void ModuleWindow::StopExecCommand()
{
    m_model->stopPrograms(selectedRows(m_ui->tableExternal));
}

void ModuleWindow::RebootComp()
{
    m_model->reboot(selectedRows(m_ui->tableExternal));
}

void ModuleWindow::TurnOffComp()
{
    m_model->powerOff(selectedRows(m_ui->tableExternal));
}

void ModuleWindow::OnReconnect()
{
    // The question appears only if reconnecting would stop programs; otherwise the && ends at once
    // and the reconnection goes ahead. "No" is the default, so a stray Enter stops nothing.
    if (m_model->reconnectStopsPrograms()
        && ui::dialogs().message(QMessageBox::Question, this, tr("Переподключение"),
                                 tr("На удалённых компьютерах работают программы: переподключение остановит их. "
                                    "Продолжить?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return;
    m_model->reconnect();
}

// ---------------------------------------------------------------- project synchronisation

void ModuleWindow::synchroSettings_clicked()
{
    SynchroOptions options;
    if (!m_questions.askOptions(this, m_model->projectDir(), options)) {
        // Not synchronised now: a Load waiting for it must not go on after some later run.
        m_model->continueLoadAfterSynchronisation(false);
        return;
    }
    // If the window is hidden at this point, the progress bar and the cancel button would be out
    // of reach; for a visible window the call changes nothing.
    show();
    m_model->startSynchronisation(options);
}

void ModuleWindow::slotCancel_synchro()
{
    if (SynchroQuestions::askCancel(this))
        m_model->cancelSynchronisation();
}

void ModuleWindow::copyingEnded(bool allSucceeded)
{
    // Only these two come back when copying ends, and with them reject() works again. The other
    // locked controls wait for setStateWidgets_synchro(true), so the start button may reappear
    // here still disabled.
    m_ui->btnOk->setEnabled(true);
    m_ui->btnCancel->setEnabled(true);
    m_ui->btnCancelSynchro->hide();
    m_ui->btnSynchro->show();
    // The bar is filled only if every copy succeeded; otherwise it stays where the counters left
    // it.
    if (allSucceeded)
        m_ui->progressBarSynchro->setValue(100);
}

void ModuleWindow::setStateWidgets_synchro(bool enabled)
{
    // The tab bar is listed instead of the whole tab widget, so the open table stays usable for
    // watching the lights. Switching tabs has to be blocked because OnTabChanged would turn some
    // of these buttons on again. The cancel button of the synchronisation is left out, as it must
    // work during the lock.
    QWidget *const widgets[] = {m_ui->btnAddSection, m_ui->btnDeleteSection, m_ui->btnReconnect,
                                m_ui->btnApplyNetFolder, m_ui->btnOk, m_ui->btnCancel, m_ui->btnSynchro,
                                m_ui->btnAddConnection, m_ui->btnDeleteConnection, m_ui->btnReboot,
                                m_ui->btnPowerOff, m_ui->comboBoxSections, m_ui->tabWidget->tabBar(),
                                m_ui->lineEditNetFolder};
    for (QWidget *widget : widgets)
        widget->setEnabled(enabled);
    // Back on: the tab's own rules for "Добавить соединение" and the computer buttons hold again.
    if (enabled)
        OnTabChanged(m_ui->tabWidget->currentIndex());
}

void ModuleWindow::setButtonSynchroEnabled(bool enabled)
{
    m_ui->btnSynchro->setEnabled(enabled);
}

void ModuleWindow::showMsgBoxWarn(const QString &msg)
{
    ui::dialogs().message(QMessageBox::Warning, this, tr("Синхронизация"), msg);
}

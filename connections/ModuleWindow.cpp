#include "connections/ModuleWindow.h"

#include "connections/ComplexSettingsStore.h"
#include "connections/ConnectionDelegates.h"
#include "connections/DeviceStatusPanel.h"
#include "connections/StatusLights.h"
#include "connections/SynchroState.h"
#include "common/Journal.h"
#include "common/OperatorDialogs.h"
#include "core/OrvexState.h"
#include "protocols/RemoteControlConnection.h"
#include "ui_ModuleWindow.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kDdWatchdogMs = 2000;
constexpr int kStatusPollMs = 1000;
constexpr int kRestartPollMs = 1000;
// A program that never reports its end (agent gone, row's command unknown to it) must not hold a
// Load back for ever.
constexpr int kRestartMaxWaitSteps = 60;

const QString kName = QStringLiteral("Name");
const QString kIp = QStringLiteral("IP");
const QString kPort1 = QStringLiteral("Port1");
const QString kPort2 = QStringLiteral("Port2");
const QString kExec = QStringLiteral("ExecCommand");
const QString kInterval = QStringLiteral("SendingFrequency");
const QString kObjectName = QStringLiteral("ControlledObjectName");
const QString kFolderName = QStringLiteral("ProjectsFolderName");
const QStringList kDdAttributes = {kName, kIp, kPort1, kPort2, kInterval, kObjectName};
const QStringList kExternalAttributes = {kName, kIp, kPort1, kExec};
// Column 3 of an RLS row remembers its station's socket: the peer address is gone once it closes.
constexpr int kSocketRole = Qt::UserRole + 1;

ComplexSettingsStore &store()
{
    return ComplexSettingsStore::instance();
}

bool runningOrPaused()
{
    const RunState s = orvexState().state();
    return s == RunState::Pause || s == RunState::Run;
}

QString cellText(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

void setCellText(QTableWidget *table, int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = table->item(row, column))
        item->setText(text);
    else
        table->setItem(row, column, new QTableWidgetItem(text));
}

} // namespace

ModuleWindow::ModuleWindow(QObject *rlsServer, QWidget *parent) : QDialog(parent), m_ui(new Ui::ModuleWindow)
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("ModuleWindow"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(800, 600);

    m_connectedText = QCoreApplication::translate("ConnStatOfModule", "Подключено");
    m_notConnectedText = QCoreApplication::translate("ConnStatOfModule", "Не подключено");
    m_errorText = QCoreApplication::translate("ConnStatOfModule", "Ошибка");

    buildTables();
    registerSynchroStatusType();
    qRegisterMetaType<GlobalDiagnosticState>("GlobalDiagnosticState");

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

    // Synchronisation threads reach the window only through these queued signals.
    connect(this, &ModuleWindow::signalSetDBCopiedStatus, this, &ModuleWindow::SetDBCopiedStatus, Qt::QueuedConnection);
    connect(this, &ModuleWindow::signalSetDBVerifiedStatus, this, &ModuleWindow::SetDBVerifiedStatus,
            Qt::QueuedConnection);
    connect(this, &ModuleWindow::signalSetStateWidgets_synchro, this, &ModuleWindow::setStateWidgets_synchro,
            Qt::QueuedConnection);
    connect(this, &ModuleWindow::endOfCopying_synchro, this, &ModuleWindow::checkEndOfCopying_synchro,
            Qt::QueuedConnection);
    connect(this, &ModuleWindow::endOfChecking_synchro, this, &ModuleWindow::checkEndOfVerifying_synchro,
            Qt::QueuedConnection);

    setUpSynchro();

    m_creator = new RemoteControlConnectionCreator(this);
    connect(m_creator, &RemoteControlConnectionCreator::connection_ready, this, &ModuleWindow::agentConnectionReady);

    m_ddWatchdog = new QTimer(this);
    m_ddWatchdog->setInterval(kDdWatchdogMs);
    connect(m_ddWatchdog, &QTimer::timeout, this, &ModuleWindow::ddWatchdogTimeout);
    m_ddWatchdog->start();

    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(kStatusPollMs);
    connect(m_statusTimer, &QTimer::timeout, this, &ModuleWindow::requestAgentStatus);
    m_statusTimer->start();

    m_restartTimer = new QTimer(this);
    m_restartTimer->setInterval(kRestartPollMs);
    connect(m_restartTimer, &QTimer::timeout, this, &ModuleWindow::restartWaitStep);
    m_restartDelay = new QTimer(this);
    m_restartDelay->setSingleShot(true);
    connect(m_restartDelay, &QTimer::timeout, this, &ModuleWindow::sendStartToAllRows);

    attachRlsServer(rlsServer);

    QStringList names;
    {
        QMutexLocker lock(&ComplexSettingsStore::mutex());
        store().loadComplexSettings();
        names = store().sectionNames();
    }
    ModuleSettings &settings = orvexState().settings();
    if (settings.complexSection.isEmpty() && !names.isEmpty())
        settings.complexSection = names.first();
    {
        const QSignalBlocker blocker(m_ui->comboBoxSections);
        m_ui->comboBoxSections->addItems(names);
        m_ui->comboBoxSections->setCurrentIndex(-1);
    }
    connect(m_ui->comboBoxSections, &QComboBox::currentTextChanged, this, &ModuleWindow::SectionChanged);
    const int index = std::max(0, names.indexOf(settings.complexSection));
    if (!names.isEmpty())
        m_ui->comboBoxSections->setCurrentIndex(index);
    OnTabChanged(m_ui->tabWidget->currentIndex());
}

ModuleWindow::~ModuleWindow()
{
    journal::info(QStringLiteral("Вызвался деструктор окна соединений (Module Window)"));
    m_restartTimer->stop();
    m_restartDelay->stop();
    stopAllPrograms();
    // The agent list outlives the window; the connections (children of the creator) do not.
    for (RemoteAgentEntry &entry : orvexState().moduleConfig().remoteAgents()) {
        entry.connection = nullptr;
        entry.connected = false;
    }
    stopSynchro();
    delete m_ui;
}

void ModuleWindow::attachRlsServer(QObject *rlsServer)
{
    if (!rlsServer)
        return;
    // By name, so that tests can stand in for the server with any object that has these signals.
    connect(rlsServer, SIGNAL(socketStateChanged(QTcpSocket *, bool)), this,
            SLOT(handleSocketStateChanged(QTcpSocket *, bool)));
    connect(rlsServer, SIGNAL(rlsStateChanged(C1_IC::IC &, QTcpSocket *)), this,
            SLOT(setRlsConnectionStatus(C1_IC::IC &, QTcpSocket *)));
    connect(rlsServer, SIGNAL(addedNewConnection(QTcpSocket *)), this, SLOT(handleNewRlsConnection(QTcpSocket *)));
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
        table->setHorizontalHeaderLabels(titles);
        // The given widths, widened where a translated title would not fit.
        for (int i = 0; i < columns.size(); ++i)
            table->setColumnWidth(i, qMax(columns[i].width, table->horizontalHeader()->sectionSizeHint(i)));
        table->setItemDelegate(delegate);
        table->setEditTriggers(QAbstractItemView::DoubleClicked);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::ContiguousSelection);
        table->setShowGrid(true);
    };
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

QTableWidget *ModuleWindow::currentTable() const
{
    switch (m_currentTab) {
    case ExternalTab:
        return m_ui->tableExternal;
    case RlsTab:
        return m_ui->tableRls;
    default:
        return m_ui->tableDd;
    }
}

QString ModuleWindow::lightText(const QTableWidget *table, int row, int column) const
{
    if (!table || row < 0 || row >= table->rowCount())
        return QString();
    const auto *label = qobject_cast<const QLabel *>(table->cellWidget(row, column));
    return label ? label->toolTip() : QString();
}

void ModuleWindow::setLight(QTableWidget *table, int row, int column, GlobalDiagnosticState light,
                            const QString &text)
{
    if (!table || row < 0 || row >= table->rowCount())
        return;
    if (auto *label = qobject_cast<QLabel *>(table->cellWidget(row, column)))
        statuslight::set(label, light, text);
    else
        table->setCellWidget(row, column, statuslight::create(light, text));
    if (table == m_ui->tableExternal && column == ExtPcLight && row < m_rowStates.size())
        m_rowStates[row].statusText = text;
    emit rlsTableChanged();
}

void ModuleWindow::setStatusLight(QTableWidget *table, int row, int column, int status)
{
    if (status < 0)
        setLight(table, row, column, GlobalDiagnosticState::Inactive, m_notConnectedText);
    else if (status == 0)
        setLight(table, row, column, GlobalDiagnosticState::Error, m_errorText);
    else
        setLight(table, row, column, GlobalDiagnosticState::Ok, m_connectedText);
}

QList<int> ModuleWindow::selectedRows(const QTableWidget *table) const
{
    QList<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ModuleWindow::addExternalRow(int n)
{
    const QDomElement element = store().externalConnection(m_ui->comboBoxSections->currentText(), n);
    QTableWidget *table = m_ui->tableExternal;
    const int row = table->rowCount();
    table->insertRow(row);
    m_rowStates.append(ExternalRowState());
    setStatusLight(table, row, ExtPcLight, -1);
    setStatusLight(table, row, ExtModuleLight, -1);
    {
        QMutexLocker lock(&m_copyStatusLock);
        m_rowStates[row].copiedStatus = SynchroStatus::NotStarted;
    }
    setLight(table, row, ExtCopied, GlobalDiagnosticState::Inactive, tr("Не копировались"));
    {
        QMutexLocker lock(&m_checkStatusLock);
        m_rowStates[row].checkStatus = SynchroStatus::NotStarted;
    }
    setLight(table, row, ExtChecked, GlobalDiagnosticState::Inactive, tr("Не проверялись"));
    for (int i = 0; i < kExternalAttributes.size(); ++i)
        setCellText(table, row, ExtName + i, ComplexSettingsStore::attributeOrEmpty(element, kExternalAttributes[i]));
}

void ModuleWindow::addDdRow(int n)
{
    const QDomElement element =
        store().protocolConnection(m_ui->comboBoxSections->currentText(), ComplexSettingsStore::kDdProtocol, n);
    QTableWidget *table = m_ui->tableDd;
    const int row = table->rowCount();
    table->insertRow(row);
    setStatusLight(table, row, DdLight, -1);
    for (int i = 0; i < kDdAttributes.size(); ++i)
        setCellText(table, row, DdName + i, ComplexSettingsStore::attributeOrEmpty(element, kDdAttributes[i]));
    m_ui->btnAddConnection->setEnabled(false);
}

// ---------------------------------------------------------------- configurations

void ModuleWindow::SectionChanged(const QString &)
{
    // Programs started for the old configuration's computers are closed first.
    m_ui->tableExternal->selectAll();
    StopExecCommand();
    m_ui->tableExternal->clearSelection();

    m_ui->tableExternal->setRowCount(0);
    m_rowStates.clear();
    m_connectedRows.clear();
    m_ui->tableDd->setRowCount(0);

    if (m_ui->comboBoxSections->currentIndex() < 0)
        return;
    const QString section = m_ui->comboBoxSections->currentText();
    const int externalCount = store().externalConnectionCount(section);
    for (int n = 0; n < externalCount; ++n)
        addExternalRow(n);
    reconnectAgents();
    const int ddCount = store().protocolConnectionCount(section, ComplexSettingsStore::kDdProtocol);
    for (int n = 0; n < ddCount; ++n)
        addDdRow(n);
    m_netFolderName = ComplexSettingsStore::attributeOrEmpty(store().projectsPathElement(section), kFolderName);
    m_ui->lineEditNetFolder->setText(m_netFolderName);
    m_ddWatchdog->stop();
    getDDtableData();
    OnTabChanged(m_currentTab);
}

bool ModuleWindow::askSectionName(QString &name)
{
    name = ui::dialogs().textInput(this, tr("Введите название конфигурации"), tr("Название:"));
    return !name.isNull();
}

void ModuleWindow::AddNewSection()
{
    QString name;
    if (!askSectionName(name) || name.isEmpty())
        return;
    if (store().addSection(name)) {
        m_ui->comboBoxSections->addItem(name);
        m_ui->comboBoxSections->setCurrentIndex(m_ui->comboBoxSections->count() - 1);
    } else {
        ui::dialogs().message(QMessageBox::Warning, this, tr("Ошибка добавления конфигурации"),
                              tr("Название конфигурации [%1] уже используется!").arg(name));
    }
}

void ModuleWindow::DeleteSection()
{
    const int index = m_ui->comboBoxSections->currentIndex();
    if (index < 0)
        return;
    const QString name = m_ui->comboBoxSections->currentText();
    const auto answer = ui::dialogs().message(QMessageBox::Question, this, tr("Удаление конфигурации"),
                                              tr("Вы уверены, что хотите удалить конфигурацию \"%1\"?").arg(name),
                                              QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    ComplexSettingsStore::removeElement(store().findSection(name));
    m_ui->comboBoxSections->removeItem(index);
}

// ---------------------------------------------------------------- connections

void ModuleWindow::AddNewConnection()
{
    const QString section = m_ui->comboBoxSections->currentText();
    if (m_currentTab == ExternalTab) {
        if (!store().addExternalConnection(section).isNull())
            addExternalRow(store().externalConnectionCount(section) - 1);
    } else if (m_currentTab == DdTab) {
        if (!store().addProtocolConnection(section, ComplexSettingsStore::kDdProtocol, ComplexSettingsStore::kUdpKind)
                 .isNull())
            addDdRow(store().protocolConnectionCount(section, ComplexSettingsStore::kDdProtocol) - 1);
    }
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
    if (answer != QMessageBox::Ok) {
        if (m_currentTab == ExternalTab)
            table->clearSelection();
        return;
    }
    const QString section = m_ui->comboBoxSections->currentText();
    if (m_currentTab == ExternalTab) {
        StopExecCommand();
        for (int k = rows.size() - 1; k >= 0; --k) {
            const int i = rows[k];
            ComplexSettingsStore::removeElement(store().externalConnection(section, i));
            table->removeRow(i);
            if (i < m_rowStates.size())
                m_rowStates.removeAt(i);
            QList<int> shifted;
            for (int r : qAsConst(m_connectedRows)) {
                if (r != i)
                    shifted.append(r > i ? r - 1 : r);
            }
            m_connectedRows = shifted;
        }
    } else if (m_currentTab == RlsTab) {
        for (int k = rows.size() - 1; k >= 0; --k) {
            const int i = rows[k];
            if (lightText(table, i, RlsLight) == m_errorText) {
                ComplexSettingsStore::removeElement(
                    store().protocolConnection(section, ComplexSettingsStore::kRlsProtocol, i));
                table->removeRow(i);
            } else {
                ui::dialogs().message(QMessageBox::Warning, this, tr("Ошибка"),
                                      tr("Нельзя удалить активное РЛС соединение"));
            }
        }
        emit rlsTableChanged();
    } else {
        for (int k = rows.size() - 1; k >= 0; --k) {
            const int i = rows[k];
            ComplexSettingsStore::removeElement(store().protocolConnection(section, ComplexSettingsStore::kDdProtocol, i));
            table->removeRow(i);
        }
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
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ModuleWindow::OnTabChanged(int index)
{
    m_currentTab = index;
    if (index == ExternalTab)
        m_ui->btnAddConnection->setEnabled(true);
    else if (index == RlsTab)
        m_ui->btnAddConnection->setEnabled(false);
    else
        m_ui->btnAddConnection->setEnabled(m_ui->tableDd->rowCount() == 0);
    m_ui->btnReboot->setEnabled(index == ExternalTab);
    m_ui->btnPowerOff->setEnabled(index == ExternalTab);
}

// ---------------------------------------------------------------- applying

void ModuleWindow::applyTables()
{
    const QString section = m_ui->comboBoxSections->currentText();
    QTableWidget *external = m_ui->tableExternal;
    const int externalCount = store().externalConnectionCount(section);
    for (int n = 0; n < externalCount && n < external->rowCount(); ++n) {
        const QDomElement element = store().externalConnection(section, n);
        for (int i = 0; i < kExternalAttributes.size(); ++i)
            ComplexSettingsStore::setAttributeCreating(element, kExternalAttributes[i], cellText(external, n, ExtName + i));
        if (n < m_rowStates.size())
            m_rowStates[n].name = cellText(external, n, ExtName);
    }
    reconnectAgents();
    QTableWidget *dd = m_ui->tableDd;
    const int ddCount = store().protocolConnectionCount(section, ComplexSettingsStore::kDdProtocol);
    for (int n = 0; n < ddCount && n < dd->rowCount(); ++n) {
        const QDomElement element = store().protocolConnection(section, ComplexSettingsStore::kDdProtocol, n);
        for (int i = 0; i < kDdAttributes.size(); ++i)
            ComplexSettingsStore::setAttributeCreating(element, kDdAttributes[i], cellText(dd, n, DdName + i));
    }
    store().saveComplexSettings();
    orvexState().settings().saveComplexSection(section);
}

void ModuleWindow::ok_clicked()
{
    getDDtableData();
    applyTables();
    m_ui->progressBarSynchro->resetCounters();
    close();
}

void ModuleWindow::cancel_clicked()
{
    close();
}

void ModuleWindow::saveNetFolderName()
{
    const QString text = m_ui->lineEditNetFolder->text();
    const QDomElement element = store().projectsPathElementCreating(m_ui->comboBoxSections->currentText());
    if (ComplexSettingsStore::setAttributeCreating(element, kFolderName, text)) {
        applyTables();
        m_netFolderName = text;
    } else {
        ui::dialogs().message(QMessageBox::Critical, this, tr("Ошибка"),
                              tr("Не удалось сохранить название сетевой папки"));
    }
}

QString ModuleWindow::netFolderName() const
{
    return m_netFolderName;
}

void ModuleWindow::getDDtableData()
{
    QTableWidget *dd = m_ui->tableDd;
    if (dd->rowCount() == 0)
        return;
    // The operator may type a decimal comma.
    const double interval = cellText(dd, 0, DdInterval).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    emit ddTableDataReady(cellText(dd, 0, DdIp), quint16(cellText(dd, 0, DdPort1).toUInt()),
                          quint16(cellText(dd, 0, DdPort2).toUInt()), interval);
}

QString ModuleWindow::controlledObjectName() const
{
    return m_ui->tableDd->rowCount() > 0 ? cellText(m_ui->tableDd, 0, DdObjectName) : QString();
}

int ModuleWindow::ddConnectionCount() const
{
    return m_ui->tableDd->rowCount();
}

bool ModuleWindow::verificationRunning() const
{
    return synchro::verificationRunning();
}

void ModuleWindow::setVerificationRunning(bool running)
{
    synchro::setVerificationRunning(running);
}

// ---------------------------------------------------------------- remote commands

QList<RemoteControlConnection *> ModuleWindow::connectionsForRow(int row) const
{
    QList<RemoteControlConnection *> result;
    const QHostAddress address(cellText(m_ui->tableExternal, row, ExtIp));
    if (address.isNull())
        return result;
    for (const RemoteAgentEntry &entry : orvexState().moduleConfig().remoteAgents()) {
        if (entry.connection && entry.address == address && !result.contains(entry.connection))
            result.append(entry.connection);
    }
    return result;
}

void ModuleWindow::sendToSelectedRows(const std::function<void(RemoteControlConnection *, int)> &send)
{
    for (int row : selectedRows(m_ui->tableExternal)) {
        for (RemoteControlConnection *connection : connectionsForRow(row))
            send(connection, row);
    }
}

QString ModuleWindow::commandForRow(int row, bool report) const
{
    const QString exec = cellText(m_ui->tableExternal, row, ExtExec);
    const QString ip = cellText(m_ui->tableExternal, row, ExtIp);
    if (exec.mid(exec.lastIndexOf(QLatin1Char('/')) + 1) == QLatin1String("notepad.exe"))
        return exec;
    const QString path = orvexState().icPath();
    const QString marker = QStringLiteral("/Projects");
    const int b = path.indexOf(marker);
    if (b < 0) {
        // The remote program finds its project only below the network folder: without that part
        // of the path there is nothing sensible to point it at.
        if (report)
            journal::error(QStringLiteral("Путь исходного состояния \"%1\" не содержит \"/Projects\": программа "
                                          "на %2 запускается без проекта")
                               .arg(path, ip));
        return exec;
    }
    return exec + QStringLiteral(" -g //") + ip + QLatin1Char('/') + m_netFolderName + path.mid(b + marker.size());
}

QString ModuleWindow::buildRemoteCommand(int row) const
{
    return commandForRow(row, false);
}

void ModuleWindow::StartExecCommand()
{
    sendToSelectedRows([this](RemoteControlConnection *c, int row) { c->startProgram(commandForRow(row, true)); });
}

void ModuleWindow::StopExecCommand()
{
    sendToSelectedRows([](RemoteControlConnection *c, int) { c->closeAllPrograms(0); });
}

void ModuleWindow::RebootComp()
{
    sendToSelectedRows([](RemoteControlConnection *c, int) { c->reboot(0); });
}

void ModuleWindow::TurnOffComp()
{
    sendToSelectedRows([](RemoteControlConnection *c, int) { c->powerOff(0); });
}

void ModuleWindow::stopAllPrograms()
{
    // A restart still waiting would start them again afterwards (a new IC, the complex switched off).
    m_restartTimer->stop();
    m_restartDelay->stop();
    m_ui->tableExternal->selectAll();
    StopExecCommand();
    m_ui->tableExternal->clearSelection();
}

void ModuleWindow::powerOffAllComputers()
{
    m_ui->tableExternal->selectAll();
    TurnOffComp();
    m_ui->tableExternal->clearSelection();
}

void ModuleWindow::restartAllPrograms()
{
    m_restartDelay->stop();
    stopAllPrograms();
    m_restartSteps = 0;
    m_restartTimer->start();
}

bool ModuleWindow::restartInProgress() const
{
    return m_restartTimer->isActive() || m_restartDelay->isActive();
}

void ModuleWindow::setRestartDelayMs(int ms)
{
    m_restartDelayMs = ms;
}

void ModuleWindow::restartWaitStep()
{
    QTableWidget *table = m_ui->tableExternal;
    bool running = false;
    for (int row = 0; row < table->rowCount() && !running; ++row)
        running = lightText(table, row, ExtModuleLight) == m_connectedText;
    if (running && ++m_restartSteps < kRestartMaxWaitSteps)
        return;
    if (running)
        journal::error(QStringLiteral("Программы на удаленных компьютерах не закрылись за %1 с, перезапуск продолжается")
                           .arg(kRestartMaxWaitSteps * kRestartPollMs / 1000));
    m_restartTimer->stop();
    m_restartDelay->start(m_restartDelayMs);
}

void ModuleWindow::sendStartToAllRows()
{
    m_ui->tableExternal->selectAll();
    StartExecCommand();
    m_ui->tableExternal->clearSelection();
    emit restartFinished();
}

void ModuleWindow::requestAgentStatus()
{
    QList<RemoteControlConnection *> asked;
    for (const RemoteAgentEntry &entry : orvexState().moduleConfig().remoteAgents()) {
        if (entry.connection && !asked.contains(entry.connection)) {
            asked.append(entry.connection);
            entry.connection->queryStatus();
        }
    }
}

void ModuleWindow::ModulesAlive()
{
    requestAgentStatus();
}

void ModuleWindow::GetStatusExeRemotePC()
{
    requestAgentStatus();
}

// ---------------------------------------------------------------- agent connections

bool ModuleWindow::isValidIPv4(const QString &text)
{
    static const QRegularExpression dots(QStringLiteral("\\.+"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QStringList parts = text.split(dots);
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (!digits.match(part).hasMatch())
            return false;
        bool ok = false;
        const uint value = part.toUInt(&ok);
        if (!ok || value > 255)
            return false;
    }
    return true;
}

const QList<RemoteAgentEntry> &ModuleWindow::remoteAgents() const
{
    return orvexState().moduleConfig().remoteAgents();
}

QList<int> ModuleWindow::connectedRows() const
{
    return m_connectedRows;
}

void ModuleWindow::reconnectAgents()
{
    if (verificationRunning())
        return;
    const RunState state = orvexState().state();
    if (state != RunState::Preinit && state != RunState::Pause)
        return;
    // Attempts of an earlier round would otherwise pile up behind unreachable addresses.
    m_creator->abortPending();
    QList<RemoteAgentEntry> &agents = orvexState().moduleConfig().remoteAgents();
    QSet<RemoteControlConnection *> dropped;
    for (const RemoteAgentEntry &entry : agents) {
        if (entry.connection && !dropped.contains(entry.connection)) {
            dropped.insert(entry.connection);
            dropConnection(entry.connection);
        }
    }
    agents.clear();
    m_connectedRows.clear();

    QTableWidget *table = m_ui->tableExternal;
    QSet<QString> attempted;
    for (int row = 0; row < table->rowCount(); ++row) {
        setStatusLight(table, row, ExtPcLight, -1);
        setStatusLight(table, row, ExtModuleLight, -1);
        const QString ip = cellText(table, row, ExtIp);
        const QString portText = cellText(table, row, ExtPort);
        if (!isValidIPv4(ip))
            continue;
        const QHostAddress address(ip);
        agents.append(RemoteAgentEntry{address, nullptr, QStringList{QString()}, false});
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        // One attempt per agent: rows that share an address and port share its connection.
        const QString key = ip + QLatin1Char(':') + portText;
        if (!ok || port == 0 || port > 0xFFFF || address.isNull() || attempted.contains(key))
            continue;
        attempted.insert(key);
        m_creator->connectToAgent(address, quint16(port));
    }
}

void ModuleWindow::dropConnection(RemoteControlConnection *connection)
{
    connection->disconnect(this);
    if (QTcpSocket *socket = connection->socket()) {
        socket->disconnect();
        socket->disconnectFromHost();
    }
    connection->deleteLater();
}

QList<int> ModuleWindow::rowsOfAgent(const RemoteControlConnection *connection) const
{
    QList<int> rows;
    QTableWidget *table = m_ui->tableExternal;
    const QString address = connection->peerAddress().toString();
    const QString port = QString::number(connection->peerPort());
    for (int row = 0; row < table->rowCount(); ++row) {
        if (cellText(table, row, ExtIp) == address && cellText(table, row, ExtPort) == port)
            rows.append(row);
    }
    return rows;
}

void ModuleWindow::agentConnectionReady(RemoteControlConnection *connection)
{
    for (int row : rowsOfAgent(connection)) {
        setStatusLight(m_ui->tableExternal, row, ExtPcLight, 1);
        if (!m_connectedRows.contains(row)) {
            m_connectedRows.append(row);
            startChangeCheck(row);
        }
    }
    const QHostAddress address = connection->peerAddress();
    connect(connection, &RemoteControlConnection::error_occured, this,
            [this, address](const QString &) { agentError(address); });
    connect(connection, &RemoteControlConnection::program_status_received, this,
            [this, connection](const QStringList &status) { agentStatusReceived(connection, status); });
    // The agent list keeps plain pointers: forget a connection the moment it goes.
    connect(connection, &QObject::destroyed, this, [connection]() {
        for (RemoteAgentEntry &entry : orvexState().moduleConfig().remoteAgents()) {
            if (entry.connection == connection) {
                entry.connection = nullptr;
                entry.connected = false;
            }
        }
    });

    QList<RemoteAgentEntry> &agents = orvexState().moduleConfig().remoteAgents();
    bool found = false;
    QSet<RemoteControlConnection *> dropped;
    for (RemoteAgentEntry &entry : agents) {
        if (entry.address != address)
            continue;
        found = true;
        if (entry.connection && entry.connection != connection && !dropped.contains(entry.connection)) {
            dropped.insert(entry.connection);
            dropConnection(entry.connection);
        }
        entry.connection = connection;
        entry.connected = true;
    }
    if (!found)
        agents.append(RemoteAgentEntry{address, connection, m_lastStatus, true});
}

void ModuleWindow::agentError(const QHostAddress &address)
{
    QTableWidget *table = m_ui->tableExternal;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (QHostAddress(cellText(table, row, ExtIp)) == address)
            setStatusLight(table, row, ExtPcLight, 0);
    }
    for (RemoteAgentEntry &entry : orvexState().moduleConfig().remoteAgents()) {
        if (entry.address == address)
            entry.connected = false;
    }
}

void ModuleWindow::agentStatusReceived(RemoteControlConnection *connection, const QStringList &status)
{
    m_lastStatus = status;
    for (RemoteAgentEntry &entry : orvexState().moduleConfig().remoteAgents()) {
        if (entry.connection == connection)
            entry.lastStatus = status;
    }
    const bool active = runningOrPaused();
    for (int row : rowsOfAgent(connection)) {
        const int at = status.indexOf(commandForRow(row, false));
        if (at < 0)
            continue;
        const QString programStatus = status.value(at + 1);
        if (programStatus == QLatin1String("running"))
            setStatusLight(m_ui->tableExternal, row, ExtModuleLight, 1);
        else
            setStatusLight(m_ui->tableExternal, row, ExtModuleLight, active ? 0 : -1);
    }
}

void ModuleWindow::OnReconnect()
{
    stopAllPrograms();
    reconnectAgents();
}

// ---------------------------------------------------------------- radar stations

int ModuleWindow::rlsRowOf(const QTcpSocket *socket) const
{
    if (!socket)
        return -1;
    QTableWidget *table = m_ui->tableRls;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *item = table->item(row, RlsIp);
        if (item && item->data(kSocketRole).value<quintptr>() == quintptr(socket))
            return row;
    }
    const QString address = socket->peerAddress().toString();
    if (socket->peerAddress().isNull())
        return -1;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (cellText(table, row, RlsIp) == address)
            return row;
    }
    return -1;
}

DeviceStatusPanel *ModuleWindow::panelAt(int row) const
{
    return qobject_cast<DeviceStatusPanel *>(m_ui->tableRls->cellWidget(row, RlsPanel));
}

int ModuleWindow::addRlsRow()
{
    const QString section = m_ui->comboBoxSections->currentText();
    const QDomElement element =
        store().addProtocolConnection(section, ComplexSettingsStore::kRlsProtocol, ComplexSettingsStore::kTcpKind);
    QTableWidget *table = m_ui->tableRls;
    const int row = table->rowCount();
    table->insertRow(row);
    setStatusLight(table, row, RlsLight, -1);
    auto *panel = new DeviceStatusPanel(m_connectedText, m_notConnectedText, m_errorText);
    table->setCellWidget(row, RlsPanel, panel);
    setCellText(table, row, RlsId, ComplexSettingsStore::attributeOrEmpty(element, kName));
    setCellText(table, row, RlsIp, ComplexSettingsStore::attributeOrEmpty(element, kIp));
    setCellText(table, row, RlsPort, ComplexSettingsStore::attributeOrEmpty(element, kPort1));
    return row;
}

void ModuleWindow::handleNewRlsConnection(QTcpSocket *socket)
{
    if (!socket)
        return;
    int row = rlsRowOf(socket);
    const bool isNew = row < 0;
    emit connectionAddedToTable(socket);
    QTableWidget *table = m_ui->tableRls;
    if (isNew) {
        row = addRlsRow();
        setCellText(table, row, RlsIp, socket->peerAddress().toString());
        setCellText(table, row, RlsPort, QString::number(socket->peerPort()));
        if (DeviceStatusPanel *panel = panelAt(row))
            panel->setMask(DeviceStatusPanel::kNewStationMask);
    }
    table->item(row, RlsIp)->setData(kSocketRole, QVariant::fromValue(quintptr(socket)));
    setStatusLight(table, row, RlsLight, 1);
    if (isNew && runningOrPaused())
        emit needSendDataToSocket(socket);
}

void ModuleWindow::handleSocketStateChanged(QTcpSocket *socket, bool connected)
{
    const int row = rlsRowOf(socket);
    if (row < 0)
        return;
    setStatusLight(m_ui->tableRls, row, RlsLight, connected ? 1 : 0);
    if (!connected)
        handleRlsDisconected(socket);
}

void ModuleWindow::handleRlsDisconected(QTcpSocket *socket)
{
    const int row = rlsRowOf(socket);
    if (row < 0)
        return;
    if (DeviceStatusPanel *panel = panelAt(row))
        panel->setDisconnected();
    // The socket goes away; the row stays findable by its address.
    m_ui->tableRls->item(row, RlsIp)->setData(kSocketRole, QVariant());
    emit rlsTableChanged();
}

void ModuleWindow::setRlsConnectionStatus(C1_IC::IC &ic, QTcpSocket *socket)
{
    const int row = rlsRowOf(socket);
    if (row < 0)
        return;
    if (DeviceStatusPanel *panel = panelAt(row))
        panel->setMask(DeviceStatusPanel::maskOf(ic));
    setCellText(m_ui->tableRls, row, RlsId, QString::number(ic.icId));
    emit rlsTableChanged();
}

void ModuleWindow::resetStationPanels()
{
    for (int row = 0; row < m_ui->tableRls->rowCount(); ++row) {
        if (DeviceStatusPanel *panel = panelAt(row))
            panel->setMask(DeviceStatusPanel::kNewStationMask);
    }
    emit rlsTableChanged();
}

// ---------------------------------------------------------------- DD partner and diagnosis

void ModuleWindow::setDDconnectionStatus(int status)
{
    m_ddWatchdog->start(kDdWatchdogMs);
    if (m_ui->tableDd->rowCount() > 0)
        setStatusLight(m_ui->tableDd, 0, DdLight, status);
}

void ModuleWindow::ddWatchdogTimeout()
{
    if (m_ui->tableDd->rowCount() == 0)
        return;
    if (runningOrPaused()) {
        m_ddWatchdog->start(kDdWatchdogMs);
        setStatusLight(m_ui->tableDd, 0, DdLight, 0);
    } else {
        setDDconnectionStatus(-1);
    }
}

bool ModuleWindow::diagnoseConnections()
{
    bool ddRed = false;
    if (m_ui->tableDd->rowCount() > 0) {
        const QString text = lightText(m_ui->tableDd, 0, DdLight);
        ddRed = text == m_errorText;
        emit ddStatus(ddRed ? GlobalDiagnosticState::Error : GlobalDiagnosticState::Ok);
        if (text == m_notConnectedText)
            emit ddStatus(GlobalDiagnosticState::Inactive);
    } else {
        emit ddStatus(GlobalDiagnosticState::Inactive);
    }

    QTableWidget *rls = m_ui->tableRls;
    bool rlsHealthy = true;
    for (int row = 0; row < rls->rowCount() && rlsHealthy; ++row) {
        if (lightText(rls, row, RlsLight) == m_errorText)
            rlsHealthy = false;
        if (DeviceStatusPanel *panel = panelAt(row)) {
            if (panel->lightName(DeviceStatusPanel::NM) == m_errorText
                || panel->lightName(DeviceStatusPanel::AO) == m_errorText)
                rlsHealthy = false;
        }
    }
    if (rls->rowCount() == 0)
        emit rlsStatus(GlobalDiagnosticState::Inactive);
    else
        emit rlsStatus(rlsHealthy ? GlobalDiagnosticState::Ok : GlobalDiagnosticState::Error);

    QTableWidget *external = m_ui->tableExternal;
    bool externalHealthy = true;
    for (int row = 0; row < external->rowCount() && externalHealthy; ++row) {
        if (lightText(external, row, ExtPcLight) == m_errorText || lightText(external, row, ExtModuleLight) == m_errorText)
            externalHealthy = false;
    }
    return !ddRed && rlsHealthy && externalHealthy;
}

C1_IC::IC ModuleWindow::generalStationState() const
{
    C1_IC::IC result = C1_IC::unknownState();
    QTableWidget *rls = m_ui->tableRls;
    if (!rls)
        return result;
    bool anyConnected = false;
    bool allGot = true;
    bool izl = false;
    bool nm = false;
    bool ao = false;
    for (int row = 0; row < rls->rowCount(); ++row) {
        if (lightText(rls, row, RlsLight) != m_connectedText)
            continue;
        const DeviceStatusPanel *panel = panelAt(row);
        if (!panel || panel->lights().size() != 4)
            return C1_IC::unknownState();
        anyConnected = true;
        allGot = allGot && panel->lightName(DeviceStatusPanel::Got) == m_connectedText;
        izl = izl || panel->lightName(DeviceStatusPanel::Izl) == m_connectedText;
        nm = nm || panel->lightName(DeviceStatusPanel::NM) != m_connectedText;
        ao = ao || panel->lightName(DeviceStatusPanel::AO) != m_connectedText;
    }
    result.IC_Got = anyConnected && allGot ? 1 : 0;
    result.IC_Izl = izl ? 1 : 0;
    result.IC_NM = nm ? 1 : 0;
    result.IC_AO = ao ? 1 : 0;
    return result;
}

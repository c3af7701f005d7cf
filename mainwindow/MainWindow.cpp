#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "config/IcDescription.h"
#include "config/ModuleSettings.h"
#include "connections/SynchroState.h"
#include "contracts/HostInterface.h"
#include "common/Journal.h"
#include "core/ModuleConfig.h"
#include "common/OperatorDialogs.h"
#include "core/OrvexState.h"
#include "mainwindow/Info.h"
#include "mainwindow/InitSKwindow.h"
#include "mainwindow/InitialCondWin.h"
#include "mainwindow/PlatformPrograms.h"
#include "mainwindow/RunParts.h"
#include "resources/OrvexResources.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QTranslator>

const char *const MainWindow::kNeutralStyle =
    "background-color: beige;border-style: solid;border-width: 2px;border-bottom-color: rgb(214, 214, 217);"
    "border-right-color :rgb(214, 214, 217);border-left-color:  rgb(143, 143, 145);border-top-color:  rgb(143, 143, 145);";
const char *const MainWindow::kRunStyle =
    "background-color: rgb(0,200,0);border-style: solid;border-width: 2px;border-bottom-color: rgb(214, 214, 217);"
    "border-right-color: rgb(214, 214, 217);border-left-color: rgb(143, 143, 145);border-top-color: rgb(143, 143, 145);";
const char *const MainWindow::kPreinitBorder = "border: 4px solid rgba(225, 225, 0, 255);";
const char *const MainWindow::kLoadedBorder = "border: 4px solid rgba(0, 225, 0, 255);";

namespace {

const char *const kSceneSettingsItem = QT_TRANSLATE_NOOP("MainWindow", "Настройки 3D cцены");
const char *const kDataViewItem = QT_TRANSLATE_NOOP("MainWindow", "Просмотр данных");

QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

MainWindow::MainWindow(ModuleConfig *config, RunParts &parts, QWidget *parent)
    : QMainWindow(parent), ui(new Ui::MainWindow), m_config(config), m_parts(parts)
{
    orvexresources::init();
    OrvexState &state = orvexState();

    // 1. Widgets, translations (installed before the texts are set), placeholder.
    ui->setupUi(this);
    ui->statusbar->setSizeGripEnabled(false); // the strip has a fixed size
    setAttribute(Qt::WA_DeleteOnClose);
    loadTranslations(settings().language);
    ui->retranslateUi(this);
    m_icPlaceholder = tr("[ИС]");
    m_runText = tr("РАБОТА");
    m_pauseText = tr("ПАУЗА");

    // 2. The parts.
    m_connections = m_parts.createConnections(this);
    state.setState(RunState::Preinit);
    m_info = new Info(settings().settingsConfDir + QStringLiteral("version.txt"), this);
    m_initSk = new InitSKwindow(&settings().initSk,
                                [this](const C1_MTM::Init_SK &sk) { settings().saveInitSk(sk); }, this);
    m_clockTimer = new QTimer(this);
    connect(m_clockTimer, &QTimer::timeout, this, &MainWindow::IncrementClock);

    // 3. Title, icon, menus.
    ui->IC_Btn->setText(m_icPlaceholder);
    setWindowTitle(tr("ORVEX"));
    setWindowIcon(QIcon(QStringLiteral(":/img/ORVEX.ico")));
    // Boxes without a parent (the Load question) take the application's icon.
    if (qApp)
        qApp->setWindowIcon(windowIcon());
    buildMenus();

    // 4.-5. The viewer for the controlled object and the wiring.
    m_views.reset(m_parts.createDataViews(m_connections->controlledObjectName()));
    connectParts();

    // 6.-7.
    ui->Work_Btn->setText(m_runText);
    ui->Work_Btn->setEnabled(false); // nothing to run before a load
    setStatus(QStringLiteral("-"), false);
    m_diagnosticsTimer = new QTimer(this);
    connect(m_diagnosticsTimer, &QTimer::timeout, this, &MainWindow::DiagnosticsModules);
    m_diagnosticsTimer->start(1000);

    // 8. A remembered project counts only while its IC folder exists.
    if (!settings().projectDir.isEmpty()) {
        if (QDir(icFolder()).exists()) {
            ui->projectBtn->setText(QDir(settings().projectDir).dirName());
            ui->IC_Btn->setEnabled(true);
        } else {
            settings().projectDir.clear();
        }
    }
    if (settings().projectDir.isEmpty())
        ui->IC_Btn->setEnabled(false);
    ui->Load_Btn->setEnabled(false);

    // 9.
    m_connections->start();
    ui->IC_Btn->setStyleSheet(QLatin1String(kPreinitBorder));
}

MainWindow::~MainWindow()
{
    journal::info(QStringLiteral("Вызвался деструктор ORVEX"));
    if (m_connections) {
        m_connections->stopDdSend();
        m_connections->closeWindow();
        m_connections->deleteLater();
    }
    delete m_icWindow;
    delete m_icMenu;
    m_views.reset();
    orvexState().setState(RunState::Closed);
    delete ui;
}

ModuleSettings &MainWindow::settings() const
{
    return orvexState().settings();
}

QStringList MainWindow::translationFolders()
{
    QStringList folders;
    const QString own = platformprograms::ownLibraryFolder();
    if (!own.isEmpty())
        folders << own + QStringLiteral("/translations");
    folders << QDir::currentPath() + QStringLiteral("/translations") << QDir::currentPath();
    return folders;
}

void MainWindow::loadTranslations(const QString &language)
{
    if (language.isEmpty() || !qApp)
        return;
    // One translator per plug-in, installed in the process's one application object, so the
    // other plug-ins' windows on this thread speak the same language.
    for (const char *prefix : {"ORVEX_", "Plotter_", "Scenelink_"}) {
        auto *translator = new QTranslator(qApp);
        bool loaded = false;
        for (const QString &folder : translationFolders()) {
            if (translator->load(QLatin1String(prefix) + language, folder)) {
                loaded = true;
                break;
            }
        }
        if (loaded)
            qApp->installTranslator(translator);
        else
            delete translator;
    }
    // Qt's own texts (standard buttons of the message boxes).
    auto *qt = new QTranslator(qApp);
    if (qt->load(QStringLiteral("qtbase_") + language, QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        qApp->installTranslator(qt);
    else
        delete qt;
}

void MainWindow::buildMenus()
{
    QMenu *control = menuBar()->addMenu(tr("&Управление"));
    control->addAction(tr("&Соединения"), this, &MainWindow::Connections, QKeySequence(Qt::CTRL | Qt::Key_M));
    control->addAction(tr("&Инициализация СК"), this, &MainWindow::InitSK, QKeySequence(Qt::CTRL | Qt::Key_S));
    control->addAction(tr("&ИС"), this, &MainWindow::ICWindow, QKeySequence(Qt::CTRL | Qt::Key_I));
    control->addSeparator();
    control->addAction(tr("&Выход"), this, &MainWindow::CloseWindows, QKeySequence(Qt::CTRL | Qt::Key_Q));
    control->addAction(tr("&Выключение комплекса"), this, &MainWindow::TurnOffPC);

    QMenu *settingsMenu = menuBar()->addMenu(tr("&Настройки"));
    QMenu *language = settingsMenu->addMenu(tr("&Язык"));
    m_langRu = language->addAction(tr("&Русский"), this, [this] { changeLanguageMS(QStringLiteral("ru")); });
    m_langEn = language->addAction(tr("&English"), this, [this] { changeLanguageMS(QStringLiteral("en")); });
    m_langRu->setCheckable(true);
    m_langEn->setCheckable(true);
    m_langRu->setChecked(settings().language == QLatin1String("ru"));
    m_langEn->setChecked(settings().language == QLatin1String("en"));
    settingsMenu->addAction(tr("&О программе"), this, &MainWindow::ShowInfo, QKeySequence(Qt::CTRL | Qt::Key_H));
}

void MainWindow::installToolsMenu()
{
    if (m_toolsMenu)
        return;
    OrvexState &state = orvexState();
    m_toolsMenu = new QMenu(tr("Инструменты"), this);
    const QStringList names = m_config ? m_config->moduleNames() : QStringList();
    for (const QString &name : names) {
        host::IOrvexExtension *extension = state.extension(name);
        if (!extension) {
            journal::error(QStringLiteral("Не удалось получить указатель на расширение ") + name);
            continue;
        }
        if (!m_toolsMenu->actions().isEmpty())
            m_toolsMenu->addSeparator();
        if (name == QLatin1String("Scenelink"))
            state.engineExtension.store(extension);
        extension->AddMenuItem(m_toolsMenu);
        journal::info(QStringLiteral("Добавлено меню для расширения ") + name);
    }
    menuBar()->addMenu(m_toolsMenu);
    appendDataViewItems();
}

void MainWindow::appendDataViewItems()
{
    m_toolsMenu->addAction(tr("Просмотр графиков"), this, [this] { m_views->showCharts(); });
    m_toolsMenu->addAction(tr("Просмотр таблиц"), this, [this] { m_views->showTables(); });
    m_toolsMenu->addAction(tr("Просмотр архивных данных"), this,
                           [this] { m_views->openArchive(m_connections->controlledObjectName(), nullptr); });
}

void MainWindow::connectParts()
{
    ConnectionsPort *c = m_connections;
    connect(c, &ComplexPort::ddPacket, this, [this](const C1_PEVM_DD::kpm_pack &packet) {
        C1_PEVM_DD::kpm_pack data = packet;
        handleKpm(data);
        m_views->handleKPM(data, m_connections->controlledObjectName());
    });
    connect(this, &MainWindow::All_modules_loaded, this, &MainWindow::Make_exchange, Qt::DirectConnection);
    connect(this, &MainWindow::All_modules_loaded, c, [c] { c->startDdExchange(); });
    connect(this, &MainWindow::stopSendData, c, [c] { c->stopDdSend(); });
    connect(this, &MainWindow::generalICready, c, [c](C1_IC::IC &ic) { c->sendStationState(ic); });
    connect(c, &ComplexPort::stationsChanged, this, &MainWindow::onStationsChanged);
    connect(c, &ComplexPort::stationDropped, this, &MainWindow::showStationDropped);
    connect(ui->projectBtn, &QPushButton::clicked, this, &MainWindow::pBtn_clicked_OpenProjectDir);
    connect(ui->IC_Btn, &QPushButton::clicked, this, &MainWindow::onICbuttoonClicked);
    connect(ui->Load_Btn, &QPushButton::clicked, this, &MainWindow::on_pBtn_Load_clicked);
    connect(ui->Work_Btn, &QPushButton::clicked, this, &MainWindow::onWorkButtonClicked);
    connect(c, &ComplexPort::loadMayContinue, this, &MainWindow::on_pBtn_Load_clicked);
    connect(c, &ComplexPort::controlsHeld, this, [this](bool held) {
        m_buttonsHeld = held;
        setButtonsEnabled(!held);
    });
    connect(this, &MainWindow::signalSetButtonSynchroEnabled, c, [c](bool on) { c->setButtonSynchroEnabled(on); });
}

// ------------------------------------------------------------------------------ state machine

void MainWindow::setButtonsEnabled(bool enabled)
{
    ui->Load_Btn->setEnabled(enabled);
    ui->projectBtn->setEnabled(enabled);
    ui->IC_Btn->setEnabled(enabled);
    if (!m_connections->verificationRunning())
        emit signalSetButtonSynchroEnabled(enabled);
}

void MainWindow::setStatus(const QString &text, bool running)
{
    ui->globalAppStatusLabel->setText(text);
    ui->globalAppStatusLabel->setStyleSheet(QLatin1String(running ? kRunStyle : kNeutralStyle));
}

void MainWindow::handleState()
{
    const RunState state = orvexState().state();
    if (!m_handledOnce) {
        m_handledOnce = true;
        m_lastHandled = state;
    }
    const bool changed = state != m_lastHandled;
    if (!changed && state != RunState::Preinit)
        return;

    switch (state) {
    case RunState::Preinit:
        // A synchronisation takes the state to preinit and holds these off while it copies.
        if (!m_buttonsHeld) {
            ui->IC_Btn->setEnabled(!settings().projectDir.isEmpty());
            ui->Load_Btn->setEnabled(ui->IC_Btn->text() != m_icPlaceholder);
        }
        setToolsItemEnabled(QString::fromUtf8(kSceneSettingsItem), tr(kSceneSettingsItem), false);
        if (changed) {
            setStatus(QStringLiteral("-"), false);
            ui->label_3->setText(QStringLiteral("00:00:00"));
            ui->Work_Btn->setText(m_runText);
            m_connections->resetStationPanels();
            ui->projectBtn->setEnabled(!m_buttonsHeld);
            ui->IC_Btn->setStyleSheet(QLatin1String(kPreinitBorder));
            ui->Work_Btn->setEnabled(false);
            emit stopSendData();
            m_clockTimer->stop(); // else it would put the old run's time back over "00:00:00"
            journal::info(QStringLiteral("Изменение на состояние preinit было обработано"));
            m_connections->stopAllPrograms();
        }
        break;
    case RunState::Init:
        setButtonsEnabled(false);
        ui->Work_Btn->setEnabled(false);
        m_connections->startDdExchange();
        ui->IC_Btn->setStyleSheet(QLatin1String(kLoadedBorder));
        setStatus(QStringLiteral("-"), false);
        ui->label_3->setText(QStringLiteral("00:00:00"));
        ui->Work_Btn->setText(m_runText);
        emit stopSendData();
        m_clockTimer->stop();
        journal::info(QStringLiteral("Изменение на состояние init было обработано"));
        break;
    case RunState::Pause:
    case RunState::Run: {
        const bool running = state == RunState::Run;
        setButtonsEnabled(!running);
        ui->Work_Btn->setEnabled(m_humanMode);
        ui->IC_Btn->setStyleSheet(QLatin1String(kLoadedBorder));
        setStatus(running ? m_runText : m_pauseText, running);
        ui->Work_Btn->setText(running ? m_pauseText : m_runText);
        m_connections->startDdSend();
        if (running)
            m_clockTimer->start(100);
        else
            m_clockTimer->stop();
        journal::info(QStringLiteral("Изменение на состояние %1 было обработано")
                          .arg(QLatin1String(running ? "run" : "pause")));
        break;
    }
    default:
        break;
    }
    m_lastHandled = state;
}

void MainWindow::onWorkButtonClicked()
{
    OrvexState &state = orvexState();
    switch (state.state()) {
    case RunState::Init:
    case RunState::Pause:
        state.setState(RunState::Run);
        break;
    case RunState::Run:
        state.setState(RunState::Pause);
        break;
    default:
        break;
    }
}

void MainWindow::DiagnosticsModules()
{
    handleState();
    const ConnectionsDiagnosis diagnosis = m_connections->diagnose();
    setRlsState(diagnosis.rls);
    setDDstate(diagnosis.dd);
    const bool connFault = !diagnosis.healthy;
    if (!m_config)
        return;
    const std::vector<ModuleLiveness> &modules = m_config->liveness();
    if (modules.empty())
        return;

    OrvexState &state = orvexState();
    std::size_t alive = 0;
    for (const ModuleLiveness &module : modules) {
        if (!module.alive.load())
            continue;
        ++alive;
        if (module.name != QLatin1String("Scenelink"))
            continue;
        // Scenelink alive in init means the engine holds the new scene. In preinit its counter
        // may still be fresh from the previous scene for up to a second: that is no load.
        if (m_loadPending && state.state() == RunState::Init) {
            state.modelTime.store(-1);
            emit All_modules_loaded();
            m_loadPending = false;
            state.setState(RunState::Pause);
            journal::info(QStringLiteral("Scenelink загрузился"));
        } else if (!m_loadPending && state.modelTime.load() == -1) {
            state.modelTime.store(0);
        }
    }

    QString picture;
    if (connFault)
        picture = QStringLiteral(":/img/RedCer(75pix).png");
    else if (alive == modules.size())
        picture = QStringLiteral(":/img/gCercle4(75pix).png");
    else
        picture = QStringLiteral(":/img/yCer.png");
    ui->globalDiagnosticsLabel->setPixmap(QPixmap(picture));
}

bool MainWindow::clockRunning() const
{
    return m_clockTimer->isActive();
}

void MainWindow::showClock(qint64 ms)
{
    if (ms < 0)
        ms = 0; // the freshly-loaded marker and stray negative DD times read as the start
    const qint64 h = (ms / 3600000) % 24;
    const qint64 m = (ms / 60000) % 60;
    const qint64 s = (ms / 1000) % 60;
    ui->label_3->setText(QStringLiteral("%1:%2:%3")
                             .arg(h, 2, 10, QLatin1Char('0'))
                             .arg(m, 2, 10, QLatin1Char('0'))
                             .arg(s, 2, 10, QLatin1Char('0')));
}

void MainWindow::IncrementClock()
{
    showClock(orvexState().modelTime.load());
}

// ------------------------------------------------------------------------------ DD and stations

void MainWindow::handleKpm(C1_PEVM_DD::kpm_pack &data)
{
    OrvexState &state = orvexState();
    state.setDdTime(data.time);
    const QString name = m_connections->controlledObjectName();
    host::IOrvexExtension *engine = state.engineExtension.load();
    if (state.state() == RunState::Run && engine) {
        const QByteArray object = name.toLocal8Bit();
        engine->SetObjectParams(object.constData(), data.params[0], data.params[1], data.params[2],
                                data.params[3], data.params[4], data.params[5]);
    }
    m_protocolState = data.kpmState;
    checkProtocolState();
}

void MainWindow::checkProtocolState()
{
    if (m_humanMode)
        return;
    OrvexState &state = orvexState();
    const RunState now = state.state();
    if (now == RunState::Pause && m_protocolState != C1_PEVM_DD::kPauseState) {
        state.setState(RunState::Run);
        journal::info(QStringLiteral("Протоколы изменили состояние на: run"));
    } else if (now == RunState::Run && m_protocolState == C1_PEVM_DD::kPauseState) {
        state.setState(RunState::Pause);
        journal::info(QStringLiteral("Протоколы изменили состояние на: pause"));
    }
}

void MainWindow::onStationsChanged()
{
    m_generalIC = m_connections->generalStationState();
    emit generalICready(m_generalIC);
    checkProtocolState();
}

void MainWindow::setIndicator(QLabel *label, GlobalDiagnosticState state)
{
    switch (state) {
    case GlobalDiagnosticState::Inactive:
        label->setPixmap(QPixmap(QStringLiteral(":/img/greyCer(20pix).png")));
        break;
    case GlobalDiagnosticState::Warning:
        label->setPixmap(QPixmap(QStringLiteral(":/img/yCer20.png")));
        break;
    case GlobalDiagnosticState::Error:
        label->setPixmap(QPixmap(QStringLiteral(":/img/RedCer(20pix).png")));
        break;
    case GlobalDiagnosticState::Ok:
        label->setPixmap(QPixmap(QStringLiteral(":/img/greenCercle(20pix).png")));
        break;
    default:
        label->clear();
        break;
    }
}

void MainWindow::setRlsState(GlobalDiagnosticState state)
{
    setIndicator(ui->rlsStateLabel, state);
}

void MainWindow::setDDstate(GlobalDiagnosticState state)
{
    setIndicator(ui->ddStateLabel, state);
}

void MainWindow::Make_exchange()
{
    Get_exchange_fco_data();
    setToolsItemEnabled(QString::fromUtf8(kSceneSettingsItem), tr(kSceneSettingsItem), true);
    setToolsItemEnabled(QString::fromUtf8(kDataViewItem), tr(kDataViewItem), true);
}

void MainWindow::Get_exchange_fco_data()
{
    m_connections->sendSceneToAllStations();
}

void MainWindow::showStationDropped(const QString &address, int unconfirmed)
{
    // The texts the RLS server itself used to show.
    ui::dialogs().message(QMessageBox::Critical, this, QCoreApplication::translate("RLS_Server", "Ненорма обмена"),
                          QCoreApplication::translate("RLS_Server",
                                                      "RLS с IP %1 прислал флаг IC_Got = 0 %2 раз. Перезапустите приложение")
                              .arg(address)
                              .arg(unconfirmed),
                          QMessageBox::Ok);
}

RLS_Server *MainWindow::rlsServer() const
{
    return m_connections ? m_connections->rlsServer() : nullptr;
}

DD_UDP_Communication *MainWindow::ddExchange() const
{
    return m_connections ? m_connections->ddExchange() : nullptr;
}

void MainWindow::setToolsItemEnabled(const QString &source, const QString &translated, bool enabled)
{
    if (!m_toolsMenu)
        return;
    const auto matches = [&](const QAction *action) {
        const QString text = withoutMnemonic(action->text());
        return text == withoutMnemonic(source) || text == withoutMnemonic(translated);
    };
    QList<QMenu *> pending{m_toolsMenu};
    while (!pending.isEmpty()) {
        QMenu *menu = pending.takeFirst();
        for (QAction *action : menu->actions()) {
            if (matches(action))
                action->setEnabled(enabled);
            if (action->menu())
                pending.append(action->menu());
        }
    }
}

// ------------------------------------------------------------------------------ project and IC

QString MainWindow::icFolder() const
{
    const QString project = settings().projectDir;
    if (project.isEmpty())
        return QString();
    return QDir(project).filePath(settings().initCondDir);
}

QString MainWindow::shortName(const QString &fileName)
{
    return fileName.section(QLatin1Char('.'), 0, 0);
}

void MainWindow::pBtn_clicked_OpenProjectDir()
{
    const QString current = settings().projectDir;
#if defined(Q_OS_WIN)
    const QString fallback = QStringLiteral("C:/Tarvik");
#else
    const QString fallback = QDir::homePath();
#endif
    const QString start = current.isEmpty() ? fallback : QFileInfo(QDir::cleanPath(current)).absolutePath();
    const QString chosen = ui::dialogs().existingDirectory(this, tr("Выберите папку проекта"), start);
    if (chosen.isEmpty() || !QDir(chosen).exists())
        return;
    const QString dir = QDir::cleanPath(chosen);
    const QString icName = settings().initCondDir;
    if (!QDir(QDir(dir).filePath(icName)).exists()) {
        ui::dialogs().message(QMessageBox::Critical, this, tr("Отсутствует папка исходных состояний"),
                              tr("В выбранной папке проекта нет папки %1. Создайте ее и положите туда "
                                 "исходные состояния для загрузки.")
                                  .arg(icName));
        return;
    }
    ui->projectBtn->setText(QDir(dir).dirName());
    ui->IC_Btn->setText(m_icPlaceholder);
    orvexState().setState(RunState::Preinit);
    settings().saveProjectDir(dir);
    settings().projectDir = dir; // kept in memory even when the file could not be rewritten
    m_connections->startChangeCheck(-1);
}

void MainWindow::onICbuttoonClicked()
{
    const QString folder = icFolder();
    if (folder.isEmpty() || !QDir(folder).exists())
        return;
    delete m_icMenu;
    m_icMenu = new QMenu(this);
    const QFileInfoList files = InitialCondWin::icFiles(folder);
    if (files.isEmpty())
        m_icMenu->addAction(tr("[Нет исходных состояний]"));
    for (const QFileInfo &file : files) {
        const QString description = IcDescription::read(file.absoluteFilePath());
        QAction *item = m_icMenu->addAction(shortName(file.fileName()) + QStringLiteral(" - ") + description);
        item->setEnabled(!IcDescription::isInvalid(description));
        const QString path = file.absoluteFilePath();
        const QString name = file.fileName();
        connect(item, &QAction::triggered, this, [this, path, name] { icselected(path, name); });
    }
    m_icMenu->popup(QCursor::pos());
}

void MainWindow::icselected(QString path, QString name)
{
    if (!OrvexState::icPathFits(path)) {
        ui::dialogs().message(QMessageBox::Critical, this, tr("Длинна строки"),
                              tr("Путь к ИС содержит слишком много символов (больше %1).")
                                  .arg(OrvexState::kIcPathMaxBytes));
        return;
    }
    OrvexState &state = orvexState();
    if (state.state() == RunState::Run)
        onWorkButtonClicked(); // to pause first, as the operator would
    const RunState now = state.state();
    if (now == RunState::Init || now == RunState::Pause) {
        state.setState(RunState::Preinit);
        state.clearIcPath();
    }
    state.setIcPath(path);
    ui->IC_Btn->setText(shortName(name));
    ui->label_3->setText(QStringLiteral("00:00:00"));
    ui->Load_Btn->setEnabled(true);
    m_loadPending = true;
}

void MainWindow::on_pBtn_Load_clicked()
{
    if (m_connections->hasUnsynchronisedTarget()) {
        const int answer = ui::dialogs().choice(
            QMessageBox::Warning, nullptr, tr("Обнаружены изменения"),
            tr("Обнаружены изменения данных в проекте %1").arg(QDir(settings().projectDir).dirName()),
            {tr("Синхронизировать и продолжить"), tr("Продолжить без синхронизации"), tr("Отменить загрузку")});
        if (answer == 2)
            return;
        if (answer == 0) {
            synchro::setLoadAfterSync(true);
            m_connections->synchroniseBeforeLoad();
            return;
        }
    }
    m_connections->restartAllPrograms();
    m_connections->resetStationPanels();

    OrvexState &state = orvexState();
    if (m_connections->ddConnectionCount() > 0) {
        m_humanMode = false;
        state.setMode(0);
        journal::info(QStringLiteral("Начало работы в режиме Протоколы (protocol's mode)"));
    } else {
        m_humanMode = true;
        state.setMode(1);
        journal::info(QStringLiteral("Начало работы в режиме Человек (human's mode)"));
    }
    m_loadPending = true;
    state.setState(RunState::Init);
}

// ------------------------------------------------------------------------------ menu actions

void MainWindow::Connections()
{
    m_connections->showWindow();
}

void MainWindow::InitSK()
{
    m_initSk->hide();
    m_initSk->show();
}

void MainWindow::ShowInfo()
{
    m_info->hide();
    m_info->show();
}

void MainWindow::ICWindow()
{
    delete m_icWindow;
    m_icWindow = new InitialCondWin(icFolder(), settings().vistorProgramPath());
    m_icWindow->setWindowTitle(tr("Исходные состояния"));
    m_icWindow->setWindowIcon(QIcon(QStringLiteral(":/img/ORVEX.ico")));
    m_icWindow->show();
}

void MainWindow::CloseWindows()
{
    m_connections->closeWindow();
    close();
}

void MainWindow::changeLanguageMS(QString lang)
{
    settings().saveLanguage(lang);
    settings().language = lang;
    m_langRu->setChecked(lang == QLatin1String("ru"));
    m_langEn->setChecked(lang == QLatin1String("en"));
    ui::dialogs().message(QMessageBox::Information, this, tr("Изменение языка"),
                          tr("Изменения языка вступят в силу после перезапуска приложения."));
}

void MainWindow::TurnOffPC()
{
    const QMessageBox::StandardButton answer =
        ui::dialogs().message(QMessageBox::Warning, this, tr("Выключение"),
                              tr("Перед выключением убедитесь, что все модули завершили работу"),
                              QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    m_connections->stopAllPrograms();
    m_connections->powerOffAllComputers();
    const platformprograms::Command off = platformprograms::delayedPowerOff();
    ui::detachedStarter().startDetached(off.program, off.arguments);
}

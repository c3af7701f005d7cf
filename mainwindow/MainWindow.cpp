/*
 * Draws the station's main window from the view held by a RunController and passes operator
 * actions back to it. A button or menu item calls a slot, the slot asks the controller or the
 * connections window, and the controller answers with viewChanged, which makes render() repaint
 * the window from m_run->view(). Two timers work beside this: one repeats the diagnosis each
 * second, the other redraws the clock while a run is going. The constructor builds the widgets,
 * then the connections with their complex, then the controller that uses them, and wires the
 * signals before the first render() and before the complex starts. The destructor takes the parts
 * down so that nothing outlives what it reads.
 */
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "common/Journal.h"
#include "common/OperatorDialogs.h"
#include "common/QtTranslations.h"
#include "config/IcDescription.h"
#include "config/IcDescriptionWarmer.h"
#include "config/ModuleSettings.h"
#include "contracts/HostInterface.h"
#include "state/ModuleConfig.h"
#include "state/StatePort.h"
#include "mainwindow/Info.h"
#include "mainwindow/InitSKwindow.h"
#include "mainwindow/InitialCondWin.h"
#include "mainwindow/PlatformPrograms.h"
#include "mainwindow/RunParts.h"
#include "model/RunController.h"
#include "resources/OrvexResources.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTimer>
#include <QTranslator>

// Worn by the status label whenever setStatus() is told that nothing is running; kRunStyle is its
// green counterpart.
const char *const MainWindow::kNeutralStyle =
    "background-color: beige;border-style: solid;border-width: 2px;border-bottom-color: rgb(214, 214, 217);"
    "border-right-color :rgb(214, 214, 217);border-left-color:  rgb(143, 143, 145);border-top-color:  rgb(143, 143, 145);";
const char *const MainWindow::kRunStyle =
    "background-color: rgb(0,200,0);border-style: solid;border-width: 2px;border-bottom-color: rgb(214, 214, 217);"
    "border-right-color: rgb(214, 214, 217);border-left-color: rgb(143, 143, 145);border-top-color: rgb(143, 143, 145);";
// The two borders of the IC button: render() uses the green kLoadedBorder once the view reports
// the IC as loaded, and this yellow one otherwise, even when no IC is chosen.
const char *const MainWindow::kPreinitBorder = "border: 4px solid rgba(225, 225, 0, 255);";
const char *const MainWindow::kLoadedBorder = "border: 4px solid rgba(0, 225, 0, 255);";

namespace {

// QT_TRANSLATE_NOOP only marks the text for translation and leaves the literal as it is, so
// render() can search the tools menu for both this source text and its translation. The search is
// by exact text: changing one letter here means the item is no longer found.
const char *const kSceneSettingsItem = QT_TRANSLATE_NOOP("MainWindow", "Настройки 3D cцены");
const char *const kDataViewItem = QT_TRANSLATE_NOOP("MainWindow", "Просмотр данных");

// Drops each "&", so that "&Данные" and "Данные" compare equal. Both sides of a comparison must go
// through it; the parameter is a copy, so the caller's text stays intact.
QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

/// Style sheets are set only when they differ: each set re-polishes the widget.
void setStyleSheetIfNew(QWidget *widget, const char *sheet)
{
    const QString text = QLatin1String(sheet);
    if (widget->styleSheet() != text)
        widget->setStyleSheet(text);
}

/// The lights are rendered again with every datagram: only a new picture touches the label, since
/// setting one lays the label out again and loading it asks the file system.
void setPixmapIfNew(QLabel *label, const QString &picture)
{
    // An empty name means "no picture". The label is cleared only if it shows one, so repeated
    // calls cost no new layout.
    if (picture.isEmpty()) {
        if (!label->pixmap(Qt::ReturnByValue).isNull())
            label->clear();
        return;
    }
    // Loaded once (GUI thread only): a label showing a picture has its cache key.
    static QHash<QString, QPixmap> pictures;
    // A file that fails to load is kept as a null pixmap and not tried again in this process.
    auto it = pictures.find(picture);
    if (it == pictures.end())
        it = pictures.insert(picture, QPixmap(picture));
    // The cache key names the pixmap's data, so equal keys mean the label already shows this
    // picture. This works because the label is given the cached pixmap itself and not a freshly
    // loaded one.
    if (label->pixmap(Qt::ReturnByValue).cacheKey() != it->cacheKey())
        label->setPixmap(*it);
}

} // namespace

// The order of the steps matters: each numbered block uses what the ones before it made. The
// state, the config and the parts are only referred to, so they must outlive the window; config
// may be null, as installToolsMenu() allows for.
MainWindow::MainWindow(StatePort &state, ModuleConfig *config, RunParts &parts, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::MainWindow), m_state(state), m_config(config), m_parts(parts)
{
    orvexresources::init();

    // 1. Widgets, translations (installed before the texts are set), placeholder.
    m_ui->setupUi(this);
    m_ui->statusbar->setSizeGripEnabled(false); // the strip has a fixed size
    // Closing the window deletes it, so it must be created with new, and no member may be touched
    // after a close() that succeeds.
    setAttribute(Qt::WA_DeleteOnClose);
    loadTranslations(settings().language);
    // setupUi() set its texts before the translators were installed; this sets them again in the
    // chosen language.
    m_ui->retranslateUi(this);
    // These texts are translated once and kept for render(), one reason why a change of language
    // needs a restart.
    m_icPlaceholder = tr("[ИС]");
    m_runText = tr("РАБОТА");
    m_pauseText = tr("ПАУЗА");

    // 2. The parts; the run controller sets the state to preinit and takes the remembered project.
    m_connections = m_parts.createConnections();
    // The complex belongs to the connections and is only borrowed here; the controller below holds
    // on to it as well, which is why the destructor releases the connections with deleteLater().
    m_complex = &m_connections->complex();
    m_run = new RunController(*m_complex, m_state, config, this);
    ConnectionsPort *port = m_connections;
    // The hooks let the controller have the project checked for changes and learn about remote
    // computers without knowing the connections window. They capture the port itself, so they are
    // good only as long as m_connections lives.
    m_run->setLoadHooks({[port](std::function<void()> done) { port->checkChangesBeforeLoad(std::move(done)); },
                         [port] { return port->remoteComputers(); }});
    m_info = new Info(settings().settingsConfDir + QStringLiteral("version.txt"), this);
    m_initSk = new InitSKwindow(&settings().initSk,
                                [this](const C1_MTM::Init_SK &sk) { return settings().saveInitSk(sk); }, this);
    // Not started here: render() starts and stops it according to the view's clockRunning.
    m_clockTimer = new QTimer(this);
    connect(m_clockTimer, &QTimer::timeout, this, &MainWindow::IncrementClock);

    // 3. Title, icon, menus.
    setWindowTitle(tr("ORVEX"));
    setWindowIcon(QIcon(QStringLiteral(":/img/ORVEX.ico")));
    // Boxes without a parent (the Load question) take the application's icon.
    if (qApp)
        qApp->setWindowIcon(windowIcon());
    buildMenus();

    // 4.-5. The viewer for the controlled object and the wiring.
    m_views.reset(m_parts.createDataViews(m_complex->controlledObjectName()));
    // Built after the connections and the controller because it keeps working with both; the
    // destructor resets it before the controller is closed.
    m_situation.reset(m_parts.createSituation(*m_connections, *m_run));
    connectParts();
    // The journal's file cannot be written (a full disk) or is written again: once in a box, and
    // standing in the status strip.
    journal::watchTrouble(this, [this](const journal::Trouble &trouble) {
        const QString text = journal::troubleText(trouble);
        m_ui->statusbar->showMessage(text);
        // Recovery is told in the strip alone; the box is for the failing state.
        if (trouble.failing)
            ui::dialogs().message(QMessageBox::Warning, this, tr("Журнал"), text);
    });

    // 6.-8. What the controller shows before any step; the diagnosis every second.
    render();
    m_diagnosticsTimer = new QTimer(this);
    connect(m_diagnosticsTimer, &QTimer::timeout, this, &MainWindow::DiagnosticsModules);
    m_diagnosticsTimer->start(1000);

    // 9.
    m_connections->startComplex();
    // The remembered project's IC descriptions are read ahead, off the GUI thread.
    IcDescriptionWarmer::instance().warmFolder(m_run->icFolder());
}

// The order is the reverse of use. Sending stops first, then the windows and viewers go, then the
// controller is closed. m_run is a child of this window and is destroyed only after this body has
// ended.
MainWindow::~MainWindow()
{
    journal::info(QStringLiteral("Вызвался деструктор ORVEX"));
    if (m_connections) {
        m_complex->stopDdSend();
        m_connections->closeWindow();
        // Deferred to the event loop: m_complex lives inside the connections, and the situation
        // and the controller may still reach it in the lines below.
        m_connections->deleteLater();
    }
    // The IC window was made without a parent, so nobody else deletes it.
    delete m_icWindow;
    delete m_icMenu;
    m_views.reset();
    m_situation.reset(); // it reads the complex and the run: it goes before them
    m_run->close();
    // Last, so that a viewChanged sent while the controller closes would still find its widgets in
    // render().
    delete m_ui;
}

// A reference into the shared state, not a copy: an assignment such as the one in
// changeLanguageMS() is seen by other users of the same settings.
ModuleSettings &MainWindow::settings() const
{
    return m_state.settings();
}

// The order is the priority, since loadTranslations() takes the first folder that has the file:
// the plug-in's own folder, then "translations" under the current directory, then the current
// directory itself. Folders are not checked for existence.
QStringList MainWindow::translationFolders()
{
    QStringList folders;
    // An empty result is skipped; otherwise the entry would become "/translations" at the root of
    // the file system.
    const QString own = platformprograms::ownLibraryFolder();
    if (!own.isEmpty())
        folders << own + QStringLiteral("/translations");
    folders << QDir::currentPath() + QStringLiteral("/translations") << QDir::currentPath();
    return folders;
}

// Must run before any tr() whose result is kept. With an empty language only Qt's own texts are
// handled, and the program's texts stay as written in the source, in Russian for the most part.
void MainWindow::loadTranslations(const QString &language)
{
    // Qt's own texts (standard buttons, file dialogs), Russian ones too.
    qttranslations::install(language);
    if (language.isEmpty() || !qApp)
        return;
    // One translator per plug-in, installed in the process's one application object, so the
    // other plug-ins' windows on this thread speak the same language.
    for (const char *prefix : {"ORVEX_", "Plotter_", "Scenelink_"}) {
        // Owned by the application and not by the window, so an installed translator stays in
        // force after this window is gone.
        auto *translator = new QTranslator(qApp);
        bool loaded = false;
        for (const QString &folder : translationFolders()) {
            // Qt adds the ".qm" suffix itself: for "en" and the first prefix it looks for
            // ORVEX_en.qm in the folder.
            if (translator->load(QLatin1String(prefix) + language, folder)) {
                loaded = true;
                break;
            }
        }
        // Qt asks the translator installed last first, so if two catalogues hold the same text in
        // the same context, the later prefix wins. A missing catalogue is no error: its translator
        // is dropped and the source texts remain.
        if (loaded)
            qApp->installTranslator(translator);
        else
            delete translator;
    }
}

void MainWindow::buildMenus()
{
    QMenu *control = menuBar()->addMenu(tr("&Управление"));
    control->addAction(tr("&Соединения"), this, &MainWindow::Connections, QKeySequence(Qt::CTRL | Qt::Key_M));
    control->addAction(tr("&Инициализация СК"), this, &MainWindow::InitSK, QKeySequence(Qt::CTRL | Qt::Key_S));
    control->addAction(tr("&ИС"), this, &MainWindow::ICWindow, QKeySequence(Qt::CTRL | Qt::Key_I));
    control->addSeparator();
    // Closes this program's windows only. The power-off item below has no shortcut, unlike the
    // others in this menu, so it cannot be started by a key combination of its own.
    control->addAction(tr("&Выход"), this, &MainWindow::CloseWindows, QKeySequence(Qt::CTRL | Qt::Key_Q));
    control->addAction(tr("&Выключение комплекса"), this, &MainWindow::TurnOffPC);

    QMenu *settingsMenu = menuBar()->addMenu(tr("&Настройки"));
    QMenu *language = settingsMenu->addMenu(tr("&Язык"));
    m_langRu = language->addAction(tr("&Русский"), this, [this] { changeLanguageMS(QStringLiteral("ru")); });
    m_langEn = language->addAction(tr("&English"), this, [this] { changeLanguageMS(QStringLiteral("en")); });
    // The two items are in no action group, so Qt does not make them exclusive: a click toggles
    // just the clicked one, and changeLanguageMS() then sets both ticks. A stored language other
    // than "ru" or "en" leaves both unticked.
    m_langRu->setCheckable(true);
    m_langEn->setCheckable(true);
    m_langRu->setChecked(settings().language == QLatin1String("ru"));
    m_langEn->setChecked(settings().language == QLatin1String("en"));
    settingsMenu->addAction(tr("&О программе"), this, &MainWindow::ShowInfo, QKeySequence(Qt::CTRL | Qt::Key_H));
}

// Called once the extensions can be had from the state. It builds the menu a single time: a
// repeated call returns at once, so no item is added twice.
void MainWindow::installToolsMenu()
{
    if (m_toolsMenu)
        return;
    m_toolsMenu = new QMenu(tr("Инструменты"), this);
    // Items of the same text from different modules say in their tips whose they are.
    m_toolsMenu->setToolTipsVisible(true);
    // Without a config the list is empty, and the menu consists of the data view items alone.
    const QStringList names = m_config ? m_config->moduleNames() : QStringList();
    for (const QString &name : names) {
        // A module that gives no extension is logged and passed over; the rest still get their
        // items.
        host::IOrvexExtension *extension = m_state.extension(name);
        if (!extension) {
            journal::error(QStringLiteral("Не удалось получить указатель на расширение ") + name);
            continue;
        }
        // Depends on what is already in the menu and not on the position in the list: if the first
        // module is missing, the second one starts the menu without a stray separator on top.
        if (!m_toolsMenu->actions().isEmpty())
            m_toolsMenu->addSeparator();
        // The engine is made known to the state before its items are added, so it is already in
        // place while AddMenuItem() runs.
        if (name == QLatin1String("Scenelink"))
            m_state.setEngine(extension);
        extension->AddMenuItem(m_toolsMenu);
        journal::info(QStringLiteral("Добавлено меню для расширения ") + name);
    }
    menuBar()->addMenu(m_toolsMenu);
    appendDataViewItems();
}

// Needs m_toolsMenu, so it is called only from installToolsMenu(). The handlers read m_views and
// the object's name at the click, not now.
void MainWindow::appendDataViewItems()
{
    m_toolsMenu->addAction(tr("Просмотр графиков"), this, [this] { m_views->showCharts(); });
    m_toolsMenu->addAction(tr("Просмотр таблиц"), this, [this] { m_views->showTables(); });
    QAction *archive = m_toolsMenu->addAction(tr("Просмотр архивных данных"), this, [this] {
        m_views->openArchive(m_complex->controlledObjectName(), nullptr);
    });
    const QString whose = tr("Архив параметров ДД, записанный ORVEX");
    archive->setToolTip(whose);
    archive->setStatusTip(whose);
    // The parts may supply no situation; then there is no item either, and the handler need not
    // check the pointer.
    if (m_situation)
        m_toolsMenu->addAction(tr("Обстановка"), this, [this] { m_situation->showWindow(); });
}

// To be called once, from the constructor after all the parts exist: a second call would double
// each connection, and a single click would then act twice.
void MainWindow::connectParts()
{
    ComplexPort *complex = m_complex;
    connect(complex, &ComplexPort::ddPacket, this, [this](const C1_PEVM_DD::kpm_pack &packet) {
        // The viewer works on a copy, so whatever it does to the packet does not reach the
        // signal's constant argument.
        C1_PEVM_DD::kpm_pack copy = packet;
        m_views->handleKPM(copy, m_complex->controlledObjectName());
    });
    connect(complex, &ComplexPort::stationDropped, this, &MainWindow::showStationDropped);
    connect(complex, &ComplexPort::rlsListenFailed, this, &MainWindow::showRlsListenFailed);

    RunController *run = m_run;
    connect(run, &RunController::viewChanged, this, &MainWindow::render);
    connect(run, &RunController::clockReset, this, [this] { clockLabel()->setText(QStringLiteral("00:00:00")); });
    // First half of a question: askLoadDecision() shows it and returns the answer through
    // continueLoad().
    connect(run, &RunController::loadDecisionNeeded, this, &MainWindow::askLoadDecision);
    connect(run, &RunController::synchronisationRequested, this, [this] {
        if (m_connections)
            m_connections->synchroniseBeforeLoad();
    });
    connect(run, &RunController::loadCompleted, this, &MainWindow::All_modules_loaded);
    connect(run, &RunController::ddSendStopped, this, &MainWindow::stopSendData);
    connect(run, &RunController::stationStateReady, this, [this](const C1_IC::IC &combined) {
        // The signal is emitted with a local copy, which keeps receivers away from the
        // controller's own data.
        C1_IC::IC ic = combined;
        emit generalICready(ic);
    });
    // Relayed in two steps: the controller's signal sets off this window's signal, and the
    // connection made a few lines below hands the flag to the connections window.
    connect(run, &RunController::synchroControlsEnabled, this, &MainWindow::signalSetButtonSynchroEnabled);
    connect(run, &RunController::chosenIcGone, this, [this](const QString &path) {
        // Stays until another IC is chosen: the IC button alone would not say where the choice went.
        statusBar()->showMessage(tr("Файл исходного состояния %1 удалён: выберите другое исходное состояние.")
                                     .arg(QFileInfo(path).fileName()));
    });
    connect(run, &RunController::operatorWarning, this, [this](const QString &title, const QString &text) {
        ui::dialogs().message(QMessageBox::Warning, this, title, text);
    });
    ConnectionsPort *c = m_connections;
    connect(this, &MainWindow::signalSetButtonSynchroEnabled, c, [c](bool on) { c->setButtonSynchroEnabled(on); });

    // The buttons are connected by hand. Do not rename a slot to the form on_<object
    // name>_clicked: setupUi() would then connect it as well, and one click would run it twice.
    connect(m_ui->projectBtn, &QPushButton::clicked, this, &MainWindow::pBtn_clicked_OpenProjectDir);
    connect(m_ui->IC_Btn, &QPushButton::clicked, this, &MainWindow::onICbuttoonClicked);
    connect(m_ui->Load_Btn, &QPushButton::clicked, this, &MainWindow::on_pBtn_Load_clicked);
    connect(m_ui->Work_Btn, &QPushButton::clicked, this, &MainWindow::onWorkButtonClicked);
}

// ------------------------------------------------------------------------------ the controller's view

void MainWindow::showCampaign(const QString &campaign, const QString &run)
{
    // Created at the first campaign, so a window that never sees one has no banner in its status
    // strip.
    if (!m_campaignBanner) {
        m_campaignBanner = new QLabel(this);
        m_campaignBanner->setObjectName(QStringLiteral("campaignBanner"));
        m_campaignBanner->setStyleSheet(QStringLiteral("QLabel { background: #ffd54f; color: black; font-weight: bold; padding: 0 6px; }"));
        statusBar()->addPermanentWidget(m_campaignBanner);
    }
    // An empty campaign name ends the hold: the banner hides and the buttons follow the
    // controller's view again.
    m_campaignHolds = !campaign.isEmpty();
    m_campaignBanner->setVisible(m_campaignHolds);
    // The two-argument arg() puts in both values in one pass, so a "%2" inside a campaign name is
    // not taken for a placeholder.
    m_campaignBanner->setText(run.isEmpty() ? tr("Кампания %1 ведёт станцию").arg(campaign)
                                            : tr("Кампания %1 ведёт станцию: прогон %2").arg(campaign, run));
    // The buttons' state depends on m_campaignHolds, which the controller does not know about;
    // without this call they would change only at the next viewChanged.
    render();
}

// Repaints from the whole view, whatever has changed, and may be called at any time after the
// constructor has made the controller and the timers. It should stay cheap, since it can run with
// each incoming datagram.
void MainWindow::render()
{
    const RunView &v = m_run->view();
    // A campaign's controls are the campaign's while it drives the station.
    m_ui->projectBtn->setEnabled(v.projectEnabled && !m_campaignHolds);
    m_ui->IC_Btn->setEnabled(v.icEnabled && !m_campaignHolds);
    m_ui->Load_Btn->setEnabled(v.loadEnabled && !m_campaignHolds);
    m_ui->Work_Btn->setEnabled(v.workEnabled && !m_campaignHolds);
    m_ui->Work_Btn->setText(v.work == WorkAction::Pause ? m_pauseText : m_runText);
    // An empty project name leaves the button's present text, whereas the IC button below falls
    // back to its placeholder.
    if (!v.projectName.isEmpty())
        m_ui->projectBtn->setText(v.projectName);
    m_ui->IC_Btn->setText(v.icChosen ? v.icName : m_icPlaceholder);
    setStyleSheetIfNew(m_ui->IC_Btn, v.icBorder == IcBorder::Loaded ? kLoadedBorder : kPreinitBorder);
    switch (v.status) {
    case RunStatus::None:
        setStatus(QStringLiteral("-"), false);
        break;
    case RunStatus::Paused:
        setStatus(m_pauseText, false);
        break;
    case RunStatus::Running:
        setStatus(m_runText, true);
        break;
    }
    // A running timer is left alone: start() would begin the 100 ms afresh, and with renders
    // coming faster than that the clock would never tick.
    if (!v.clockRunning)
        m_clockTimer->stop();
    else if (!m_clockTimer->isActive())
        m_clockTimer->start(100);

    setToolsItemEnabled(QString::fromUtf8(kSceneSettingsItem), tr(kSceneSettingsItem), v.sceneSettingsItemEnabled);
    // An optional value: while the controller has no opinion, the item keeps the state it has.
    if (v.dataViewItemEnabled)
        setToolsItemEnabled(QString::fromUtf8(kDataViewItem), tr(kDataViewItem), *v.dataViewItemEnabled);

    setRlsState(v.rlsLight);
    setDDstate(v.ddLight);
    if (m_ui->ddStateLabel->toolTip() != v.ddLightHint)
        m_ui->ddStateLabel->setToolTip(v.ddLightHint);
    switch (v.globalLight) {
    // Nothing to show yet, so the label keeps the picture it has.
    case GlobalLight::Unset:
        break;
    case GlobalLight::Fault:
        setPixmapIfNew(m_ui->globalDiagnosticsLabel, QStringLiteral(":/img/RedCer(75pix).png"));
        break;
    case GlobalLight::AllAlive:
        setPixmapIfNew(m_ui->globalDiagnosticsLabel, QStringLiteral(":/img/gCercle4(75pix).png"));
        break;
    case GlobalLight::SomeSilent:
        setPixmapIfNew(m_ui->globalDiagnosticsLabel, QStringLiteral(":/img/yCer.png"));
        break;
    }
    if (m_ui->globalDiagnosticsLabel->toolTip() != v.globalLightHint)
        m_ui->globalDiagnosticsLabel->setToolTip(v.globalLightHint);
}

void MainWindow::setStatus(const QString &text, bool running)
{
    m_ui->globalAppStatusLabel->setText(text);
    setStyleSheetIfNew(m_ui->globalAppStatusLabel, running ? kRunStyle : kNeutralStyle);
}

// The form calls the clock's label label_3; the rest of the code reaches it through here.
QLabel *MainWindow::clockLabel() const
{
    return m_ui->label_3;
}

bool MainWindow::humanMode() const
{
    return m_run->humanMode();
}

int32_t MainWindow::protocolState() const
{
    return m_run->protocolState();
}

bool MainWindow::loadPending() const
{
    return m_run->loadPending();
}

const C1_IC::IC &MainWindow::generalIC() const
{
    return m_run->generalIC();
}

// ------------------------------------------------------------------------------ forwarded to the controller

void MainWindow::handleState()
{
    m_run->handleState();
}

void MainWindow::onWorkButtonClicked()
{
    m_run->toggleWork();
}

// Runs each second from m_diagnosticsTimer. The missing IC is dropped first, so the diagnosis of
// the same tick already works without it.
void MainWindow::DiagnosticsModules()
{
    // A chosen IC deleted from outside is no choice any more: Load would wait out its time-out.
    m_run->dropMissingIc();
    m_run->diagnosticsStep();
}

void MainWindow::handleKpm(C1_PEVM_DD::kpm_pack &data)
{
    m_run->handleDdPacket(data);
}

void MainWindow::Make_exchange()
{
    m_run->sendSceneToStations();
}

// Goes straight to the complex, whereas Make_exchange() asks the run controller to send.
void MainWindow::Get_exchange_fco_data()
{
    m_complex->sendSceneToAllStations();
}

bool MainWindow::clockRunning() const
{
    return m_clockTimer->isActive();
}

// Shows model time as hours, minutes and seconds; fractions of a second are cut off. 3725000 ms
// gives 1 h, 62 % 60 = 2 min and 3725 % 60 = 5 s, shown as 01:02:05.
void MainWindow::showClock(qint64 ms)
{
    if (ms < 0)
        ms = 0; // the freshly-loaded marker and stray negative DD times read as the start
    // Hours wrap at a day: 90061000 ms is 25 h 1 min 1 s and reads 01:01:01.
    const qint64 h = (ms / 3600000) % 24;
    const qint64 m = (ms / 60000) % 60;
    const qint64 s = (ms / 1000) % 60;
    clockLabel()->setText(QStringLiteral("%1:%2:%3")
                              .arg(h, 2, 10, QLatin1Char('0'))
                              .arg(m, 2, 10, QLatin1Char('0'))
                              .arg(s, 2, 10, QLatin1Char('0')));
}

// Despite the name nothing is added up: each tick reads the model time again, so late or lost
// ticks cause no drift.
void MainWindow::IncrementClock()
{
    showClock(m_run->modelTime());
}

// ------------------------------------------------------------------------------ indicators and stations

void MainWindow::setIndicator(QLabel *label, GlobalDiagnosticState state)
{
    switch (state) {
    case GlobalDiagnosticState::Inactive:
        setPixmapIfNew(label, QStringLiteral(":/img/greyCer(20pix).png"));
        break;
    case GlobalDiagnosticState::Warning:
        setPixmapIfNew(label, QStringLiteral(":/img/yCer20.png"));
        break;
    case GlobalDiagnosticState::Error:
        setPixmapIfNew(label, QStringLiteral(":/img/RedCer(20pix).png"));
        break;
    case GlobalDiagnosticState::Ok:
        setPixmapIfNew(label, QStringLiteral(":/img/greenCercle(20pix).png"));
        break;
    // A state without a picture of its own clears the label rather than leaving an outdated light.
    default:
        setPixmapIfNew(label, QString());
        break;
    }
}

void MainWindow::setRlsState(GlobalDiagnosticState state)
{
    setIndicator(m_ui->rlsStateLabel, state);
}

void MainWindow::setDDstate(GlobalDiagnosticState state)
{
    setIndicator(m_ui->ddStateLabel, state);
}

// Translations are looked up by context and source text together, so both "RLS_Server" and the
// wording must match the catalogue exactly.
void MainWindow::showStationDropped(const QString &address, int unconfirmedAnswers)
{
    // The texts the RLS server has always shown, with their translations.
    ui::dialogs().message(QMessageBox::Critical, this, QCoreApplication::translate("RLS_Server", "Ненорма обмена"),
                          QCoreApplication::translate("RLS_Server",
                                                      "RLS с IP %1 прислал флаг IC_Got = 0 %2 раз. Перезапустите приложение")
                              .arg(address, QString::number(unconfirmedAnswers)),
                          QMessageBox::Ok);
}

void MainWindow::showRlsListenFailed(quint16 port, const QString &reason, quint16 listeningPort)
{
    // A listeningPort of 0 means that the server listens nowhere, and the text says that stations
    // cannot connect. Any other value is the port it listens on instead of the wanted one.
    const QString text = listeningPort != 0
                             ? tr("Порт РЛС %1 недоступен: %2. Сервер РЛС слушает порт %3.")
                                   .arg(QString::number(port), reason, QString::number(listeningPort))
                             : tr("Порт РЛС %1 недоступен: %2. Станции РЛС не смогут подключиться.")
                                   .arg(QString::number(port), reason);
    ui::dialogs().message(QMessageBox::Critical, this, tr("Сервер РЛС"), text, QMessageBox::Ok);
}

// Switches the items bearing this text anywhere in the tools menu. Before installToolsMenu() it
// does nothing and remembers nothing, so a new menu gets its state at the next render().
void MainWindow::setToolsItemEnabled(const QString &source, const QString &translated, bool enabled)
{
    if (!m_toolsMenu)
        return;
    // An extension may have added its item translated or not, with or without a mnemonic; all
    // these forms count as a match.
    const auto matches = [&](const QAction *action) {
        const QString text = withoutMnemonic(action->text());
        return text == withoutMnemonic(source) || text == withoutMnemonic(translated);
    };
    // Walks the menu and its submenus level by level with a queue. It does not stop at the first
    // hit, since different modules may have items of the same text.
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

// ------------------------------------------------------------------------------ project, IC and Load

void MainWindow::pBtn_clicked_OpenProjectDir()
{
    const QString chosen =
        ui::dialogs().existingDirectory(this, tr("Выберите папку проекта"), m_run->projectDialogStart());
    // The dialog runs its own event loop, so the module may have begun to close meanwhile; then
    // the controller must not be given a new project.
    if (ui::closing())
        return;
    // The chosen path is passed on unchecked, even if empty: judging it is the controller's task.
    // The warmer then reads whatever IC folder the controller has after that.
    const RunController::ProjectChoice choice = m_run->chooseProject(chosen);
    IcDescriptionWarmer::instance().warmFolder(m_run->icFolder());
    if (choice == RunController::ProjectChoice::NoIcFolder)
        ui::dialogs().message(QMessageBox::Critical, this, tr("Отсутствует папка исходных состояний"),
                              tr("В выбранной папке проекта нет папки %1. Создайте ее и положите туда "
                                 "исходные состояния для загрузки.")
                                  .arg(m_run->icFolderName()));
}

void MainWindow::onICbuttoonClicked()
{
    const QString folder = m_run->icFolder();
    if (folder.isEmpty() || !QDir(folder).exists())
        return;
    // The menu is built anew at each click, so it follows the folder's contents. Deleting the old
    // one deletes its actions too, and with them their connections to the warmer.
    delete m_icMenu;
    m_icMenu = new QMenu(this);
    IcDescriptionWarmer &warmer = IcDescriptionWarmer::instance();
    const QList<IcDescriptionWarmer::Item> items = warmer.list(folder);
    // Just a notice: no handler is connected to it, so choosing it does nothing.
    if (items.isEmpty())
        m_icMenu->addAction(tr("[Нет исходных состояний]"));
    for (const IcDescriptionWarmer::Item &entry : items) {
        QAction *item = m_icMenu->addAction(QString());
        const QString shortName = RunController::icShortName(entry.file.fileName());
        // Used now and again when the description arrives, after this function has returned; hence
        // it captures the action and the name by value.
        const auto show = [item, shortName](const IcDescriptionWarmer::Item &shown) {
            // "&" in a name or description is a letter, not a menu accelerator.
            QString text = shortName + QStringLiteral(" - ") + shown.description;
            item->setText(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
            // An item can be chosen only once its description has been read and found valid.
            item->setEnabled(!shown.pending && !IcDescription::isInvalid(shown.description));
        };
        show(entry);
        const QFileInfo file = entry.file;
        const QString path = file.absoluteFilePath();
        // A file still being read (or changed meanwhile) shows its description once it is read.
        connect(&warmer, &IcDescriptionWarmer::described, item, [&warmer, show, file, path](const QString &done) {
            // The warmer reports each file it has read to all the items; each one reacts to its
            // own absolute path only.
            if (done == path)
                show(warmer.describe(file));
        });
        const QString name = file.fileName();
        connect(item, &QAction::triggered, this, [this, path, name] { icselected(path, name); });
    }
    // popup() returns at once, unlike exec(), so the menu must be a member, and items still
    // pending are filled in while it is open.
    m_icMenu->popup(QCursor::pos());
}

void MainWindow::icselected(QString path, QString name)
{
    // A successful choice clears the strip, where the notice about a deleted IC may still stand.
    if (m_run->chooseIc(path, name) == RunController::IcChoice::Chosen)
        statusBar()->clearMessage();
    else
        ui::dialogs().message(QMessageBox::Critical, this, tr("Длинна строки"),
                              tr("Путь к ИС содержит слишком много символов (больше %1).")
                                  .arg(StatePort::icPathMaxCharacters(path)));
}

void MainWindow::on_pBtn_Load_clicked()
{
    // A file that is gone is refused at once: the remote programs stay as they are and nobody
    // waits for an engine that cannot read it.
    const QString path = m_run->icPath();
    // Dropping the choice may change what icPath() returns, so the path for the message is taken
    // beforehand.
    if (m_run->dropMissingIc()) {
        ui::dialogs().message(QMessageBox::Warning, this, tr("Загрузка"),
                              tr("Файл исходного состояния %1 не найден: загрузка не начата. Выберите другое "
                                 "исходное состояние.")
                                  .arg(QDir::toNativeSeparators(path)));
        return;
    }
    m_run->requestLoad();
}

void MainWindow::askLoadDecision(const QString &projectName)
{
    // The answer is the index of the text in this list: 0 synchronises, 1 goes on without, 2
    // cancels. Reordering the texts without the mapping below would turn one answer into another.
    const int answer = ui::dialogs().choice(
        QMessageBox::Warning, nullptr, tr("Обнаружены изменения"),
        tr("Обнаружены изменения данных в проекте %1").arg(projectName),
        {tr("Синхронизировать и продолжить"), tr("Продолжить без синхронизации"), tr("Отменить загрузку")});
    if (ui::closing())
        return; // the module is closing: no Load, no commands to the agents
    using Choice = RunController::LoadChoice;
    // Closing the box goes on without synchronisation.
    m_run->continueLoad(answer == 0 ? Choice::SynchroniseFirst : answer == 2 ? Choice::Cancel
                                                                             : Choice::WithoutSynchronisation);
}

// ------------------------------------------------------------------------------ menu actions

void MainWindow::Connections()
{
    m_connections->showWindow();
}

void MainWindow::InitSK()
{
    // show() does nothing to a window already visible; hiding it first makes it appear anew.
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
    // A fresh window each time, because the folder and the editor's path are handed over in the
    // constructor and may have changed since. It has no parent, so this line and the destructor
    // are what delete it.
    delete m_icWindow;
    m_icWindow = new InitialCondWin(m_run->icFolder(), settings().vistorProgramPath());
    m_icWindow->setWindowTitle(tr("Исходные состояния"));
    m_icWindow->setWindowIcon(QIcon(QStringLiteral(":/img/ORVEX.ico")));
    // The chosen IC deleted there is no choice any more, at once rather than at the next second.
    connect(m_icWindow, &InitialCondWin::filesDeleted, this, [this] { m_run->dropMissingIc(); });
    m_icWindow->show();
}

void MainWindow::CloseWindows()
{
    // Before close(), which may delete this window and with it the access to m_connections.
    m_connections->closeWindow();
    close();
}

void MainWindow::changeLanguageMS(QString lang)
{
    const QString previous = settings().language;
    const SettingsWrite saved = settings().saveLanguage(lang);
    // Not saved, not chosen: the ticked item keeps saying what the next start will show.
    const QString chosen = saved ? lang : previous;
    // Set after the save: with "ru" stored, a click on "en" that cannot be saved leaves "ru" here.
    // Setting both ticks then also undoes the toggle Qt made at the click.
    settings().language = chosen;
    m_langRu->setChecked(chosen == QLatin1String("ru"));
    m_langEn->setChecked(chosen == QLatin1String("en"));
    if (!saved) {
        journal::error(QStringLiteral("Язык не сохранён в ORVEX.conf: ") + saved.reason);
        ui::dialogs().message(QMessageBox::Warning, this, tr("Изменение языка"),
                              tr("Язык не сохранён: %1. После перезапуска язык не изменится.").arg(saved.reason));
        return;
    }
    ui::dialogs().message(QMessageBox::Information, this, tr("Изменение языка"),
                          tr("Изменения языка вступят в силу после перезапуска приложения."));
}

void MainWindow::TurnOffPC()
{
    const QMessageBox::StandardButton answer =
        ui::dialogs().message(QMessageBox::Warning, this, tr("Выключение"),
                              tr("Перед выключением убедитесь, что все модули завершили работу"),
                              QMessageBox::Ok | QMessageBox::Cancel);
    // Besides a refusal, this covers a module that began to close while the box was open: no
    // computer is switched off then.
    if (answer != QMessageBox::Ok || ui::closing())
        return;
    // Programs are stopped before their computers go down. This machine comes last, since it has
    // to send those commands; its own power-off is a detached process that does not depend on this
    // program staying alive.
    m_complex->stopAllPrograms();
    m_complex->powerOffAllComputers();
    const platformprograms::Command off = platformprograms::delayedPowerOff();
    ui::detachedStarter().startDetached(off.program, off.arguments);
}

// The main window against doubles of its parts: the run state machine in both modes, the protocol
// check, the clock, the Tools menu, project and IC choice, Load, the indicators, shutdown and the
// language switch.

#include "tests/support/SmallDisk.h"
#include "tests/mainwindow/TestParts.h"
#include "tests/support/ScriptedDialogs.h"

#include "common/Journal.h"
#include "state/OrvexState.h"
#include "mainwindow/Info.h"
#include "mainwindow/InitSKwindow.h"
#include "mainwindow/InitialCondWin.h"
#include "mainwindow/MainWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTranslator>
#include <QLineEdit>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// The description goes into the XML as it is, so a caller must escape it first: icMenu passes
// "R&amp;amp;D" to have "R&D" read back.
QByteArray icFile(const QString &description)
{
    return "<Scene><Pipeline><Description>" + description.toUtf8() + "</Description></Pipeline></Scene>";
}

// Separators come out as "--", so one list comparison checks the grouping of a menu along with its
// texts and their order.
QStringList itemTexts(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

// Matches the full text, the "&" of the accelerator included, and returns the first action found
// below the window. The tests mostly use the result without a null check, so a menu text changed
// in the window must be changed here as well.
QAction *findAction(QWidget *window, const QString &text)
{
    for (QAction *a : window->findChildren<QAction *>())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

// Each test function, and each row of a data-driven one, runs between init() and cleanup(). A test
// makes its window with makeWindow(), moves the state machine by calling DiagnosticsModules() or
// handleState() itself, and reads back buttons, labels, the journal lines and the calls the
// doubles recorded. Since the steps are made by hand, a test can look at the window both before
// and after a state change is handled.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<RecordingStarter> m_starter;
    FakeLog m_log;
    // Lives as long as the test object and is not cleared by init(): viewCalls and situationCalls
    // carry over from one test to the next, while connections is replaced by each new window.
    FakeParts m_parts;
    FakeRealTime m_rt;
    // Becomes null by itself when the window is deleted, whether by closing (it has
    // WA_DeleteOnClose) or by a test, so the delete in cleanup() does no harm then.
    QPointer<MainWindow> m_window;

    OrvexState &state() { return orvexState(); }
    // Usable only after makeWindow(), which is what makes the window ask m_parts for its
    // connections.
    FakeConnections &conn() { return *m_parts.connections; }
    FakeComplex &complex() { return m_parts.connections->fake; }
    QString projectDir() const { return m_dir->filePath(QStringLiteral("Проект1")); }
    QString icDir() const { return projectDir() + QStringLiteral("/IC"); }
    // Looks a child up by object name and type. A wrong name or type gives null, so the names here
    // must follow those of the window's form.
    template <class T>
    T *w(const char *name) { return m_window->findChild<T *>(QLatin1String(name)); }
    QPushButton *button(const char *name) { return w<QPushButton>(name); }
    QLabel *label(const char *name) { return w<QLabel>(name); }

    void writeConf(const QString &extra = QString())
    {
        // The extra elements go after the default ones. rememberedProject passes a second
        // ProjectDir this way, behind the empty one, and expects the filled one to be in force.
        writeFile(m_dir->filePath(QStringLiteral("ORVEX.conf")),
                  ("<ORVEX><ProjectDir></ProjectDir><Language>ru</Language><InitCondDir>IC</InitCondDir>"
                   + extra + "</ORVEX>").toUtf8());
        // The path is set before read(), and the window's later saves go to the same file, inside
        // this test's own temporary folder.
        state().settings().setFilePath(m_dir->filePath(QStringLiteral("ORVEX.conf")));
        state().settings().read();
    }

    MainWindow *makeWindow(const QStringList &modules = {})
    {
        // The order matters. buildLiveness gets only the real-time object, so the module names
        // must be in the configuration by then; and both must be ready before the window is built
        // on them. A test that needs a host has to store it in the state before calling this,
        // since installToolsMenu collects the extensions here. With no modules there are no
        // liveness fields, which emptyLivenessKeepsPicture relies on.
        ModuleConfig &config = state().moduleConfig();
        config.setModuleNames(modules);
        state().realTimeObject.store(&m_rt);
        config.buildLiveness(&m_rt);
        m_window = new MainWindow(orvexState(), &config, m_parts);
        m_window->installToolsMenu();
        return m_window;
    }

    /// One liveness pass with Scenelink (and every other module) alive or not.
    void liveness(bool scenelinkAlive, bool othersAlive = true)
    {
        // A fixed time is enough, as only the distance to the counters matters: an alive module
        // gets 49990, ten less than now, and a silent one the value a field has before anything is
        // written. Only fields made by buildLiveness are in names, so without modules the loop
        // sets nothing.
        const uint32_t now = 50000;
        for (const std::string &name : m_rt.names) {
            const bool alive = name == "Scenelink_Alive" ? scenelinkAlive : othersAlive;
            m_rt.set(name, alive ? now - 10 : 0xFFFFFFFEu);
        }
        // Evaluates the counters just written. The window shows the result at its next
        // DiagnosticsModules(), which the caller has to make.
        state().tick(now);
    }

    void chooseProjectAndIc(const QString &icName = QStringLiteral("Полёт.01.xml"))
    {
        // The file comes first because writing it also creates the IC folder, and a project
        // without that folder is refused with a message. The answer to the folder question must
        // likewise be queued before the call that asks it.
        writeFile(icDir() + QLatin1Char('/') + icName, icFile(QStringLiteral("Взлёт")));
        m_dialogs->pathAnswers.enqueue(projectDir());
        m_window->pBtn_clicked_OpenProjectDir();
        m_window->icselected(icDir() + QLatin1Char('/') + icName, icName);
    }

    /// Load, then the engine reports the scene loaded.
    void loadAndComplete()
    {
        // Needs a window made with the Scenelink module and an IC already chosen. Scenelink
        // becomes alive only after init has been handled, as with a real start; the pass after
        // that moves the state to pause and the last one brings the buttons and labels into line.
        // Nothing is checked here, so callers compare the state themselves.
        m_window->on_pBtn_Load_clicked();
        m_window->DiagnosticsModules(); // handles init
        liveness(true);
        m_window->DiagnosticsModules(); // load completes: pause
        m_window->DiagnosticsModules(); // handles pause
    }

    // Compares whole lines, so the journal's prefix belongs in the argument, with "E " before it
    // for an error.
    bool logged(const QString &line) const { return m_log.lines.contains(line); }

    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        // The marker keeps a file that cannot be opened from passing for an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

private slots:
    void init()
    {
        // The state is shared by all tests through orvexState(), so what an earlier test left in
        // it is dropped before anything else is set up. The journal is attached next, so that the
        // lines written while a window is built are caught too.
        state().reset();
        m_log.lines.clear();
        journal::attach(&m_log, "[ORVEX] ");
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_starter = std::make_unique<RecordingStarter>();
        // Drops the fields of the previous test's modules. Otherwise liveness() would go on
        // writing them, and the handles of the new fields would not start at 0.
        m_rt = FakeRealTime();
        // Comes last: it needs both the state after its reset and the new temporary folder.
        writeConf();
    }

    void cleanup()
    {
        // The window goes first, while the dialogs, the starter and the journal it may still use
        // exist; its destructor writes a journal line.
        delete m_window;
        // The connections window is not deleted with the main window but by a deferred delete.
        // Sending these events here finishes it inside this test instead of during the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_starter.reset();
        m_dialogs.reset();
        journal::attach(nullptr, "[ORVEX] ");
        // A translator that is deleted removes itself from the application, so a language
        // installed by one test does not change the texts the next one compares. findChildren
        // returns a list of its own, which makes deleting inside the loop possible.
        for (QTranslator *t : qApp->findChildren<QTranslator *>())
            delete t;
    }

    void constructionShowsPreinit()
    {
        makeWindow();
        // Minimum and maximum are equal: the window has a fixed size.
        QCOMPARE(m_window->minimumSize(), QSize(1100, 147));
        QCOMPARE(m_window->maximumSize(), QSize(1100, 147));
        QVERIFY(m_window->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("ORVEX"));
        QCOMPARE(state().state(), RunState::Preinit);
        QCOMPARE(button("IC_Btn")->text(), QStringLiteral("[ИС]"));
        QCOMPARE(button("projectBtn")->text(), QStringLiteral("Проект"));
        QCOMPARE(button("Work_Btn")->text(), QStringLiteral("РАБОТА"));
        QCOMPARE(label("label_3")->text(), QStringLiteral("00:00:00"));
        QCOMPARE(label("globalAppStatusLabel")->text(), QStringLiteral("-"));
        // Styles are compared with the window's own constants, so a changed colour needs no change
        // here, while the texts are spelled out and do.
        QCOMPARE(label("globalAppStatusLabel")->styleSheet(), QLatin1String(MainWindow::kNeutralStyle));
        QCOMPARE(button("IC_Btn")->styleSheet(), QLatin1String(MainWindow::kPreinitBorder));
        QVERIFY(!button("IC_Btn")->isEnabled()); // no project yet
        QVERIFY(!button("Load_Btn")->isEnabled());
        QVERIFY(!button("Work_Btn")->isEnabled());
        QCOMPARE(m_parts.viewObjectName, QStringLiteral("Главный_объект"));
        QCOMPARE(conn().count(QStringLiteral("startComplex")), 1);
        // Management, settings and tools, in this order. The third is there because makeWindow()
        // also calls installToolsMenu().
        QCOMPARE(m_window->menuBar()->actions().size(), 3);
        QCOMPARE(m_window->menuBar()->actions().at(0)->text(), QStringLiteral("&Управление"));
        QCOMPARE(m_window->menuBar()->actions().at(1)->text(), QStringLiteral("&Настройки"));
        QCOMPARE(m_window->menuBar()->actions().at(2)->text(), QStringLiteral("Инструменты"));
        QCOMPARE(findAction(m_window, QStringLiteral("&Соединения"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
        QCOMPARE(findAction(m_window, QStringLiteral("&Выход"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QVERIFY(findAction(m_window, QStringLiteral("&Русский"))->isChecked());
        QVERIFY(!findAction(m_window, QStringLiteral("&English"))->isChecked());
    }

    void journalFileTroubleIsSaidOnceAndStands()
    {
        makeWindow();
        journal::Trouble trouble;
        trouble.failing = true;
        trouble.file = QStringLiteral("/run/station/launcher.log");
        trouble.reason = QStringLiteral("No space left on device");
        // The window must exist by now: it is what takes the announcement, and the test expects
        // true for an announcement that was taken.
        QVERIFY(journal::announceTrouble(trouble));
        // Waits with the event loop running, since the box need not be open yet when
        // announceTrouble returns.
        QTRY_COMPARE(m_dialogs->calls.size(), 1);
        const DialogCall &box = m_dialogs->calls.at(0);
        QCOMPARE(box.icon, int(QMessageBox::Warning));
        QCOMPARE(box.text, journal::troubleText(trouble));
        QVERIFY(box.text.contains(trouble.reason));
        QStatusBar *strip = m_window->findChild<QStatusBar *>(QStringLiteral("statusbar"));
        QCOMPARE(strip->currentMessage(), box.text);

        // Written again: the strip says how many lines were lost, no second box.
        trouble.failing = false;
        // With failing back to false the same structure reports the recovery. Its lost count has
        // to appear in the strip, and the number of boxes has to stay at one.
        trouble.lost = 1234;
        QVERIFY(journal::announceTrouble(trouble));
        QTRY_COMPARE(strip->currentMessage(), journal::troubleText(trouble));
        QVERIFY(strip->currentMessage().contains(QStringLiteral("1234")));
        QCOMPARE(m_dialogs->calls.size(), 1);
    }

    void rememberedProject_data()
    {
        QTest::addColumn<bool>("icFolderExists");
        QTest::newRow("with IC folder") << true;
        QTest::newRow("IC folder gone") << false;
    }
    void rememberedProject()
    {
        // Without the IC folder the remembered project is not merely left unopened: its path is
        // also cleared in the settings, the button shows the general caption, and the IC button
        // stays off. The project folder itself exists in both rows, so the IC folder alone makes
        // the difference.
        QFETCH(bool, icFolderExists);
        QDir().mkpath(icFolderExists ? icDir() : projectDir());
        writeConf(QStringLiteral("<ProjectDir>%1</ProjectDir>").arg(projectDir()));
        makeWindow();
        QCOMPARE(button("projectBtn")->text(), icFolderExists ? QStringLiteral("Проект1") : QStringLiteral("Проект"));
        QCOMPARE(button("IC_Btn")->isEnabled(), icFolderExists);
        QCOMPARE(state().settings().projectDir.isEmpty(), !icFolderExists);
    }

    void toolsMenuCollectsExtensions()
    {
        FakeHost host;
        FakeExtension plotter({QStringLiteral("Просмотр данных")});
        FakeExtension scenelink({QStringLiteral("Настройки 3D cцены"), QStringLiteral("Редактор")});
        FakeExtension lookalike({QStringLiteral("Другое")});
        host.add("Plotter", &plotter);
        host.add("Scenelink", &scenelink);
        // A name that only begins like Scenelink. Its items join the menu, but engineExtension
        // below must still be the extension of the module named exactly Scenelink.
        host.add("Scenelink2", &lookalike);
        // Stored before the window is made, because the extensions are asked for while the Tools
        // menu is being built.
        state().hostObject.store(&host);
        makeWindow({QStringLiteral("Plotter"), QStringLiteral("Missing"), QStringLiteral("Scenelink"),
                    QStringLiteral("Scenelink2")});
        // A separator follows the items of Plotter and of Scenelink, none follows those of
        // Scenelink2, and Missing, which the host does not know, leaves neither an item nor a
        // separator. The window's own three items come last.
        QCOMPARE(itemTexts(m_window->toolsMenu()),
                 QStringList({QStringLiteral("Просмотр данных"), QStringLiteral("--"),
                              QStringLiteral("Настройки 3D cцены"), QStringLiteral("Редактор"), QStringLiteral("--"),
                              QStringLiteral("Другое"), QStringLiteral("Просмотр графиков"),
                              QStringLiteral("Просмотр таблиц"), QStringLiteral("Просмотр архивных данных")}));
        QCOMPARE(state().engineExtension.load(), static_cast<host::IOrvexExtension *>(&scenelink));
        QVERIFY(logged(QStringLiteral("[ORVEX] Добавлено меню для расширения Plotter")));
        QVERIFY(logged(QStringLiteral("E [ORVEX] Не удалось получить указатель на расширение Missing")));
        QCOMPARE(m_window->toolsMenu()->parent(), m_window.data());
        // ORVEX's archive item says whose archive it opens (Plotter's item of the same text says its own).
        QVERIFY(m_window->toolsMenu()->toolTipsVisible());
        QCOMPARE(m_window->toolsMenu()->actions().last()->toolTip(), QStringLiteral("Архив параметров ДД, записанный ORVEX"));
        QCOMPARE(m_window->toolsMenu()->actions().last()->statusTip(), QStringLiteral("Архив параметров ДД, записанный ORVEX"));

        // The window's own items reach the viewer.
        const QList<QAction *> items = m_window->toolsMenu()->actions();
        // Counted from the end, so the items of the extensions do not matter: with nine entries
        // these are the indexes 6, 7 and 8, for charts, tables and the archive.
        items.at(items.size() - 3)->trigger();
        items.at(items.size() - 2)->trigger();
        items.at(items.size() - 1)->trigger();
        QCOMPARE(m_parts.viewCalls, QStringList({QStringLiteral("showCharts"), QStringLiteral("showTables"),
                                                 QStringLiteral("openArchive Главный_объект")}));

        // Preinit disables the scene settings; a completed load enables them and the data view.
        m_window->handleState();
        QVERIFY(!findAction(m_window, QStringLiteral("Настройки 3D cцены"))->isEnabled());
        // Switched off by hand, so that the check below proves that Make_exchange() switches it on
        // and does not merely find it on.
        findAction(m_window, QStringLiteral("Просмотр данных"))->setEnabled(false);
        m_window->Make_exchange();
        QVERIFY(findAction(m_window, QStringLiteral("Настройки 3D cцены"))->isEnabled());
        QVERIFY(findAction(m_window, QStringLiteral("Просмотр данных"))->isEnabled());
        QCOMPARE(complex().count(QStringLiteral("sendSceneToAllStations")), 1); // the catalogue goes to the stations
        // The host and its extensions are locals of this test; the shared state must not keep
        // their address once it returns.
        state().hostObject.store(nullptr);
    }

    // The situation item shows the situation window, which goes with the main window.
    void situationItemShowsTheWindow()
    {
        // Set only while the window is built, since m_parts is shared with the tests that follow
        // and those expect the archive item to be the last in the menu.
        m_parts.withSituation = true;
        makeWindow();
        m_parts.withSituation = false;
        QCOMPARE(m_parts.situationRun, m_window->runController());
        QAction *item = m_window->toolsMenu()->actions().last();
        QCOMPARE(item->text(), QStringLiteral("Обстановка"));
        item->trigger();
        QCOMPARE(m_parts.situationCalls, QStringList({QStringLiteral("showSituation")}));
        // Deletes through the QPointer, which becomes null, so cleanup() has nothing left to
        // delete. The record is still readable because it is kept in m_parts and not in the
        // deleted double.
        delete m_window;
        QCOMPARE(m_parts.situationCalls, QStringList({QStringLiteral("showSituation"), QStringLiteral("situation gone")}));
    }

    // The whole road of one run in human's mode, with what the operator sees at each step.
    void humanModeRun()
    {
        makeWindow({QStringLiteral("Scenelink")});
        // Counts from before the first handleState(), so the single stopSendData expected after
        // Load also shows that remembering preinit sent none.
        QSignalSpy stops(m_window.data(), &MainWindow::stopSendData);
        QSignalSpy loaded(m_window.data(), &MainWindow::All_modules_loaded);
        m_window->handleState(); // first call: remembers preinit

        chooseProjectAndIc();
        QCOMPARE(button("projectBtn")->text(), QStringLiteral("Проект1"));
        QCOMPARE(button("IC_Btn")->text(), QStringLiteral("Полёт"));
        QVERIFY(button("Load_Btn")->isEnabled());
        QCOMPARE(state().icPath(), icDir() + QStringLiteral("/Полёт.01.xml"));
        QVERIFY(m_window->loadPending());

        // Scenelink still alive from an earlier scene does not complete a load in preinit.
        liveness(true);
        m_window->DiagnosticsModules();
        QCOMPARE(state().state(), RunState::Preinit);
        QVERIFY(button("IC_Btn")->isEnabled());
        QVERIFY(button("Load_Btn")->isEnabled());
        // Scenelink has to be silent again before Load. Otherwise it would count as loaded without
        // the engine having started anew, and the yellow picture checked below would not be shown.
        liveness(false);

        // Load: init.
        m_window->on_pBtn_Load_clicked();
        QCOMPARE(state().state(), RunState::Init);
        QCOMPARE(state().mode(), 1);
        QVERIFY(m_window->humanMode());
        QVERIFY(logged(QStringLiteral("[ORVEX] Начало работы в режиме Человек (human's mode)")));
        // Only the last two calls are compared: the programs are restarted first and the station
        // panels reset after that, with nothing behind them.
        QCOMPARE(complex().calls.mid(complex().calls.size() - 2),
                 QStringList({QStringLiteral("restartAllPrograms"), QStringLiteral("resetStationPanels")}));
        // A starting count, so the check is for exactly one more request and does not depend on
        // how many the window made earlier.
        const int ddRequests = complex().count(QStringLiteral("startDdExchange"));
        m_window->DiagnosticsModules();
        QVERIFY(!button("Load_Btn")->isEnabled());
        QVERIFY(!button("projectBtn")->isEnabled());
        QVERIFY(!button("IC_Btn")->isEnabled());
        QVERIFY(!button("Work_Btn")->isEnabled());
        QCOMPARE(button("IC_Btn")->styleSheet(), QLatin1String(MainWindow::kLoadedBorder));
        QCOMPARE(label("globalAppStatusLabel")->text(), QStringLiteral("-"));
        QCOMPARE(complex().count(QStringLiteral("startDdExchange")), ddRequests + 1);
        QCOMPARE(conn().synchroEnabled.last(), false);
        QCOMPARE(stops.count(), 1);
        QVERIFY(!complex().sending);
        QVERIFY(logged(QStringLiteral("[ORVEX] Изменение на состояние init было обработано")));
        // Yellow, as the connections are in order but Scenelink is still silent. Pictures are
        // compared as images because QPixmap offers no comparison by content.
        QCOMPARE(label("globalDiagnosticsLabel")->pixmap(Qt::ReturnByValue).toImage(),
                 QPixmap(QStringLiteral(":/img/yCer.png")).toImage());

        // The engine has loaded: pause, the clock's time marks the fresh IC.
        liveness(true);
        // This pass finds Scenelink alive in init and completes the load: the signal goes out
        // once, the state becomes pause and modelTime becomes -1. The buttons follow only with the
        // next pass, which handles pause and takes modelTime to 0.
        m_window->DiagnosticsModules();
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(state().state(), RunState::Pause);
        QCOMPARE(state().modelTime.load(), -1);
        QVERIFY(!m_window->loadPending());
        QVERIFY(logged(QStringLiteral("[ORVEX] Scenelink загрузился")));
        QCOMPARE(label("globalDiagnosticsLabel")->pixmap(Qt::ReturnByValue).toImage(),
                 QPixmap(QStringLiteral(":/img/gCercle4(75pix).png")).toImage());
        m_window->DiagnosticsModules();
        QCOMPARE(state().modelTime.load(), 0);
        QVERIFY(button("Work_Btn")->isEnabled());
        QVERIFY(button("Load_Btn")->isEnabled());
        QVERIFY(button("projectBtn")->isEnabled());
        QCOMPARE(label("globalAppStatusLabel")->text(), QStringLiteral("ПАУЗА"));
        QCOMPARE(label("globalAppStatusLabel")->styleSheet(), QLatin1String(MainWindow::kNeutralStyle));
        QCOMPARE(button("Work_Btn")->text(), QStringLiteral("РАБОТА"));
        QVERIFY(complex().sending);
        QVERIFY(!m_window->clockRunning());
        QVERIFY(logged(QStringLiteral("[ORVEX] Изменение на состояние pause было обработано")));

        // Work: run. The visible change follows at the next step.
        button("Work_Btn")->click();
        // The click changes the state at once, but the label still says pause until
        // DiagnosticsModules() handles the change. A check of the window without that pass would
        // see the old state.
        QCOMPARE(state().state(), RunState::Run);
        QCOMPARE(label("globalAppStatusLabel")->text(), QStringLiteral("ПАУЗА"));
        m_window->DiagnosticsModules();
        QCOMPARE(label("globalAppStatusLabel")->text(), QStringLiteral("РАБОТА"));
        QCOMPARE(label("globalAppStatusLabel")->styleSheet(), QLatin1String(MainWindow::kRunStyle));
        QCOMPARE(button("Work_Btn")->text(), QStringLiteral("ПАУЗА"));
        QVERIFY(button("Work_Btn")->isEnabled());
        QVERIFY(!button("Load_Btn")->isEnabled());
        QVERIFY(!button("projectBtn")->isEnabled());
        QVERIFY(m_window->clockRunning());
        QVERIFY(complex().sending);
        QVERIFY(logged(QStringLiteral("[ORVEX] Изменение на состояние run было обработано")));
        // 3723000 ms are 3723 s: 3600 for one hour, 120 for two minutes and 3 seconds, so
        // 01:02:03. The test waits for the running clock to show it and does not call
        // IncrementClock() itself.
        state().modelTime.store(3723000);
        QTRY_COMPARE_WITH_TIMEOUT(label("label_3")->text(), QStringLiteral("01:02:03"), 20000);

        // Unchanged run: nothing is redone.
        button("Work_Btn")->setText(QStringLiteral("x"));
        // The button's text was replaced by a mark. Had handleState() handled run a second time,
        // it would have written the proper caption over it.
        m_window->handleState();
        QCOMPARE(button("Work_Btn")->text(), QStringLiteral("x"));

        // Work again: pause, the clock stops and keeps its time.
        button("Work_Btn")->click();
        m_window->DiagnosticsModules();
        QCOMPARE(state().state(), RunState::Pause);
        QVERIFY(!m_window->clockRunning());
        QCOMPARE(label("label_3")->text(), QStringLiteral("01:02:03"));
        QCOMPARE(button("Work_Btn")->text(), QStringLiteral("РАБОТА"));

        // Back to run, then a new IC while running: pause, then preinit; the next step resets.
        button("Work_Btn")->click();
        m_window->DiagnosticsModules();
        // Starting counts again: stopSendData was already sent at init, and only what the new IC
        // causes is of interest.
        const int stopsBefore = stops.count();
        const int stopPrograms = complex().count(QStringLiteral("stopAllPrograms"));
        writeFile(icDir() + QStringLiteral("/Второй.xml"), icFile(QStringLiteral("Посадка")));
        // Choosing an IC during a run moves the state, the path and the clock display at once.
        // What concerns the stations, stopping the data and the programs, waits for the next
        // DiagnosticsModules(), as the counts after it show.
        m_window->icselected(icDir() + QStringLiteral("/Второй.xml"), QStringLiteral("Второй.xml"));
        QCOMPARE(state().state(), RunState::Preinit);
        QCOMPARE(state().icPath(), icDir() + QStringLiteral("/Второй.xml"));
        QCOMPARE(label("label_3")->text(), QStringLiteral("00:00:00"));
        m_window->DiagnosticsModules();
        QCOMPARE(stops.count(), stopsBefore + 1);
        QVERIFY(!complex().sending);
        QCOMPARE(complex().count(QStringLiteral("stopAllPrograms")), stopPrograms + 1);
        QVERIFY(!button("Work_Btn")->isEnabled());
        QCOMPARE(button("Work_Btn")->text(), QStringLiteral("РАБОТА"));
        QCOMPARE(label("globalAppStatusLabel")->text(), QStringLiteral("-"));
        QCOMPARE(button("IC_Btn")->styleSheet(), QLatin1String(MainWindow::kPreinitBorder));
        QVERIFY(button("projectBtn")->isEnabled());
        QVERIFY(button("Load_Btn")->isEnabled());
        QVERIFY(!m_window->clockRunning());
        QVERIFY(logged(QStringLiteral("[ORVEX] Изменение на состояние preinit было обработано")));
    }

    void protocolModeRun()
    {
        FakeHost host;
        FakeExtension scenelink({});
        host.add("Scenelink", &scenelink);
        // Must be stored before makeWindow(), which fetches the Scenelink extension that later
        // gets the object's parameters.
        state().hostObject.store(&host);
        makeWindow({QStringLiteral("Scenelink")});
        // The number of DD partners decides the mode, and Load fixes it: one partner gives the
        // protocol mode (0), none gives human's mode (1). It therefore has to be set before
        // loadAndComplete().
        complex().ddCount = 1;
        m_window->handleState();
        chooseProjectAndIc();
        loadAndComplete();
        QCOMPARE(state().mode(), 0);
        QVERIFY(!m_window->humanMode());
        QVERIFY(logged(QStringLiteral("[ORVEX] Начало работы в режиме Протоколы (protocol's mode)")));
        QCOMPARE(state().state(), RunState::Pause);
        QVERIFY(!button("Work_Btn")->isEnabled());

        // Before any packet the state word reads 3: pause stays.
        QCOMPARE(m_window->protocolState(), 3);
        emit complex().stationsChanged();
        QCOMPARE(state().state(), RunState::Pause);

        C1_PEVM_DD::kpm_pack packet{};
        packet.time = 12.5;
        // Six or more different values in rising order make a swapped or shifted parameter
        // visible: the call recorded below must read 1 2 3 4 5 6.
        for (int i = 0; i < C1_PEVM_DD::kParameterCount; ++i)
            packet.params[i] = i + 1;
        packet.kpmState = 3;
        // Calls the window directly, past the signal. The viewer's record shows the difference: it
        // holds one handleKPM after the signal below, and none from this call.
        m_window->handleKpm(packet);
        QCOMPARE(state().state(), RunState::Pause);
        QCOMPARE(state().ddTime(), 12.5);
        QVERIFY(scenelink.calls.filter(QStringLiteral("SetObjectParams")).isEmpty()); // not in pause

        packet.kpmState = 0;
        emit complex().ddPacket(packet); // the way packets arrive
        QCOMPARE(state().state(), RunState::Run);
        QVERIFY(logged(QStringLiteral("[ORVEX] Протоколы изменили состояние на: run")));
        QCOMPARE(m_parts.viewCalls.filter(QStringLiteral("handleKPM")).size(), 1);
        m_window->DiagnosticsModules();
        QVERIFY(!button("Work_Btn")->isEnabled());
        QCOMPARE(label("globalAppStatusLabel")->text(), QStringLiteral("РАБОТА"));
        button("Work_Btn")->click(); // disabled: no effect
        QCOMPARE(state().state(), RunState::Run);

        m_window->handleKpm(packet);
        // Two packets with word 0 have come by now, yet a single call is expected: the packet that
        // turns pause into run and the one after it do not both pass the parameters on. The object
        // name is the one the viewer was created with.
        QCOMPARE(scenelink.calls.filter(QStringLiteral("SetObjectParams")),
                 QStringList({QStringLiteral("SetObjectParams Главный_объект 1 2 3 4 5 6")}));

        packet.kpmState = 3;
        m_window->handleKpm(packet);
        QCOMPARE(state().state(), RunState::Pause);
        QVERIFY(logged(QStringLiteral("[ORVEX] Протоколы изменили состояние на: pause")));
        state().hostObject.store(nullptr);
    }

    void protocolCheck_data()
    {
        QTest::addColumn<bool>("protocolMode");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("after");
        // The states travel as plain numbers, because int needs no registration as a test column
        // and a failed comparison prints it.
        const int preinit = int(RunState::Preinit), init = int(RunState::Init), pause = int(RunState::Pause),
                  run = int(RunState::Run);
        // Columns are mode, state before, protocol word, state after. In protocol mode word 3
        // means pause and the other words tried, 0, 1 and 7, mean run. The word moves the state
        // only between pause and run: init and preinit stay as they are, and in human's mode
        // nothing moves.
        QTest::newRow("protocol pause, word 0") << true << pause << 0 << run;
        QTest::newRow("protocol pause, word 7") << true << pause << 7 << run;
        QTest::newRow("protocol pause, word 3") << true << pause << 3 << pause;
        QTest::newRow("protocol run, word 3") << true << run << 3 << pause;
        QTest::newRow("protocol run, word 1") << true << run << 1 << run;
        QTest::newRow("protocol init, word 0") << true << init << 0 << init;
        QTest::newRow("protocol preinit, word 0") << true << preinit << 0 << preinit;
        QTest::newRow("human pause, word 0") << false << pause << 0 << pause;
        QTest::newRow("human run, word 3") << false << run << 3 << run;
    }
    void protocolCheck()
    {
        QFETCH(bool, protocolMode);
        QFETCH(int, before);
        QFETCH(int, word);
        QFETCH(int, after);
        makeWindow();
        complex().ddCount = protocolMode ? 1 : 0;
        // Comes after ddCount, which it reads, and before setState(), since Load itself changes
        // the state and would spoil the starting point of the row.
        m_window->on_pBtn_Load_clicked(); // fixes the mode
        state().setState(RunState(before));
        C1_PEVM_DD::kpm_pack packet{};
        packet.kpmState = word;
        m_window->handleKpm(packet);
        QCOMPARE(int(state().state()), after);
        // The same check runs when the station table changes.
        state().setState(RunState(before));
        // The state was put back first, as handleKpm() may have moved it. The signal carries no
        // word, so the result rests on the one the window kept from the packet above.
        emit complex().stationsChanged();
        QCOMPARE(int(state().state()), after);
    }

    void stationStateGoesToDd()
    {
        makeWindow();
        int emitted = 0;
        // The comparison inside the lambda leaves only the lambda when it fails; the counter shows
        // that it was reached at all, and only once.
        connect(m_window.data(), &MainWindow::generalICready, this, [&](C1_IC::IC &ic) {
            ++emitted;
            QCOMPARE(ic.IC_Got, uint16_t(1));
        });
        // The third value is the icId that is read back below as 3. It differs from its
        // neighbours, so a mix-up with another field would be noticed.
        complex().stationState = C1_IC::IC{C1_IC::kPacketId, 14, 3, 1, 1, 0, 1};
        emit complex().stationsChanged();
        QCOMPARE(emitted, 1);
        QCOMPARE(m_window->generalIC().IC_AO, uint16_t(1));
        QCOMPARE(m_window->generalIC().icId, uint16_t(3));
        // One change of the station table sends one state: the signal, the stored generalIC and
        // the datagram must agree.
        QCOMPARE(complex().sentStationStates.size(), 1); // the DD partner's status datagram carries it
        QCOMPARE(complex().sentStationStates.first().IC_AO, uint16_t(1));
    }

    void clock_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("shown");
        // The display is whole seconds of modelTime, cut and not rounded, so 999 ms still show
        // zero and 86399999 ms still show 23:59:59. The marker -1 of a freshly loaded IC also
        // shows zero.
        QTest::newRow("start") << 0 << "00:00:00";
        QTest::newRow("fresh IC marker") << -1 << "00:00:00";
        QTest::newRow("under a second") << 999 << "00:00:00";
        QTest::newRow("one of each") << 3661000 << "01:01:01";
        QTest::newRow("last second of a day") << 86399999 << "23:59:59";
        // The hours start again after a day: 90000000 ms are 25 hours and show as 01:00:00.
        QTest::newRow("25 hours") << 90000000 << "01:00:00";
        // The largest int: 2147483 whole seconds, less 24 days of 86400, leave 73883, which is 20
        // hours, 31 minutes and 23 seconds.
        QTest::newRow("largest time") << 2147483647 << "20:31:23";
    }
    void clock()
    {
        QFETCH(int, ms);
        QFETCH(QString, shown);
        makeWindow();
        state().modelTime.store(ms);
        // Called by hand: no run has been started, so the clock is not running and would not
        // update the label.
        m_window->IncrementClock();
        QCOMPARE(label("label_3")->text(), shown);
    }

    void indicators_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("picture");
        QTest::newRow("inactive") << 0 << ":/img/greyCer(20pix).png";
        QTest::newRow("warning") << 1 << ":/img/yCer20.png";
        QTest::newRow("error") << 2 << ":/img/RedCer(20pix).png";
        QTest::newRow("ok") << 3 << ":/img/greenCercle(20pix).png";
        // A number with no picture of its own must leave the label empty and not show the picture
        // of some other state.
        QTest::newRow("unknown") << 9 << "";
    }
    void indicators()
    {
        QFETCH(int, value);
        QFETCH(QString, picture);
        makeWindow();
        // Both lights get the same value and are checked in one loop, so they must use the same
        // pictures. The hint contains the number, which makes its text different in each row.
        complex().diagnosis.rls = GlobalDiagnosticState(value);
        complex().diagnosis.dd = GlobalDiagnosticState(value);
        complex().diagnosis.ddHint = QStringLiteral("Партнёр ДД: %1").arg(value);
        m_window->DiagnosticsModules();
        for (const char *name : {"rlsStateLabel", "ddStateLabel"}) {
            // ReturnByValue selects the overload that returns a pixmap and not a pointer. An empty
            // label then gives a null pixmap, which is what the unknown value expects.
            const QPixmap shown = label(name)->pixmap(Qt::ReturnByValue);
            if (picture.isEmpty())
                QVERIFY(shown.isNull());
            else
                QCOMPARE(shown.toImage(), QPixmap(picture).toImage());
        }
        // The DD light says why it is as it is.
        QCOMPARE(label("ddStateLabel")->toolTip(), complex().diagnosis.ddHint);
    }

    void unchangedIndicatorsAreLeftAlone()
    {
        // The indicators are rendered again with every datagram: one that did not change is not
        // set anew (no new picture to lay out, no new tooltip).
        makeWindow({QStringLiteral("Scenelink"), QStringLiteral("Plotter")});
        // Gives each of the three watched labels something definite to show, so a repeated setting
        // would have a picture or tooltip to set. The first pass below is allowed to change them;
        // counting starts after it.
        complex().diagnosis.rls = GlobalDiagnosticState::Ok;
        complex().diagnosis.dd = GlobalDiagnosticState::Error;
        complex().diagnosis.ddHint = QStringLiteral("Партнёр ДД молчит");
        complex().diagnosis.healthy = false;
        liveness(true, true);
        m_window->DiagnosticsModules();
        // Delivers the layout requests still posted from building the window and from the first
        // pass. Left in the queue, they would be counted later as if an unchanged pass had caused
        // them.
        QCoreApplication::processEvents();
        int touched = 0;
        struct Counter : QObject {
            int *count = nullptr;
            // Returns false so the events still reach the widgets: the filter counts and does not
            // hold anything back.
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::ToolTipChange || event->type() == QEvent::LayoutRequest)
                    ++*count;
                return false;
            }
        } counter;
        counter.count = &touched;
        for (const char *name : {"rlsStateLabel", "ddStateLabel", "globalDiagnosticsLabel"}) {
            label(name)->installEventFilter(&counter);
            // A label that gets a new picture asks its parent for a new layout, so the
            // LayoutRequest arrives there. If labels share a parent this does no harm, because
            // installing the same filter again does not make it run twice.
            label(name)->parentWidget()->installEventFilter(&counter);
        }
        for (int i = 0; i < 5; ++i) {
            m_window->DiagnosticsModules();
            // Layout requests are posted, not sent, so without this the count could stay at zero
            // although pictures were set again.
            QCoreApplication::processEvents();
        }
        QCOMPARE(touched, 0);
        QCOMPARE(label("ddStateLabel")->pixmap(Qt::ReturnByValue).toImage(),
                 QPixmap(QStringLiteral(":/img/RedCer(20pix).png")).toImage());
        QCOMPARE(label("ddStateLabel")->toolTip(), complex().diagnosis.ddHint);
        // A change is shown.
        complex().diagnosis.dd = GlobalDiagnosticState::Ok;
        // The counterpart to the check above: leaving unchanged lights alone must not go as far as
        // missing a real change.
        m_window->DiagnosticsModules();
        QCOMPARE(label("ddStateLabel")->pixmap(Qt::ReturnByValue).toImage(),
                 QPixmap(QStringLiteral(":/img/greenCercle(20pix).png")).toImage());
    }

    void globalIndicator_data()
    {
        QTest::addColumn<bool>("connectionsOk");
        QTest::addColumn<bool>("allAlive");
        QTest::addColumn<QString>("picture");
        // A connection fault comes before liveness: the light is red although the modules are
        // alive. Only with the connections in order do the modules decide between green and
        // yellow.
        QTest::newRow("connection fault") << false << true << ":/img/RedCer(75pix).png";
        QTest::newRow("all alive") << true << true << ":/img/gCercle4(75pix).png";
        QTest::newRow("one silent") << true << false << ":/img/yCer.png";
    }
    void globalIndicator()
    {
        QFETCH(bool, connectionsOk);
        QFETCH(bool, allAlive);
        QFETCH(QString, picture);
        makeWindow({QStringLiteral("Scenelink"), QStringLiteral("Plotter")});
        complex().diagnosis.healthy = connectionsOk;
        // Scenelink stays alive in each row, so in the last one it is the silent Plotter alone
        // that turns the light yellow.
        liveness(true, allAlive);
        m_window->DiagnosticsModules();
        QCOMPARE(label("globalDiagnosticsLabel")->pixmap(Qt::ReturnByValue).toImage(), QPixmap(picture).toImage());
    }

    void emptyLivenessKeepsPicture()
    {
        makeWindow();
        // With modules present this fault gives the red light, as globalIndicator checks. Without
        // liveness fields the picture from construction stays, so the fault does not show here.
        complex().diagnosis.healthy = false;
        m_window->DiagnosticsModules();
        QCOMPARE(label("globalDiagnosticsLabel")->pixmap(Qt::ReturnByValue).toImage(),
                 QPixmap(QStringLiteral(":/img/gCer.png")).toImage());
    }

    void projectChoice()
    {
        makeWindow();
        QDir().mkpath(projectDir()); // no IC folder yet

        // No answer is queued, which the scripted dialogs treat as a cancelled folder question.
        m_window->pBtn_clicked_OpenProjectDir(); // cancelled
        QCOMPARE(m_dialogs->calls.last().kind, QStringLiteral("directory"));
        QCOMPARE(m_dialogs->calls.last().title, QStringLiteral("Выберите папку проекта"));
        QCOMPARE(button("projectBtn")->text(), QStringLiteral("Проект"));

        m_dialogs->pathAnswers.enqueue(m_dir->filePath(QStringLiteral("нет такой")));
        m_window->pBtn_clicked_OpenProjectDir(); // folder does not exist
        // Two folder questions and no message: a path that does not exist is dropped silently,
        // while an existing folder without IC, tried next, is explained to the operator.
        QCOMPARE(m_dialogs->calls.size(), 2);

        m_dialogs->pathAnswers.enqueue(projectDir());
        m_window->pBtn_clicked_OpenProjectDir();
        QCOMPARE(m_dialogs->calls.last().kind, QStringLiteral("message"));
        QCOMPARE(m_dialogs->calls.last().icon, int(QMessageBox::Critical));
        QCOMPARE(m_dialogs->calls.last().title, QStringLiteral("Отсутствует папка исходных состояний"));
        QCOMPARE(m_dialogs->calls.last().text,
                 QStringLiteral("В выбранной папке проекта нет папки IC. Создайте ее и положите туда "
                                "исходные состояния для загрузки."));
        // The refused folder must not be remembered either, or the next start would try it again.
        QVERIFY(state().settings().projectDir.isEmpty());

        // A running project: a new one takes the state to preinit at once, icPath stays.
        QDir().mkpath(icDir());
        chooseProjectAndIc();
        loadAndComplete();
        button("Work_Btn")->click();
        const QString oldIc = state().icPath();
        const QString second = m_dir->filePath(QStringLiteral("Второй/проект"));
        QDir().mkpath(second + QStringLiteral("/IC"));
        // The path is given with a slash at the end. It is stored without it, as the saved file
        // shows, and the button gets the last folder's name, "проект", which would be empty if it
        // were cut after the last slash.
        m_dialogs->pathAnswers.enqueue(second + QLatin1Char('/'));
        m_window->pBtn_clicked_OpenProjectDir();
        QCOMPARE(state().state(), RunState::Preinit);
        QCOMPARE(state().icPath(), oldIc);
        QCOMPARE(button("projectBtn")->text(), QStringLiteral("проект"));
        QCOMPARE(button("IC_Btn")->text(), QStringLiteral("[ИС]"));
        // The new project's files are to be checked for changes at once, and nothing may be asked
        // of the complex after that.
        QCOMPARE(complex().calls.last(), QStringLiteral("startChangeCheck(-1)"));
        QFile conf(state().settings().filePath());
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(conf.readAll()).contains(QStringLiteral("<ProjectDir>%1</ProjectDir>").arg(second)));
        m_window->DiagnosticsModules();
        // In preinit with a project chosen, Load would be allowed, but it also needs a chosen IC.
        // The IC button is on, since that is where the operator goes next.
        QVERIFY(!button("Load_Btn")->isEnabled()); // the placeholder is back
        QVERIFY(button("IC_Btn")->isEnabled());
    }

    void icMenu()
    {
        makeWindow();
        m_window->onICbuttoonClicked(); // no project: nothing
        QVERIFY(!m_window->icMenu());

        QDir().mkpath(icDir());
        m_dialogs->pathAnswers.enqueue(projectDir());
        m_window->pBtn_clicked_OpenProjectDir();
        m_window->onICbuttoonClicked();
        QVERIFY(m_window->icMenu());
        // An empty folder gives one item that only informs; triggering it below must leave the
        // button's placeholder in place.
        QCOMPARE(itemTexts(m_window->icMenu()), QStringList({QStringLiteral("[Нет исходных состояний]")}));
        m_window->icMenu()->actions().first()->trigger();
        QCOMPARE(button("IC_Btn")->text(), QStringLiteral("[ИС]"));

        // The menu and the button show the name up to its first dot, here "Альфа", while icPath
        // keeps the full "Альфа.v2.xml", as the end of this test checks.
        writeFile(icDir() + QStringLiteral("/Альфа.v2.xml"), icFile(QStringLiteral("Первое")));
        writeFile(icDir() + QStringLiteral("/Битый.xml"), "<Scene><Pipeline>");
        writeFile(icDir() + QStringLiteral("/notes.txt"), "not an IC");
        // A folder with a fitting name, like the text file above, must not appear among the IC
        // files.
        QDir().mkpath(icDir() + QStringLiteral("/folder.xml"));
        // Opened once before R&D.xml exists and again after, so the second menu has to be built
        // from the folder anew and not be taken from the first.
        m_window->onICbuttoonClicked();
        writeFile(icDir() + QStringLiteral("/R&D.xml"), icFile(QStringLiteral("R&amp;D полигон &amp; море")));
        m_window->onICbuttoonClicked();
        QStringList texts = itemTexts(m_window->icMenu());
        // Sorted before comparing, because this test is about the texts and not about their order.
        texts.sort();
        // "&" is escaped: the menu shows it as written, with no accelerator.
        QCOMPARE(texts, QStringList({QStringLiteral("R&&D - R&&D полигон && море"), QStringLiteral("Альфа - Первое"),
                                     QStringLiteral("Битый - Некорректный файл")}));
        // iconText() is the text without accelerator marks, so "&&" becomes a single "&". This is
        // how the operator sees the item.
        for (QAction *a : m_window->icMenu()->actions())
            if (a->text().startsWith(QStringLiteral("R&&D")))
                QCOMPARE(a->iconText(), QStringLiteral("R&D - R&D полигон & море"));
        removeIcFile(icDir() + QStringLiteral("/R&D.xml"));
        m_window->onICbuttoonClicked();
        texts = itemTexts(m_window->icMenu());
        texts.sort();
        QCOMPARE(texts, QStringList({QStringLiteral("Альфа - Первое"), QStringLiteral("Битый - Некорректный файл")}));
        // A file whose description cannot be read is listed but cannot be chosen.
        for (QAction *a : m_window->icMenu()->actions())
            QCOMPARE(a->isEnabled(), !a->text().startsWith(QStringLiteral("Битый")));
        for (QAction *a : m_window->icMenu()->actions())
            if (a->text().startsWith(QStringLiteral("Альфа")))
                a->trigger();
        QCOMPARE(button("IC_Btn")->text(), QStringLiteral("Альфа"));
        QCOMPARE(state().icPath(), icDir() + QStringLiteral("/Альфа.v2.xml"));
    }

    // A large IC file nobody has read yet: the menu opens without reading it, its item shows it
    // as being read and is off, then shows the description and is on once the worker read it.
    void icMenuLargeFilePending()
    {
        makeWindow();
        QDir().mkpath(icDir());
        m_dialogs->pathAnswers.enqueue(projectDir());
        m_window->pBtn_clicked_OpenProjectDir();
        QByteArray scene = icFile(QStringLiteral("Большое"));
        // The place just before the closing tag of the scene: the objects go in there, so the
        // enlarged file is still well-formed and its description stays at the front.
        const int end = scene.lastIndexOf("</");
        QByteArray objects;
        // Grows past 4 MiB (4 << 20 bytes), which makes the file one that is left to the worker
        // and not read while the menu opens.
        while (objects.size() < (4 << 20))
            objects += "<Object ItemHeader=\"Объект\"><Position><X>1</X><Y>2</Y><Z>3</Z></Position></Object>\n";
        scene.insert(end, objects);
        writeFile(icDir() + QStringLiteral("/Большое.xml"), scene);
        m_window->onICbuttoonClicked();
        QCOMPARE(itemTexts(m_window->icMenu()), QStringList({QStringLiteral("Большое - Чтение…")}));
        QVERIFY(!m_window->icMenu()->actions().first()->isEnabled());
        // The menu is not opened again: the same items have to change while it stands. The wait
        // runs the event loop and allows 30 seconds for the reading.
        QTRY_COMPARE_WITH_TIMEOUT(itemTexts(m_window->icMenu()), QStringList({QStringLiteral("Большое - Большое")}), 30000);
        QVERIFY(m_window->icMenu()->actions().first()->isEnabled());
    }

    // The chosen IC's file goes: deleted in the IC list, or from outside and then Load pressed, or
    // from outside during a loaded run. The choice is dropped (placeholder, Load off, a status
    // message); a Load is refused at once, with no program restarted and no load started; a
    // loaded scene keeps its state.
    void chosenIcFileGone_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("deleted in the IC list") << "list";
        QTest::newRow("removed, then Load") << "load";
        QTest::newRow("removed while paused") << "paused";
    }
    void chosenIcFileGone()
    {
        QFETCH(QString, how);
        makeWindow({QStringLiteral("Scenelink")});
        QDir().mkpath(icDir());
        // A second IC that stays, needed at the end to show that a new choice lifts the refusal.
        writeFile(icDir() + QStringLiteral("/Другое.xml"), icFile(QStringLiteral("Другое")));
        chooseProjectAndIc();
        const QString chosen = icDir() + QStringLiteral("/Полёт.01.xml");
        // Handles preinit, so that Load is on before the file goes; without it the checks that
        // Load is off afterwards would prove little.
        m_window->DiagnosticsModules();
        if (how == QLatin1String("paused")) {
            loadAndComplete();
            QCOMPARE(state().state(), RunState::Pause);
        }
        QVERIFY(button("Load_Btn")->isEnabled());
        // The paused row has just restarted programs for its load. Clearing the record makes the
        // checks below speak only of what happens after the file is gone.
        complex().calls.clear();

        if (how == QLatin1String("list")) {
            // In this row the deletion in the list drops the choice by itself: no
            // DiagnosticsModules() comes between it and the checks. In the paused row it is that
            // pass which notices the missing file, and in the load row it is Load.
            m_window->ICWindow();
            QTableWidget *table = m_window->icWindow()->table();
            for (int row = 0; row < table->rowCount(); ++row)
                if (table->item(row, 0)->text().startsWith(QStringLiteral("Полёт.01.xml")))
                    table->selectRow(row);
            m_window->icWindow()->DelBtnClicked(); // answered Ok
            QVERIFY(!QFile::exists(chosen));
        } else {
            removeIcFile(chosen);
            if (how == QLatin1String("load"))
                m_window->on_pBtn_Load_clicked();
            else
                m_window->DiagnosticsModules();
        }

        QCOMPARE(button("IC_Btn")->text(), QStringLiteral("[ИС]"));
        QVERIFY(!button("Load_Btn")->isEnabled());
        QVERIFY(!m_window->loadPending());
        // The file's name is told in full here, although the button shows it only up to the first
        // dot.
        QCOMPARE(m_window->statusBar()->currentMessage(),
                 QStringLiteral("Файл исходного состояния Полёт.01.xml удалён: выберите другое исходное состояние."));
        QVERIFY(logged(QStringLiteral("[ORVEX] Файл выбранного исходного состояния удалён, выбор снят: ") + chosen));
        if (how == QLatin1String("load")) {
            QCOMPARE(m_dialogs->calls.last().icon, int(QMessageBox::Warning));
            QCOMPARE(m_dialogs->calls.last().title, QStringLiteral("Загрузка"));
            QCOMPARE(m_dialogs->calls.last().text,
                     QStringLiteral("Файл исходного состояния %1 не найден: загрузка не начата. Выберите другое "
                                    "исходное состояние.")
                         .arg(QDir::toNativeSeparators(chosen)));
        }
        m_window->DiagnosticsModules();
        // A pass after the loss must not change the state: a loaded scene remains in pause, the
        // other rows remain in preinit.
        QCOMPARE(state().state(), how == QLatin1String("paused") ? RunState::Pause : RunState::Preinit);
        QVERIFY(!complex().calls.contains(QStringLiteral("restartAllPrograms")));
        QVERIFY(!complex().calls.contains(QStringLiteral("stopAllPrograms")));
        QVERIFY(!button("Load_Btn")->isEnabled());
        if (how == QLatin1String("paused")) {
            QVERIFY(button("Work_Btn")->isEnabled()); // the loaded scene still runs
            // Goes through run and back because pause normally switches Load on. With the choice
            // dropped it must stay off there, while Work goes on working.
            for (RunState next : {RunState::Run, RunState::Pause}) {
                button("Work_Btn")->click();
                m_window->DiagnosticsModules();
                QCOMPARE(state().state(), next);
                QVERIFY(!button("Load_Btn")->isEnabled()); // also once back in pause
            }
        }

        // Another IC: Load again, the message gone.
        m_window->icselected(icDir() + QStringLiteral("/Другое.xml"), QStringLiteral("Другое.xml"));
        m_window->DiagnosticsModules();
        QVERIFY(button("Load_Btn")->isEnabled());
        QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
    }

    void icPathLimit_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("filler");
        QTest::addColumn<int>("characters"); // the limit the message names
        // The limit is 255 bytes of the path in the local 8-bit encoding, not characters. The last
        // column is not looked at in an accepted row.
        QTest::newRow("255 bytes") << 255 << true << "a" << 0;
        // A Cyrillic letter is two bytes in UTF-8 (Linux), one in Windows-1251 (the stations).
        const bool twoByteLetters = QStringLiteral("ж").toLocal8Bit().size() == 2;
        // In UTF-8 the prefix "/ж/" takes 4 bytes and leaves 252 for "a": 255 characters in 256
        // bytes, so 254 is the most that would fit. With one byte a letter it is 256 characters
        // against 255.
        QTest::newRow("256 bytes") << 256 << false << "a" << (twoByteLetters ? 254 : 255);
        // In UTF-8 the 252 bytes behind the prefix hold 126 letters, which makes 129 characters.
        // One letter less gives 254 bytes and fits, hence 128.
        QTest::newRow("256 bytes of Cyrillic") << 256 << false << "ж" << (twoByteLetters ? 128 : 255);
    }
    void icPathLimit()
    {
        QFETCH(int, bytes);
        QFETCH(bool, accepted);
        QFETCH(QString, filler);
        QFETCH(int, characters);
        makeWindow();
        // A path and a state that a refused choice must leave alone. An accepted one replaces the
        // path and takes pause to preinit, so either result can be told from no action.
        state().setIcPath(QStringLiteral("/old.xml"));
        state().setState(RunState::Pause);
        // Two-byte letters count twice in the 8-bit field.
        const QString prefix = QStringLiteral("/ж/");
        const int fill = (bytes - prefix.toLocal8Bit().size()) / filler.toLocal8Bit().size();
        const QString path = prefix + filler.repeated(fill);
        // Checks the test's own sum: the division must come out even for the path to have exactly
        // the number of bytes the row names.
        QCOMPARE(path.toLocal8Bit().size(), bytes);
        m_window->icselected(path, QStringLiteral("a.xml"));
        QCOMPARE(state().icPath(), accepted ? path : QStringLiteral("/old.xml"));
        QCOMPARE(state().state(), accepted ? RunState::Preinit : RunState::Pause);
        QCOMPARE(m_dialogs->calls.size(), accepted ? 0 : 1);
        if (!accepted) {
            QCOMPARE(m_dialogs->calls.first().icon, int(QMessageBox::Critical));
            QCOMPARE(m_dialogs->calls.first().title, QStringLiteral("Длинна строки"));
            // The limit is told in characters of this path, which is what the text says.
            QCOMPARE(m_dialogs->calls.first().text,
                     QStringLiteral("Путь к ИС содержит слишком много символов (больше %1).").arg(characters));
            // The number in the message must be one this path really exceeds, or the text would
            // contradict itself.
            QVERIFY(path.size() > characters);
            QVERIFY(!m_window->loadPending());
        }
    }

    void loadAsksAboutChanges_data()
    {
        QTest::addColumn<bool>("unsynchronised");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("syncs");
        // Columns are: copies differ, answer, load starts, synchronisation starts. The answers are
        // button indexes: 0 synchronises first, 1 goes on without, 2 cancels.
        QTest::newRow("all copies good") << false << 0 << true << false;
        QTest::newRow("synchronise first") << true << 0 << false << true;
        QTest::newRow("continue without") << true << 1 << true << false;
        QTest::newRow("cancel") << true << 2 << false << false;
        // Closing the box gives -1 and counts as going on without synchronising, not as
        // cancelling.
        QTest::newRow("box closed") << true << -1 << true << false;
    }
    void loadAsksAboutChanges()
    {
        QFETCH(bool, unsynchronised);
        QFETCH(int, answer);
        QFETCH(bool, loads);
        QFETCH(bool, syncs);
        makeWindow();
        chooseProjectAndIc();
        complex().unsynchronised = unsynchronised;
        // Queued in each row; where the copies are good no question is asked and the answer is
        // left unused.
        m_dialogs->choiceAnswers.enqueue(answer);
        m_window->on_pBtn_Load_clicked();
        QCOMPARE(state().state(), loads ? RunState::Init : RunState::Preinit);
        QCOMPARE(complex().count(QStringLiteral("restartAllPrograms")), loads ? 1 : 0);
        QCOMPARE(conn().count(QStringLiteral("synchroniseBeforeLoad")), syncs ? 1 : 0);
        // Synchronising first does not start the load but notes that one is waiting. The state
        // stays in preinit until the complex reports that it may go on.
        QCOMPARE(complex().loadWaitsForSynchronisation, syncs);
        QList<DialogCall> questions;
        // The folder question from chooseProjectAndIc() is in the same record, so the questions
        // are picked out by kind before they are counted.
        for (const DialogCall &call : m_dialogs->calls)
            if (call.kind == QLatin1String("choice"))
                questions << call;
        QCOMPARE(questions.size(), unsynchronised ? 1 : 0);
        if (unsynchronised) {
            const DialogCall &call = questions.first();
            QCOMPARE(call.kind, QStringLiteral("choice"));
            QCOMPARE(call.icon, int(QMessageBox::Warning));
            QCOMPARE(call.title, QStringLiteral("Обнаружены изменения"));
            QCOMPARE(call.text, QStringLiteral("Обнаружены изменения данных в проекте Проект1"));
            QCOMPARE(call.buttons, QStringList({QStringLiteral("Синхронизировать и продолжить"),
                                                QStringLiteral("Продолжить без синхронизации"),
                                                QStringLiteral("Отменить загрузку")}));
        }
        // The synchronisation's end continues the load.
        if (syncs) {
            // By now the copies are the same, so going on must not ask a second time; the signal
            // alone takes the state to init.
            complex().unsynchronised = false;
            emit complex().loadMayContinue();
            QCOMPARE(state().state(), RunState::Init);
        }
    }

    // The module closes while a box is open: the box gives its cancelling answer and nothing the
    // answer would have started runs (no Load, no commands to the agents, no power-off).
    void closeDuringBoxStopsItsCaller_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("Load question") << QStringLiteral("load");
        QTest::newRow("shutdown warning") << QStringLiteral("turnoff");
        QTest::newRow("project folder") << QStringLiteral("project");
    }
    void closeDuringBoxStopsItsCaller()
    {
        QFETCH(QString, box);
        makeWindow();
        if (box == QLatin1String("load")) {
            chooseProjectAndIc();
            complex().unsynchronised = true;
        }
        // The number of calls so far is the index of the next one, so the closing starts exactly
        // at the box under test. For Load this is 1 and not 0, as the folder question came before
        // it.
        m_dialogs->closeAtCall = m_dialogs->calls.size();
        // The answers queued here are those that would start the action: Ok, going on without
        // synchronising, and a usable folder. If the window acted on one of them despite the
        // closing, the checks below would see it.
        m_dialogs->messageAnswers.enqueue(QMessageBox::Ok);
        m_dialogs->choiceAnswers.enqueue(1);
        m_dialogs->pathAnswers.enqueue(projectDir());
        QDir().mkpath(icDir());
        if (box == QLatin1String("load"))
            m_window->on_pBtn_Load_clicked();
        else if (box == QLatin1String("turnoff"))
            findAction(m_window, QStringLiteral("&Выключение комплекса"))->trigger();
        else
            m_window->pBtn_clicked_OpenProjectDir();
        QVERIFY(ui::closing());
        // Just one box was opened: its caller gave up and did not go on to ask or report anything
        // else.
        QCOMPARE(m_dialogs->calls.size(), m_dialogs->closeAtCall + 1);
        QCOMPARE(state().state(), RunState::Preinit);
        QCOMPARE(complex().count(QStringLiteral("restartAllPrograms")), 0);
        QCOMPARE(complex().count(QStringLiteral("stopAllPrograms")), 0);
        QCOMPARE(complex().count(QStringLiteral("powerOffAllComputers")), 0);
        QCOMPARE(conn().count(QStringLiteral("synchroniseBeforeLoad")), 0);
        QVERIFY(m_starter->starts.isEmpty());
        if (box == QLatin1String("project"))
            QCOMPARE(button("projectBtn")->text(), QStringLiteral("Проект"));
    }

    void buttonsFollowTheConnectionsWindow()
    {
        makeWindow();
        emit complex().controlsHeld(true);
        // The signal switches the buttons at once, with no DiagnosticsModules() in between, and
        // the same goes for releasing them below.
        QVERIFY(!button("Load_Btn")->isEnabled() && !button("projectBtn")->isEnabled() && !button("IC_Btn")->isEnabled());
        QCOMPARE(conn().synchroEnabled, QList<bool>({false}));
        // Set before the controls are released: the three buttons come back, but the synchronise
        // button must not be switched on while this holds, so its record stays at the single
        // false.
        complex().verifying = true;
        emit complex().controlsHeld(false);
        QVERIFY(button("Load_Btn")->isEnabled() && button("projectBtn")->isEnabled() && button("IC_Btn")->isEnabled());
        QCOMPARE(conn().synchroEnabled, QList<bool>({false})); // not while checksums are verified
        complex().verifying = false;

        // While a synchronisation holds them off, the state machine's preinit pass leaves them off,
        // also when the synchronisation has just taken the state to preinit.
        QDir().mkpath(icDir());
        chooseProjectAndIc();
        state().setState(RunState::Pause);
        m_window->DiagnosticsModules();
        emit complex().controlsHeld(true);
        state().setState(RunState::Preinit);
        m_window->DiagnosticsModules();
        // The first pass handles the change to preinit, the second finds preinit unchanged.
        // Neither may switch the buttons on while they are held.
        m_window->DiagnosticsModules();
        QVERIFY(!button("Load_Btn")->isEnabled() && !button("projectBtn")->isEnabled() && !button("IC_Btn")->isEnabled());
        emit complex().controlsHeld(false);
        // Once released, the buttons must also survive the next pass, with the project and IC
        // chosen above still in force.
        m_window->DiagnosticsModules();
        QVERIFY(button("Load_Btn")->isEnabled() && button("projectBtn")->isEnabled() && button("IC_Btn")->isEnabled());
    }

    void menuItemsOpenTheirWindows()
    {
        makeWindow();
        findAction(m_window, QStringLiteral("&Соединения"))->trigger();
        QCOMPARE(conn().calls.last(), QStringLiteral("showWindow"));
        findAction(m_window, QStringLiteral("&Инициализация СК"))->trigger();
        QVERIFY(m_window->initSkWindow()->isVisible());
        QCOMPARE(m_window->initSkWindow()->parent(), m_window.data());
        findAction(m_window, QStringLiteral("&О программе"))->trigger();
        QVERIFY(m_window->infoDialog()->isVisible());
        findAction(m_window, QStringLiteral("&ИС"))->trigger();
        // A QPointer, so that it can be seen to become null when the second call replaces this
        // window.
        QPointer<InitialCondWin> first = m_window->icWindow();
        QVERIFY(first && first->isVisible());
        // Without a parent it is a window of its own, unlike the coordinate system window above,
        // which belongs to the main window.
        QVERIFY(!first->parent());
        QCOMPARE(first->windowTitle(), QStringLiteral("Исходные состояния"));
        findAction(m_window, QStringLiteral("&ИС"))->trigger();
        QVERIFY(!first); // a fresh window each time
        QVERIFY(m_window->icWindow());
    }

    // The complex drops a station that keeps answering IC_Got = 0; the operator is told over the window.
    void stationDropMessage()
    {
        // Adds the parent of each message to what the base class records and leaves the answering
        // to it. Made after the dialogs of init(), this object is the one that receives the
        // window's boxes.
        struct ParentOfMessages : ScriptedDialogs {
            QList<QWidget *> parents;
            QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                                const QString &text, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) override
            {
                parents << parent;
                return ScriptedDialogs::message(icon, parent, title, text, buttons, defaultButton);
            }
        } dialogs;
        makeWindow();
        emit complex().stationDropped(QStringLiteral("10.0.0.5"), 5);
        QCOMPARE(dialogs.calls.size(), 1);
        QCOMPARE(dialogs.calls.first().icon, int(QMessageBox::Critical));
        QCOMPARE(dialogs.calls.first().title, QStringLiteral("Ненорма обмена"));
        QCOMPARE(dialogs.calls.first().text,
                 QStringLiteral("RLS с IP 10.0.0.5 прислал флаг IC_Got = 0 5 раз. Перезапустите приложение"));
        // The parent is the main window, which is what keeps the message over it.
        QCOMPARE(dialogs.parents, QList<QWidget *>({m_window.data()}));
    }

    void busyRlsPortIsShown_data()
    {
        QTest::addColumn<int>("listening");
        QTest::addColumn<QString>("text");
        // The port the server listens on decides the second sentence: a number names the port used
        // instead, and 0 means that it listens nowhere.
        QTest::newRow("fixed port instead")
            << 7000 << QStringLiteral("Порт РЛС 7100 недоступен: Address in use. Сервер РЛС слушает порт 7000.");
        QTest::newRow("nowhere")
            << 0 << QStringLiteral("Порт РЛС 7100 недоступен: Address in use. Станции РЛС не смогут подключиться.");
    }
    void busyRlsPortIsShown()
    {
        QFETCH(int, listening);
        QFETCH(QString, text);
        ScriptedDialogs dialogs;
        makeWindow();
        // The window gets the wanted port, the system's reason and the port in use from the
        // signal, and has to put all three into one message.
        emit complex().rlsListenFailed(7100, QStringLiteral("Address in use"), quint16(listening));
        QCOMPARE(dialogs.calls.size(), 1);
        QCOMPARE(dialogs.calls.first().icon, int(QMessageBox::Critical));
        QCOMPARE(dialogs.calls.first().title, QStringLiteral("Сервер РЛС"));
        QCOMPARE(dialogs.calls.first().text, text);
    }

    void turnOff_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("cancel") << int(QMessageBox::Cancel);
        QTest::newRow("ok") << int(QMessageBox::Ok);
    }
    void turnOff()
    {
        QFETCH(int, answer);
        makeWindow();
        // The warning is a message box, so its answer is queued as a button; the Load question, a
        // choice, takes an index.
        m_dialogs->messageAnswers.enqueue(QMessageBox::StandardButton(answer));
        findAction(m_window, QStringLiteral("&Выключение комплекса"))->trigger();
        QCOMPARE(m_dialogs->calls.first().title, QStringLiteral("Выключение"));
        QCOMPARE(m_dialogs->calls.first().icon, int(QMessageBox::Warning));
        const bool ok = answer == QMessageBox::Ok;
        // Cancel must stop all three steps: ending the programs, switching off the other computers
        // and switching off this one. The last is a program start and therefore shows up in
        // m_starter.
        QCOMPARE(complex().count(QStringLiteral("stopAllPrograms")), ok ? 1 : 0);
        QCOMPARE(complex().count(QStringLiteral("powerOffAllComputers")), ok ? 1 : 0);
        QCOMPARE(m_starter->starts.size(), ok ? 1 : 0);
        if (ok) {
#if defined(Q_OS_WIN)
            // The system folder's program by its full path, never one of the current folder.
            const QFileInfo shutdown(m_starter->starts.first().program);
            QVERIFY2(shutdown.isAbsolute() && shutdown.fileName().compare(QLatin1String("shutdown.exe"), Qt::CaseInsensitive) == 0,
                     qPrintable(shutdown.filePath()));
            QVERIFY(QFileInfo(QDir::fromNativeSeparators(shutdown.filePath())).isFile());
            // Leaves 50 seconds before this computer goes down, the same delay as on Linux below.
            QCOMPARE(m_starter->starts.first().arguments, QStringList({"-s", "-f", "-t", "50"}));
#else
            // systemd-run sets a timer and returns, so the power-off comes 50 seconds later and
            // does not depend on this program still running.
            QCOMPARE(m_starter->starts.first().program, QStringLiteral("systemd-run"));
            QVERIFY(m_starter->starts.first().arguments.contains(QStringLiteral("--on-active=50")));
            QVERIFY(m_starter->starts.first().arguments.contains(QStringLiteral("--force")));
#endif
        }
    }

    void exitAndDestruction()
    {
        makeWindow();
        QSignalSpy destroyed(m_window.data(), &QObject::destroyed);
        // Kept here because the checks after the exit are about this object: its record is read
        // before it is deleted, and the QPointer below tells when that has happened.
        FakeConnections *c = m_parts.connections;
        QPointer<ConnectionsPort> guard(c);
        findAction(m_window, QStringLiteral("&Выход"))->trigger();
        QVERIFY(c->calls.contains(QStringLiteral("closeWindow")));
        // Closing deletes the window through a deferred delete, which has to be delivered before
        // the destructor's effects, the closed state and the journal line, can be checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_COMPARE_WITH_TIMEOUT(destroyed.count(), 1, 20000);
        QCOMPARE(state().state(), RunState::Closed);
        QVERIFY(logged(QStringLiteral("[ORVEX] Вызвался деструктор ORVEX")));
        // A second round is needed: the deletion of the connections window is only requested while
        // the main window goes, which may be after the first round was sent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY_WITH_TIMEOUT(!guard, 20000); // the connections window is deleted later
    }

    // Every save the window makes, on a disk without a free byte: ORVEX.conf stays as it was, byte
    // for byte, and the operator is told, with the system's reason, that nothing was kept; no
    // success is claimed. Once there is room again the same act saves.
    void savesOnAFullDisk_data()
    {
        QTest::addColumn<QString>("save");
        QTest::newRow("language") << "language";
        QTest::newRow("project") << "project";
        QTest::newRow("coordinate system") << "coordinate system";
    }
    void savesOnAFullDisk()
    {
        QFETCH(QString, save);
        testsupport::SmallDisk disk;
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        // Only ORVEX.conf lies on the small disk. The project folder stays in the test's ordinary
        // temporary folder, so it can be created and the save is the only thing that meets the
        // full disk.
        const QString conf = disk.filePath(QStringLiteral("ORVEX.conf"));
        writeFile(conf, "<ORVEX>\n  <ProjectDir></ProjectDir>\n  <Language>ru</Language>\n"
                        "  <InitCondDir>IC</InitCondDir>\n</ORVEX>\n");
        state().settings().setFilePath(conf);
        QVERIFY(state().settings().read());
        // A project without the IC folder would be refused before anything is saved, and the
        // project row would then check the wrong message.
        QDir().mkpath(icDir());
        makeWindow();
        // Taken after the window is made, so the comparison covers only what the act itself does
        // to the file.
        const QByteArray before = readAll(conf);

        // One act for both rounds, first on the full disk and then with room again. It queues or
        // enters what it needs itself, so it can be called twice.
        const auto act = [&] {
            if (save == QLatin1String("language")) {
                findAction(m_window, QStringLiteral("&English"))->trigger();
            } else if (save == QLatin1String("project")) {
                m_dialogs->pathAnswers.enqueue(projectDir());
                m_window->pBtn_clicked_OpenProjectDir();
            } else {
                m_window->InitSK();
                // Given with a decimal comma, as the operator would type it.
                m_window->initSkWindow()->findChild<QLineEdit *>(QStringLiteral("sbPel"))->setText(QStringLiteral("45,5"));
                m_window->initSkWindow()->findChild<QPushButton *>(QStringLiteral("okPB"))->click();
            }
        };
        // Comes after the file is written and the window is made, since both may need room on the
        // disk.
        QVERIFY(disk.fill());
        act();
        QCOMPARE(readAll(conf), before);
        // No half-written or temporary file may be left beside the old one. Hidden files have to
        // be listed too, as a name that begins with a dot would otherwise escape the check.
        QCOMPARE(QDir(QFileInfo(conf).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral(".filler"), QStringLiteral("ORVEX.conf")}));
        // Built the same way as on any system language, so the message is compared with the reason
        // the system itself gives for a full disk.
        const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
        QVERIFY(!m_dialogs->calls.isEmpty());
        const DialogCall box = m_dialogs->calls.last();
        QVERIFY2(box.kind == QLatin1String("message") && box.icon == int(QMessageBox::Warning) &&
                     box.text.contains(reason) && box.text.contains(conf),
                 qPrintable(box.title + QStringLiteral(": ") + box.text));
        // An information box is how the window reports a successful save, as the language row
        // shows later, so none may appear in this round.
        for (const DialogCall &call : m_dialogs->calls)
            QVERIFY2(call.icon != int(QMessageBox::Information), qPrintable(call.text));
        // The journal gets the failure exactly once, as an error line with the same reason.
        QVERIFY2(m_log.lines.filter(QStringLiteral("E [ORVEX] ")).filter(reason).size() == 1,
                 qPrintable(m_log.lines.join(QLatin1Char('\n'))));
        if (save == QLatin1String("language")) { // the ticks say what the next start shows
            QCOMPARE(box.title, QStringLiteral("Изменение языка"));
            QCOMPARE(box.text, QStringLiteral("Язык не сохранён: файл %1 не записывается: %2. После перезапуска язык "
                                              "не изменится.")
                                   .arg(QFileInfo(conf).absoluteFilePath(), reason));
            QVERIFY(findAction(m_window, QStringLiteral("&Русский"))->isChecked());
            QVERIFY(!findAction(m_window, QStringLiteral("&English"))->isChecked());
        }

        // Removing the filler gives the disk its room back, which is all that changes before the
        // second round.
        QVERIFY(QFile::remove(disk.filePath(QStringLiteral(".filler"))));
        // Taken before the second round, so the failure's box is not counted with the boxes of the
        // save that succeeds.
        const int calls = m_dialogs->calls.size();
        act(); // the same act, the operator's values untouched since
        const QString after = QString::fromUtf8(readAll(conf));
        if (save == QLatin1String("language")) {
            QVERIFY(after.contains(QStringLiteral("<Language>en</Language>")));
            QCOMPARE(m_dialogs->calls.last().icon, int(QMessageBox::Information));
            QVERIFY(findAction(m_window, QStringLiteral("&English"))->isChecked());
        } else if (save == QLatin1String("project")) {
            QVERIFY(after.contains(QStringLiteral("<ProjectDir>%1</ProjectDir>").arg(projectDir())));
            QCOMPARE(m_dialogs->calls.size(), calls + 1); // the folder question only
            QCOMPARE(m_dialogs->calls.last().kind, QStringLiteral("directory"));
        } else {
            // The coordinate system is saved without any box; the element in the file is the only
            // sign that it was.
            QVERIFY2(after.contains(QStringLiteral("<Init_SK>")), qPrintable(after));
            QCOMPARE(m_dialogs->calls.size(), calls);
        }
    }

    void languageSwitch_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ru");
        QTest::addColumn<bool>("en");
        QTest::newRow("ru") << "ru" << true << false;
        QTest::newRow("en") << "en" << false << true;
        // A language without a menu item ticks neither of the two, and choosing English from there
        // must still work.
        QTest::newRow("other") << "de" << false << false;
    }
    void languageSwitch()
    {
        QFETCH(QString, stored);
        QFETCH(bool, ru);
        QFETCH(bool, en);
        writeConf(); // Language "ru" in the file
        // Changed only in memory, so the file still says ru in each row and the last check proves
        // that choosing English really writes it.
        state().settings().language = stored;
        makeWindow();
        QAction *ruItem = findAction(m_window, QStringLiteral("&Русский"));
        QAction *enItem = findAction(m_window, QStringLiteral("&English"));
        QVERIFY(ruItem && enItem);
        QCOMPARE(ruItem->isChecked(), ru);
        QCOMPARE(enItem->isChecked(), en);

        // Triggering a ticked item would normally untick it. In the row that starts with English
        // it must stay ticked, be saved and be confirmed like a real change.
        enItem->trigger(); // also when already ticked
        QVERIFY(!ruItem->isChecked());
        QVERIFY(enItem->isChecked());
        QCOMPARE(state().settings().language, QStringLiteral("en"));
        QCOMPARE(m_dialogs->calls.last().icon, int(QMessageBox::Information));
        QFile conf(state().settings().filePath());
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(conf.readAll().contains("<Language>en</Language>"));
    }

    // While a campaign drives the station the banner names it and its run, and project, IC, Load
    // and Work are held whatever the run's state allows; at its end they are the operator's again.
    void campaignHoldsItsControls()
    {
        makeWindow({QStringLiteral("Scenelink")});
        m_window->handleState();
        chooseProjectAndIc();
        // Pause with an IC chosen, in human's mode, is a state in which all four buttons are on.
        // Starting from there shows that it is the campaign that switches them off.
        loadAndComplete();
        const char *const held[] = {"projectBtn", "IC_Btn", "Load_Btn", "Work_Btn"};
        for (const char *name : held)
            QVERIFY2(button(name)->isEnabled(), name);

        m_window->showCampaign(QStringLiteral("демо"), QStringLiteral("2/3 \"ночь\""));
        // The main window itself is not shown in this test, so isVisible() would be false in any
        // case. isVisibleTo() asks whether the banner would be seen if the window were.
        QVERIFY(m_window->campaignBanner() && m_window->campaignBanner()->isVisibleTo(m_window));
        QCOMPARE(m_window->campaignBanner()->text(), QStringLiteral("Кампания демо ведёт станцию: прогон 2/3 \"ночь\""));
        m_window->DiagnosticsModules(); // the controller's view is drawn again: still held
        for (const char *name : held)
            QVERIFY2(!button(name)->isEnabled(), name);

        // Empty texts end the campaign. The buttons have to come back at once, with no
        // DiagnosticsModules() in between, and as the state allows, which in pause means all four.
        m_window->showCampaign(QString(), QString());
        QVERIFY(!m_window->campaignBanner()->isVisibleTo(m_window));
        for (const char *name : held)
            QVERIFY2(button(name)->isEnabled(), name);
    }
};

// Makes the QApplication that widgets need and runs the private slots; the _data functions only
// supply their rows.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"

// The main window over the real connections window and the real built-in viewer: the narrow
// interfaces reach the real classes.

#include "tests/mainwindow/TestParts.h"
#include "tests/support/ScriptedDialogs.h"

#include "common/Journal.h"
#include "state/OrvexState.h"
#include "mainwindow/MainWindow.h"
#include "plugin/RealParts.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// Builds a MainWindow from realRunParts(), drives it through its slots and Tools menu, and judges
// the result from outside: top-level widgets found by object name, and the shared orvexState().
// The state object, the working directory and any installed translators outlive a test, so each
// test resets the state and points the settings at its own temporary directory before it
// constructs the window, then puts the working directory back at the end. The first test lets the
// window close itself and follows what is destroyed with it; the second checks translated titles
// and deletes the window directly.
class RealPartsTest : public QObject {
    Q_OBJECT
private slots:
    void windowDrivesTheRealParts()
    {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path())); // the complex settings are read from here
        ScriptedDialogs dialogs;
        FakeLog log;
        journal::attach(&log, "[ORVEX] ");
        orvexState().reset();
        orvexState().settings().setFilePath(dir.filePath(QStringLiteral("ORVEX.conf")));

        // A QPointer because this test never deletes the window: it goes away after
        // CloseWindows(), and the pointer then reads as null instead of dangling.
        QPointer<MainWindow> window = new MainWindow(orvexState(), &orvexState().moduleConfig(), realRunParts());
        window->installToolsMenu();
        ConnectionsPort *connections = window->connections();
        QVERIFY(connections);
        // Zero DD connections is the precondition for the mode that Load is expected to choose
        // further down.
        QCOMPARE(connections->complex().ddConnectionCount(), 0);
        QVERIFY(!connections->complex().hasUnsynchronisedTarget());

        // Returns the first top-level widget with this object name, or null. Hidden widgets are in
        // the list too, so finding one does not prove it was shown; the callers check isVisible()
        // separately.
        const auto topLevel = [](const char *name) -> QWidget * {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String(name))
                    return w;
            return nullptr;
        };
        window->Connections();
        QWidget *moduleWindow = topLevel("ModuleWindow");
        QVERIFY(moduleWindow);
        QVERIFY(moduleWindow->isVisible());
        // A top-level window can still have a QObject parent. This one has none, so parent
        // ownership cannot explain its destruction, which is checked after the main window has
        // gone.
        QVERIFY(!moduleWindow->parent());

        // Load without a DD connection: human's mode.
        window->on_pBtn_Load_clicked();
        QCOMPARE(orvexState().mode(), 1);
        QCOMPARE(orvexState().state(), RunState::Init);

        // "Просмотр графиков" shows the live selection window.
        for (QAction *a : window->toolsMenu()->actions())
            if (a->text() == QStringLiteral("Просмотр графиков"))
                a->trigger();
        QWidget *selection = topLevel("WindowSelectParams");
        QVERIFY(selection);
        QVERIFY(selection->isVisible());

        // "Обстановка" shows the situation window, built when first asked for.
        QVERIFY(!topLevel("SituationWindow"));
        // If no action has this text, nothing is triggered and the lookup below still returns
        // null, so the loop also checks the menu entry.
        for (QAction *a : window->toolsMenu()->actions())
            if (a->text() == QStringLiteral("Обстановка"))
                a->trigger();
        QPointer<QWidget> situation = topLevel("SituationWindow");
        QVERIFY(situation);
        QVERIFY(situation->isVisible());
        QCOMPARE(situation->windowTitle(), QStringLiteral("Обстановка"));

        // The guard has to be taken while the raw pointer is still valid; it is what shows later
        // that the window was destroyed and not just hidden.
        QPointer<QWidget> moduleGuard(moduleWindow);
        window->CloseWindows();
        QVERIFY(!moduleWindow->isVisible());
        // Destruction needs the event loop, so this keeps turning it until the QPointer clears,
        // for at most 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!window, 20000);
        // Delivers the deleteLater() requests that are still queued, whichever object they belong
        // to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY_WITH_TIMEOUT(!moduleGuard, 20000); // the connections window goes with the main window
        QVERIFY(!situation); // and so does the situation window
        QCOMPARE(orvexState().state(), RunState::Closed);
        // The journal holds a pointer to the local log, so it is detached before the log goes out
        // of scope.
        journal::attach(nullptr, "[ORVEX] ");
        QDir::setCurrent(before);
    }
    // After a switch to English and a restart, the other windows speak English too.
    void englishAcrossTheWindows()
    {
        const QString bin = QStringLiteral(ORVEX_BIN_DIR "/translations");
        if (!QFile::exists(bin + QStringLiteral("/ORVEX_en.qm")))
            QSKIP("translations not built (target orvex_translations)");
        QTemporaryDir dir;
        // The .qm files are in place before this directory becomes the working directory and
        // before the window is built. entryList() gives bare file names, so both paths are put
        // together by hand.
        QDir().mkpath(dir.filePath(QStringLiteral("translations")));
        for (const QString &qm : QDir(bin).entryList({QStringLiteral("*.qm")}))
            QVERIFY(QFile::copy(bin + QLatin1Char('/') + qm, dir.filePath(QStringLiteral("translations/")) + qm));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        ScriptedDialogs dialogs;
        orvexState().reset();
        orvexState().settings().setFilePath(dir.filePath(QStringLiteral("ORVEX.conf")));
        // Set before the window is constructed, which plays the part of the restart.
        orvexState().settings().language = QStringLiteral("en");

        QPointer<MainWindow> window = new MainWindow(orvexState(), &orvexState().moduleConfig(), realRunParts());
        window->installToolsMenu();
        window->Connections();
        QWidget *moduleWindow = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("ModuleWindow"))
                moduleWindow = w;
        QVERIFY(moduleWindow);
        QCOMPARE(moduleWindow->windowTitle(), QStringLiteral("Connections"));
        QCOMPARE(window->windowTitle(), QStringLiteral("ORVEX"));
        QCOMPARE(window->toolsMenu()->title(), QStringLiteral("Tools"));
        // The action is looked up by its English text, so an untranslated entry triggers nothing
        // and the visibility check below fails.
        for (QAction *a : window->toolsMenu()->actions())
            if (a->text() == QStringLiteral("Charts"))
                a->trigger();
        QWidget *selection = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("WindowSelectParams"))
                selection = w;
        QVERIFY(selection && selection->isVisible());
        QCOMPARE(selection->windowTitle(), QStringLiteral("Parameter selection"));
        for (QAction *a : window->toolsMenu()->actions())
            if (a->text() == QStringLiteral("Situation"))
                a->trigger();
        QWidget *situation = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("SituationWindow"))
                situation = w;
        QVERIFY(situation && situation->isVisible());
        QCOMPARE(situation->windowTitle(), QStringLiteral("Situation"));

        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The translators belong to the application, not to the window, so they survive its
        // deletion. Destroying a QTranslator also removes it from the application, which ends the
        // English texts for whatever runs next.
        for (QTranslator *t : qApp->findChildren<QTranslator *>())
            delete t;
        // Leaves the temporary directory before its destructor removes it.
        QDir::setCurrent(before);
    }
};

QTEST_MAIN(RealPartsTest)
#include "tst_realparts.moc"

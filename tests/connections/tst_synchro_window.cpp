// The synchronisation as the connections window runs it over the complex model: the settings, the
// run over the rows whose agent is connected, the status columns, the buttons, and the hand-back to
// a waiting Load. The agents are listeners on loopback addresses of their own.

#include "connections/ModuleWindow.h"
#include "connections/ProgressBarSynchro.h"
#include "synchro/SynchroController.h"
#include "synchro/SynchroModule.h"
#include "synchro/SynchroState.h"
#include "state/OrvexState.h"
#include "model/ComplexModel.h"
#include "config/ComplexSettingsStore.h"
#include "resources/OrvexResources.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/synchro/SynchroTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

/// A control agent that only accepts: enough for its rows to count as connected.
struct SilentAgent {
    QTcpServer server;
    // Port 0 lets the system pick a free port, which port() then reports for the table. A failed
    // listen is not noticed here, so a test that depends on it checks isListening().
    explicit SilentAgent(const QString &address) { server.listen(QHostAddress(address), 0); }
    QString port() const { return QString::number(server.serverPort()); }
};

} // namespace

// Runs the real model and window against local listeners and a temporary workspace. The state
// behind orvexState() outlives each slot, so the slots set the project folder themselves and
// remove the settings file before building a model.
class TstSynchroWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    void initTestCase()
    {
        orvexresources::init();
        // Relative file names resolve inside the temporary folder from here on, which keeps
        // settings written by the tests out of the folder they were started from.
        QVERIFY(QDir::setCurrent(m_settingsDir.path()));
    }
    void loadWaitsForTheRun_data();
    void loadWaitsForTheRun();
    void noProjectWarns();
    void closingDuringRunStopsCleanly();
};

void TstSynchroWindow::loadWaitsForTheRun_data()
{
    QTest::addColumn<bool>("blockSecondShare");
    QTest::newRow("copies succeed: Load goes on") << false;
    QTest::newRow("a copy fails: Load stays") << true;
}

void TstSynchroWindow::loadWaitsForTheRun()
{
    QFETCH(bool, blockSecondShare);
    ScriptedDialogs dialogs;
    RecordingLog log;
    SynchroWorkspace ws;
    ws.write(ws.project + "/IC/start.xml", QByteArray(500, 'i'));
    ws.write(ws.project + "/DB/data.bin", QByteArray(1500, 'd'));
    ws.mount("127.0.0.5");
    ws.mount("127.0.0.6");
    // A plain file named Alpha takes the place of the project folder, so nothing can be created
    // below it. Only the second share is affected, which leaves the first row to succeed in the
    // same run.
    if (blockSecondShare)
        ws.write(ws.share("127.0.0.6") + "/Alpha", "a file where the project folder should be");
    QFile::remove(ComplexSettingsStore::kFileName);
    orvexState().settings().complexSection.clear();
    // No project while the agents connect: no change check runs before the run (the rows start
    // from "not copied").
    orvexState().settings().projectDir.clear();
    orvexState().setState(RunState::Pause);

    SilentAgent first(QStringLiteral("127.0.0.5"));
    SilentAgent second(QStringLiteral("127.0.0.6"));
    // Without both listeners the wait for two connected rows could only end by timeout, so a
    // failed bind is reported here.
    QVERIFY(first.server.isListening() && second.server.isListening());

    // The window holds a pointer to the model. Declaring the model first means it is destroyed
    // after the window.
    ComplexModel model(orvexState());
    ModuleWindow window(&model);
    QTableWidget *table = window.externalTable();
    window.findChild<QLineEdit *>("lineEditNetFolder")->setText("Projects");
    window.saveNetFolderName();
    window.saveNetFolderName(); // the first call may only create the attribute
    QCOMPARE(model.netFolderName(), QStringLiteral("Projects"));
    // The window already starts with one row, so a single addition gives the two rows the agents
    // need.
    window.AddNewConnection();
    QCOMPARE(table->rowCount(), 2);
    table->item(0, ModuleWindow::ExtIp)->setText("127.0.0.5");
    table->item(0, ModuleWindow::ExtPort)->setText(first.port());
    table->item(1, ModuleWindow::ExtIp)->setText("127.0.0.6");
    table->item(1, ModuleWindow::ExtPort)->setText(second.port());
    bool accepted = true;
    // The handler stands in for the settings dialog. It accepts only if the window passes the
    // project path set in the state, so a wrong path would stop the run from starting.
    window.synchroQuestions().setOptionsDialog([&](QWidget *, const QString &project, SynchroOptions &) {
        return accepted && project == ws.project;
    });
    // The spies are connected before anything starts, because a QSignalSpy misses signals emitted
    // before it was made.
    QSignalSpy load(&model, &ComplexModel::loadMayContinue);
    QSignalSpy mainButtons(&model, &ComplexModel::controlsHeld);
    auto *synchroButton = window.findChild<QPushButton *>("btnSynchro");
    auto *cancelButton = window.findChild<QPushButton *>("btnCancelSynchro");

    // Both agents connected, then the operator's "Синхронизировать и продолжить".
    model.reconnectAgents();
    // The run covers only rows whose agent is connected, so starting it earlier could leave out a
    // share and change the totals below.
    QTRY_COMPARE_WITH_TIMEOUT(model.connectedRows().size(), 2, 30000);
    QCOMPARE(window.lightText(table, 1, ModuleWindow::ExtPcLight), window.connectedText());
    QCOMPARE(window.lightText(table, 1, ModuleWindow::ExtCopied), QStringLiteral("Не копировались"));
    orvexState().settings().projectDir = ws.project;
    // The waiting Load is registered before the run begins, so that the end of the run can decide
    // whether it goes on.
    model.continueLoadAfterSynchronisation(true);
    window.synchroSettings_clicked();
    QCOMPARE(orvexState().state(), RunState::Preinit);
    // The window is never shown, so isVisible() would be false for both buttons. isVisibleTo()
    // tells whether each would appear if the window were.
    QVERIFY(cancelButton->isVisibleTo(&window) && !synchroButton->isVisibleTo(&window));
    // The first signal holds the main buttons off and the second gives them back, so two signals
    // mean the run has reached its end.
    QTRY_COMPARE_WITH_TIMEOUT(mainButtons.size(), 2, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(synchroButton->isVisibleTo(&window) && !model.synchroController()->busy(), 30000);
    // Delivers events still queued after the run, so that a late loadMayContinue is counted before
    // the number is compared.
    QCoreApplication::processEvents();

    QVERIFY(!cancelButton->isVisibleTo(&window));
    QCOMPARE(mainButtons.at(0).at(0).toBool(), true);  // held off
    QCOMPARE(mainButtons.at(1).at(0).toBool(), false); // given back
    // One failed row is enough to keep Load from going on, although the first row has copied
    // everything.
    QCOMPARE(load.size(), blockSecondShare ? 0 : 1);
    QVERIFY(!model.synchroController()->loadWaitsForRun());
    QCOMPARE(window.lightText(table, 0, ModuleWindow::ExtCopied), QStringLiteral("Успешно"));
    QCOMPARE(window.lightText(table, 1, ModuleWindow::ExtCopied),
             blockSecondShare ? QStringLiteral("Ошибка") : QStringLiteral("Успешно"));
    QCOMPARE(window.lightText(table, 0, ModuleWindow::ExtChecked), QStringLiteral("Не проверялись"));
    // The two files are start.xml and data.bin. The DB file comes first in the destination list
    // although it was written second.
    QCOMPARE(model.agentRows().at(0).files.sourceFiles.size(), 2);
    QCOMPARE(model.agentRows().at(0).files.destinationFiles.at(0),
             QStringLiteral("//127.0.0.5/Projects/Alpha/DB/data.bin"));
    auto *bar = window.findChild<ProgressBarSynchro *>("progressBarSynchro");
    QVERIFY(bar);
    // Each share is due 500 + 1500 = 2000 bytes, so two shares make 4000. The blocked share counts
    // in the total as well, which is why the bar stays below 100 in that case.
    QCOMPARE(bar->totalSize(), qulonglong(2 * 2000));
    if (blockSecondShare) {
        QCOMPARE(dialogs.calls.size(), 1);
        QCOMPARE(dialogs.calls.at(0).title, QStringLiteral("Синхронизация"));
        QVERIFY(dialogs.calls.at(0).text.endsWith("Проверьте доступ к сетевой папке"));
        QVERIFY(bar->value() < 100);
    } else {
        QVERIFY(dialogs.calls.isEmpty());
        QCOMPARE(bar->value(), 100);
        QCOMPARE(ws.read(ws.share("127.0.0.6") + "/Alpha/IC/start.xml"), QByteArray(500, 'i'));
    }

    // Right after, the change check (an agent connecting) finds the copies current.
    if (!blockSecondShare) {
        // Clearing the log makes sure the end line awaited below comes from this check and not
        // from an earlier one.
        log.clear();
        model.startChangeCheck(0);
        QTRY_VERIFY_WITH_TIMEOUT(log.has("I Конец проверки проекта на изменения"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(window.lightText(table, 0, ModuleWindow::ExtCopied), QStringLiteral("Успешно"), 30000);
        QCOMPARE(model.agentRows().at(0).copied, SynchroStatus::Succeeded);
    }
}

void TstSynchroWindow::noProjectWarns()
{
    ScriptedDialogs dialogs;
    QFile::remove(ComplexSettingsStore::kFileName);
    orvexState().settings().projectDir.clear();
    ComplexModel model(orvexState());
    ModuleWindow window(&model);
    // Load is made to wait first, so the test can show that a run which never starts also
    // withdraws the waiting request.
    model.continueLoadAfterSynchronisation(true);
    window.synchroSettings_clicked();
    QCOMPARE(dialogs.calls.size(), 1);
    QCOMPARE(dialogs.calls.at(0).text, QStringLiteral("Перед настройкой синхронизации укажите проект в главном окне"));
    QVERIFY(!model.synchroController()->loadWaitsForRun());
    QVERIFY(!model.synchroController()->busy());
}

void TstSynchroWindow::closingDuringRunStopsCleanly()
{
    ScriptedDialogs dialogs;
    RecordingLog log;
    SynchroWorkspace ws;
    // Six chunks give the copy several steps, so that closing the window can fall between two of
    // them.
    const QByteArray big(int(6 * ModuleSynchronization::kChunkBytes), 'b');
    ws.write(ws.project + "/DB/big.bin", big);
    QFile::remove(ComplexSettingsStore::kFileName);
    orvexState().settings().projectDir = ws.project;
    {
        // Destruction runs in reverse order at the end of the block: first the window, then the
        // model, then the agent's listener.
        SilentAgent agent(QStringLiteral("127.0.0.5"));
        ComplexModel model(orvexState());
        ModuleWindow window(&model);
        window.findChild<QLineEdit *>("lineEditNetFolder")->setText("Projects");
        window.saveNetFolderName();
        window.saveNetFolderName();
        window.externalTable()->item(0, ModuleWindow::ExtIp)->setText("127.0.0.5");
        window.externalTable()->item(0, ModuleWindow::ExtPort)->setText(agent.port());
        window.synchroQuestions().setOptionsDialog([](QWidget *, const QString &, SynchroOptions &) { return true; });
        model.reconnectAgents();
        QTRY_COMPARE_WITH_TIMEOUT(model.connectedRows().size(), 1, 30000);
        // Nothing waits for the run after this call, so the block ends and the objects are
        // destroyed while it may still be copying.
        window.synchroSettings_clicked();
    } // closed at once: the copy is cancelled and its thread waited for
    const QString folder = ws.share("127.0.0.5") + "/Alpha/DB";
    const QStringList left = ws.allEntries(folder);
    // Timing decides which of two results is left: an empty folder or the complete file with equal
    // content. A partial big.bin or a leftover under another name fails the check.
    QVERIFY2(left.isEmpty() || (left == QStringList{folder + "/big.bin"} && ws.read(folder + "/big.bin") == big),
             qPrintable(left.join(' ')));
}

QTEST_MAIN(TstSynchroWindow)
#include "tst_synchro_window.moc"

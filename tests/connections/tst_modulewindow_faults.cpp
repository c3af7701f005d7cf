// The connections window's questions and hints over the complex model, offscreen: an unreadable
// settings file is replaced only when the operator agrees, "Переподключиться" asks before it stops
// running programs, a program's end is in its light's tooltip, a port that does not fit cannot be
// typed, another configuration is chosen in a run only on consent and the run is then left, a
// save that fails (a full disk) keeps the files and the window and says why.

#include "common/AtomicWrite.h"
#include "connections/ConnectionDelegates.h"
#include "connections/ModuleWindow.h"
#include "state/OrvexState.h"
#include "model/ComplexModel.h"
#include "model/RunController.h"
#include "config/ComplexSettingsStore.h"
#include "protocols/RemoteControlMessage.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SmallDisk.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Upper bound in milliseconds for each wait on the socket or the model. The waits return as soon
// as their condition holds, so the size costs time only when a test fails.
constexpr int kTimeout = 20000;

// A file that cannot be opened gives "<missing>", so a failed comparison tells it apart from an
// empty one. A folder at the path cannot be opened either and gives the same text.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The name is relative, so the file lands in the current directory, which the caller must have
// set. The destructor closes the file and so flushes it before the caller goes on to build a
// model. QVERIFY here leaves only this helper; the calling test continues.
void writeFile(const QByteArray &bytes)
{
    QFile f(ComplexSettingsStore::kFileName);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// Drives a real ModuleWindow and ComplexModel over a settings file in a temporary folder, with
// message boxes and text prompts answered from the queues of ScriptedDialogs. The tests share the
// global orvexState(), the current directory and the files in it, so init() resets the state
// before each one. Where a model is used, the settings file is written first, then the model is
// built and then the window; answers are queued before the action that asks. The agent tests also
// listen on a local socket before the file is written, because the port goes into it.
class TestModuleWindowFaults : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    /// The fake agent's connection once the model's has come; it records what ORVEX sends.
    struct Agent {
        QTcpServer server;
        // Null until accept() succeeds. The server is the socket's parent and deletes it.
        QTcpSocket *peer = nullptr;
        QByteArray received;
        // Call this once the model exists, since the model is what connects. The wait keeps the
        // event loop running, so the connection can be made meanwhile. say() uses the socket
        // unchecked and therefore needs a successful accept() first.
        bool accept()
        {
            if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kTimeout))
                return false;
            peer = server.nextPendingConnection();
            // Bytes are appended rather than parsed, because TCP may deliver one message in
            // several pieces.
            QObject::connect(peer, &QIODevice::readyRead, peer, [this] { received += peer->readAll(); });
            return true;
        }
        void say(const QStringList &texts)
        {
            peer->write(remotecontrol::encode(texts));
            peer->flush();
        }
        // Looks for the whole encoded message, the word followed by "0", anywhere in what has
        // arrived so far. The buffer is never cleared, so a check that something was not sent must
        // come before the step that sends it.
        bool got(const QString &word) const { return received.contains(remotecontrol::encode({word, QStringLiteral("0")})); }
    };

    // The agent's server must already be listening, otherwise there is no port number to put in.
    // "prog" is also the program name that the tests report back through say().
    void writeAgentSettings(quint16 port)
    {
        writeFile(QStringLiteral("<ComplexSettings><Section Name=\"Стенд\"><ExternalConnections>"
                                 "<ExternalProjectsPath ProjectsFolderName=\"Projects\"/>"
                                 "<ExternalTCP Name=\"Узел\" IP=\"127.0.0.1\" Port1=\"%1\" ExecCommand=\"prog\"/>"
                                 "</ExternalConnections></Section></ComplexSettings>")
                      .arg(port)
                      .toUtf8());
    }

    /// Two configurations, "Стенд" and "Запасной".
    static QByteArray twoConfigurations()
    {
        return "<ComplexSettings>"
               "<Section Name=\"Стенд\"><ExternalConnections><ExternalProjectsPath ProjectsFolderName=\"Projects\"/>"
               "</ExternalConnections><ProtocolConnections><RLSProtocol/><DDProtocol/></ProtocolConnections></Section>"
               "<Section Name=\"Запасной\"><ExternalConnections><ExternalProjectsPath ProjectsFolderName=\"Projects\"/>"
               "</ExternalConnections></Section>"
               "</ComplexSettings>";
    }

private slots:
    // The settings file is named by a relative path, so this keeps the tests' files inside the
    // temporary folder.
    void initTestCase() { QVERIFY(QDir::setCurrent(m_dir.path())); }

    // The state object outlives each test: the failed-save test, for example, ends with "Запасной"
    // as the section. The settings file itself is left alone, so a test that needs one writes its
    // own.
    void init()
    {
        orvexState().setState(RunState::Preinit);
        orvexState().clearIcPath();
        orvexState().moduleConfig().remoteAgents().clear();
        orvexState().settings().complexSection = QStringLiteral("Стенд");
        QFile::remove(ComplexSettingsStore::kFileName + ComplexSettingsStore::kBackupSuffix);
    }

    void unreadableSettingsAreReplacedOnlyWhenTheOperatorAgrees()
    {
        // The closing tag does not match the opening one, so the XML is not well formed and
        // reading must fail.
        const QByteArray broken = "<ComplexSettings><Section Name=\"X\"></Sektion></ComplexSettings>";
        writeFile(broken);
        ScriptedDialogs dialogs;
        ComplexModel model(orvexState());
        ModuleWindow window(&model);

        dialogs.messageAnswers.enqueue(QMessageBox::No);
        window.ok_clicked();
        QCOMPARE(dialogs.calls.size(), 1);
        QCOMPARE(dialogs.calls.first().icon, int(QMessageBox::Question));
        QVERIFY(dialogs.calls.first().text.contains(model.settingsProblem()));
        QCOMPARE(fileBytes(ComplexSettingsStore::kFileName), broken);

        dialogs.messageAnswers.enqueue(QMessageBox::Yes);
        window.ok_clicked();
        QCOMPARE(dialogs.calls.size(), 2);
        // The unreadable bytes are kept as the backup, so agreeing does not lose what the operator
        // had.
        QCOMPARE(fileBytes(ComplexSettingsStore::kFileName + ComplexSettingsStore::kBackupSuffix), broken);
        // The broken text has no such words, so finding them shows that the file was written anew.
        QVERIFY(fileBytes(ComplexSettingsStore::kFileName).contains("Протокол ДД"));

        // A readable file is written without a question.
        window.ok_clicked();
        QCOMPARE(dialogs.calls.size(), 2);
    }

    void reconnectAsksBeforeItStopsRunningPrograms()
    {
        Agent agent;
        // Port 0 lets the system pick a free port, so the test does not depend on a fixed one
        // being available.
        QVERIFY(agent.server.listen(QHostAddress::LocalHost, 0));
        writeAgentSettings(agent.server.serverPort());
        ScriptedDialogs dialogs;
        ComplexModel model(orvexState());
        ModuleWindow window(&model);
        QVERIFY(agent.accept());
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).pc, LinkState::Connected, kTimeout);

        orvexState().setState(RunState::Pause);
        agent.say({QStringLiteral("LST"), QStringLiteral("prog"), QStringLiteral("running")});
        // The report travels over a real socket. Without this wait OnReconnect() could run before
        // the model knows that the program is running.
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).module, LinkState::Connected, kTimeout);

        dialogs.messageAnswers.enqueue(QMessageBox::No);
        window.OnReconnect();
        QCOMPARE(dialogs.calls.size(), 1);
        QCOMPARE(dialogs.calls.first().icon, int(QMessageBox::Question));
        // Nothing signals that a message was not sent, so a fixed wait lets the event loop deliver
        // whatever might still be on its way.
        QTest::qWait(200); // "No": nothing is stopped
        QVERIFY(!agent.got(QStringLiteral("AOF")));

        dialogs.messageAnswers.enqueue(QMessageBox::Yes);
        window.OnReconnect();
        QCOMPARE(dialogs.calls.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(agent.got(QStringLiteral("AOF")), kTimeout);
    }

    void endedProgramIsInItsLightsTooltip()
    {
        Agent agent;
        QVERIFY(agent.server.listen(QHostAddress::LocalHost, 0));
        writeAgentSettings(agent.server.serverPort());
        ComplexModel model(orvexState());
        ModuleWindow window(&model);
        QVERIFY(agent.accept());
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).pc, LinkState::Connected, kTimeout);
        orvexState().setState(RunState::Pause);
        agent.say({QStringLiteral("LST"), QStringLiteral("prog"), QStringLiteral("crashed")});
        QTableWidget *table = window.externalTable();
        // The cell's label is fetched only after the light shows the error, so its tooltip is read
        // once the report has been taken in.
        QTRY_COMPARE_WITH_TIMEOUT(window.lightText(table, 0, ModuleWindow::ExtModuleLight), window.errorText(), kTimeout);
        auto *label = qobject_cast<QLabel *>(table->cellWidget(0, ModuleWindow::ExtModuleLight));
        QVERIFY(label);
        // The third word of the report, "crashed", goes on a second line under the light's own
        // text.
        QCOMPARE(label->toolTip(), window.errorText() + QStringLiteral("\ncrashed"));
    }

    void anotherConfigurationInARunOnlyOnConsent_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("chosen in the list") << "choose";
        QTest::newRow("a new one added") << "add";
        QTest::newRow("the current one deleted") << "delete";
        QTest::newRow("Отмена going back to the one of the opening") << "cancel";
    }
    void anotherConfigurationInARunOnlyOnConsent()
    {
        QFETCH(QString, how);
        writeFile(twoConfigurations());
        ScriptedDialogs dialogs;
        ComplexModel model(orvexState());
        model.start();
        RunController run(model, orvexState(), nullptr);
        // The controller is stepped by hand after each change of state in this test.
        run.handleState(); // preinit
        ModuleWindow window(&model);
        auto *combo = window.findChild<QComboBox *>(QStringLiteral("comboBoxSections"));
        QCOMPARE(model.currentConfiguration(), QStringLiteral("Стенд"));

        QString stays = QStringLiteral("Стенд");
        QString chosen = QStringLiteral("Запасной");
        if (how == QLatin1String("cancel")) {
            // Opened before the Load, another configuration chosen, the run started meanwhile.
            window.show();
            combo->setCurrentText(chosen);
            // In this row the opening choice was "Стенд" and the current one is now "Запасной".
            // Отмена would go back to "Стенд", so "Запасной" is what must stay when the operator
            // refuses.
            std::swap(stays, chosen);
        }
        orvexState().setState(RunState::Run);
        run.handleState();
        QVERIFY(!run.view().projectEnabled && !run.view().icEnabled && !run.view().loadEnabled);

        // The operator's switch, answering the run's question with `answer`.
        const std::function<void(QMessageBox::StandardButton)> switchOver = [&](QMessageBox::StandardButton answer) {
            // Answers are taken in the order they are queued. The delete confirmation comes before
            // the question about the run, so its Ok has to go in first.
            if (how == QLatin1String("delete"))
                dialogs.messageAnswers.enqueue(QMessageBox::Ok); // yes, delete it
            dialogs.messageAnswers.enqueue(answer);
            if (how == QLatin1String("choose")) {
                combo->setCurrentText(chosen);
            } else if (how == QLatin1String("add")) {
                // The name prompt takes its answer from a queue of its own, but it is counted in
                // dialogs.calls like the boxes.
                dialogs.textAnswers.enqueue(chosen = QStringLiteral("Новая"));
                window.AddNewSection();
            } else if (how == QLatin1String("delete")) {
                window.DeleteSection();
            } else {
                window.cancel_clicked();
            }
        };
        // The name or the delete question comes first.
        const int asked = how == QLatin1String("delete") || how == QLatin1String("add") ? 1 : 0;
        const int before = dialogs.calls.size();
        switchOver(QMessageBox::No);
        // Choosing asks 0 + 1 = 1 time, deleting 1 + 1 = 2 times. After the second round the
        // totals are 2 and 4.
        QCOMPARE(dialogs.calls.size(), before + asked + 1);
        QCOMPARE(dialogs.calls.last().icon, int(QMessageBox::Question));
        QCOMPARE(dialogs.calls.last().title, QStringLiteral("Смена конфигурации"));
        QCOMPARE(orvexState().state(), RunState::Run);
        QCOMPARE(model.currentConfiguration(), stays);
        QCOMPARE(combo->currentText(), stays);
        // A refused addition must leave no third name behind, and a refused deletion must not
        // remove one.
        QCOMPARE(model.configurationNames().size(), 2);
        QCOMPARE(window.isVisible(), how == QLatin1String("cancel")); // Отмена refused: it stays open

        switchOver(QMessageBox::Yes);
        QCOMPARE(dialogs.calls.size(), before + 2 * (asked + 1));
        QCOMPARE(orvexState().state(), RunState::Preinit);
        QVERIFY(model.currentConfiguration() != stays);
        QCOMPARE(combo->currentText(), model.currentConfiguration());
        QVERIFY(!window.isVisible());
        // The run controller takes the preinit over: the operator has Project again (and IC with a
        // project), the clock and the run text stop.
        run.handleState();
        QVERIFY(run.view().projectEnabled);
        QVERIFY(!run.view().clockRunning);
        QCOMPARE(run.view().status, RunStatus::None);

        // In preinit nothing is asked.
        if (how == QLatin1String("delete"))
            return; // the one left is current
        // No answer is queued for the next switch, and the count of calls must stay as it is here.
        const int settled = dialogs.calls.size();
        combo->setCurrentText(stays);
        QCOMPARE(dialogs.calls.size(), settled);
        QCOMPARE(model.currentConfiguration(), stays);
    }

    // Both causes strike while the backup is being made, before the settings file itself is
    // replaced.
    void failedSaveKeepsTheFilesAndTheWindowAndSaysWhy_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("a full disk") << true;
        QTest::newRow("the backup's place taken by a folder") << false;
    }
    void failedSaveKeepsTheFilesAndTheWindowAndSaysWhy()
    {
        QFETCH(bool, fullDisk);
        testsupport::SmallDisk disk;
        if (fullDisk && !disk.mounted())
            QSKIP(qPrintable(disk.why()));
        const QString folder = fullDisk ? disk.path() : m_dir.path();
        QVERIFY(QDir::setCurrent(folder));
        // Restores the directory on every way out, including the early return of a failed QVERIFY.
        // It is declared after the disk, so it is destroyed first and the process has left the
        // disk's folder by the time the disk goes.
        struct Back {
            QString to;
            ~Back() { QDir::setCurrent(to); }
        } back{m_dir.path()};
        const QString file = ComplexSettingsStore::kFileName;
        const QString backup = file + ComplexSettingsStore::kBackupSuffix;
        // Clears a folder that an earlier aborted row may have left. When there is none the call
        // just fails, which does no harm.
        QDir(folder).rmdir(backup);
        writeFile(twoConfigurations());
        if (fullDisk) {
            QFile old(backup);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("<ComplexSettings/>") > 0);
        } else {
            QVERIFY(QDir(folder).mkdir(backup));
        }
        const QByteArray content = fileBytes(file);
        const QByteArray backupContent = fileBytes(backup);
        // The system's words for a backup that cannot take the folder's place.
        QString why = testsupport::noSpaceText();
        // Makes the same kind of replacement fail on purpose, so that the expected words come from
        // the system and not from a fixed text.
        if (!fullDisk)
            QVERIFY(!atomicwrite::replaceFile(backup, "x", &why));

        ScriptedDialogs dialogs;
        ComplexModel model(orvexState());
        ModuleWindow window(&model);
        window.show();
        auto *combo = window.findChild<QComboBox *>(QStringLiteral("comboBoxSections"));
        // Gives the window a change to save, which the later checks follow through the failure and
        // the retry.
        combo->setCurrentText(QStringLiteral("Запасной"));
        // The disk is filled only now, after the files are written and the window is built, so
        // that the save is the step that runs out of room.
        if (fullDisk)
            QVERIFY(disk.fill());
        window.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();

        QCOMPARE(dialogs.calls.size(), 1);
        const DialogCall box = dialogs.calls.first();
        QCOMPARE(box.icon, int(QMessageBox::Critical));
        QCOMPARE(box.title, QStringLiteral("Настройки комплекса"));
        QVERIFY2(box.text.startsWith(QStringLiteral("Настройки комплекса не сохранены: резервная копия ")), qPrintable(box.text));
        QVERIFY2(box.text.contains(why), qPrintable(box.text));
        qInfo().noquote() << "The operator reads:" << box.text;
        QVERIFY(window.isVisible());
        QCOMPARE(fileBytes(file), content);
        // In the folder row both readings are "<missing>": the folder still stands where the
        // backup would go.
        QCOMPARE(fileBytes(backup), backupContent);
        QCOMPARE(model.currentConfiguration(), QStringLiteral("Запасной")); // the choice stays to be saved

        // The cause gone, the same OK saves and closes.
        if (fullDisk)
            QVERIFY(disk.free());
        else
            QVERIFY(QDir(folder).rmdir(backup));
        window.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        QCOMPARE(dialogs.calls.size(), 1);
        QVERIFY(!window.isVisible());
        // The backup now holds the settings as they were before the save, in place of the older
        // backup.
        QCOMPARE(fileBytes(backup), content);
        QCOMPARE(orvexState().settings().complexSection, QStringLiteral("Запасной"));
    }

    // 82760 and 99999 have five digits like 65535, so a limit on length alone would let them
    // through. "035828" is within range as a number and is refused for its leading zero.
    void portEditorsTakeOnlyUsablePorts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("65535") << "65535" << true;
        QTest::newRow("65536") << "65536" << false;
        QTest::newRow("82760") << "82760" << false;
        QTest::newRow("99999") << "99999" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("leading zero") << "035828" << false;
    }
    void portEditorsTakeOnlyUsablePorts()
    {
        QFETCH(QString, text);
        QFETCH(bool, acceptable);
        QTableWidget table(1, 8);
        ProtDDDelegate dd;
        ExternalDelegate external;
        // Pairs of a delegate and a column in which it edits a port. The table's 8 columns make
        // each of these indexes valid.
        const QList<QPair<QStyledItemDelegate *, int>> editors{{&dd, 3}, {&dd, 4}, {&external, 6}};
        for (const auto &editor : editors) {
            std::unique_ptr<QWidget> frame(
                editor.first->createEditor(&table, QStyleOptionViewItem(), table.model()->index(0, editor.second)));
            auto *edit = frame->findChild<QLineEdit *>();
            QVERIFY(edit && edit->validator());
            QString typed = text;
            int at = 0;
            // validate() takes its arguments by non-const reference, hence the local copies.
            QCOMPARE(edit->validator()->validate(typed, at) == QValidator::Acceptable, acceptable);
            // Being merely not acceptable is not enough: a line edit lets Intermediate text be
            // typed, while Invalid text is refused at the keystroke.
            if (!acceptable)
                QCOMPARE(edit->validator()->validate(typed, at), QValidator::Invalid);
        }
    }
};

QTEST_MAIN(TestModuleWindowFaults)
#include "tst_modulewindow_faults.moc"

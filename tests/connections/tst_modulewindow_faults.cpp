// The connections window's questions and hints over the complex model, offscreen: an unreadable
// settings file is replaced only when the operator agrees, "Переподключиться" asks before it stops
// running programs, a program's end is in its light's tooltip, a port that does not fit cannot be
// typed.

#include "connections/ConnectionDelegates.h"
#include "connections/ModuleWindow.h"
#include "state/OrvexState.h"
#include "model/ComplexModel.h"
#include "config/ComplexSettingsStore.h"
#include "protocols/RemoteControlMessage.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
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

#include <memory>

namespace {

constexpr int kTimeout = 20000;

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QByteArray &bytes)
{
    QFile f(ComplexSettingsStore::kFileName);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestModuleWindowFaults : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    /// The fake agent's connection once the model's has come; it records what ORVEX sends.
    struct Agent {
        QTcpServer server;
        QTcpSocket *peer = nullptr;
        QByteArray received;
        bool accept()
        {
            if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kTimeout))
                return false;
            peer = server.nextPendingConnection();
            QObject::connect(peer, &QIODevice::readyRead, peer, [this] { received += peer->readAll(); });
            return true;
        }
        void say(const QStringList &texts)
        {
            peer->write(remotecontrol::encode(texts));
            peer->flush();
        }
        bool got(const QString &word) const { return received.contains(remotecontrol::encode({word, QStringLiteral("0")})); }
    };

    void writeAgentSettings(quint16 port)
    {
        writeFile(QStringLiteral("<ComplexSettings><Section Name=\"Стенд\"><ExternalConnections>"
                                 "<ExternalProjectsPath ProjectsFolderName=\"Projects\"/>"
                                 "<ExternalTCP Name=\"Узел\" IP=\"127.0.0.1\" Port1=\"%1\" ExecCommand=\"prog\"/>"
                                 "</ExternalConnections></Section></ComplexSettings>")
                      .arg(port)
                      .toUtf8());
    }

private slots:
    void initTestCase() { QVERIFY(QDir::setCurrent(m_dir.path())); }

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
        QCOMPARE(fileBytes(ComplexSettingsStore::kFileName + ComplexSettingsStore::kBackupSuffix), broken);
        QVERIFY(fileBytes(ComplexSettingsStore::kFileName).contains("Протокол ДД"));

        // A readable file is written without a question.
        window.ok_clicked();
        QCOMPARE(dialogs.calls.size(), 2);
    }

    void reconnectAsksBeforeItStopsRunningPrograms()
    {
        Agent agent;
        QVERIFY(agent.server.listen(QHostAddress::LocalHost, 0));
        writeAgentSettings(agent.server.serverPort());
        ScriptedDialogs dialogs;
        ComplexModel model(orvexState());
        ModuleWindow window(&model);
        QVERIFY(agent.accept());
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).pc, LinkState::Connected, kTimeout);

        orvexState().setState(RunState::Pause);
        agent.say({QStringLiteral("LST"), QStringLiteral("prog"), QStringLiteral("running")});
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).module, LinkState::Connected, kTimeout);

        dialogs.messageAnswers.enqueue(QMessageBox::No);
        window.OnReconnect();
        QCOMPARE(dialogs.calls.size(), 1);
        QCOMPARE(dialogs.calls.first().icon, int(QMessageBox::Question));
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
        QTRY_COMPARE_WITH_TIMEOUT(window.lightText(table, 0, ModuleWindow::ExtModuleLight), window.errorText(), kTimeout);
        auto *label = qobject_cast<QLabel *>(table->cellWidget(0, ModuleWindow::ExtModuleLight));
        QVERIFY(label);
        QCOMPARE(label->toolTip(), window.errorText() + QStringLiteral("\ncrashed"));
    }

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
        const QList<QPair<QStyledItemDelegate *, int>> editors{{&dd, 3}, {&dd, 4}, {&external, 6}};
        for (const auto &editor : editors) {
            std::unique_ptr<QWidget> frame(
                editor.first->createEditor(&table, QStyleOptionViewItem(), table.model()->index(0, editor.second)));
            auto *edit = frame->findChild<QLineEdit *>();
            QVERIFY(edit && edit->validator());
            QString typed = text;
            int at = 0;
            QCOMPARE(edit->validator()->validate(typed, at) == QValidator::Acceptable, acceptable);
            if (!acceptable)
                QCOMPARE(edit->validator()->validate(typed, at), QValidator::Invalid);
        }
    }
};

QTEST_MAIN(TestModuleWindowFaults)
#include "tst_modulewindow_faults.moc"

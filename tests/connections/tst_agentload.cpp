// Load: 200 external rows served by 20 real control agents on loopback (one address each, as
// 20 computers), the agent connections rebuilt 50 times in a row. Nothing may leak: connection
// objects, sockets of this process, or clients held open at the agents.

#include "connections/ModuleWindow.h"
#include "state/OrvexState.h"
#include "model/ComplexModel.h"
#include "protocols/RemoteControlConnection.h"
#include "resources/OrvexResources.h"
#include "tests/support/AgentSupport.h"
#include "tests/support/ScriptedDialogs.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

// Builds 200 table rows that point at 20 agents, reconnects once to get a baseline, repeats that
// 50 times, and then compares connections, sockets and the agents' own output with what a single
// reconnect should leave behind.
class TestAgentLoad : public QObject {
    Q_OBJECT

    static constexpr int kAgents = 20;
    static constexpr int kRowsPerAgent = 10;
    static constexpr int kReconnects = 50;

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        orvexresources::init();
        // Relative paths used from here on resolve inside the temporary folder.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void reconnectManyRowsWithoutLeaks()
    {
        // Declared before the model and the window, so the agents are destroyed after them.
        std::vector<std::unique_ptr<conntest::AgentProcess>> agents;
        for (int i = 0; i < kAgents; ++i)
            agents.push_back(std::make_unique<conntest::AgentProcess>(
                QStringList{}, QStringLiteral("127.0.0.%1").arg(i + 1)));
        for (auto &agent : agents)
            QVERIFY(agent->waitReady());

        ScriptedDialogs dialogs;
        orvexState().setState(RunState::Preinit);
        orvexState().settings().complexSection = QStringLiteral("Протокол ХОР"); // no rows of its own
        ComplexModel model(orvexState());
        ModuleWindow window(&model);
        QTableWidget *table = window.externalTable();
        // Starting from zero rows makes the loop index equal to the row number.
        QCOMPARE(table->rowCount(), 0);
        for (int i = 0; i < kAgents * kRowsPerAgent; ++i) {
            window.AddNewConnection();
            // Rows are dealt out in turn: agent 0 gets rows 0, 20, 40 up to 180, ten in all.
            const auto &agent = agents[size_t(i % kAgents)];
            table->item(i, ModuleWindow::ExtIp)->setText(agent->address().toString());
            table->item(i, ModuleWindow::ExtPort)->setText(QString::number(agent->port()));
            table->item(i, ModuleWindow::ExtExec)->setText(conntest::sleepCommand(100 + i));
        }
        QCOMPARE(table->rowCount(), kAgents * kRowsPerAgent);

        // Objects released with deleteLater() are freed only when their deferred delete event is
        // delivered. Sending those events explicitly keeps dead connections out of the counts.
        auto settle = [&]() {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        };
        auto liveConnections = [&]() {
            return model.connectionCreator()->findChildren<RemoteControlConnection *>(QString(), Qt::FindDirectChildrenOnly)
                .size();
        };

        model.reconnectAgents();
        QTRY_COMPARE_WITH_TIMEOUT(model.connectedRows().size(), kAgents * kRowsPerAgent, 30000);
        settle();
        // The baseline is taken after one full reconnect, when every lasting socket is already
        // open.
        const int socketsAfterFirst = conntest::openSocketCount();

        QElapsedTimer timer;
        timer.start();
        for (int round = 0; round < kReconnects; ++round) {
            model.reconnectAgents();
            // Each round waits for all 200 rows, so no reconnect starts on a half-finished one.
            QTRY_COMPARE_WITH_TIMEOUT(model.connectedRows().size(), kAgents * kRowsPerAgent, 30000);
        }
        // For information only; no limit is checked.
        const double perReconnectMs = double(timer.elapsed()) / kReconnects;
        settle();
        qInfo("one reconnect of %d rows to %d agents: %.1f ms", kAgents * kRowsPerAgent, kAgents, perReconnectMs);

        // One connection per agent, every row served by it.
        QTRY_COMPARE_WITH_TIMEOUT(liveConnections(), kAgents, 10000);
        QCOMPARE(model.connectionCreator()->pendingCount(), 0);
        // There is an entry per row, though ten rows share one connection.
        QCOMPARE(model.remoteAgents().size(), kAgents * kRowsPerAgent);
        for (const RemoteAgentEntry &entry : model.remoteAgents())
            QVERIFY(entry.connection && entry.connected);
        // Sockets close with a delay, so the check is retried; fewer than the baseline is also
        // fine.
        QTRY_VERIFY_WITH_TIMEOUT(conntest::openSocketCount() <= socketsAfterFirst, 10000);
        // Each agent holds exactly one client once the dropped ones have closed.
        for (auto &agent : agents) {
            // The leading space matters: without it "connected" would also match inside
            // "disconnected".
            QTRY_VERIFY_WITH_TIMEOUT(agent->output().count(QStringLiteral(" connected"))
                                             - agent->output().count(QStringLiteral(" disconnected"))
                                         == 1,
                                     20000);
            // One connect for the baseline and one per round: 51, of which 50 have been closed.
            QCOMPARE(agent->output().count(QStringLiteral(" connected")), kReconnects + 1);
        }
        // The status poll still reaches every agent.
        QTRY_VERIFY_WITH_TIMEOUT(agents.back()->output().count(QStringLiteral("status requested")) > 0, 10000);
    }
};

// The window is a widget, so this test needs a full application object.
QTEST_MAIN(TestAgentLoad)
#include "tst_agentload.moc"

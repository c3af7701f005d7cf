// The complex model against what goes wrong, on loopback and without widgets: a settings file that
// cannot be read, ports that do not fit, project paths with spaces, agents that restart or talk
// nonsense, programs that end, a configuration switched away from its DD exchange, stations that
// come and go across sessions, a run left for another configuration.

#include "common/Journal.h"
#include "tests/support/FakeState.h"
#include "model/AgentPool.h"
#include "model/ComplexModel.h"
#include "config/ComplexSettingsStore.h"
#include "protocols/DD_UDP_Communication.h"
#include "protocols/RLS_Server.h"
#include "protocols/RemoteControlConnection.h"
#include "protocols/RemoteControlMessage.h"
#include "tests/support/AgentSupport.h"
#include "tests/model/LoopbackPeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QUdpSocket>

#include <memory>
#include <vector>

using loopback::DdPartner;
using loopback::Station;
using loopback::freeUdpPort;

namespace {

// The upper limit in milliseconds for one wait. The waits end as soon as their condition holds, so
// only a failing test takes this long.
constexpr int kTimeout = 20000;

/// A control agent the test plays: accepts ORVEX, answers what the test writes, records what
/// ORVEX sends on the connection in use.
struct FakeAgent {
    QTcpServer server;
    // Null until the first accept(), then the latest connection. The server is the socket's parent
    // and deletes it, so the agent must not; write() needs an accepted connection.
    QTcpSocket *peer = nullptr;
    QByteArray received;
    quint16 port = 0;

    // With 0 the system picks a free port. The number stays in port after the server closes, so a
    // test can listen on the same one again and play an agent that restarts.
    bool listen(quint16 at = 0)
    {
        if (!server.listen(QHostAddress::LocalHost, at))
            return false;
        port = server.serverPort();
        return true;
    }
    /// Waits for ORVEX's next connection.
    bool accept()
    {
        // Each try blocks for at most 10 ms and qWaitFor handles events between the tries, so the
        // model can go on working while the test waits for it to connect.
        if (!QTest::qWaitFor([&] { return server.hasPendingConnections() || server.waitForNewConnection(10); },
                             kTimeout))
            return false;
        peer = server.nextPendingConnection();
        // Drops what came over the former connection, so words() after a reconnect tells only what
        // was sent since.
        received.clear();
        // The socket is captured as p and compared with the current peer, so late bytes of a
        // replaced connection do not mix into received. With the socket as context object the
        // connection ends when the socket is deleted.
        QObject::connect(peer, &QIODevice::readyRead, peer, [this, p = peer] {
            if (p == peer)
                received += peer->readAll();
        });
        return peer != nullptr;
    }
    void write(const QByteArray &bytes)
    {
        peer->write(bytes);
        peer->flush();
    }
    /// The command words ORVEX has sent on the current connection.
    QStringList words() const
    {
        // Decodes from the start of received on each call and consumes nothing, so a word stays in
        // the answer until the next accept(). A message that has arrived only in part ends the
        // loop and is found by a later call.
        QStringList out;
        qint64 offset = 0;
        for (;;) {
            const remotecontrol::Decoded d = remotecontrol::decode(received.constData() + offset, received.size() - offset);
            if (d.status != remotecontrol::DecodeStatus::Complete)
                break;
            offset += d.consumed;
            if (!d.texts.isEmpty())
                out.append(d.texts.first());
        }
        return out;
    }
};

// The values go in as they stand, so they must already be valid attribute text. The port is a
// quint16; a test that needs a larger number has to replace the text afterwards.
QString agentXml(const QString &name, quint16 port, const QString &exec = QStringLiteral("prog"))
{
    return QStringLiteral("<ExternalTCP Name=\"%1\" IP=\"127.0.0.1\" Port1=\"%2\" ExecCommand=\"%3\"/>")
        .arg(name)
        .arg(port)
        .arg(exec);
}

} // namespace

// The tests that need a model write a settings file, build a ComplexModel on the test's state and
// then look at its rows, its diagnosis and the journal. The file must be written before the model
// is built, because the constructor reads it, and agents are connected to without a call of
// start(). The DD exchange and the station server are used only after start() or an explicit start
// of the exchange.
class TestComplexFaults : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeState> m_state;
    FakeState &state() { return *m_state; }

    // Holds the working directory of the whole run and is removed with its content when the test
    // object goes.
    QTemporaryDir m_dir;

    // The working directory is the temporary folder by now, so a relative file name lands there. A
    // QVERIFY that fails in here marks the test as failed but leaves only this helper; the caller
    // goes on.
    static void writeFile(const QByteArray &bytes)
    {
        QFile file(ComplexSettingsStore::kFileName);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // The marker keeps a file that cannot be opened apart from an empty one, so a comparison with
    // the expected bytes fails visibly.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    /// One configuration "Стенд" with the given computers, stations and DD connections.
    static void writeSettings(const QString &agents, const QString &dd = QString(), const QString &stations = QString(),
                              const QString &more = QString())
    {
        // The four texts are put in by one arg() call, which does not search inserted text for
        // further place markers. Stations go to %3 and DD connections to %2, although %3 stands
        // first in the template; more takes whole Section elements that follow "Стенд".
        writeFile(QStringLiteral("<ComplexSettings><Section Name=\"Стенд\"><ExternalConnections>"
                                 "<ExternalProjectsPath ProjectsFolderName=\"Projects\"/>%1</ExternalConnections>"
                                 "<ProtocolConnections><RLSProtocol>%3</RLSProtocol><DDProtocol>%2</DDProtocol>"
                                 "</ProtocolConnections></Section>%4</ComplexSettings>")
                      .arg(agents, dd, stations, more)
                      .toUtf8());
    }
    // The ports are strings so that a test can write values no port number could hold, such as
    // "11001x" or "70000". Ten sendings a second make an interval of 100 ms, which the waits of
    // the switching test rely on.
    static QString ddXml(const QString &port1, const QString &port2)
    {
        return QStringLiteral("<ProtocolUDP Name=\"ДД\" IP=\"127.0.0.1\" Port1=\"%1\" Port2=\"%2\" SendingFrequency=\"10\" "
                              "ControlledObjectName=\"Объект\"/>")
            .arg(port1, port2);
    }
    // Reads the file into a store of its own, so the count tells what was really written and not
    // what the model's document holds in memory.
    static int stationElements()
    {
        ComplexSettingsStore store;
        store.loadComplexSettings();
        return store.protocolConnectionCount(QStringLiteral("Стенд"), ComplexSettingsStore::kRlsProtocol);
    }

private slots:
    void initTestCase()
    {
        // Sets the locale conversion to UTF-8, so Cyrillic text converts the same way whatever the
        // locale of the machine.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void init()
    {
        m_state = std::make_unique<FakeState>();
        state().setState(RunState::Preinit);
        state().clearIcPath();
        state().moduleConfig().remoteAgents().clear();
        // Must be the name writeSettings() gives its section, or the state would ask for a
        // configuration the file does not have.
        state().settings().complexSection = QStringLiteral("Стенд");
        // Both the file and its backup of the test before have to go: a leftover backup would
        // break the check that a refused apply() makes none.
        QFile::remove(ComplexSettingsStore::kFileName);
        QFile::remove(ComplexSettingsStore::kFileName + ComplexSettingsStore::kBackupSuffix);
        // The process's one document reads the file of the test.
        ComplexSettingsStore::instance().allowOverwrite();
    }

    // ------------------------------------------------------------ the settings file

    void unreadableSettingsAreKeptUntilTheOperatorAgrees()
    {
        conntest::RecordingLog log;
        // A large configuration with one broken tag.
        QByteArray bytes = "<ComplexSettings><Section Name=\"Большая\"><ExternalConnections>";
        for (int i = 0; i < 5000; ++i)
            bytes += "<ExternalTCP Name=\"Узел\" IP=\"10.0.0.1\" Port1=\"35828\" ExecCommand=\"prog\"/>";
        // The end tag does not match its Section, so the document breaks only after all 5000
        // computers have been read, and none of them may show up as a configuration.
        bytes += "</ExternalConnections></Sektion></ComplexSettings>";
        writeFile(bytes);

        ComplexModel model(state());
        QVERIFY(model.configurationNames().isEmpty());
        const QString problem = model.settingsProblem();
        QVERIFY(!problem.isEmpty());
        // The journal gets one line although the names and the problem have both been asked for by
        // now, and that line carries the same text as settingsProblem(). The log must exist before
        // the model, since the file is read in the constructor.
        QCOMPARE(log.lines().filter(QStringLiteral("не читается")).size(), 1);
        QVERIFY(log.lines().filter(QStringLiteral("не читается")).first().contains(problem));

        // OK without the operator's consent writes nothing, neither the file nor the section.
        QVERIFY(!model.apply());
        QCOMPARE(readFile(ComplexSettingsStore::kFileName), bytes);
        QCOMPARE(state().settings().complexSection, QStringLiteral("Стенд"));
        QVERIFY(!QFile::exists(ComplexSettingsStore::kFileName + ComplexSettingsStore::kBackupSuffix));

        // With it: the defaults are written, the old file is the backup, the configurations shown.
        model.allowSettingsOverwrite();
        QVERIFY(model.settingsProblem().isEmpty());
        QVERIFY(model.apply());
        // The backup is compared byte for byte with the broken file: allowing the overwrite must
        // not lose what the operator had.
        QCOMPARE(readFile(ComplexSettingsStore::kFileName + ComplexSettingsStore::kBackupSuffix), bytes);
        QCOMPARE(model.configurationNames().size(), 4);
        QVERIFY(model.currentIndex() >= 0);
    }

    // ------------------------------------------------------------ ports

    void ddPortsOutOfRangeAreRefusedWhereRead_data()
    {
        QTest::addColumn<QString>("port1");
        QTest::addColumn<QString>("port2");
        // 82760 - 65536 = 17224: cut to 16 bits the number would look like a usable port, so the
        // range has to be checked before the conversion.
        QTest::newRow("wraps to 17224") << "82760" << "11002";
        QTest::newRow("65536") << "65536" << "11002";
        QTest::newRow("missing receive port") << "" << "11002";
        QTest::newRow("zero") << "0" << "11002";
        QTest::newRow("send port too large") << "11001" << "70000";
        QTest::newRow("not a number") << "11001x" << "11002";
        // As a number this would be 11001, well in range; it is refused because of how it is
        // written.
        QTest::newRow("leading zero") << "011001" << "11002";
    }
    void ddPortsOutOfRangeAreRefusedWhereRead()
    {
        QFETCH(QString, port1);
        QFETCH(QString, port2);
        conntest::RecordingLog log;
        writeSettings(QString(), ddXml(port1, port2));
        ComplexModel model(state());
        model.start();
        QVERIFY(!model.ddExchange()->isStarted());
        // Port 0 means that no receiving socket is bound, so the refusal came before anything was
        // opened.
        QCOMPARE(model.ddExchange()->boundReceivePort(), quint16(0));
        QCOMPARE(model.ddRows().at(0).light, LinkState::Error);
        QVERIFY(!model.ddRows().at(0).problem.isEmpty());
        QVERIFY(!log.lines().filter(QStringLiteral("обмен не запущен")).isEmpty());
        QCOMPARE(model.diagnose().dd, GlobalDiagnosticState::Error);

        // Mended in the window and applied: the exchange opens on the ports typed.
        const quint16 receive = freeUdpPort();
        // The row is changed in the model only; startDdExchange() opens the exchange with the
        // typed values without an apply() in between. Both ports are set, because either of them
        // may be the bad one in the data row.
        model.setText(ComplexTable::Dd, 0, DdRow::Port1, QString::number(receive));
        model.setText(ComplexTable::Dd, 0, DdRow::Port2, QStringLiteral("11002"));
        model.startDdExchange();
        QVERIFY(model.ddExchange()->isStarted());
        QCOMPARE(model.ddExchange()->boundReceivePort(), receive);
        // The error gives way to NotConnected and not to Connected, as no datagram has come from a
        // partner yet.
        QCOMPARE(model.ddRows().at(0).light, LinkState::NotConnected);
        QVERIFY(model.ddRows().at(0).problem.isEmpty());
    }

    void portsOutOfRangeAreRefusedWhereTyped_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        // The enums travel as int columns, which need no metatype of their own; the test casts
        // them back.
        QTest::newRow("DD port 1 82760") << int(ComplexTable::Dd) << int(DdRow::Port1) << "82760";
        QTest::newRow("DD port 2 empty") << int(ComplexTable::Dd) << int(DdRow::Port2) << "";
        QTest::newRow("agent port 65536") << int(ComplexTable::Agents) << int(AgentRow::Port) << "65536";
        QTest::newRow("agent port 0") << int(ComplexTable::Agents) << int(AgentRow::Port) << "0";
    }
    void portsOutOfRangeAreRefusedWhereTyped()
    {
        QFETCH(int, table);
        QFETCH(int, field);
        QFETCH(QString, text);
        conntest::RecordingLog log;
        writeSettings(agentXml(QStringLiteral("Узел"), 35828), ddXml(QStringLiteral("11001"), QStringLiteral("11002")));
        ComplexModel model(state());
        // Reads the rows anew on each call, so the same lambda serves for the value before the
        // edit, after the refused one and after the accepted one.
        const auto value = [&] {
            return table == int(ComplexTable::Dd) ? model.ddRows().at(0).text(DdRow::Field(field))
                                                  : model.agentRows().at(0).text(AgentRow::Field(field));
        };
        const QString before = value();
        model.setText(ComplexTable(table), 0, field, text);
        // A refused text leaves the field as it was. Only the light and one journal line tell that
        // something was typed, so the old port stays in use.
        QCOMPARE(value(), before);
        if (table == int(ComplexTable::Dd))
            QCOMPARE(model.ddRows().at(0).light, LinkState::Error);
        else
            QCOMPARE(model.agentRows().at(0).pc, LinkState::Error);
        QCOMPARE(log.lines().filter(QStringLiteral("значение не принято")).size(), 1);
        // A port that fits is taken and the row is no longer in error.
        model.setText(ComplexTable(table), 0, field, QStringLiteral("65535"));
        // 65535 is the highest port there is, one below the refused 65536, so the two tests meet
        // at the limit.
        QCOMPARE(value(), QStringLiteral("65535"));
        if (table == int(ComplexTable::Dd))
            QCOMPARE(model.ddRows().at(0).light, LinkState::NotConnected);
        else
            QCOMPARE(model.agentRows().at(0).pc, LinkState::NotConnected);
    }

    void agentPortOutOfRangeConnectsNothing()
    {
        conntest::RecordingLog log;
        // agentXml() takes a quint16, which cannot hold 100000, so the file is built with port 0
        // and the attribute text is exchanged afterwards.
        writeSettings(agentXml(QStringLiteral("Узел"), 0).replace(QStringLiteral("Port1=\"0\""),
                                                                 QStringLiteral("Port1=\"100000\"")));
        ComplexModel model(state());
        QCOMPARE(model.agentRows().at(0).pc, LinkState::Error);
        // No attempt is even queued: the row is in error from the constructor on, and the
        // diagnosis is unhealthy because of it.
        QCOMPARE(model.connectionCreator()->pendingCount(), 0);
        QVERIFY(!log.lines().filter(QStringLiteral("подключение не выполняется")).isEmpty());
        QVERIFY(!model.diagnose().healthy);
    }

    // ------------------------------------------------------------ remote command lines

    void projectArgumentSplitsBackWhole_data()
    {
        QTest::addColumn<QString>("icPath");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("argument");
        QTest::newRow("plain") << "D:/Work/Projects/Alpha/IC/start.xml" << "Projects" << "//10.0.0.5/Projects/Alpha/IC/start.xml";
        QTest::newRow("Cyrillic with a space") << "D:/Work/Projects/Демо 2/IC/старт.xml" << "Projects"
                                                << "//10.0.0.5/Projects/Демо 2/IC/старт.xml";
        QTest::newRow("two spaces in a row") << "/home/op/Projects/A  B/IC/x.xml" << "Projects" << "//10.0.0.5/Projects/A  B/IC/x.xml";
        // The network folder has another name than the local "Projects", so the part to keep
        // cannot be found by looking for the network name in the path.
        QTest::newRow("space in the network folder") << "D:/Projects/Alpha/IC/a.xml" << "Общие проекты"
                                                      << "//10.0.0.5/Общие проекты/Alpha/IC/a.xml";
        QTest::newRow("double quote") << "D:/Projects/Say \"hi\"/IC/a.xml" << "Projects" << "//10.0.0.5/Projects/Say \"hi\"/IC/a.xml";
        QTest::newRow("quote, no space") << "D:/Projects/a\"b/IC/a.xml" << "Projects" << "//10.0.0.5/Projects/a\"b/IC/a.xml";
        QTest::newRow("tab and trailing space") << "D:/Projects/T\tab /IC/a.xml" << "Projects" << "//10.0.0.5/Projects/T\tab /IC/a.xml";
    }
    void projectArgumentSplitsBackWhole()
    {
        QFETCH(QString, icPath);
        QFETCH(QString, folder);
        QFETCH(QString, argument);
        writeSettings(agentXml(QStringLiteral("Узел"), 1, ComplexSettingsStore::kDefaultExecCommand));
        ComplexModel model(state());
        model.setNetFolderName(folder);
        QCOMPARE(model.netFolderName(), folder);
        // The address as typed, after the folder is applied: only text in the command line (an
        // edit connects nothing).
        model.setText(ComplexTable::Agents, 0, AgentRow::Ip, QStringLiteral("10.0.0.5"));
        QVERIFY(state().setIcPath(icPath));
        // The expected list is the split default command followed by two entries, "-g" and the
        // whole path. Comparing lists shows a path broken at a space or a lost quote as a
        // different entry or an extra one, which a comparison of the joined text would not.
        const QStringList expected = QProcess::splitCommand(ComplexSettingsStore::kDefaultExecCommand)
            + QStringList{QStringLiteral("-g"), argument};
        QCOMPARE(QProcess::splitCommand(model.buildRemoteCommand(0)), expected);
    }

    void quotingLeavesPlainArgumentsAlone_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "//1.2.3.4/P/a.xml" << "//1.2.3.4/P/a.xml";
        QTest::newRow("space") << "a b" << "\"a b\"";
        // The argument gets outer quotes and its own quote is tripled, a"b becoming "a"""b",
        // because QProcess::splitCommand() reads three quotes in a row as one literal quote.
        QTest::newRow("quote") << "a\"b" << "\"a\"\"\"b\"";
        QTest::newRow("empty") << "" << "\"\"";
    }
    void quotingLeavesPlainArgumentsAlone()
    {
        QFETCH(QString, argument);
        QFETCH(QString, quoted);
        QCOMPARE(ComplexModel::quotedArgument(argument), quoted);
    }

    // ------------------------------------------------------------ agents

    void retryWaitsGrowToThirtySeconds_data()
    {
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("next");
        QTest::newRow("first") << 0 << 1000;
        QTest::newRow("doubles") << 1000 << 2000;
        // Doubling would give 32000, so the limit of 30000 takes over. Starting from 0 the waits
        // are 1, 2, 4, 8, 16 and then 30 seconds.
        QTest::newRow("16 s") << 16000 << 30000;
        QTest::newRow("stays at 30 s") << 30000 << 30000;
    }
    void retryWaitsGrowToThirtySeconds()
    {
        QFETCH(int, previous);
        QFETCH(int, next);
        QCOMPARE(AgentPool::nextRetryMs(previous), next);
    }

    void lostAgentsComeBackByThemselves()
    {
        conntest::RecordingLog log;
        FakeAgent agent;
        QVERIFY(agent.listen());
        writeSettings(agentXml(QStringLiteral("Узел"), agent.port));
        ComplexModel model(state());
        QVERIFY(agent.accept());
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).pc, LinkState::Connected, kTimeout);
        const auto lostLines = [&] { return log.lines().filter(QStringLiteral("потеряна")).size(); };
        const auto backLines = [&] { return log.lines().filter(QStringLiteral("восстановлена")).size(); };

        // One corrupt message: dropped, red, then connected again by itself, nothing stopped.
        agent.write(QByteArray::fromHex("20000000"));
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).pc, LinkState::Error, kTimeout);
        // The clock starts when the red light is seen, a little after the loss itself, so 800 ms
        // is asked for where the first wait is 1000 ms.
        QElapsedTimer away;
        away.start();
        QVERIFY(agent.accept());
        QVERIFY(away.elapsed() >= 800);
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).pc, LinkState::Connected, kTimeout);
        QCOMPARE(lostLines(), 1);
        QCOMPARE(backLines(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(agent.words().contains(QStringLiteral("LST")), kTimeout); // the poll goes on
        QVERIFY(!agent.words().contains(QStringLiteral("AOF")));

        // The agent restarts: gone for a while (attempts fail unseen), then back on its port.
        const quint16 port = agent.port;
        // The server closes before the connection is dropped; the other way round a new attempt
        // could still find it listening, and the agent would never be away.
        agent.server.close();
        agent.peer->abort();
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).pc, LinkState::Error, kTimeout);
        QTest::qWait(2500); // the attempts after 1 s and 2 s more find nobody
        QCOMPARE(model.agentRows().at(0).pc, LinkState::Error);
        QVERIFY(agent.listen(port));
        QVERIFY(agent.accept());
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).pc, LinkState::Connected, kTimeout);
        // One line for each loss and one for each return: the attempts that failed in between have
        // added none.
        QCOMPARE(lostLines(), 2);
        QCOMPARE(backLines(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(agent.words().contains(QStringLiteral("LST")), kTimeout);
        QVERIFY(!agent.words().contains(QStringLiteral("AOF")));
    }

    void agentErrorHitsOnlyItsOwnRows()
    {
        FakeAgent first;
        FakeAgent second;
        QVERIFY(first.listen() && second.listen());
        // The order of the elements is the order of the rows, so the first agent is row 0 and the
        // second is row 1.
        writeSettings(agentXml(QStringLiteral("Первый"), first.port) + agentXml(QStringLiteral("Второй"), second.port));
        ComplexModel model(state());
        QVERIFY(first.accept() && second.accept());
        QTRY_VERIFY_WITH_TIMEOUT(model.agentRows().at(0).pc == LinkState::Connected
                                     && model.agentRows().at(1).pc == LinkState::Connected,
                                 kTimeout);
        // Both on 127.0.0.1: only the agent on the first port fails.
        first.peer->abort();
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).pc, LinkState::Error, kTimeout);
        // Gives an error that spreads to the wrong row time to show; checking at once could pass
        // too early.
        QTest::qWait(100); // and the other row stays connected
        QCOMPARE(model.agentRows().at(1).pc, LinkState::Connected);
        // The fault is named by its row and its last error, for the global light's tooltip.
        const ConnectionsDiagnosis diagnosis = model.diagnose();
        QVERIFY(!diagnosis.healthy);
        QCOMPARE(diagnosis.faults.size(), 1);
        const QString line = diagnosis.faults.first();
        const QString row = QStringLiteral("Удалённый компьютер \"Первый\" (127.0.0.1:%1): связь с агентом потеряна: ")
                                .arg(first.port);
        // The socket's own error text differs between systems, so the test asks only that
        // something follows the fixed beginning.
        QVERIFY2(line.startsWith(row) && line.size() > row.size(), qPrintable(line));
        // The row's problem is the fault line without the part that names the computer, so the
        // window and the tooltip tell the same cause.
        QCOMPARE(model.agentRows().at(0).problem, line.mid(line.indexOf(QStringLiteral("связь"))));
    }

    void reconnectAsksOnlyWhenProgramsRun()
    {
        FakeAgent agent;
        QVERIFY(agent.listen());
        writeSettings(agentXml(QStringLiteral("Узел"), agent.port));
        ComplexModel model(state());
        QVERIFY(agent.accept());
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).pc, LinkState::Connected, kTimeout);
        QVERIFY(!model.reconnectStopsPrograms());
        // Being connected is not enough for the question; only the agent's report of a running
        // program turns the answer to true.
        agent.write(remotecontrol::encode({QStringLiteral("LST"), QStringLiteral("prog"), QStringLiteral("running")}));
        QTRY_VERIFY_WITH_TIMEOUT(model.reconnectStopsPrograms(), kTimeout);
    }

    void endedProgramIsJournalledWithTheAgentsWords_data()
    {
        QTest::addColumn<int>("runState");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("line");
        // The same end is a fault or not by the run state: in pause the journal line has the "E"
        // mark and the light turns red, before Load the line is plain and the light only goes back
        // to NotConnected.
        QTest::newRow("crashed while paused") << int(RunState::Pause) << "crashed"
                                              << "E [ORVEX] Программа \"prog\" на 127.0.0.1: crashed";
        QTest::newRow("exit code before Load") << int(RunState::Preinit) << "finished (exit code 3)"
                                               << "[ORVEX] Программа \"prog\" на 127.0.0.1: finished (exit code 3)";
    }
    void endedProgramIsJournalledWithTheAgentsWords()
    {
        QFETCH(int, runState);
        QFETCH(QString, status);
        QFETCH(QString, line);
        conntest::RecordingLog log;
        FakeAgent agent;
        QVERIFY(agent.listen());
        writeSettings(agentXml(QStringLiteral("Узел"), agent.port));
        ComplexModel model(state());
        QVERIFY(agent.accept());
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).pc, LinkState::Connected, kTimeout);
        agent.write(remotecontrol::encode({QStringLiteral("LST"), QStringLiteral("prog"), QStringLiteral("running")}));
        // The program must be seen running before the state is set and the end is sent, since what
        // the test is about is the change from running to ended.
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).module, LinkState::Connected, kTimeout);
        state().setState(RunState(runState));
        // The agent says it again on every poll: one line all the same.
        for (int i = 0; i < 3; ++i)
            agent.write(remotecontrol::encode({QStringLiteral("LST"), QStringLiteral("prog"), status}));
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).programStatus, status, kTimeout);
        QCOMPARE(model.agentRows().at(0).module,
                 RunState(runState) == RunState::Pause ? LinkState::Error : LinkState::NotConnected);
        // A fault in pause is named with the row and the agent's words.
        QCOMPARE(model.diagnose().faults,
                 RunState(runState) == RunState::Pause
                     ? QStringList{QStringLiteral("Программа на удалённом компьютере \"Узел\" (127.0.0.1): ") + status}
                     : QStringList());
        // Running again: the status is gone. Read after the three, so all of them have been handled.
        agent.write(remotecontrol::encode({QStringLiteral("LST"), QStringLiteral("prog"), QStringLiteral("running")}));
        QTRY_VERIFY_WITH_TIMEOUT(model.agentRows().at(0).programStatus.isEmpty(), kTimeout);
        QCOMPARE(log.count(line), 1);
    }

    // ------------------------------------------------------------ the DD partner

    void switchingTheConfigurationClosesTheDdExchange()
    {
        DdPartner partner;
        partner.orvexPort = freeUdpPort();
        // Port1 is where the model receives and the partner sends to; Port2 is the partner's own
        // port, where the status datagrams arrive. The second section has no protocol connections
        // at all, so switching to it leaves no DD row.
        writeSettings(QString(), ddXml(QString::number(partner.orvexPort), QString::number(partner.socket.localPort())),
                      QString(),
                      QStringLiteral("<Section Name=\"Без ДД\"><ExternalConnections><ExternalProjectsPath "
                                     "ProjectsFolderName=\"Projects\"/></ExternalConnections></Section>"));
        ComplexModel model(state());
        QSignalSpy packets(&model, &ComplexPort::ddPacket);
        model.start();
        QCOMPARE(model.ddExchange()->boundReceivePort(), partner.orvexPort);
        state().setState(RunState::Pause);
        model.startDdSend();
        partner.send();
        // One packet passed on shows that the way from the partner to the signal works, which
        // gives the unchanged count after the switch its meaning.
        QTRY_COMPARE_WITH_TIMEOUT(packets.size(), 1, kTimeout);

        // The index is looked up by name, so the test does not depend on the order in which the
        // model lists the configurations.
        model.selectConfiguration(model.configurationNames().indexOf(QStringLiteral("Без ДД")));
        QCOMPARE(model.ddConnectionCount(), 0);
        QVERIFY(!model.ddExchange()->isStarted());
        QVERIFY(!model.ddExchange()->isSending());
        // Sending asked for again (the run goes on) stays off; no status datagram reaches the partner.
        model.startDdSend();
        QTest::qWait(200); // what was sent before the switch has arrived: drop it
        while (partner.socket.hasPendingDatagrams())
            partner.socket.receiveDatagram();
        QTest::qWait(300); // three send intervals, and nothing comes
        QVERIFY(!partner.socket.hasPendingDatagrams());
        // The port is free again: a probe takes it alone and gets the partner's next datagram; the
        // model passes nothing on.
        QUdpSocket probe;
        // With DontShareAddress the bind fails while another socket holds the port, so its success
        // shows that the exchange has really let go of it.
        QVERIFY(probe.bind(QHostAddress::AnyIPv4, partner.orvexPort, QUdpSocket::DontShareAddress));
        partner.send();
        QTRY_VERIFY_WITH_TIMEOUT(probe.hasPendingDatagrams(), kTimeout);
        // Still the one packet from before the switch: the second datagram went to the probe.
        QCOMPARE(packets.size(), 1);
        // The probe has to give the port back before the next switch, or the exchange could not
        // bind it again.
        probe.close();

        // Back to the first: the exchange is open again on its port.
        model.selectConfiguration(model.configurationNames().indexOf(QStringLiteral("Стенд")));
        // Selecting the configuration is enough to open its exchange; start() is not called a
        // second time.
        QVERIFY(model.ddExchange()->isStarted());
        QCOMPARE(model.ddExchange()->boundReceivePort(), partner.orvexPort);
    }

    // ------------------------------------------------------------ stations

    void leavingTheRunGoesThroughPause_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QList<int>>("states");
        // Only a run in progress takes the step through Pause; from Pause or Init the state goes
        // straight to Preinit.
        QTest::newRow("run") << int(RunState::Run) << QList<int>{int(RunState::Pause), int(RunState::Preinit)};
        QTest::newRow("pause") << int(RunState::Pause) << QList<int>{int(RunState::Preinit)};
        QTest::newRow("init") << int(RunState::Init) << QList<int>{int(RunState::Preinit)};
    }
    void leavingTheRunGoesThroughPause()
    {
        QFETCH(int, from);
        QFETCH(QList<int>, states);
        // Notes each state asked for and still passes it on, so the model works with the state as
        // usual. It takes the place of the shared state of the other tests.
        struct Recording : FakeState {
            QList<int> seen;
            void setState(RunState state) override
            {
                seen << int(state);
                FakeState::setState(state);
            }
        } recording;
        writeSettings(QString());
        ComplexModel model(recording);
        QVERIFY(!model.runActive());
        recording.setState(RunState(from));
        QVERIFY(model.runActive());
        // Drops the entry that setting the starting state has just made, so only the steps of
        // leaveRun() are compared.
        recording.seen.clear();
        model.leaveRun();
        QCOMPARE(recording.seen, states);
        QVERIFY(!model.runActive());
    }

    void stationsDoNotGrowTheSettingsAcrossSessions()
    {
        writeSettings(QString());
        // Each round builds a new model from the file the round before has written, as a restart
        // of the program would.
        for (int session = 0; session < 2; ++session) {
            ComplexModel model(state());
            model.start();
            std::vector<std::unique_ptr<Station>> stations;
            for (int host = 41; host <= 42; ++host) {
                auto station = std::make_unique<Station>();
                // The spy is made before the socket connects, so the signal cannot be missed.
                QSignalSpy added(model.rlsServer(), &RLS_Server::addedNewConnection);
                station->client.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(host)));
                station->client.connectToHost(QHostAddress::LocalHost, model.rlsServer()->serverPort());
                // wait() looks only for a signal that comes while it waits; the second half
                // accepts one that had come before.
                QVERIFY(added.wait(kTimeout) || !added.isEmpty());
                // The vector keeps the client sockets open until the session's checks are done;
                // otherwise each station would hang up at the end of its own round.
                stations.push_back(std::move(station));
            }
            QTRY_COMPARE_WITH_TIMEOUT(model.stationRows().size(), 2, kTimeout);
            QVERIFY(model.apply());
            // Two after the first session and still two after the second; adding known stations
            // again would make it four.
            QCOMPARE(stationElements(), 2);
        }
    }
};

QTEST_GUILESS_MAIN(TestComplexFaults)
#include "tst_complexfaults.moc"

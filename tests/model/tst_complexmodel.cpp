// The complex model alone, without a window and without Qt Widgets, on loopback: a remote computer
// served by the real control agent, radar stations played by sockets, a DD partner played by a
// UDP socket. The test plays the run controller: it forwards the combined station answer to the
// DD exchange on every change, as the controller does through the port.

#include "tests/support/FakeState.h"
#include "model/ComplexModel.h"
#include "config/ComplexSettingsStore.h"
#include "protocols/DD_UDP_Communication.h"
#include "protocols/RLS_Server.h"
#include "tests/support/AgentSupport.h"
#include "tests/model/LoopbackPeers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <vector>

using loopback::DdPartner;
using loopback::Station;
using loopback::freeUdpPort;

namespace {
constexpr int kTimeout = 20000;
} // namespace

class TestComplexModel : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeState> m_state;
    FakeState &state() { return *m_state; }

    QTemporaryDir m_dir;
    std::unique_ptr<conntest::AgentProcess> m_agent;
    std::unique_ptr<DdPartner> m_partner;
    std::vector<std::unique_ptr<Station>> m_stations;

    /// One configuration: the agent's computer, no station yet, the DD partner.
    void writeSettings()
    {
        const QString xml = QStringLiteral(
                                "<ComplexSettings><Section Name=\"Стенд\"><ExternalConnections>"
                                "<ExternalProjectsPath ProjectsFolderName=\"Projects\"/>"
                                "<ExternalTCP Name=\"Узел\" IP=\"127.0.0.1\" Port1=\"%1\" ExecCommand=\"sleep 30\"/>"
                                "</ExternalConnections><ProtocolConnections><RLSProtocol/><DDProtocol>"
                                "<ProtocolUDP Name=\"ДД\" IP=\"127.0.0.1\" Port1=\"%2\" Port2=\"%3\" "
                                "SendingFrequency=\"10\" ControlledObjectName=\"Объект\"/>"
                                "</DDProtocol></ProtocolConnections></Section></ComplexSettings>")
                                .arg(m_agent->port())
                                .arg(m_partner->orvexPort)
                                .arg(m_partner->socket.localPort());
        QFile file(ComplexSettingsStore::kFileName);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml.toUtf8());
    }

    Station *connectStation(ComplexModel &model, int hostByte)
    {
        auto station = std::make_unique<Station>();
        QSignalSpy added(model.rlsServer(), &RLS_Server::addedNewConnection);
        station->client.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(hostByte)));
        station->client.connectToHost(QHostAddress::LocalHost, model.rlsServer()->serverPort());
        if (!added.wait(kTimeout) && added.isEmpty())
            return nullptr;
        // A station answers only once its own side of the connection is up.
        if (!QTest::qWaitFor([&] { return station->client.state() == QAbstractSocket::ConnectedState; }, kTimeout))
            return nullptr;
        station->serverSide = added.first().first().value<QTcpSocket *>();
        m_stations.push_back(std::move(station));
        return m_stations.back().get();
    }

    /// The run controller's part: the combined answer goes to the DD partner on every change.
    static void forwardStationState(ComplexModel &model)
    {
        QObject::connect(&model, &ComplexPort::stationsChanged, &model,
                         [&model] { model.sendStationState(model.generalStationState()); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        m_agent = std::make_unique<conntest::AgentProcess>();
        QVERIFY(m_agent->waitReady());
    }

    void init()
    {
        m_state = std::make_unique<FakeState>();
        state().setState(RunState::Preinit);
        state().clearIcPath();
        state().moduleConfig().remoteAgents().clear();
        state().settings().complexSection = QStringLiteral("Стенд");
        m_partner = std::make_unique<DdPartner>();
        m_partner->orvexPort = freeUdpPort();
        QVERIFY(m_partner->socket.localPort() != 0 && m_partner->orvexPort != 0);
        writeSettings();
    }

    void cleanup()
    {
        m_stations.clear();
        m_partner.reset();
    }

    void combinedStationRecordReachesTheDdPartner()
    {
        ComplexModel model(state());
        QCOMPARE(model.currentConfiguration(), QStringLiteral("Стенд"));
        QCOMPARE(model.controlledObjectName(), QStringLiteral("Объект"));
        forwardStationState(model);
        model.start();
        QVERIFY(model.ddExchange()->isStarted());
        state().setState(RunState::Pause);
        model.startDdSend();
        // Before any station answers: all flags clear.
        QCOMPARE(m_partner->statusUntil(QByteArray::fromHex("00000000")), QByteArray::fromHex("0226080000000000"));

        // Stations joining while paused get the scene at once (an empty scene: the 69-byte header).
        Station *a = connectStation(model, 21);
        Station *b = connectStation(model, 22);
        QVERIFY(a && b);
        QVERIFY(a->receive(69) && b->receive(69));
        QCOMPARE(model.rlsServer()->stationList().size(), 2);

        // Both have the data, one radiates, one reports IC_AO.
        a->answer(1, 1, 0, 0);
        b->answer(1, 0, 0, 1);
        QCOMPARE(m_partner->statusUntil(QByteArray::fromHex("01010001")).mid(4), QByteArray::fromHex("01010001"));
        ConnectionsDiagnosis d = model.diagnose();
        QCOMPARE(d.rls, GlobalDiagnosticState::Error); // IC_AO is a fault
        QVERIFY(!d.healthy);

        // The one with IC_AO goes: only the other counts in the record; its red light still counts
        // in the diagnosis.
        b->client.disconnectFromHost();
        QCOMPARE(m_partner->statusUntil(QByteArray::fromHex("01010000")).mid(4), QByteArray::fromHex("01010000"));
        QCOMPARE(model.stationRows().at(1).link, LinkState::Error);
        QCOMPARE(model.diagnose().rls, GlobalDiagnosticState::Error);

        // A station that has not taken the data holds IC_Got back for all.
        Station *c = connectStation(model, 23);
        QVERIFY(c && c->receive(69));
        c->answer(0, 0, 0, 0);
        QCOMPARE(m_partner->statusUntil(QByteArray::fromHex("00010000")).mid(4), QByteArray::fromHex("00010000"));

        // A DD datagram: the light is green before the packet is passed on.
        QList<LinkState> lightSeen;
        connect(&model, &ComplexPort::ddPacket, this,
                [&](const C1_PEVM_DD::kpm_pack &) { lightSeen.append(model.ddRows().at(0).light); });
        m_partner->send();
        QTRY_COMPARE_WITH_TIMEOUT(lightSeen.size(), 1, kTimeout);
        QCOMPARE(lightSeen.first(), LinkState::Connected);
        QCOMPARE(model.diagnose().dd, GlobalDiagnosticState::Ok);
    }

    void busyRlsPortIsReported()
    {
        // The station port is taken by another program: the model says so when it starts.
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::AnyIPv4, 0));
        const quint16 saved = state().settings().rlsPort;
        state().settings().rlsPort = holder.serverPort();
        ComplexModel model(state());
        state().settings().rlsPort = saved;
        QSignalSpy failed(&model, &ComplexPort::rlsListenFailed);
        model.start();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).value<quint16>(), holder.serverPort());
        QVERIFY(!failed.first().at(1).toString().isEmpty());
    }

    void droppedStationIsReported()
    {
        ComplexModel model(state());
        model.start();
        Station *s = connectStation(model, 31);
        QVERIFY(s);
        std::vector<TypeLib::MTM_Object> mtm;
        std::vector<TypeLib::RLI> rli;
        C1_MTM::Init_SK sk{};
        model.rlsServer()->sendDataToAllSockets(&mtm, &rli, sk);
        QVERIFY(s->receive(69));
        QSignalSpy dropped(&model, &ComplexPort::stationDropped);
        for (int i = 0; i < 5; ++i)
            s->answer(0, 0, 0, 0);
        QVERIFY(dropped.wait(kTimeout) || !dropped.isEmpty());
        QCOMPARE(dropped.first().at(0).toString(), QStringLiteral("127.0.0.31"));
        QCOMPARE(dropped.first().at(1).toInt(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(model.stationRows().at(0).link, LinkState::Error, kTimeout);
    }

    void restartStopsWaitsAndStartsAgain()
    {
        ComplexModel model(state());
        model.setRestartDelayMs(300);
        model.reconnectAgents();
        QTRY_COMPARE_WITH_TIMEOUT(model.connectedRows(), QList<int>{0}, kTimeout);
        QCOMPARE(model.agentRows().at(0).pc, LinkState::Connected);
        QCOMPARE(model.buildRemoteCommand(0), QStringLiteral("sleep 30"));
        model.startPrograms({0});
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).module, LinkState::Connected, kTimeout);

        QSignalSpy finished(&model, &ComplexModel::restartFinished);
        QElapsedTimer elapsed;
        elapsed.start();
        model.restartAllPrograms();
        QVERIFY(model.restartInProgress());
        // The program is seen to end before anything is started again.
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).module, LinkState::NotConnected, kTimeout);
        QVERIFY(finished.isEmpty());
        QVERIFY(finished.wait(kTimeout));
        QVERIFY(elapsed.elapsed() >= 300);
        QVERIFY(!model.restartInProgress());
        QTRY_VERIFY_WITH_TIMEOUT(m_agent->output().count(QStringLiteral("starting \"sleep 30\"")) == 2, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).module, LinkState::Connected, kTimeout);
        model.stopAllPrograms();
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).module, LinkState::NotConnected, kTimeout);
        // Before Load a program that does not run is grey, not a fault.
        QVERIFY(model.diagnose().healthy);
    }

    void ddWatchdogTurnsRedWhilePaused()
    {
        ComplexModel model(state());
        model.start();
        QCOMPARE(model.diagnose().dd, GlobalDiagnosticState::Inactive);
        m_partner->send();
        QTRY_COMPARE_WITH_TIMEOUT(model.ddRows().at(0).light, LinkState::Connected, kTimeout);
        QCOMPARE(model.diagnose().dd, GlobalDiagnosticState::Ok);

        state().setState(RunState::Pause);
        QElapsedTimer silent;
        silent.start();
        QTRY_COMPARE_WITH_TIMEOUT(model.ddRows().at(0).light, LinkState::Error, kTimeout);
        QVERIFY(silent.elapsed() >= 1500);
        const ConnectionsDiagnosis red = model.diagnose();
        QCOMPARE(red.dd, GlobalDiagnosticState::Error);
        QVERIFY(!red.healthy);

        // A datagram brings it back; outside pause and run silence is grey, not red.
        m_partner->send();
        QTRY_COMPARE_WITH_TIMEOUT(model.ddRows().at(0).light, LinkState::Connected, kTimeout);
        state().setState(RunState::Preinit);
        QTRY_COMPARE_WITH_TIMEOUT(model.ddRows().at(0).light, LinkState::NotConnected, kTimeout);
        QCOMPARE(model.diagnose().dd, GlobalDiagnosticState::Inactive);
        QVERIFY(model.diagnose().healthy);
    }
};

QTEST_GUILESS_MAIN(TestComplexModel)
#include "tst_complexmodel.moc"

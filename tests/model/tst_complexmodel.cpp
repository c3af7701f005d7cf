// The complex model alone, without a window and without Qt Widgets, on loopback: a remote computer
// served by the real control agent, radar stations played by sockets, a DD partner played by a
// UDP socket. The test plays the run controller: it forwards the combined station answer to the
// DD exchange on every change, as the controller does through the port. Also the combined answer
// itself, the addresses and command lines of the remote computers, the restart of their programs
// and the DD partner's watchdog.

#include "tests/support/FakeState.h"
#include "model/ComplexModel.h"
#include "model/ConnectionStates.h"
#include "config/ComplexSettingsStore.h"
#include "protocols/DD_UDP_Communication.h"
#include "protocols/RLS_Server.h"
#include "tests/support/AgentSupport.h"
#include "tests/model/LoopbackPeers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>
#include <vector>

using loopback::DdPartner;
using loopback::Station;
using loopback::freeUdpPort;

namespace {
constexpr int kTimeout = 20000;
/// The DD watchdog's time-out in these tests (2 s in service).
constexpr int kDdWatchdogMs = 100;
/// The restart's delay: long enough that a wait blocking the thread would show in the gap.
constexpr int kRestartDelayMs = 1500;
// The program the agent keeps running.
const QString kLongCommand = QStringLiteral(ORVEX_LONG_PROGRAM " 30");
constexpr qint64 kLongestGapMs = 1000;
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
                                "<ExternalTCP Name=\"Узел\" IP=\"127.0.0.1\" Port1=\"%1\" ExecCommand=\"%4\"/>"
                                "</ExternalConnections><ProtocolConnections><RLSProtocol/><DDProtocol>"
                                "<ProtocolUDP Name=\"ДД\" IP=\"127.0.0.1\" Port1=\"%2\" Port2=\"%3\" "
                                "SendingFrequency=\"10\" ControlledObjectName=\"Объект\"/>"
                                "</DDProtocol></ProtocolConnections></Section></ComplexSettings>")
                                .arg(m_agent->port())
                                .arg(m_partner->orvexPort)
                                .arg(m_partner->socket.localPort())
                                .arg(kLongCommand);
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

    void ddDatagramsSignalOnlyWhatChanged()
    {
        // What the window and the run keep from the signals alone: the rows as last announced and
        // the combined answer as last read on stationsChanged. After every step that must be what
        // the model holds; datagrams that leave the DD light green announce nothing.
        ComplexModel model(state());
        model.setDdWatchdogMs(kDdWatchdogMs);
        struct DdShown {
            LinkState light;
            QStringList warnings;
            bool operator==(const DdShown &o) const { return light == o.light && warnings == o.warnings; }
        };
        const auto ddNow = [&] { return DdShown{model.ddRows().at(0).light, model.ddWarnings()}; };
        const auto stationNow = [&](int row) {
            const StationRow &s = model.stationRows().at(row);
            return QStringList{s.id, s.ip, s.port, QString::number(int(s.link)), QString::number(s.mask)};
        };
        const auto bytes = [](const C1_IC::IC &ic) { return QByteArray(reinterpret_cast<const char *>(&ic), sizeof ic); };
        DdShown ddSeen = ddNow();
        QMap<int, QStringList> stationsSeen;
        QByteArray combinedSeen = bytes(model.generalStationState());
        int ddAnnounced = 0;
        int checks = 0;
        connect(&model, &ComplexModel::rowChanged, this, [&](ComplexTable table, int row) {
            if (table == ComplexTable::Dd) {
                ddSeen = ddNow();
                ++ddAnnounced;
            } else if (table == ComplexTable::Stations) {
                stationsSeen[row] = stationNow(row);
            }
        });
        connect(&model, &ComplexModel::rowAppended, this, [&](ComplexTable table, int row) {
            if (table == ComplexTable::Stations)
                stationsSeen[row] = stationNow(row);
        });
        connect(&model, &ComplexPort::stationsChanged, this, [&] {
            combinedSeen = bytes(model.generalStationState());
            ++checks;
        });
        const auto sameAsModel = [&] {
            if (!(ddSeen == ddNow()) || combinedSeen != bytes(model.generalStationState()))
                return false;
            for (int row = 0; row < model.stationRows().size(); ++row)
                if (stationsSeen.value(row) != stationNow(row))
                    return false;
            return true;
        };
        C1_PEVM_DD::kpm_pack packet{};
        packet.kpmState = C1_PEVM_DD::kPauseState;
        QByteArray datagram;
        records::append(datagram, packet);
        const auto datagrams = [&](int n) {
            for (int i = 0; i < n; ++i) {
                packet.time = 1.0 + i;
                datagram.clear();
                records::append(datagram, packet);
                model.ddExchange()->intake(datagram.constData(), datagram.size(), QHostAddress::LocalHost);
            }
        };

        model.start();
        state().setState(RunState::Pause);
        Station *a = connectStation(model, 31);
        QVERIFY(a && a->receive(69));
        a->answer(1, 1, 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(model.stationRows().at(0).mask, 1 + 2 + 4 + 8, kTimeout);
        QVERIFY(sameAsModel());

        // The first datagram turns the light green; the next ones change nothing.
        ddAnnounced = checks = 0;
        datagrams(6);
        QVERIFY(sameAsModel());
        QCOMPARE(ddSeen.light, LinkState::Connected);
        QCOMPARE(ddAnnounced, 1);
        QCOMPARE(checks, 1);

        // A station's new answer between datagrams is announced by the station itself.
        a->answer(1, 0, 0, 1);
        QTRY_COMPARE_WITH_TIMEOUT(model.stationRows().at(0).mask, 1 + 4, kTimeout);
        ddAnnounced = checks = 0;
        datagrams(6);
        QVERIFY(sameAsModel());
        QCOMPARE(ddAnnounced, 0);
        QCOMPARE(checks, 0);

        // The scene refusing the object is a warning of the row, with its count, and its end too.
        model.ddObjectFed(false);
        QVERIFY(!ddSeen.warnings.isEmpty());
        QVERIFY(sameAsModel());
        model.ddObjectFed(false);
        QVERIFY(sameAsModel());
        model.ddObjectFed(true);
        QVERIFY(ddSeen.warnings.isEmpty());
        QVERIFY(sameAsModel());

        // Silence while paused: red, announced.
        QTRY_COMPARE_WITH_TIMEOUT(ddSeen.light, LinkState::Error, kTimeout);
        QVERIFY(sameAsModel());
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
        model.setRestartDelayMs(kRestartDelayMs);
        model.reconnectAgents();
        QTRY_COMPARE_WITH_TIMEOUT(model.connectedRows(), QList<int>{0}, kTimeout);
        QCOMPARE(model.agentRows().at(0).pc, LinkState::Connected);
        QCOMPARE(model.buildRemoteCommand(0), kLongCommand);
        model.startPrograms({0});
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).module, LinkState::Connected, kTimeout);

        // A ticking timer measures the longest the thread stays away: nothing of the restart blocks it.
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(20);
        connect(&ticker, &QTimer::timeout, this, [&] { longestGap = qMax(longestGap, sinceTick.restart()); });
        ticker.start();

        QSignalSpy finished(&model, &ComplexModel::restartFinished);
        QElapsedTimer elapsed;
        elapsed.start();
        model.restartAllPrograms();
        QVERIFY(model.restartInProgress());
        // The program is seen to end before anything is started again.
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).module, LinkState::NotConnected, kTimeout);
        QVERIFY(finished.isEmpty());
        QVERIFY(finished.wait(kTimeout));
        QVERIFY(elapsed.elapsed() >= kRestartDelayMs);
        QVERIFY(!model.restartInProgress());
        QTRY_VERIFY_WITH_TIMEOUT(m_agent->output().count(QStringLiteral("starting \"%1\"").arg(kLongCommand)) == 2, kTimeout);
        QVERIFY(m_agent->output().contains(QStringLiteral("closing all programs (1 running)")));
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).module, LinkState::Connected, kTimeout);
        ticker.stop();
        QVERIFY2(longestGap < kLongestGapMs, qPrintable(QString::number(longestGap)));
        model.stopAllPrograms();
        QTRY_COMPARE_WITH_TIMEOUT(model.agentRows().at(0).module, LinkState::NotConnected, kTimeout);
        // Before Load a program that does not run is grey, not a fault.
        QVERIFY(model.diagnose().healthy);
    }

    // The agent reports a program by the command it was started with: after a new IC the row's
    // command has changed, yet the old program's end is still seen.
    void programStartedUnderAnOldIcIsFollowed()
    {
        ComplexModel model(state());
        model.reconnectAgents();
        QTRY_COMPARE_WITH_TIMEOUT(model.connectedRows(), QList<int>{0}, kTimeout);
        QVERIFY(state().setIcPath(QStringLiteral("D:/Work/Projects/Alpha/IC/day.xml")));
        model.startPrograms({0});
        const auto module = [&] {
            model.requestAgentStatus();
            return model.agentRows().at(0).module;
        };
        QTRY_COMPARE_WITH_TIMEOUT(module(), LinkState::Connected, kTimeout);

        QVERIFY(state().setIcPath(QStringLiteral("D:/Work/Projects/Alpha/IC/night.xml")));
        QVERIFY(model.buildRemoteCommand(0).contains(QStringLiteral("night.xml")));
        model.stopPrograms({0});
        QTRY_COMPARE_WITH_TIMEOUT(module(), LinkState::NotConnected, kTimeout);
    }

    void restartWithoutRowsStillFinishes()
    {
        ComplexModel model(state());
        model.removeAgentRows({0});
        QVERIFY(model.agentRows().isEmpty());
        QSignalSpy finished(&model, &ComplexModel::restartFinished);
        model.setRestartDelayMs(10);
        model.restartAllPrograms();
        QVERIFY(finished.wait(kTimeout));

        // Stopping all programs also drops a restart still waiting: nothing starts after it.
        model.restartAllPrograms();
        QVERIFY(model.restartInProgress());
        model.stopAllPrograms();
        QVERIFY(!model.restartInProgress());
    }

    void ddWatchdogTurnsRedWhilePaused()
    {
        ComplexModel model(state());
        model.setDdWatchdogMs(kDdWatchdogMs);
        // The light and the DD state each datagram leaves, taken as the datagram is passed on, and
        // the time since.
        const auto light = [&] { return model.ddRows().at(0).light; };
        QList<QPair<LinkState, GlobalDiagnosticState>> atDatagram;
        QElapsedTimer sinceDatagram;
        connect(&model, &ComplexPort::ddPacket, this, [&] {
            atDatagram.append({light(), model.diagnose().dd});
            sinceDatagram.start();
        });
        model.start();
        QCOMPARE(model.diagnose().dd, GlobalDiagnosticState::Inactive);

        // The watchdog runs from the exchange's start: a partner that never sends is red once paused.
        state().setState(RunState::Pause);
        QTRY_COMPARE_WITH_TIMEOUT(light(), LinkState::Error, kTimeout);

        // A datagram brings it back to green; the silence after it is red again, not sooner than the
        // time-out (a coarse timer may fire up to 5% early).
        m_partner->send();
        QTRY_COMPARE_WITH_TIMEOUT(atDatagram.size(), 1, kTimeout);
        QVERIFY(atDatagram.first() == qMakePair(LinkState::Connected, GlobalDiagnosticState::Ok));
        QTRY_COMPARE_WITH_TIMEOUT(light(), LinkState::Error, kTimeout);
        QVERIFY2(sinceDatagram.elapsed() >= kDdWatchdogMs * 9 / 10, qPrintable(QString::number(sinceDatagram.elapsed())));
        const ConnectionsDiagnosis red = model.diagnose();
        QCOMPARE(red.dd, GlobalDiagnosticState::Error);
        QVERIFY(!red.healthy);
        const QString why = QStringLiteral("Партнёр ДД \"ДД\" (127.0.0.1, порт приёма %1): нет пакетов дольше 0.1 с")
                                .arg(m_partner->orvexPort);
        QCOMPARE(red.ddHint, why);
        QVERIFY2(red.faults.contains(why), qPrintable(red.faults.join(QLatin1Char('\n'))));

        // Outside pause and run silence is grey, not red.
        state().setState(RunState::Preinit);
        QTRY_COMPARE_WITH_TIMEOUT(light(), LinkState::NotConnected, kTimeout);
        QCOMPARE(model.diagnose().dd, GlobalDiagnosticState::Inactive);
        // The agent's row is judged again at its next status answer (a program not running was a
        // fault in pause, is none now).
        QTRY_VERIFY_WITH_TIMEOUT(model.diagnose().healthy, kTimeout);
    }

    void combinedStationState_data()
    {
        // Stations as "<c|d><Got><Izl><NM><AO>" (c connected, d disconnected), from 127.0.0.10 on;
        // result "Got Izl NM AO"; the faults the global light's tooltip names, by the station's
        // last address byte and what follows its address and port.
        QTest::addColumn<QStringList>("stations");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("faults");
        const QString nm = QStringLiteral(" (IC ID 7): сообщает о неисправности IC_NM");
        QTest::newRow("none") << QStringList{} << "0000" << QStringList{};
        QTest::newRow("one ready") << QStringList{"c1100"} << "1100" << QStringList{};
        QTest::newRow("one new") << QStringList{"cnew"} << "0000" << QStringList{};
        QTest::newRow("all got") << QStringList{"c1000", "c1100"} << "1100" << QStringList{};
        QTest::newRow("one not got") << QStringList{"c1000", "c0000"} << "0000" << QStringList{};
        QTest::newRow("nm anywhere") << QStringList{"c1000", "c1010"} << "1010" << QStringList{QStringLiteral("11") + nm};
        QTest::newRow("ao anywhere") << QStringList{"c1001", "c1000"} << "1001"
                                     << QStringList{QStringLiteral("10 (IC ID 7): сообщает о неисправности IC_AO")};
        QTest::newRow("both") << QStringList{"c1011"} << "1011"
                              << QStringList{QStringLiteral("10 (IC ID 7): сообщает о неисправности IC_NM, IC_AO")};
        QTest::newRow("gone ignored") << QStringList{"c1100", "d0011"} << "1100"
                                      << QStringList{QStringLiteral("11: соединение разорвано")};
        QTest::newRow("only gone") << QStringList{"d1111"} << "0000" << QStringList{QStringLiteral("10: соединение разорвано")};
    }
    void combinedStationState()
    {
        QFETCH(QStringList, stations);
        QFETCH(QString, expected);
        QFETCH(QStringList, faults);
        ComplexModel model(state());
        model.start();
        int host = 10;
        for (const QString &st : stations) {
            Station *s = connectStation(model, host++);
            QVERIFY(s);
            const int row = model.stationRows().size() - 1;
            if (st.mid(1) != QLatin1String("new")) {
                const C1_IC::IC ic = Station::record(st[1].digitValue(), st[2].digitValue(), st[3].digitValue(),
                                                     st[4].digitValue(), 7);
                s->answer(ic);
                QTRY_COMPARE_WITH_TIMEOUT(model.stationRows().at(row).mask, stationmask::of(ic), kTimeout);
            }
            if (st.startsWith(QLatin1Char('d'))) {
                s->client.disconnectFromHost();
                QTRY_COMPARE_WITH_TIMEOUT(model.stationRows().at(row).link, LinkState::Error, kTimeout);
            }
        }
        const C1_IC::IC r = model.generalStationState();
        QCOMPARE(r.packetId, quint16(0xFFFF));
        QCOMPARE(r.packetSize, quint16(14));
        QCOMPARE(r.icId, quint16(0xFFFF));
        QCOMPARE(QStringLiteral("%1%2%3%4").arg(r.IC_Got).arg(r.IC_Izl).arg(r.IC_NM).arg(r.IC_AO), expected);

        QStringList expectedFaults;
        for (const QString &fault : faults) {
            const int row = fault.section(QLatin1Char(' '), 0, 0).left(2).toInt() - 10;
            const StationRow &station = model.stationRows().at(row);
            expectedFaults << QStringLiteral("Станция РЛС %1:%2").arg(station.ip, station.port) + fault.mid(2);
        }
        QCOMPARE(model.diagnose().faults, expectedFaults);
    }

    void isValidIPv4_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("max") << "255.255.255.255" << true;
        QTest::newRow("256") << "10.0.0.256" << false;
        QTest::newRow("trailing dot") << "10.0.0." << false;
        QTest::newRow("three") << "10.0.0" << false;
        QTest::newRow("five") << "1.2.3.4.5" << false;
        QTest::newRow("letters") << "10.0.a.1" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("sign") << "10.0.+1.1" << false;
        QTest::newRow("space") << "10.0.0. 1" << false;
        QTest::newRow("dot runs") << "10..0.0.1" << true;
    }
    void isValidIPv4()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(ComplexModel::isValidIPv4(text), valid);
    }

    void remoteCommandLines_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("icPath");
        QTest::addColumn<QString>("expected");
        const QString def = ComplexSettingsStore::kDefaultExecCommand;
        QTest::newRow("example") << def << "D:/Work/Projects/Alpha/IC/start.xml"
                                 << def + " -g //10.0.0.5/Projects/Alpha/IC/start.xml";
        QTest::newRow("notepad") << "C:/Windows/notepad.exe" << "D:/Work/Projects/Alpha/IC/start.xml"
                                 << "C:/Windows/notepad.exe";
        QTest::newRow("bare notepad") << "notepad.exe" << "D:/Work/Projects/a.xml" << "notepad.exe";
        QTest::newRow("not notepad") << "C:/x/mynotepad.exe" << "D:/Projects/a.xml"
                                     << "C:/x/mynotepad.exe -g //10.0.0.5/Projects/a.xml";
        QTest::newRow("no Projects") << def << "D:/Work/Alpha/IC/start.xml" << def;
        QTest::newRow("no IC") << def << "" << def;
    }
    void remoteCommandLines()
    {
        QFETCH(QString, exec);
        QFETCH(QString, icPath);
        QFETCH(QString, expected);
        ComplexModel model(state());
        // The row's address as typed: only text in the command line (an edit connects nothing).
        model.setText(ComplexTable::Agents, 0, AgentRow::Ip, QStringLiteral("10.0.0.5"));
        model.setText(ComplexTable::Agents, 0, AgentRow::Exec, exec);
        if (!icPath.isEmpty())
            QVERIFY(state().setIcPath(icPath));
        QCOMPARE(model.buildRemoteCommand(0), expected);
    }
};

QTEST_GUILESS_MAIN(TestComplexModel)
#include "tst_complexmodel.moc"

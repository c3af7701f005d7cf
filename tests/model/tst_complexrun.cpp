// One whole run through the complex model and the run controller alone: no widget, no window, only
// Qt Core and Network. A configuration with a remote computer served by the real control agent, a
// radar station and a DD partner played by sockets on loopback; project and IC chosen, Load with
// the synchronisation decision, the load completed by Scenelink's liveness, the scene to the
// station, protocol's-mode run and pause through the DD state words, the station's answer in the
// DD partner's status datagram, a new IC back to preinit. And a Load whose synchronisation fails,
// which ends at once with the reason.

#include "common/NetworkPath.h"
#include "synchro/SynchroState.h"
#include "contracts/SharedFieldNames.h"
#include "state/OrvexState.h"
#include "model/ComplexModel.h"
#include "config/ComplexSettingsStore.h"
#include "model/RunController.h"
#include "protocols/DD_UDP_Communication.h"
#include "protocols/RLS_Server.h"
#include "tests/support/AgentSupport.h"
#include "tests/model/LoopbackPeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

constexpr int kTimeout = 30000;
constexpr int32_t kRunWord = 2; // any state word but pause's runs

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

/// A scene without the controlled object: it refuses every state the DD packets bring.
class SceneWithoutTheObject : public host::IOrvexExtension {
public:
    int refused = 0;
    int32_t AddMenuItem(QMenu *) override { return 0; }
    int32_t GetMTMObjects(int *, std::vector<TypeLib::MTM_Object> *) override { return 0; }
    int32_t GetRLIstructs(unsigned *, std::vector<TypeLib::RLI> *) override { return 0; }
    int32_t SetObjectParams(const char *, double, double, double, double, double, double) override
    {
        ++refused;
        return -1;
    }
};

} // namespace

class ComplexRunTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    conntest::RecordingLog m_log;
    std::unique_ptr<conntest::AgentProcess> m_agent;
    hostdouble::RealTimeDouble m_rt;
    uint32_t m_now = 100000;
    std::unique_ptr<OrvexState> m_state;

    QString projectDir() const { return m_dir.filePath(QStringLiteral("Projects/Демо")); }
    QString icPath(const QString &name) const { return projectDir() + QStringLiteral("/IC/") + name; }
    QString shareRoot() const { return m_dir.filePath(QStringLiteral("shares")); }

    /// One host tick that finds Scenelink alive (or silent).
    void tick(bool scenelinkAlive)
    {
        m_now += 100;
        m_rt.write<uint32_t>(sharedfields::aliveFieldName(sharedfields::kScenelinkModule),
                             scenelinkAlive ? m_now - 10 : 0xFFFFFFFEu);
        m_state->tick(m_now);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir::setCurrent(m_dir.path()));
        m_agent = std::make_unique<conntest::AgentProcess>();
        QVERIFY(m_agent->waitReady());
        const QByteArray ic = "<VistorSettings><Pipeline ItemHeader=\"Конвейер_1\"><Description>Полигон</Description>"
                              "</Pipeline></VistorSettings>";
        writeFile(icPath(QStringLiteral("Day.xml")), ic);
        writeFile(icPath(QStringLiteral("Night.xml")), ic);
        QVERIFY(QDir().mkpath(shareRoot() + QStringLiteral("/127.0.0.1/Projects")));
        netpath::setShareRoot(shareRoot());
    }

    void wholeRun()
    {
        loopback::DdPartner partner;
        partner.orvexPort = loopback::freeUdpPort();
        // The remote program ignores the IC path after its seconds: it runs until it is closed.
        const QString settings =
            QStringLiteral("<ComplexSettings><Section Name=\"Стенд\"><ExternalConnections>"
                           "<ExternalProjectsPath ProjectsFolderName=\"Projects\"/>"
                           "<ExternalTCP Name=\"Узел\" IP=\"127.0.0.1\" Port1=\"%1\" ExecCommand=\"%4 60\"/>"
                           "</ExternalConnections><ProtocolConnections><RLSProtocol/><DDProtocol>"
                           "<ProtocolUDP Name=\"ДД\" IP=\"127.0.0.1\" Port1=\"%2\" Port2=\"%3\" SendingFrequency=\"10\" "
                           "ControlledObjectName=\"Объект\"/></DDProtocol></ProtocolConnections></Section></ComplexSettings>")
                .arg(m_agent->port())
                .arg(partner.orvexPort)
                .arg(partner.socket.localPort())
                .arg(QStringLiteral(ORVEX_LONG_PROGRAM));
        writeFile(ComplexSettingsStore::kFileName, settings.toUtf8());
        writeFile(QStringLiteral("ORVEX.conf"),
                  "<ORVEX><RLSport>0</RLSport><InitCondDir>IC</InitCondDir><ProjectDir></ProjectDir>"
                  "<ComplexSection>Стенд</ComplexSection></ORVEX>");

        // The real shared state, the test's own instance: the host's tick drives the model time and
        // the liveness as it does in the plug-in.
        m_state = std::make_unique<OrvexState>();
        OrvexState &state = *m_state;
        state.settings().setFilePath(QDir::current().filePath(QStringLiteral("ORVEX.conf")));
        state.settings().read();
        state.realTimeObject.store(&m_rt);
        ModuleConfig &config = state.moduleConfig();
        config.setModuleNames({QString::fromLatin1(sharedfields::kScenelinkModule)});
        config.buildLiveness(&m_rt);

        ComplexModel model(state);
        model.setRestartDelayMs(50);
        RunController run(model, state, &config);
        // What the main window does with the controller's requests, without asking anybody.
        connect(&run, &RunController::loadDecisionNeeded, &run,
                [&run] { run.continueLoad(RunController::LoadChoice::SynchroniseFirst); });
        connect(&run, &RunController::synchronisationRequested, &model,
                [&model] { model.startSynchronisation(SynchroOptions{}); });
        model.start();
        QVERIFY(model.ddExchange()->isStarted());
        QTRY_VERIFY_WITH_TIMEOUT(model.agentRows().value(0).pc == LinkState::Connected, kTimeout);

        // Project and IC: values, not button texts.
        QCOMPARE(run.chooseProject(projectDir()), RunController::ProjectChoice::Chosen);
        QCOMPARE(run.chooseIc(icPath(QStringLiteral("Day.xml")), QStringLiteral("Day.xml")),
                 RunController::IcChoice::Chosen);
        QVERIFY(run.view().icChosen);
        QCOMPARE(run.view().icName, QStringLiteral("Day"));
        QCOMPARE(state.icPath(), icPath(QStringLiteral("Day.xml")));
        run.diagnosticsStep();
        QVERIFY(run.view().loadEnabled);

        // Load: the project was never copied, so the operator's decision comes first; the copy
        // runs, then the Load goes on by itself.
        QTRY_VERIFY_WITH_TIMEOUT(model.hasUnsynchronisedTarget(), kTimeout);
        QSignalSpy decision(&run, &RunController::loadDecisionNeeded);
        run.requestLoad();
        QCOMPARE(decision.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(state.state(), RunState::Init, kTimeout);
        QVERIFY(!model.hasUnsynchronisedTarget());
        QVERIFY(QFile::exists(shareRoot() + QStringLiteral("/127.0.0.1/Projects/Демо/IC/Day.xml")));
        QCOMPARE(state.mode(), 0); // a DD connection: protocol's mode
        QVERIFY(!run.humanMode());

        // The remote program restarts with the IC on the network folder.
        QTRY_VERIFY_WITH_TIMEOUT(m_agent->output().contains(QStringLiteral("-g //127.0.0.1/Projects/Демо/IC/Day.xml")),
                                 kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                model.requestAgentStatus();
                return model.agentRows().value(0).module == LinkState::Connected;
            }(),
            kTimeout);

        // A station joins while the scene loads: it gets nothing yet.
        QTcpSocket station;
        QSignalSpy joined(model.rlsServer(), &RLS_Server::addedNewConnection);
        station.connectToHost(QHostAddress::LocalHost, model.rlsServer()->serverPort());
        QVERIFY(joined.wait(kTimeout) || !joined.isEmpty());
        QCOMPARE(model.rlsServer()->stationList().size(), 1);

        // Scenelink alive in init: the load is complete, the scene goes to the station, pause.
        tick(false);
        run.diagnosticsStep();
        QCOMPARE(state.state(), RunState::Init);
        tick(true);
        run.diagnosticsStep();
        QCOMPARE(state.state(), RunState::Pause);
        run.diagnosticsStep();
        QCOMPARE(run.view().status, RunStatus::Paused);
        QByteArray scene;
        QVERIFY(QTest::qWaitFor(
            [&] {
                scene += station.readAll();
                return scene.size() >= 69;
            },
            kTimeout));

        // The station has the data: its answer reaches the DD partner's status datagram.
        QByteArray answer;
        records::append(answer, C1_IC::IC{C1_IC::kPacketId, 14, 7, 1, 0, 0, 0});
        station.write(answer);
        QCOMPARE(partner.statusUntil(QByteArray::fromHex("01000000")).mid(4), QByteArray::fromHex("01000000"));
        QCOMPARE(run.generalIC().IC_Got, quint16(1));

        // The DD partner's state words run and pause the complex. The scene has no such object:
        // the DD light is yellow and says so, the run goes on.
        SceneWithoutTheObject emptyScene;
        state.setEngine(&emptyScene);
        partner.send(kRunWord, 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(state.state(), RunState::Run, kTimeout);
        QCOMPARE(state.ddTime(), 1.0);
        partner.send(kRunWord, 1.1);
        QTRY_COMPARE_WITH_TIMEOUT(emptyScene.refused, 1, kTimeout); // the first packet found the complex in pause
        run.diagnosticsStep();
        QCOMPARE(run.view().status, RunStatus::Running);
        QVERIFY(run.view().clockRunning);
        QCOMPARE(run.view().ddLight, GlobalDiagnosticState::Warning);
        QVERIFY2(run.view().ddLightHint.contains(QStringLiteral("\"Объект\" (пакетов подряд: 1)")),
                 qPrintable(run.view().ddLightHint));
        QVERIFY2(run.view().globalLightHint.contains(QStringLiteral("Предупреждения:")), qPrintable(run.view().globalLightHint));
        QCOMPARE(m_log.lines().filter(QStringLiteral("Сцена отвергает данные ДД")).size(), 1);
        state.setEngine(nullptr);
        partner.send(C1_PEVM_DD::kPauseState, 2.0);
        QTRY_COMPARE_WITH_TIMEOUT(state.state(), RunState::Pause, kTimeout);
        run.diagnosticsStep();
        QCOMPARE(run.view().status, RunStatus::Paused);

        // A new IC: back to preinit, the remote programs closed, the station waits for new data.
        QCOMPARE(run.chooseIc(icPath(QStringLiteral("Night.xml")), QStringLiteral("Night.xml")),
                 RunController::IcChoice::Chosen);
        QCOMPARE(state.state(), RunState::Preinit);
        run.diagnosticsStep();
        QCOMPARE(run.view().status, RunStatus::None);
        QCOMPARE(run.view().icBorder, IcBorder::Preinit);
        QTRY_VERIFY_WITH_TIMEOUT(m_agent->output().contains(QStringLiteral("closing all programs (1 running)")), kTimeout);
        QVERIFY(m_log.lines().contains(QStringLiteral("[ORVEX] Изменение на состояние preinit было обработано")));
        QVERIFY(m_log.lines().contains(QStringLiteral("[ORVEX] Протоколы изменили состояние на: run")));
        state.realTimeObject.store(nullptr);
    }

    // The synchronisation a Load waits for fails (the computer's network folder is not there):
    // the Load ends at once with that reason, no remote program is restarted, Load is back on.
    void loadEndsWhenItsSynchronisationFails()
    {
        const QString settings =
            QStringLiteral("<ComplexSettings><Section Name=\"Стенд\"><ExternalConnections>"
                           "<ExternalProjectsPath ProjectsFolderName=\"Нет\"/>"
                           "<ExternalTCP Name=\"Узел\" IP=\"127.0.0.1\" Port1=\"%1\" ExecCommand=\"%2 60\"/>"
                           "</ExternalConnections><ProtocolConnections><RLSProtocol/><DDProtocol/>"
                           "</ProtocolConnections></Section></ComplexSettings>")
                .arg(m_agent->port())
                .arg(QStringLiteral(ORVEX_LONG_PROGRAM));
        writeFile(ComplexSettingsStore::kFileName, settings.toUtf8());
        writeFile(QStringLiteral("ORVEX.conf"),
                  "<ORVEX><RLSport>0</RLSport><InitCondDir>IC</InitCondDir><ProjectDir></ProjectDir>"
                  "<ComplexSection>Стенд</ComplexSection></ORVEX>");
        m_state = std::make_unique<OrvexState>();
        OrvexState &state = *m_state;
        state.settings().setFilePath(QDir::current().filePath(QStringLiteral("ORVEX.conf")));
        state.settings().read();
        ModuleConfig &config = state.moduleConfig();
        config.setModuleNames({QString::fromLatin1(sharedfields::kScenelinkModule)});
        config.buildLiveness(nullptr);

        ComplexModel model(state);
        RunController run(model, state, &config);
        connect(&run, &RunController::loadDecisionNeeded, &run,
                [&run] { run.continueLoad(RunController::LoadChoice::SynchroniseFirst); });
        connect(&run, &RunController::synchronisationRequested, &model,
                [&model] { model.startSynchronisation(SynchroOptions{}); });
        QSignalSpy failed(&run, &RunController::loadFailed);
        QSignalSpy warned(&run, &RunController::operatorWarning);
        model.start();
        QTRY_VERIFY_WITH_TIMEOUT(model.agentRows().value(0).pc == LinkState::Connected, kTimeout);
        QCOMPARE(run.chooseProject(projectDir()), RunController::ProjectChoice::Chosen);
        QCOMPARE(run.chooseIc(icPath(QStringLiteral("Day.xml")), QStringLiteral("Day.xml")),
                 RunController::IcChoice::Chosen);
        QTRY_VERIFY_WITH_TIMEOUT(model.hasUnsynchronisedTarget(), kTimeout);

        const QString output = m_agent->output();
        run.requestLoad();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kTimeout);
        QCOMPARE(failed.at(0).at(0).toString(),
                 QStringLiteral("синхронизация не удалась: 127.0.0.1: сетевая папка //127.0.0.1/Нет недоступна"));
        QCOMPARE(warned.size(), 1);
        QCOMPARE(warned.at(0).at(0).toString(), QStringLiteral("Загрузка не выполнена"));
        QCOMPARE(state.state(), RunState::Preinit);
        QCOMPARE(model.agentRows().value(0).copied, SynchroStatus::Failed);
        QVERIFY(!run.controlsHeld());
        QVERIFY(run.view().loadEnabled);
        QVERIFY(m_agent->output().mid(output.size()).indexOf(QStringLiteral("-g ")) < 0);
    }
};

QTEST_GUILESS_MAIN(ComplexRunTest)
#include "tst_complexrun.moc"

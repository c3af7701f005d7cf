// The DD partner's packets that come but cannot be used as they should, through the complex model
// without a window: a controlled object the scene refuses, and a model time that goes back or
// stands still while both sides run. The DD light turns yellow with the reason in its tooltip,
// the journal says it once when it begins and once when it ends, and every packet still goes on
// with the partner's own time. The packets are handed to the exchange as its socket would.

#include "tests/support/AgentSupport.h"
#include "tests/support/FakeState.h"
#include "model/ComplexModel.h"
#include "config/ComplexSettingsStore.h"
#include "protocols/DD_UDP_Communication.h"
#include "tests/model/LoopbackPeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include <memory>

class TestDdWarnings : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<FakeState> m_state;
    std::unique_ptr<ComplexModel> m_model;
    ComplexModel &model() { return *m_model; }
    quint16 m_port = 0;

    /// A datagram of the partner at 127.0.0.1, taken while ORVEX is in `orvex`.
    void feed(RunState orvex, int32_t word, double time)
    {
        m_state->setState(orvex);
        C1_PEVM_DD::kpm_pack packet{};
        packet.time = time;
        packet.kpmState = word;
        QByteArray bytes;
        records::append(bytes, packet);
        model().ddExchange()->intake(bytes.constData(), bytes.size(), QHostAddress(QHostAddress::LocalHost));
    }

private slots:
    void initTestCase()
    {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void init()
    {
        // The exchange listens on a free port; the test hands the packets in itself.
        m_port = loopback::freeUdpPort();
        QVERIFY(m_port != 0);
        QFile file(ComplexSettingsStore::kFileName);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(QStringLiteral(
                               "<ComplexSettings><Section Name=\"Стенд\"><ExternalConnections><ExternalProjectsPath "
                               "ProjectsFolderName=\"Projects\"/></ExternalConnections><ProtocolConnections><RLSProtocol/>"
                               "<DDProtocol><ProtocolUDP Name=\"ДД\" IP=\"127.0.0.1\" Port1=\"%1\" Port2=\"%2\" "
                               "SendingFrequency=\"10\" ControlledObjectName=\"Объект\"/></DDProtocol></ProtocolConnections>"
                               "</Section></ComplexSettings>")
                               .arg(m_port)
                               .arg(loopback::freeUdpPort())
                               .toUtf8())
                > 0);
        file.close();
        m_state = std::make_unique<FakeState>();
        m_state->setState(RunState::Preinit);
        m_state->settings().complexSection = QStringLiteral("Стенд");
        ComplexSettingsStore::instance().allowOverwrite();
        m_model = std::make_unique<ComplexModel>(*m_state);
    }

    void cleanup() { m_model.reset(); }

    // Steps as "<who><time>": r both run, p ORVEX runs and the partner's word is pause, P ORVEX
    // paused and the partner runs, i ORVEX loading (preinit). Then the journal's error and
    // information lines about the time, and whether the light is yellow at the end.
    void modelTimeThatDoesNotGoForward_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("infos");
        QTest::addColumn<bool>("warning");
        const auto steps = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
        QTest::newRow("forward") << steps("r1 r2 r3.5") << QStringList() << 0 << false;
        QTest::newRow("back") << steps("r1 r2 r3 r1.5 r2")
                              << QStringList{QStringLiteral("назад: пакет с 1.500 с после 3.000 с")} << 0 << true;
        QTest::newRow("back, then past the time reached")
            << steps("r1 r2 r3 r1 r2 r3 r4") << QStringList{QStringLiteral("назад: пакет с 1.000 с после 3.000 с")} << 1
            << false;
        QTest::newRow("stands") << steps("r1 r2 r2 r2 r2")
                                << QStringList{QStringLiteral("стоит на месте: пакеты подряд с 2.000 с")} << 0 << true;
        QTest::newRow("two episodes") << steps("r1 r2 r1 r3 r3 r4") << QStringList{QStringLiteral("назад"), QStringLiteral("стоит")}
                                      << 2 << false;
        // A pause stands still by right, and the first running packet may still carry its time.
        QTest::newRow("partner's pause") << steps("r1 r2 p2 p2 r2 r3") << QStringList() << 0 << false;
        QTest::newRow("ORVEX's pause") << steps("r1 r2 P2 P2 r2 r3") << QStringList() << 0 << false;
        QTest::newRow("back across a pause") << steps("r1 r5 p5 r1") << QStringList{QStringLiteral("назад")} << 0 << true;
        // A new IC starts its own time.
        QTest::newRow("new load") << steps("r5 r6 i0 r1 r2") << QStringList() << 0 << false;
        QTest::newRow("new load ends an episode") << steps("r5 r6 r6 i0 r1 r2") << QStringList{QStringLiteral("стоит")} << 0
                                                  << false;
    }
    void modelTimeThatDoesNotGoForward()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, errors);
        QFETCH(int, infos);
        QFETCH(bool, warning);
        conntest::RecordingLog log;
        model().start();
        QList<double> passed;
        // Copied out: the packed record's double may sit at any address.
        connect(&model(), &ComplexPort::ddPacket, this,
                [&](const C1_PEVM_DD::kpm_pack &p) { passed << double(p.time); });
        QList<double> sent;
        for (const QString &step : steps) {
            const QChar who = step.at(0);
            const double time = step.mid(1).toDouble();
            sent << time;
            feed(who == QLatin1Char('P')   ? RunState::Pause
                 : who == QLatin1Char('i') ? RunState::Preinit
                                           : RunState::Run,
                 who == QLatin1Char('p') ? C1_PEVM_DD::kPauseState : 1, time);
        }
        // Every packet goes on with the time the partner gave it.
        QCOMPARE(passed, sent);
        const QStringList timeLines = log.lines().filter(QStringLiteral("Время модели ДД"));
        const QStringList errorLines = timeLines.filter(QRegularExpression(QStringLiteral("^E ")));
        QCOMPARE(errorLines.size(), errors.size());
        for (int i = 0; i < errors.size(); ++i)
            QVERIFY2(errorLines.at(i).contains(errors.at(i)), qPrintable(errorLines.at(i)));
        QCOMPARE(timeLines.size() - errorLines.size(), infos);

        m_state->setState(RunState::Run);
        const ConnectionsDiagnosis diagnosis = model().diagnose();
        QCOMPARE(diagnosis.dd, warning ? GlobalDiagnosticState::Warning : GlobalDiagnosticState::Ok);
        QVERIFY(diagnosis.healthy);
        QCOMPARE(diagnosis.ddHint.contains(QStringLiteral("Время модели ДД не идёт вперёд")), warning);
        QCOMPARE(diagnosis.warnings.size(), warning ? 1 : 0);
        QVERIFY2(diagnosis.ddHint.startsWith(QStringLiteral("Партнёр ДД \"ДД\" (127.0.0.1, порт приёма %1)").arg(m_port)),
                 qPrintable(diagnosis.ddHint));
    }

    // The scene refuses the object the partner drives: yellow with the object's name while the
    // refusals go on, one journal line when they begin and one when the scene takes it again.
    void refusedObjectIsAWarning()
    {
        conntest::RecordingLog log;
        model().start();
        feed(RunState::Run, 1, 1.0);
        QCOMPARE(model().diagnose().dd, GlobalDiagnosticState::Ok);
        for (int i = 0; i < 3; ++i) {
            feed(RunState::Run, 1, 2.0 + i);
            model().ddObjectFed(false);
        }
        ConnectionsDiagnosis diagnosis = model().diagnose();
        QCOMPARE(diagnosis.dd, GlobalDiagnosticState::Warning);
        QVERIFY(diagnosis.healthy);
        QCOMPARE(diagnosis.warnings.size(), 1);
        QVERIFY2(diagnosis.ddHint.contains(QStringLiteral("\"Объект\" (пакетов подряд: 3)")), qPrintable(diagnosis.ddHint));
        QVERIFY2(diagnosis.ddHint.contains(QStringLiteral("объекта с таким именем в сцене нет")), qPrintable(diagnosis.ddHint));
        QCOMPARE(log.lines().filter(QStringLiteral("Сцена отвергает")).size(), 1);

        // The partner falls silent meanwhile: red wins, and the reason is the silence.
        model().setDdWatchdogMs(50);
        QTRY_COMPARE(model().diagnose().dd, GlobalDiagnosticState::Error);
        QVERIFY2(model().diagnose().ddHint.contains(QStringLiteral("нет пакетов дольше 0.05 с")),
                 qPrintable(model().diagnose().ddHint));
        model().setDdWatchdogMs(60000);

        feed(RunState::Run, 1, 5.0);
        model().ddObjectFed(true);
        diagnosis = model().diagnose();
        QCOMPARE(diagnosis.dd, GlobalDiagnosticState::Ok);
        QVERIFY(diagnosis.warnings.isEmpty());
        QVERIFY2(diagnosis.ddHint.endsWith(QStringLiteral(": пакеты принимаются")), qPrintable(diagnosis.ddHint));
        QCOMPARE(log.lines().filter(QStringLiteral("Сцена снова принимает данные ДД для объекта \"Объект\" "
                                                   "(отвергнуто пакетов: 3)")).size(),
                 1);
    }
};

QTEST_GUILESS_MAIN(TestDdWarnings)
#include "tst_ddwarnings.moc"

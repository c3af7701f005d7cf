// ORVEX's entry points through a host double: initialisation, interface requests, the one GUI
// thread with its start-up order, and both shutdown orders. The GUI thread creates the process's
// only Qt application, so this test has its own main without one.
#include "plugin/OrvexPlugin.h"
#include "common/OperatorDialogs.h"
#include "state/OrvexState.h"
#include "contracts/SharedFieldNames.h"
#include "frame/PluginFrame.h"
#include "tests/support/HostDouble.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

/// Polls cond until it holds or 20 s pass (no event loop exists on the test thread).
template <class Cond>
bool waitFor(Cond cond)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::atomic<int> g_factoryCalls{0};
std::atomic<QWidget *> g_window{nullptr};
std::atomic<int> g_exitCode{-1};
std::atomic<bool> g_holdFactory{false}; ///< the factory waits while set (a slow window)
std::atomic<int> g_boxesOnShow{0};      ///< the window opens this many nested boxes once shown
std::atomic<bool> g_boxShown{false};    ///< the innermost box's loop runs
std::atomic<int> g_ranAfterBox{0};      ///< callers that went on after their box returned
std::atomic<int> g_cancelAnswers{0};    ///< boxes that returned their cancelling answer

/// Opens a question box owned by the window; inside it, the next one, down to `depth` boxes.
void openBox(QWidget *owner, int depth)
{
    if (depth == 0) {
        g_boxShown = true;
        return;
    }
    QTimer::singleShot(0, owner, [owner, depth] { openBox(owner, depth - 1); });
    const QMessageBox::StandardButton answer =
        ui::dialogs().message(QMessageBox::Question, owner, QStringLiteral("Вопрос"), QStringLiteral("Да?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    g_cancelAnswers += answer == QMessageBox::No;
    if (ui::closing())
        return;
    ++g_ranAfterBox;
}
QStringList g_journalAtFactory;
hostdouble::HostDouble *g_host = nullptr;

QStringList orvexLines(const hostdouble::LogDouble &log)
{
    return log.texts();
}

} // namespace

class PluginFrameTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    void writeSettings(const QByteArray &launcherXml, bool timeManager)
    {
        const QString launcher = m_dir.filePath("launcher.xml");
        QFile l(launcher);
        QVERIFY(l.open(QIODevice::WriteOnly | QIODevice::Truncate));
        l.write(launcherXml);
        l.close();
        QFile c(m_dir.filePath("ORVEX.conf"));
        QVERIFY(c.open(QIODevice::WriteOnly | QIODevice::Truncate));
        c.write("<ORVEX><SettingsConfName>" + launcher.toUtf8() + "</SettingsConfName><TimeManager>"
                + (timeManager ? "True" : "False") + "</TimeManager></ORVEX>");
        c.close();
        orvexState().settings().setFilePath(m_dir.filePath("ORVEX.conf"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        orvexplugin::setProcessExit([](int code) { g_exitCode = code; });
        orvexplugin::setWindowFactory([](ModuleConfig *) -> QWidget * {
            ++g_factoryCalls;
            while (g_holdFactory.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            g_journalAtFactory = orvexLines(g_host->log);
            auto *w = new QWidget;
            w->setAttribute(Qt::WA_DeleteOnClose);
            g_window = w;
            QObject::connect(w, &QObject::destroyed, [] { g_window = nullptr; });
            if (const int boxes = g_boxesOnShow.load())
                QTimer::singleShot(0, w, [w, boxes] { openBox(w, boxes); });
            // A second visible top-level window with a dialog of its own, as the connections
            // window is: it must neither keep the GUI alive nor be deleted twice at the end.
            auto *other = new QWidget;
            other->show();
            (new QWidget(other, Qt::Dialog))->show();
            return w;
        });
    }

    void init()
    {
        orvexplugin::resetForTests();
        g_host = new hostdouble::HostDouble;
        g_factoryCalls = 0;
        g_exitCode = -1;
        g_boxesOnShow = 0;
        g_boxShown = false;
        g_ranAfterBox = 0;
        g_cancelAnswers = 0;
    }
    void cleanup()
    {
        QVERIFY(orvexplugin::waitGuiFinished(20000));
        orvexplugin::resetForTests();
        delete g_host;
        g_host = nullptr;
    }

    void initialisationJournalAndFields()
    {
        hostdouble::HostDouble &h = *g_host;
        orvexplugin::initialize(&h.host, &h.log);
        orvexplugin::initializeRt(nullptr, &h.realTime);
        QCOMPARE(orvexLines(h.log), (QStringList{"[ORVEX] Инициализация (Initialize)",
                                                 "[ORVEX] Initialize_RT начало", "[ORVEX] Initialize_RT конец"}));
        QVERIFY(orvexState().mainHandle.load() >= 0);
        QVERIFY(orvexState().timeHandle.load() >= 0);
        QCOMPARE(orvexState().frame().phase(), frame::Phase::RealTimeReady);
    }

    void fieldsThatCannotBeCreated()
    {
        hostdouble::HostDouble &h = *g_host;
        h.realTime.refused = {sharedfields::kMainStruct.name, sharedfields::kModelTime.name};
        orvexplugin::initialize(&h.host, &h.log);
        orvexplugin::initializeRt(nullptr, &h.realTime);
        QCOMPARE(orvexLines(h.log), (QStringList{"[ORVEX] Инициализация (Initialize)", "[ORVEX] Initialize_RT начало",
                                                 "E [ORVEX] Поле TORVEX_CM в Shared memory не создано",
                                                 "E [ORVEX] Поле TORVEX_Time в Shared memory не создано",
                                                 "[ORVEX] Initialize_RT конец"}));
        QCOMPARE(orvexState().mainHandle.load(), -1);
        // Both are kept as reasons; the frame's phase goes on as the host's order does.
        const std::vector<frame::Failure> failures = orvexState().frame().failures();
        QCOMPARE(int(failures.size()), 2);
        QCOMPARE(failures[0].kind, frame::Failure::Kind::FieldNotCreated);
        QCOMPARE(failures[1].subject, QStringLiteral("ORVEX_MainStruct_Time"));
        QCOMPARE(orvexState().frame().phase(), frame::Phase::RealTimeReady);
    }

    void interfaceRequestsByteForByte()
    {
        QCOMPARE(orvexplugin::countRequestInterfaces(), 2);
        std::vector<host::InterfaceRequest> requests(2);
        std::memset(requests.data(), 0xAA, 2 * sizeof(host::InterfaceRequest));
        QCOMPARE(orvexplugin::requestInterfaces(requests.data()), 0);
        const QByteArray bytes(reinterpret_cast<const char *>(requests.data()), 2 * 193);
        const auto record = [](const QByteArray &library) {
            QByteArray r("TypeLib.ORVEX.Extensions");
            r += QByteArray(128 - r.size(), '\0');
            r += library + QByteArray(64 - library.size(), '\0');
            r += '\x01';
            return r;
        };
        QCOMPARE(bytes, record("Plotter.dll") + record("Scenelink.dll"));
    }

    void terminateOnlyLogs()
    {
        hostdouble::HostDouble &h = *g_host;
        orvexplugin::initialize(&h.host, &h.log);
        h.log.clear();
        orvexplugin::terminate();
        QCOMPARE(orvexLines(h.log), QStringList{"[ORVEX] Вызвался Terminate"});
        QCOMPARE(g_exitCode.load(), -1);
        QCOMPARE(h.host.guiEndedCount.load(), 0);
    }

    void runBeforeInitialisationStartsNoGui()
    {
        hostdouble::HostDouble &h = *g_host;
        orvexplugin::initialize(&h.host, &h.log); // no Initialize_RT
        orvexState().setState(RunState::Run);
        orvexState().setMode(1);
        orvexplugin::run(10);
        orvexplugin::run(30);
        QCOMPARE(orvexState().guiStarted.load(), 0);
        QCOMPARE(g_factoryCalls.load(), 0);
        QCOMPARE(orvexState().modelTime.load(), 30); // the exchange steps still run
        QCOMPARE(orvexLines(h.log).count("E [ORVEX] Вызов Run вне порядка (этап Initialised)"), 1);
    }

    void oneGuiThreadThenReleaseClosesIt()
    {
        hostdouble::HostDouble &h = *g_host;
        writeSettings("<L><Load ModuleName=\"ORVEX\"><M ModuleName=\"Scenelink\"/></Load><Load ModuleName=\"RealTime\"/></L>", true);
        orvexplugin::initialize(&h.host, &h.log);
        orvexplugin::initializeRt(nullptr, &h.realTime);
        // Quick ticks from several threads still start exactly one GUI thread.
        std::vector<std::thread> tickers;
        for (int t = 0; t < 4; ++t)
            tickers.emplace_back([] {
                for (uint32_t i = 0; i < 50; ++i)
                    orvexplugin::run(i);
            });
        for (auto &t : tickers)
            t.join();
        QVERIFY(waitFor([] { return !orvexState().windowGone.load(); }));
        QCOMPARE(g_factoryCalls.load(), 1);
        QCOMPARE(g_journalAtFactory, (QStringList{"[ORVEX] Инициализация (Initialize)", "[ORVEX] Initialize_RT начало",
                                                  "[ORVEX] Initialize_RT конец", "[ORVEX] Создание QApp",
                                                  "[ORVEX] Создание поля в Shared Memory: Scenelink_Alive",
                                                  "[ORVEX] Создание MainWindow"}));
        QCOMPARE(orvexState().mode(), 1);
        QVERIFY(orvexState().timeManager.load());
        QCOMPARE(orvexState().moduleConfig().moduleNames(), QStringList{"Scenelink"});
        QVERIFY(h.realTime.exists(sharedfields::aliveFieldName(sharedfields::kScenelinkModule)));
        orvexplugin::run(1000);
        QCOMPARE(g_factoryCalls.load(), 1);

        h.log.clear();
        QCOMPARE(orvexplugin::release(), 0);
        QVERIFY(g_window.load() == nullptr);
        QVERIFY(orvexState().windowGone.load());
        QCOMPARE(QCoreApplication::instance(), static_cast<QCoreApplication *>(nullptr));
        QCOMPARE(g_exitCode.load(), -1); // returned, the process goes on
        QCOMPARE(h.host.guiEndedCount.load(), 0);
        QCOMPARE(orvexLines(h.log), QStringList{"[ORVEX] Выгрузка (Release)"});
        // The GUI is never started again.
        orvexplugin::run(2000);
        QCOMPARE(g_factoryCalls.load(), 1);
    }

    // Release while the window is still being built: it closes as soon as it exists.
    void releaseDuringStartUp()
    {
        hostdouble::HostDouble &h = *g_host;
        writeSettings("<L/>", false);
        orvexplugin::initialize(&h.host, &h.log);
        orvexplugin::initializeRt(nullptr, &h.realTime);
        g_holdFactory = true;
        orvexplugin::run(10);
        QVERIFY(waitFor([] { return g_factoryCalls.load() == 1; }));
        std::thread unblock([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            g_holdFactory = false;
        });
        QCOMPARE(orvexplugin::release(), 0);
        unblock.join();
        QVERIFY(g_window.load() == nullptr);
        QCOMPARE(g_exitCode.load(), -1);
        QCOMPARE(h.host.guiEndedCount.load(), 0);
    }

    // Release while boxes owned by the window are open: each box gives its cancelling answer, its
    // caller stops, and the window goes only once they have all returned (deleting it under a box
    // frees the box twice).
    void releaseWhileBoxesAreOpen_data()
    {
        QTest::addColumn<int>("boxes");
        QTest::newRow("one box") << 1;
        QTest::newRow("a box inside a box") << 2;
    }
    void releaseWhileBoxesAreOpen()
    {
        QFETCH(int, boxes);
        hostdouble::HostDouble &h = *g_host;
        writeSettings("<L/>", false);
        orvexplugin::initialize(&h.host, &h.log);
        orvexplugin::initializeRt(nullptr, &h.realTime);
        g_boxesOnShow = boxes;
        orvexplugin::run(10);
        QVERIFY(waitFor([] { return g_boxShown.load(); }));

        QCOMPARE(orvexplugin::release(), 0);
        QVERIFY(g_window.load() == nullptr);
        QCOMPARE(QCoreApplication::instance(), static_cast<QCoreApplication *>(nullptr));
        QCOMPARE(g_cancelAnswers.load(), boxes);
        QCOMPARE(g_ranAfterBox.load(), 0);
        QCOMPARE(g_exitCode.load(), -1);
    }

    void operatorClosesFirstThenReleaseEndsTheProcess()
    {
        hostdouble::HostDouble &h = *g_host;
        writeSettings("<L><Load ModuleName=\"ORVEX\"/></L>", false);
        orvexplugin::initialize(&h.host, &h.log);
        orvexplugin::initializeRt(nullptr, &h.realTime);
        orvexplugin::run(10);
        QVERIFY(waitFor([] { return g_window.load() != nullptr; }));
        QVERIFY(g_journalAtFactory.contains("E [ORVEX] Количество Alive модулей 0"));
        QCOMPARE(orvexState().mode(), 0);

        QMetaObject::invokeMethod(g_window.load(), "close", Qt::QueuedConnection);
        QVERIFY(waitFor([&] { return h.host.guiEndedCount.load() == 1; }));
        QVERIFY(orvexplugin::waitGuiFinished(20000));
        QCOMPARE(g_exitCode.load(), -1);
        orvexplugin::release();
        // Not at once: the host releases the other modules first.
        QCOMPARE(g_exitCode.load(), -1);
        QTRY_COMPARE_WITH_TIMEOUT(g_exitCode.load(), 0, 15000);
        QCOMPARE(h.host.guiEndedCount.load(), 1);
    }
};

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PluginFrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_orvexplugin.moc"

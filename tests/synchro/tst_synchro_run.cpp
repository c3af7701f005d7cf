// The synchronisation run with one worker per connected computer, the change check, cancelling,
// the hand-back to a waiting Load. A small stand-in does with the run's signals what the window
// does: it keeps the row statuses, adds up the progress, keeps the warnings, and reacts to the end
// of the copies.

#include "synchro/SynchroController.h"
#include "synchro/SynchroState.h"
#include "tests/synchro/SynchroTestSupport.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

namespace {

/// What the connections window does with the run's signals, on the GUI thread.
class WindowStandIn : public QObject {
public:
    explicit WindowStandIn(SynchroController &controller, int rows) : m_controller(controller)
    {
        for (int i = 0; i < rows; ++i) {
            copied.append(SynchroStatus::NotStarted);
            checked.append(SynchroStatus::NotStarted);
        }
        ModuleSynchronization *module = controller.module();
        connect(module, &ModuleSynchronization::signal_AddTotalSizeProgBarSynchro, this,
                [this](qulonglong bytes) { totalBytes += bytes; });
        connect(module, &ModuleSynchronization::signal_AddLoadedSizeProgBarSynchro, this,
                [this](qulonglong bytes) { loadedBytes += bytes; });
        connect(module, &ModuleSynchronization::signal_showMsgBoxWarn, this,
                [this](const QString &text) { warnings.append(text); });
        connect(&controller, &SynchroController::copiedStatusChanged, this, [this](int row, SynchroStatus s) {
            if (row >= 0 && row < copied.size())
                copied[row] = s;
        });
        connect(&controller, &SynchroController::checkStatusChanged, this, [this](int row, SynchroStatus s) {
            if (row >= 0 && row < checked.size())
                checked[row] = s;
        });
        connect(&controller, &SynchroController::signalSetStateWidgets_synchro, this,
                [this](bool on) { widgetStates.append(on); });
        connect(&controller, &SynchroController::endOfCopying_synchro, this, [this] {
            const SynchroController::CopyingEnd end = m_controller.copyingEnded(copied);
            if (!end.finished)
                return;
            allSucceeded = end.allSucceeded;
            if (end.continueLoad)
                ++loadsContinued;
        });
        connect(&controller, &SynchroController::runFinished, this, [this] { ++runsFinished; });
        connect(&controller, &SynchroController::changeCheckFinished, this, [this] { ++checksFinished; });
    }

    SynchroController &m_controller;
    qulonglong totalBytes = 0;  // the progress bar's total and loaded bytes
    qulonglong loadedBytes = 0;
    bool allSucceeded = false;  // the last end of the copies: the bar shows 100
    QStringList warnings;       // the window shows each in a box
    QList<SynchroStatus> copied;
    QList<SynchroStatus> checked;
    QList<bool> widgetStates;
    int loadsContinued = 0;
    int runsFinished = 0;
    int checksFinished = 0;
};

/// The snapshot of three rows; the two connected computers' shares are mounted.
SynchroSnapshot snapshotOf(const SynchroWorkspace &ws, bool verify = false)
{
    ws.mount("10.0.0.5");
    ws.mount("10.0.0.6");
    SynchroSnapshot s;
    s.targets = {{0, "10.0.0.5", true}, {1, "10.0.0.6", true}, {2, "10.0.0.7", false}};
    s.netFolderName = QStringLiteral("Projects");
    s.projectDir = ws.project;
    s.verifyChecksums = verify;
    return s;
}

void fillProject(const SynchroWorkspace &ws)
{
    ws.write(ws.project + "/IC/start.xml", QByteArray(700, 's'));
    ws.write(ws.project + "/DB/data.bin", QByteArray(2000, 'd'));
    ws.write(ws.project + "/Resources/pic.png", QByteArray(300, 'p'));
    ws.write(ws.project + "/notes.txt", QByteArray(50, 'n')); // not synchronised
}

constexpr int kTimeout = 30000;

} // namespace

class TstSynchroRun : public QObject {
    Q_OBJECT

private slots:
    void twoComputersThenChangeCheck();
    void loadGoesOnOnlyAfterSuccess_data();
    void loadGoesOnOnlyAfterSuccess();
    void cancelDuringLargeFile();
    void missingShareIsAnError();
    void changeCheckStopsAtFirstDifference();
    void runWaitsForChangeCheck();
};

void TstSynchroRun::twoComputersThenChangeCheck()
{
    SynchroWorkspace ws;
    RecordingLog log;
    fillProject(ws);
    SynchroController controller;
    WindowStandIn window(controller, 3);

    controller.startRun(snapshotOf(ws));
    QTRY_COMPARE_WITH_TIMEOUT(window.runsFinished, 1, kTimeout);
    QCOMPARE(window.totalBytes, qulonglong(2 * 3000));
    QCOMPARE(window.loadedBytes, qulonglong(2 * 3000));
    QVERIFY(window.allSucceeded);
    QCOMPARE(window.copied, (QList<SynchroStatus>{SynchroStatus::Succeeded, SynchroStatus::Succeeded,
                                                   SynchroStatus::NotStarted}));
    QCOMPARE(window.checked.at(0), SynchroStatus::NotStarted);
    QCOMPARE(window.widgetStates, (QList<bool>{false, true}));
    QCOMPARE(ws.read(ws.share("10.0.0.6") + "/Alpha/DB/data.bin"), QByteArray(2000, 'd'));
    QVERIFY(!QFile::exists(ws.share("10.0.0.5") + "/Alpha/notes.txt"));
    QVERIFY(!QFile::exists(ws.shares + "/10.0.0.7"));
    QVERIFY(log.has("I Начало синхронизации") && log.has("I Конец синхронизации"));

    // Right after the copy the times agree: the check finds nothing to copy.
    controller.startChangeCheck(snapshotOf(ws), -1);
    QTRY_COMPARE_WITH_TIMEOUT(window.checksFinished, 1, kTimeout);
    QCOMPARE(window.copied.mid(0, 2), (QList<SynchroStatus>{SynchroStatus::Succeeded, SynchroStatus::Succeeded}));
    QCOMPARE(window.checked.mid(0, 2), (QList<SynchroStatus>{SynchroStatus::NotStarted, SynchroStatus::NotStarted}));

    // With checksums the rows end checked; the next change check trusts the ".hash" files.
    controller.startRun(snapshotOf(ws, true));
    QTRY_COMPARE_WITH_TIMEOUT(window.runsFinished, 2, kTimeout);
    QCOMPARE(window.checked.mid(0, 2), (QList<SynchroStatus>{SynchroStatus::Succeeded, SynchroStatus::Succeeded}));
    QVERIFY(QFile::exists(ws.share("10.0.0.5") + "/Alpha/IC/start.xml.hash"));
    QVERIFY(SynchroController::checkingEnded(window.checked));
    QVERIFY(!synchro::verificationRunning());
    controller.startChangeCheck(snapshotOf(ws), -1);
    QTRY_COMPARE_WITH_TIMEOUT(window.checksFinished, 2, kTimeout);
    QCOMPARE(window.checked.mid(0, 2), (QList<SynchroStatus>{SynchroStatus::Succeeded, SynchroStatus::Succeeded}));
}

void TstSynchroRun::loadGoesOnOnlyAfterSuccess_data()
{
    QTest::addColumn<bool>("blockSecondShare");
    QTest::newRow("all copied") << false;
    QTest::newRow("second computer fails") << true;
}

void TstSynchroRun::loadGoesOnOnlyAfterSuccess()
{
    QFETCH(bool, blockSecondShare);
    SynchroWorkspace ws;
    RecordingLog log;
    fillProject(ws);
    if (blockSecondShare)
        ws.write(ws.share("10.0.0.6") + "/Alpha", "a file where the project folder should be");
    SynchroController controller;
    WindowStandIn window(controller, 3);

    controller.continueLoadAfterRun(true); // the operator chose "Синхронизировать и продолжить"
    controller.startRun(snapshotOf(ws));
    QTRY_COMPARE_WITH_TIMEOUT(window.runsFinished, 1, kTimeout);
    QCoreApplication::processEvents();
    QCOMPARE(window.loadsContinued, blockSecondShare ? 0 : 1);
    QVERIFY(!controller.loadWaitsForRun());
    QCOMPARE(window.copied.at(1), blockSecondShare ? SynchroStatus::Failed : SynchroStatus::Succeeded);
    QCOMPARE(window.checked.at(1), blockSecondShare ? SynchroStatus::Failed : SynchroStatus::NotStarted);
    QCOMPARE(window.copied.at(0), SynchroStatus::Succeeded);
    QCOMPARE(window.allSucceeded, !blockSecondShare);
    if (blockSecondShare) {
        // One box at the end of the run names every file not copied and why.
        QCOMPARE(window.warnings.size(), 1);
        QVERIFY2(window.warnings.at(0).startsWith("Не скопировано файлов: 3\n//10.0.0.6/Projects/Alpha/DB/data.bin: "
                                                  "Не удалось создать путь //10.0.0.6/Projects/Alpha/DB."),
                 qPrintable(window.warnings.at(0)));
        // Each of the three folders is tried, and told, once.
        QCOMPARE(log.lines().filter("E Не удалось создать путь //10.0.0.6/Projects/Alpha/").size(), 3);
        QVERIFY(window.loadedBytes < window.totalBytes);
    } else {
        QVERIFY(window.warnings.isEmpty());
    }
}

void TstSynchroRun::cancelDuringLargeFile()
{
    SynchroWorkspace ws;
    RecordingLog log;
    ws.write(ws.project + "/DB/big.bin", QByteArray(int(4 * ModuleSynchronization::kChunkBytes), 'b'));
    SynchroController controller;
    WindowStandIn window(controller, 1);

    // The copy pauses after its first chunk until the operator has answered "Да" to the question.
    std::atomic<bool> firstChunk{false};
    QSemaphore answered;
    connect(controller.module(), &ModuleSynchronization::signal_AddLoadedSizeProgBarSynchro, this, [&] {
        if (!firstChunk.exchange(true))
            answered.acquire();
    }, Qt::DirectConnection);

    SynchroSnapshot snapshot = snapshotOf(ws);
    snapshot.targets = {{0, "10.0.0.5", true}};
    controller.continueLoadAfterRun(true);
    controller.startRun(snapshot);
    QTRY_VERIFY_WITH_TIMEOUT(firstChunk.load(), kTimeout);
    controller.cancel();
    answered.release();
    QTRY_COMPARE_WITH_TIMEOUT(window.runsFinished, 1, kTimeout);

    QCOMPARE(window.copied.at(0), SynchroStatus::Failed);
    QCOMPARE(window.checked.at(0), SynchroStatus::Failed);
    QVERIFY(log.has("E Синхронизация отменена"));
    QCOMPARE(ws.allEntries(ws.share("10.0.0.5") + "/Alpha/DB"), QStringList());
    QCOMPARE(window.loadsContinued, 0);
    QVERIFY(!controller.loadWaitsForRun());
}

void TstSynchroRun::missingShareIsAnError()
{
    SynchroWorkspace ws;
    RecordingLog log;
    fillProject(ws);
    SynchroSnapshot snapshot = snapshotOf(ws);
    QVERIFY(QDir(ws.shares + "/10.0.0.6").removeRecursively()); // nothing mounted for the second computer
    SynchroController controller;
    WindowStandIn window(controller, 3);

    controller.continueLoadAfterRun(true);
    controller.startRun(snapshot);
    QTRY_COMPARE_WITH_TIMEOUT(window.runsFinished, 1, kTimeout);
    QCoreApplication::processEvents();
    QCOMPARE(window.copied.at(0), SynchroStatus::Succeeded);
    QCOMPARE(window.copied.at(1), SynchroStatus::Failed);
    QCOMPARE(window.checked.at(1), SynchroStatus::Failed);
    QCOMPARE(window.loadsContinued, 0);
    QVERIFY(!QFileInfo::exists(ws.shares + "/10.0.0.6")); // the share is never made in its place
    QCOMPARE(window.warnings,
             QStringList(QStringLiteral("Сетевая папка //10.0.0.6/Projects недоступна. Проверьте, что она подключена")));
    QVERIFY(log.has("E Сетевая папка недоступна: //10.0.0.6/Projects"));

    // The change check finds the same: the row is in error, not "current" (an empty project
    // would otherwise pass), and nothing is made.
    QVERIFY(QDir(ws.project).removeRecursively());
    QVERIFY(QDir().mkpath(ws.project));
    snapshot.targets = {{0, "10.0.0.6", true}};
    controller.startChangeCheck(snapshot, -1);
    QTRY_COMPARE_WITH_TIMEOUT(window.checksFinished, 1, kTimeout);
    QCoreApplication::processEvents();
    QCOMPARE(window.copied.at(0), SynchroStatus::Failed);
    QCOMPARE(window.checked.at(0), SynchroStatus::Failed);
    QVERIFY(!QFileInfo::exists(ws.shares + "/10.0.0.6"));
    QCOMPARE(window.warnings.size(), 1);
}

void TstSynchroRun::changeCheckStopsAtFirstDifference()
{
    SynchroWorkspace ws;
    RecordingLog log;
    fillProject(ws);
    SynchroController controller;
    WindowStandIn window(controller, 3);

    controller.startChangeCheck(snapshotOf(ws), 3); // not a row
    SynchroSnapshot noProject = snapshotOf(ws);
    noProject.projectDir.clear();
    controller.startChangeCheck(noProject, -1);
    QVERIFY(!controller.busy());
    QVERIFY(log.lines().isEmpty());

    controller.startChangeCheck(snapshotOf(ws), 2); // a row without a connected agent
    QTRY_COMPARE_WITH_TIMEOUT(window.checksFinished, 1, kTimeout);
    QCOMPARE(log.lines(), (QStringList{"I Начало проверки проекта на изменения",
                                       "I Конец проверки проекта на изменения"}));
    QCOMPARE(window.copied.at(2), SynchroStatus::NotStarted);

    controller.startChangeCheck(snapshotOf(ws), -1);
    QTRY_COMPARE_WITH_TIMEOUT(window.checksFinished, 2, kTimeout);
    QCOMPARE(window.copied, (QList<SynchroStatus>{SynchroStatus::Failed, SynchroStatus::NotStarted,
                                                   SynchroStatus::NotStarted}));
    QCOMPARE(window.checked.at(0), SynchroStatus::Failed);
    QVERIFY(!QFile::exists(ws.share("10.0.0.5") + "/Alpha")); // nothing copied
}

void TstSynchroRun::runWaitsForChangeCheck()
{
    SynchroWorkspace ws;
    fillProject(ws);
    SynchroController controller;
    WindowStandIn window(controller, 3);
    synchro::runMutex().lock(); // a change check holds the lock
    controller.startRun(snapshotOf(ws));
    QTest::qWait(100); // the run must not begin while the lock is held
    QCOMPARE(window.widgetStates, QList<bool>());
    synchro::runMutex().unlock();
    QTRY_COMPARE_WITH_TIMEOUT(window.runsFinished, 1, kTimeout);
    QCOMPARE(window.copied.at(0), SynchroStatus::Succeeded);
}

QTEST_GUILESS_MAIN(TstSynchroRun)
#include "tst_synchro_run.moc"

// The synchronisation session as the complex model runs it, over the real engine and temporary
// project and share folders: a Load that waited for a run goes on when every copy succeeded, and
// is dropped with the run's reason, computer by computer, when one failed; the files not copied
// are listed in one box at the run's end.

#include "model/SynchroSession.h"
#include "synchro/SynchroState.h"
#include "tests/synchro/SynchroTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr int kTimeout = 30000;

/// What the complex model keeps of the rows' statuses, from the session's own signals.
struct Rows {
    QList<SynchroStatus> copied{SynchroStatus::NotStarted, SynchroStatus::NotStarted};
    QList<SynchroStatus> checked{SynchroStatus::NotStarted, SynchroStatus::NotStarted};
};

} // namespace

class TstSynchroSession : public QObject {
    Q_OBJECT

private slots:
    void init() { synchro::cancelFlag().store(false); }

    void loadGoesOnOrEndsWithTheReason_data()
    {
        QTest::addColumn<QString>("secondShare"); ///< "mounted", "missing" or "blocked"
        QTest::addColumn<bool>("loadWaits");
        QTest::addColumn<QString>("reason");      ///< empty: the Load goes on (when it waits)
        QTest::addColumn<QString>("box");         ///< the end box's start; empty: none
        QTest::newRow("every copy done") << "mounted" << true << "" << "";
        QTest::newRow("share missing") << "missing" << true
                                       << "10.0.0.6: сетевая папка //10.0.0.6/Projects недоступна" << "";
        QTest::newRow("files not copied") << "blocked" << true << "10.0.0.6: не скопировано файлов: 2"
                                          << "Не скопировано файлов: 2\n//10.0.0.6/Projects/Alpha/DB/data.bin: ";
        QTest::newRow("share missing, no Load waits") << "missing" << false << "" << "";
    }
    void loadGoesOnOrEndsWithTheReason()
    {
        QFETCH(QString, secondShare);
        QFETCH(bool, loadWaits);
        QFETCH(QString, reason);
        QFETCH(QString, box);
        SynchroWorkspace ws;
        RecordingLog log;
        ws.write(ws.project + "/IC/start.xml", "start");
        ws.write(ws.project + "/DB/data.bin", "data");
        ws.mount("10.0.0.5");
        if (secondShare != QLatin1String("missing"))
            ws.mount("10.0.0.6");
        if (secondShare == QLatin1String("blocked"))
            ws.write(ws.share("10.0.0.6") + "/Alpha", "a file where the project folder should be");

        Rows rows;
        SynchroSession session([&rows](bool copied) { return copied ? rows.copied : rows.checked; });
        connect(&session, &SynchroSession::copiedStatusChanged, this,
                [&rows](int row, SynchroStatus s) { rows.copied[row] = s; });
        connect(&session, &SynchroSession::checkStatusChanged, this,
                [&rows](int row, SynchroStatus s) { rows.checked[row] = s; });
        QSignalSpy continued(&session, &SynchroSession::loadMayContinue);
        QSignalSpy dropped(&session, &SynchroSession::loadDropped);
        QSignalSpy finished(&session, &SynchroSession::finished);
        QSignalSpy warnings(&session, &SynchroSession::warning);
        bool heldAtDrop = true;
        bool held = false;
        connect(&session, &SynchroSession::controlsHeld, this, [&held](bool on) { held = on; });
        connect(&session, &SynchroSession::loadDropped, this, [&] { heldAtDrop = held; });

        session.controller()->continueLoadAfterRun(loadWaits);
        SynchroSnapshot snapshot;
        snapshot.targets = {{0, "10.0.0.5", true}, {1, "10.0.0.6", true}};
        snapshot.netFolderName = QStringLiteral("Projects");
        snapshot.projectDir = ws.project;
        session.startRun(snapshot);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kTimeout);
        QCoreApplication::processEvents();

        QCOMPARE(rows.copied.at(0), SynchroStatus::Succeeded);
        QCOMPARE(rows.copied.at(1), secondShare == QLatin1String("mounted") ? SynchroStatus::Succeeded
                                                                             : SynchroStatus::Failed);
        QCOMPARE(continued.size(), loadWaits && reason.isEmpty() ? 1 : 0);
        QCOMPARE(dropped.size(), reason.isEmpty() ? 0 : 1);
        if (!reason.isEmpty()) {
            QCOMPARE(dropped.at(0).at(0).toString(), reason);
            QVERIFY(!heldAtDrop); // the Load's controls are back when it is told
        }
        const QStringList boxes = [&] {
            QStringList texts;
            for (const QList<QVariant> &w : qAsConst(warnings))
                texts << w.at(0).toString();
            return texts;
        }();
        if (!box.isEmpty()) {
            QCOMPARE(boxes.filter("Не скопировано файлов").size(), 1);
            QVERIFY2(boxes.filter("Не скопировано файлов").first().startsWith(box), qPrintable(boxes.join('|')));
        } else {
            QVERIFY2(boxes.filter("Не скопировано файлов").isEmpty(), qPrintable(boxes.join('|')));
        }
        QVERIFY(!session.controller()->loadWaitsForRun());
    }
};

QTEST_GUILESS_MAIN(TstSynchroSession)
#include "tst_synchro_session.moc"

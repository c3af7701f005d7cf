// The synchronisation's pieces of the connections window, offscreen: the common progress bar, the
// questions before and during a run, the settings dialog. The answers come from scripted dialogs.

#include "connections/DialogSynchroSettings.h"
#include "connections/ProgressBarSynchro.h"
#include "connections/SynchroQuestions.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/synchro/SynchroTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Exercises three widgets and helpers of the window directly, with no model, agent or copy behind
// them. Rows from the _data slots drive the progress arithmetic and the cancel answers, while the
// option and settings tests step through one object's states in sequence. A ScriptedDialogs object
// has to exist before a question is asked, because it records the title, text and buttons and
// supplies the queued choice. Expected texts are compared literally, so a reworded caption fails
// here.
class TstSynchroControls : public QObject {
    Q_OBJECT

private slots:
    void progressBar_data();
    void progressBar();
    void optionsBeforeRun();
    void askCancel_data();
    void askCancel();
    void settingsDialog();
};

void TstSynchroControls::progressBar_data()
{
    QTest::addColumn<QList<qulonglong>>("totals");
    QTest::addColumn<QList<qulonglong>>("loads");
    QTest::addColumn<int>("value");
    // The sizes are summed over computers before dividing: 116 of 400 is exactly 29 percent.
    QTest::newRow("two computers") << QList<qulonglong>{300, 100} << QList<qulonglong>{100, 16} << 29;
    // 2 of 3 is 66.67 percent, which must show as 66 and not 67.
    QTest::newRow("rounded down") << QList<qulonglong>{3} << QList<qulonglong>{2} << 66;
    // 11 of 10 would be 110 percent, so the value has to be capped at 100.
    QTest::newRow("more than total") << QList<qulonglong>{10} << QList<qulonglong>{11} << 100;
    QTest::newRow("nothing loaded") << QList<qulonglong>{10} << QList<qulonglong>{0} << 0;
    // Half of 2^62 must still give 50. Multiplying 2^61 by 100 first would overflow 64 bits.
    QTest::newRow("huge") << QList<qulonglong>{Q_UINT64_C(1) << 62} << QList<qulonglong>{Q_UINT64_C(1) << 61} << 50;
}

void TstSynchroControls::progressBar()
{
    QFETCH(QList<qulonglong>, totals);
    QFETCH(QList<qulonglong>, loads);
    QFETCH(int, value);
    ProgressBarSynchro bar;
    for (qulonglong total : totals)
        bar.addTotalSize(total);
    for (qulonglong load : loads)
        bar.addLoadedSize(load);
    QCOMPARE(bar.value(), value);
    // A second computer's total arriving late lowers what is shown.
    bar.addTotalSize(bar.totalSize() + bar.loadedSize());
    // The first row ends at 116 of 916, about 12 percent. No row loads more than twice its total,
    // so each one falls to 50 or below.
    QVERIFY(bar.value() <= 50);
    bar.resetCounters();
    // Both counters are unsigned, so a zero sum here means that both went back to zero.
    QCOMPARE(bar.totalSize() + bar.loadedSize(), qulonglong(0));
    QCOMPARE(bar.value(), 0);
}

void TstSynchroControls::optionsBeforeRun()
{
    ScriptedDialogs dialogs;
    SynchroQuestions questions;
    SynchroOptions options;
    // The empty project path must end in the warning and a refusal, even though no options dialog
    // has been installed yet.
    QVERIFY(!questions.askOptions(nullptr, QString(), options));
    QCOMPARE(dialogs.calls.size(), 1);
    QCOMPARE(dialogs.calls.at(0).title, QStringLiteral("Настройки синхронизации"));
    QCOMPARE(dialogs.calls.at(0).text, QStringLiteral("Перед настройкой синхронизации укажите проект в главном окне"));

    bool accept = false;
    // The handler reads accept by reference, so one installation serves both the refused and the
    // accepted call below.
    questions.setOptionsDialog([&](QWidget *, const QString &, SynchroOptions &o) {
        o.verifyChecksums = true;
        return accept;
    });
    QVERIFY(!questions.askOptions(nullptr, "/p/Alpha", options));
    accept = true;
    QVERIFY(questions.askOptions(nullptr, "/p/Alpha", options));
    QVERIFY(options.verifyChecksums && !options.syncAllProjects);
}

void TstSynchroControls::askCancel_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("cancels");
    // The answer is an index into the button list checked below, so 0 picks "Да" and 1 picks
    // "Нет".
    QTest::newRow("Да") << 0 << true;
    QTest::newRow("Нет") << 1 << false;
}

void TstSynchroControls::askCancel()
{
    QFETCH(int, answer);
    QFETCH(bool, cancels);
    ScriptedDialogs dialogs;
    dialogs.choiceAnswers.enqueue(answer);
    QCOMPARE(SynchroQuestions::askCancel(nullptr), cancels);
    QCOMPARE(dialogs.calls.size(), 1);
    QCOMPARE(dialogs.calls.at(0).title, QStringLiteral("Отмена синхронизации"));
    QCOMPARE(dialogs.calls.at(0).text, QStringLiteral("Вы уверены, что хотите отменить синхронизацию проектов?"));
    QCOMPARE(dialogs.calls.at(0).buttons, (QStringList{"Да", "Нет"}));
}

void TstSynchroControls::settingsDialog()
{
    SynchroWorkspace ws;
    ws.addThirdProject();
    DialogSynchroSettings dialog(ws.project);
    QCOMPARE(dialog.objectName(), QStringLiteral("DialogSynchroSettingsClass"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Настройка синхронизации проектов"));
    QCOMPARE(dialog.size(), QSize(440, 150));
    auto *label = dialog.findChild<QLabel *>("labelSelectedProject");
    auto *all = dialog.findChild<QCheckBox *>("checkBoxSynchroAllProjects");
    auto *checksum = dialog.findChild<QCheckBox *>("checkBoxCheckSum");
    // findChild gives null for a missing name, so the pointers are checked before the lines below
    // use them.
    QVERIFY(label && all && checksum && dialog.findChild<QLabel *>("labelToolTipChecksum"));
    QVERIFY(dialog.findChild<QPushButton *>("buttonSynchro") && dialog.findChild<QPushButton *>("buttonCancel"));
    QVERIFY(!all->isChecked() && !checksum->isChecked());
    QCOMPARE(label->text(), QStringLiteral("<b>Выбранный проект:</b> Alpha"));
    // The label has to follow the box within setChecked itself, as no event loop runs before the
    // comparison.
    all->setChecked(true);
    QCOMPARE(label->text(), QStringLiteral("<b>Выбранные проекты:</b> Alpha, Beta, gamma"));
    QVERIFY(dialog.syncAllProjects());
    all->setChecked(false);
    QCOMPARE(label->text(), QStringLiteral("<b>Выбранный проект:</b> Alpha"));
}

QTEST_MAIN(TstSynchroControls)
#include "tst_synchro_controls.moc"

// The real operator boxes under a module close: each open box (nested ones too) ends with its
// cancelling answer, the close is visible to the callers, and boxes asked afterwards answer at once.
#include "common/OperatorDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

/// Ends the boxes once `depth` of them are open (polled on the GUI thread, from inside their loops).
void closeWhenOpen(int depth, int *openSeen)
{
    // Each shot arms the next one and returns, so the polling does not deepen the stack. The
    // timers fire inside the event loop of the box being shown, which is why a test calls this
    // before the blocking call that opens the box.
    QTimer::singleShot(5, qApp, [depth, openSeen] {
        int open = 0;
        // Adds one for each visible dialog. Message boxes are dialogs and count, while the plain
        // QWidget used as owner does not.
        for (QWidget *w : QApplication::topLevelWidgets())
            open += qobject_cast<QDialog *>(w) && w->isVisible();
        if (open < depth) {
            closeWhenOpen(depth, openSeen);
            return;
        }
        *openSeen = open;
        ui::endOpenBoxes();
    });
}

} // namespace

class OperatorDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // The closing state outlives a test. Left set, it would make the next test's boxes answer at
    // once without opening.
    void cleanup() { ui::clearClosing(); }

    void cancelAnswer_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        QTest::newRow("Ok Cancel") << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::Cancel);
        QTest::newRow("Yes No") << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No);
        QTest::newRow("Retry Abort") << int(QMessageBox::Retry | QMessageBox::Abort) << int(QMessageBox::Abort);
        // Ok alone offers nothing that cancels, so the answer is NoButton and not a false consent.
        QTest::newRow("Ok only") << int(QMessageBox::Ok) << int(QMessageBox::NoButton);
    }
    void cancelAnswer()
    {
        QFETCH(int, buttons);
        QFETCH(int, answer);
        QCOMPARE(int(ui::cancelAnswer(QMessageBox::StandardButtons(buttons))), answer);
    }

    // Every kind of box, really open, ended by the close: the cancelling answer.
    void openBoxEndsWithItsCancel_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // The box's default button is Yes, so getting No shows that a close does not accept the
        // default.
        QTest::newRow("question") << "message" << QString::number(QMessageBox::No);
        // The escape index passed below is 1, the button "b". The next row passes none and gets
        // -1.
        QTest::newRow("choice with escape") << "choice" << "1";
        QTest::newRow("choice without escape") << "choice-noescape" << "-1";
        // Null, unlike an empty string, tells a cancelled input from one the operator left blank.
        // The text "typed" already in the field is dropped.
        QTest::newRow("text") << "text" << "null";
        QTest::newRow("folder") << "directory" << "";
        QTest::newRow("open file") << "open" << "";
        QTest::newRow("save file") << "save" << "";
        QTest::newRow("own dialog") << "dialog" << QString::number(QDialog::Rejected);
    }
    void openBoxEndsWithItsCancel()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QWidget owner;
        owner.show();
        // Turns every kind's answer into a string, so that one comparison serves all rows and the
        // same question can be asked again after the close.
        const std::function<QString()> ask = [&]() -> QString {
            ui::OperatorDialogs &d = ui::dialogs();
            if (kind == QLatin1String("message"))
                return QString::number(d.message(QMessageBox::Question, &owner, "t", "q",
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes));
            if (kind == QLatin1String("choice"))
                return QString::number(d.choice(QMessageBox::Question, &owner, "t", "q", {"a", "b", "c"}, 1));
            if (kind == QLatin1String("choice-noescape"))
                return QString::number(d.choice(QMessageBox::Question, &owner, "t", "q", {"a", "b"}));
            if (kind == QLatin1String("text")) {
                const QString t = d.textInput(&owner, "t", "l", "typed");
                return t.isNull() ? QStringLiteral("null") : t;
            }
            if (kind == QLatin1String("directory"))
                return d.existingDirectory(&owner, "c", QDir::tempPath());
            if (kind == QLatin1String("open"))
                return d.openFileName(&owner, "c", QDir::tempPath(), "*");
            if (kind == QLatin1String("save"))
                return d.saveFileName(&owner, "c", QDir::tempPath(), "*");
            QDialog dialog(&owner);
            return QString::number(ui::runModal(dialog));
        };
        int openSeen = 0;
        closeWhenOpen(1, &openSeen);
        QVERIFY(!ui::closing());
        QCOMPARE(ask(), expected);
        // A count of 1 proves that the box was really open; a box that answered at once would
        // leave 0.
        QCOMPARE(openSeen, 1);
        QVERIFY(ui::closing());
        QCOMPARE(ui::endOpenBoxes(), 0);

        // Asked after the close: the same answer at once, nothing opens.
        QElapsedTimer t;
        t.start();
        // No closer is armed this time, so a box that did open would block here.
        QCOMPARE(ask(), expected);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(t.elapsed() < 2000);
    }

    // A box opened from inside another: both end, the inner first; the count of boxes still on the
    // stack tells the closer when the owner may go.
    void nestedBoxesAllEnd()
    {
        QWidget owner;
        owner.show();
        QList<int> answers;
        int stillOpenAtInnerReturn = -1;
        // Fires only once the outer box runs its event loop, so the inner box opens on top of it.
        QTimer::singleShot(0, &owner, [&] {
            answers << ui::dialogs().message(QMessageBox::Warning, &owner, "inner", "q",
                                             QMessageBox::Ok | QMessageBox::Cancel);
            // The inner call has returned but the outer one is still on the stack, hence the 1
            // expected below.
            stillOpenAtInnerReturn = ui::endOpenBoxes();
        });
        int openSeen = 0;
        closeWhenOpen(2, &openSeen);
        answers << ui::dialogs().message(QMessageBox::Question, &owner, "outer", "q",
                                         QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(openSeen, 2);
        // The inner answer comes first because the outer call cannot return before the code
        // running inside its loop has finished.
        QCOMPARE(answers, (QList<int>{QMessageBox::Cancel, QMessageBox::No}));
        QCOMPARE(stillOpenAtInnerReturn, 1);
        QCOMPARE(ui::endOpenBoxes(), 0);
    }

    void clearedCloseOpensAgain()
    {
        // No box is open here, yet the call still sets the closing state.
        ui::endOpenBoxes();
        QVERIFY(ui::closing());
        ui::clearClosing();
        QVERIFY(!ui::closing());
        int openSeen = 0;
        closeWhenOpen(1, &openSeen);
        ui::dialogs().message(QMessageBox::Information, nullptr, "t", "q");
        // The answer is of no interest; 1 shows that a box opens again once the state is cleared.
        QCOMPARE(openSeen, 1);
    }
};

QTEST_MAIN(OperatorDialogsTest)
#include "tst_operatordialogs.moc"

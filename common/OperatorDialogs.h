#pragma once
// Message boxes, file dialogs and detached program starts go through these small interfaces so that
// tests can replace them: no test waits on a dialog or starts a real program.
//
// Closing while a box is open: a box lives on the stack of the code that asked, inside its own
// event loop; the window that owns it must not be deleted under it. endOpenBoxes() ends every box of
// the process (ORVEX's and the other plug-ins' copies of this library alike) with its cancelling
// answer and marks the process closing: from then on every box returns that answer at once, and the
// caller checks closing() right after each box returns and goes no further.

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace ui {

class OperatorDialogs {
public:
    virtual ~OperatorDialogs() = default;

    /// A modal message box (critical, warning, information, question); returns the button pressed.
    virtual QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget *parent,
                                                const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    /// A modal question with buttons of our own texts; the index of the button pressed, -1 when the
    /// box was closed otherwise. escapeIndex is the button Escape presses (-1: none).
    virtual int choice(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                       const QString &text, const QStringList &buttons, int escapeIndex = -1);
    /// A one-line text question; the text typed, or a null QString when cancelled.
    virtual QString textInput(QWidget *parent, const QString &title, const QString &label,
                              const QString &initial = QString());
    virtual QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir);
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter);
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter);
};

/// The answer a box gives when it is ended by a close: Cancel, else No, else Abort, else Close,
/// else NoButton (an Ok-only box says nothing was confirmed).
QMessageBox::StandardButton cancelAnswer(QMessageBox::StandardButtons buttons);

/// True once the module is closing (GUI thread): the caller of a box that just returned must stop.
bool closing();
/// Marks the module closing and ends every box still open with its cancelling answer. Returns how
/// many boxes are still on the stack (their exec has not returned yet); the window may be closed
/// once this is 0.
int endOpenBoxes();
/// Forgets a close (a test that goes on with the same application).
void clearClosing();
/// Runs a dialog of our own modally under the same rule: Rejected at once when closing, and
/// Rejected when a close ended it.
int runModal(QDialog &dialog);

/// The dialogs in use (the real ones unless a test installed its own).
OperatorDialogs &dialogs();
/// Installs replacement dialogs; nullptr restores the real ones. The caller keeps ownership.
void setDialogs(OperatorDialogs *replacement);

class DetachedStarter {
public:
    virtual ~DetachedStarter() = default;
    /// Starts a program that outlives us; never through a shell.
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingDirectory = QString());
};

DetachedStarter &detachedStarter();
void setDetachedStarter(DetachedStarter *replacement);

} // namespace ui

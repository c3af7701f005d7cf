#pragma once
// Message boxes, file dialogs and detached program starts go through these small interfaces so that
// tests can replace them: no test waits on a dialog or starts a real program.

#include <QMessageBox>
#include <QString>
#include <QStringList>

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

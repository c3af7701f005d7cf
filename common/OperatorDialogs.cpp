/*
 * Runs modal boxes so that a close can end them from outside and their callers get a cancelling
 * answer. The boxes built by OperatorDialogs pass through runModal(), which marks the dialog and
 * counts it while exec() runs; endOpenBoxes() sets the closing flag, then rejects the marked
 * dialogs. The flag and the count are properties of the application object, read and written
 * without a lock, so this belongs on the GUI thread. dialogs() and detachedStarter() hand out a
 * replacement when one is installed, else the built-in object.
 */
#include "common/OperatorDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QProcess>
#include <QPushButton>

#include <atomic>

namespace ui {
namespace {
// Every plug-in links its own copy of this library, but they share one application object: the
// close and the open boxes are kept on it so that one module's close ends every module's boxes.
constexpr char kClosing[] = "orvexDialogsClosing";
// The property names are what links the copies, so a name changed in one module alone would split
// the count between modules.
constexpr char kOpenBoxes[] = "orvexOpenBoxes";
constexpr char kBoxMark[] = "orvexOperatorBox"; ///< the dialog is in runModal()'s exec() now

// The application object as a QObject: a test may run these under a plain QCoreApplication.
QObject *app()
{
    return QCoreApplication::instance();
}

int openBoxes()
{
    return app() ? app()->property(kOpenBoxes).toInt() : 0;
}

void countOpen(int change)
{
    if (app())
        app()->setProperty(kOpenBoxes, openBoxes() + change);
}

OperatorDialogs g_realDialogs;
// Null means the real object above. Each copy of the library has its own pointer, so a replacement
// reaches only the callers linked to that copy.
std::atomic<OperatorDialogs *> g_dialogs{nullptr};
DetachedStarter g_realStarter;
std::atomic<DetachedStarter *> g_starter{nullptr};
} // namespace

QMessageBox::StandardButton OperatorDialogs::message(QMessageBox::Icon icon, QWidget *parent,
                                                     const QString &title, const QString &text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    if (closing())
        return cancelAnswer(buttons);
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    const int answer = runModal(box);
    // A box ended by a close yields Rejected, which is 0 and no button the caller offered, so the
    // answer is chosen from its buttons instead.
    return closing() ? cancelAnswer(buttons) : static_cast<QMessageBox::StandardButton>(answer);
}

int OperatorDialogs::choice(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                            const QString &text, const QStringList &buttons, int escapeIndex)
{
    // An index outside the list counts as none: with two buttons, 2 becomes -1.
    const int cancelled = escapeIndex >= 0 && escapeIndex < buttons.size() ? escapeIndex : -1;
    if (closing())
        return cancelled;
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton *> added;
    for (const QString &label : buttons)
        added.append(box.addButton(label, QMessageBox::ActionRole));
    if (cancelled >= 0)
        box.setEscapeButton(added.at(cancelled));
    runModal(box);
    // exec() gives no usable index for custom buttons, so the clicked one is looked up; with none
    // clicked, indexOf() gives -1.
    return closing() ? cancelled : int(added.indexOf(box.clickedButton()));
}

QString OperatorDialogs::textInput(QWidget *parent, const QString &title, const QString &label,
                                   const QString &initial)
{
    if (closing())
        return QString();
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    if (runModal(dialog) != QDialog::Accepted)
        return QString();
    const QString text = dialog.textValue();
    // An accepted empty text must not be null, because null is how the caller recognises a cancel.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

namespace {
QString runFileDialog(QFileDialog &dialog)
{
    return runModal(dialog) == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}
} // namespace

QString OperatorDialogs::existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (closing())
        return QString();
    QFileDialog dialog(parent, caption, dir);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return runFileDialog(dialog);
}

QString OperatorDialogs::openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    if (closing())
        return QString();
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog);
}

QString OperatorDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    if (closing())
        return QString();
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return runFileDialog(dialog);
}

QMessageBox::StandardButton cancelAnswer(QMessageBox::StandardButtons buttons)
{
    // The order decides: Yes, No and Cancel together give Cancel, while Yes and No give No.
    for (const QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort,
                                                QMessageBox::Close}) {
        if (buttons.testFlag(b))
            return b;
    }
    return QMessageBox::NoButton;
}

bool closing()
{
    return app() && app()->property(kClosing).toBool();
}

int endOpenBoxes()
{
    if (!app())
        return 0;
    // Set before any box is ended, so that code resuming from one finds closing() true and opens
    // no other.
    app()->setProperty(kClosing, true);
    // Hidden ones too: a box whose window was hidden while it runs would otherwise never end, and
    // the close would wait for it for ever. Only boxes still running: a dialog kept after its
    // exec() must not be sent a second answer.
    for (QWidget *w : QApplication::allWidgets()) {
        auto *box = qobject_cast<QDialog *>(w);
        if (box && box->property(kBoxMark).toBool())
            box->done(QDialog::Rejected);
    }
    // done() only tells a box's event loop to stop; exec() returns later, once control is back
    // there. With two boxes running this still gives 2, so the caller must let them unwind and ask
    // again.
    return openBoxes();
}

void clearClosing()
{
    if (app())
        app()->setProperty(kClosing, false);
}

int runModal(QDialog &dialog)
{
    if (closing())
        return QDialog::Rejected;
    dialog.setProperty(kBoxMark, true);
    countOpen(+1);
    const int result = dialog.exec();
    countOpen(-1);
    dialog.setProperty(kBoxMark, false);
    // A close can arrive after the user accepted but before exec() returned; the close wins.
    return closing() ? int(QDialog::Rejected) : result;
}

OperatorDialogs &dialogs()
{
    OperatorDialogs *d = g_dialogs.load();
    return d ? *d : g_realDialogs;
}

void setDialogs(OperatorDialogs *replacement)
{
    // Only the address is kept, so the object must stay alive until another one or nullptr is
    // stored.
    g_dialogs.store(replacement);
}

bool DetachedStarter::startDetached(const QString &program, const QStringList &arguments,
                                    const QString &workingDirectory)
{
    return QProcess::startDetached(program, arguments, workingDirectory);
}

DetachedStarter &detachedStarter()
{
    DetachedStarter *s = g_starter.load();
    return s ? *s : g_realStarter;
}

void setDetachedStarter(DetachedStarter *replacement)
{
    g_starter.store(replacement);
}

} // namespace ui

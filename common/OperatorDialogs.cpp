#include "common/OperatorDialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QProcess>
#include <QPushButton>

#include <atomic>

namespace ui {
namespace {
OperatorDialogs g_realDialogs;
std::atomic<OperatorDialogs *> g_dialogs{nullptr};
DetachedStarter g_realStarter;
std::atomic<DetachedStarter *> g_starter{nullptr};
} // namespace

QMessageBox::StandardButton OperatorDialogs::message(QMessageBox::Icon icon, QWidget *parent,
                                                     const QString &title, const QString &text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int OperatorDialogs::choice(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                            const QString &text, const QStringList &buttons, int escapeIndex)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton *> added;
    for (const QString &label : buttons)
        added.append(box.addButton(label, QMessageBox::ActionRole));
    if (escapeIndex >= 0 && escapeIndex < added.size())
        box.setEscapeButton(added.at(escapeIndex));
    box.exec();
    return added.indexOf(box.clickedButton());
}

QString OperatorDialogs::textInput(QWidget *parent, const QString &title, const QString &label,
                                   const QString &initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    return ok ? (text.isNull() ? QString(QLatin1String("")) : text) : QString();
}

QString OperatorDialogs::existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QString OperatorDialogs::openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString OperatorDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

OperatorDialogs &dialogs()
{
    OperatorDialogs *d = g_dialogs.load();
    return d ? *d : g_realDialogs;
}

void setDialogs(OperatorDialogs *replacement)
{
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

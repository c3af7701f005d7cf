#pragma once
// Test doubles for the operator dialogs and detached starts: answers are queued by the test, every
// call is recorded, nothing modal ever opens. closeAtCall plays a module close arriving while that
// box is open: from then on every box gives its cancelling answer, as the real ones do.

#include "common/OperatorDialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>

struct DialogCall {
    QString kind;   // "message", "choice", "text", "directory", "open", "save"
    int icon = 0;   // QMessageBox::Icon for message/choice
    QString title;
    QString text;
    QStringList buttons;
};

class ScriptedDialogs : public ui::OperatorDialogs {
public:
    ScriptedDialogs() { ui::setDialogs(this); }
    ~ScriptedDialogs() override
    {
        ui::setDialogs(nullptr);
        ui::clearClosing();
    }

    QList<DialogCall> calls;
    QQueue<QMessageBox::StandardButton> messageAnswers; // default: Ok / first of buttons
    QQueue<int> choiceAnswers;                          // default: -1
    QQueue<QString> pathAnswers;                        // default: empty (cancelled)
    QQueue<QString> textAnswers;                        // default: null (cancelled)
    int closeAtCall = -1;                               // index in calls of the box a close ends

    QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget *, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton) override
    {
        calls.append({QStringLiteral("message"), int(icon), title, text, {}});
        if (closed())
            return ui::cancelAnswer(buttons);
        if (!messageAnswers.isEmpty())
            return messageAnswers.dequeue();
        return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::NoButton;
    }
    int choice(QMessageBox::Icon icon, QWidget *, const QString &title, const QString &text,
               const QStringList &buttons, int escapeIndex) override
    {
        calls.append({QStringLiteral("choice"), int(icon), title, text, buttons});
        if (closed())
            return escapeIndex >= 0 && escapeIndex < buttons.size() ? escapeIndex : -1;
        return choiceAnswers.isEmpty() ? -1 : choiceAnswers.dequeue();
    }
    QString textInput(QWidget *, const QString &title, const QString &label, const QString &) override
    {
        calls.append({QStringLiteral("text"), 0, title, label, {}});
        if (closed())
            return QString();
        return textAnswers.isEmpty() ? QString() : textAnswers.dequeue();
    }
    QString existingDirectory(QWidget *, const QString &caption, const QString &) override
    {
        return path(QStringLiteral("directory"), caption);
    }
    QString openFileName(QWidget *, const QString &caption, const QString &, const QString &) override
    {
        return path(QStringLiteral("open"), caption);
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &, const QString &) override
    {
        return path(QStringLiteral("save"), caption);
    }

private:
    /// The box just recorded is the one the close arrives in, or the close came before it.
    bool closed()
    {
        if (calls.size() - 1 == closeAtCall)
            ui::endOpenBoxes();
        return ui::closing();
    }
    QString path(const QString &kind, const QString &caption)
    {
        calls.append({kind, 0, caption, {}, {}});
        if (closed())
            return QString();
        return pathAnswers.isEmpty() ? QString() : pathAnswers.dequeue();
    }
};

class RecordingStarter : public ui::DetachedStarter {
public:
    RecordingStarter() { ui::setDetachedStarter(this); }
    ~RecordingStarter() override { ui::setDetachedStarter(nullptr); }

    struct Start {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };
    QList<Start> starts;
    bool result = true;

    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory) override
    {
        starts.append({program, arguments, workingDirectory});
        return result;
    }
};

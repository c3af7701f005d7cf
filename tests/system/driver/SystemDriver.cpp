// A test-only launcher module that lets the end-to-end suite work the operator's windows from
// outside the process. Once the GUI thread's application object exists, it serves a local socket
// (name in ORVEX_DRIVER_SOCKET) on that thread; every request is one UTF-8 line, every answer is
// one line starting with "ok" or "error".
//
//   click NAME              clicks the visible button with that object name
//   enabled NAME            "ok 1" / "ok 0"
//   text NAME               the widget's text (button, label, line edit, window title)
//   settext NAME VALUE      types VALUE into a line edit
//   select NAME TEXT        picks the item TEXT of a combo box
//   menu TEXT               triggers the first action of a visible menu whose text starts with TEXT
//   dialog PATH             fills the open file dialog with PATH and accepts it
//   msgbox TEXT             presses the button with that text in the open message box
//   cell TABLE ROW COL      the text and tool tip of a table cell
//   windows                 every visible top-level window: class, object name, title
//   actions                 the texts of every menu item
//   grab NAME FILE          saves a picture of the widget (or of every top-level window when NAME is "*")
//   close NAME              closes the top-level window with that object name
#include "contracts/HostInterface.h"
#include "contracts/SharedFieldNames.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTableWidget>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

host::IRealTimeObject *g_realTime = nullptr;
int32_t g_aliveHandle = -1;
std::atomic<bool> g_serving{false};

QWidget *findWidget(const QString &name)
{
    QWidget *hidden = nullptr;
    const QWidgetList all = QApplication::allWidgets();
    for (QWidget *w : all) {
        if (w->objectName() != name)
            continue;
        if (w->isVisible())
            return w;
        if (!hidden)
            hidden = w;
    }
    return hidden;
}

QString widgetText(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    return w->windowTitle();
}

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

template <typename T> T *visibleTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    }
    return nullptr;
}

QString doCommand(const QString &line)
{
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("click") || verb == QLatin1String("enabled") || verb == QLatin1String("text")) {
        QWidget *w = findWidget(rest);
        if (!w)
            return QStringLiteral("error no widget ") + rest;
        if (verb == QLatin1String("enabled"))
            return QStringLiteral("ok ") + (w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0'));
        if (verb == QLatin1String("text"))
            return QStringLiteral("ok ") + oneLine(widgetText(w));
        auto *b = qobject_cast<QAbstractButton *>(w);
        if (!b || !b->isVisible() || !b->isEnabled())
            return QStringLiteral("error not a visible enabled button ") + rest;
        // Queued: a click that opens a modal dialog must not block this answer.
        QMetaObject::invokeMethod(b, [b] { b->click(); }, Qt::QueuedConnection);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("settext")) {
        auto *e = qobject_cast<QLineEdit *>(findWidget(rest.section(QLatin1Char(' '), 0, 0)));
        if (!e)
            return QStringLiteral("error no line edit");
        e->setText(rest.section(QLatin1Char(' '), 1));
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("select")) {
        auto *box = qobject_cast<QComboBox *>(findWidget(rest.section(QLatin1Char(' '), 0, 0)));
        const int index = box ? box->findText(rest.section(QLatin1Char(' '), 1)) : -1;
        if (index < 0)
            return QStringLiteral("error no such item");
        QPointer<QComboBox> combo(box);
        QMetaObject::invokeMethod(qApp, [combo, index] { if (combo) combo->setCurrentIndex(index); },
                                  Qt::QueuedConnection);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("menu")) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *menu = qobject_cast<QMenu *>(w);
            if (!menu || !menu->isVisible())
                continue;
            for (QAction *a : menu->actions()) {
                if (a->isEnabled() && a->text().remove(QLatin1Char('&')).startsWith(rest)) {
                    QPointer<QAction> action(a);
                    QPointer<QMenu> owner(menu);
                    QMetaObject::invokeMethod(qApp, [action, owner] {
                        if (owner)
                            owner->hide();
                        if (action)
                            action->trigger();
                    }, Qt::QueuedConnection);
                    return QStringLiteral("ok");
                }
            }
        }
        // Not in a popup: any action of the windows' menu bars.
        for (QWidget *w : QApplication::allWidgets()) {
            auto *menu = qobject_cast<QMenu *>(w);
            if (!menu)
                continue;
            for (QAction *a : menu->actions()) {
                if (a->isEnabled() && !a->menu() && a->text().remove(QLatin1Char('&')) == rest) {
                    QPointer<QAction> action(a);
                    QMetaObject::invokeMethod(qApp, [action] { if (action) action->trigger(); },
                                              Qt::QueuedConnection);
                    return QStringLiteral("ok");
                }
            }
        }
        return QStringLiteral("error no menu item ") + rest;
    }
    if (verb == QLatin1String("dialog")) {
        auto *d = visibleTopLevel<QFileDialog>();
        if (!d)
            return QStringLiteral("error no file dialog");
        const QFileInfo info(rest);
        d->setDirectory(info.absolutePath());
        // The name field takes an absolute path in both file and folder mode.
        if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(info.absoluteFilePath());
        else
            d->selectFile(info.fileName());
        QPointer<QFileDialog> dialog(d);
        QMetaObject::invokeMethod(qApp, [dialog] { if (dialog) QMetaObject::invokeMethod(dialog.data(), "accept"); }, Qt::QueuedConnection);
        return QStringLiteral("ok ") + d->selectedFiles().join(QLatin1Char('|'));
    }
    if (verb == QLatin1String("msgbox")) {
        auto *box = visibleTopLevel<QMessageBox>();
        if (!box)
            return QStringLiteral("error no message box");
        for (QAbstractButton *b : box->buttons()) {
            if (b->text().remove(QLatin1Char('&')) == rest) {
                QPointer<QAbstractButton> button(b);
                QMetaObject::invokeMethod(qApp, [button] { if (button) button->click(); }, Qt::QueuedConnection);
                return QStringLiteral("ok");
            }
        }
        QStringList texts;
        for (QAbstractButton *b : box->buttons())
            texts << b->text();
        return QStringLiteral("error buttons: ") + texts.join(QLatin1Char('|')) + QStringLiteral(" text: ") +
               oneLine(box->text());
    }
    if (verb == QLatin1String("cell")) {
        const QStringList parts = rest.split(QLatin1Char(' '));
        auto *t = parts.size() == 3 ? qobject_cast<QTableWidget *>(findWidget(parts.at(0))) : nullptr;
        if (!t)
            return QStringLiteral("error no table");
        const int row = parts.at(1).toInt(), column = parts.at(2).toInt();
        if (row >= t->rowCount() || column >= t->columnCount())
            return QStringLiteral("error no cell");
        QTableWidgetItem *item = t->item(row, column);
        QString text = item ? item->text() : QString();
        QString tip = item ? item->toolTip() : QString();
        if (QWidget *cellWidget = t->cellWidget(row, column)) {
            if (auto *l = qobject_cast<QLabel *>(cellWidget)) {
                text = l->text();
                tip = l->toolTip();
            }
            const QList<QLabel *> labels = cellWidget->findChildren<QLabel *>();
            for (QLabel *l : labels) {
                if (!l->text().isEmpty())
                    text = l->text();
                if (!l->toolTip().isEmpty())
                    tip = l->toolTip();
            }
        }
        return QStringLiteral("ok ") + oneLine(text) + QStringLiteral(" | ") + oneLine(tip);
    }
    if (verb == QLatin1String("windows")) {
        QStringList out;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                out << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->objectName() +
                           QLatin1Char(':') + w->windowTitle();
        }
        return QStringLiteral("ok ") + oneLine(out.join(QStringLiteral(" ; ")));
    }
    if (verb == QLatin1String("actions")) {
        QStringList out;
        for (QWidget *w : QApplication::allWidgets()) {
            if (auto *menu = qobject_cast<QMenu *>(w)) {
                for (QAction *a : menu->actions()) {
                    if (!a->isSeparator() && !a->menu())
                        out << a->text().remove(QLatin1Char('&'));
                }
            }
        }
        out.removeDuplicates();
        return QStringLiteral("ok ") + oneLine(out.join(QStringLiteral(" ; ")));
    }
    if (verb == QLatin1String("grab")) {
        const QString name = rest.section(QLatin1Char(' '), 0, 0);
        const QString file = rest.section(QLatin1Char(' '), 1);
        if (name == QLatin1String("*")) {
            int n = 0;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || qobject_cast<QMenu *>(w))
                    continue;
                const QString stem = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                               : w->objectName();
                w->grab().save(QDir(file).filePath(stem + QStringLiteral(".png")));
                ++n;
            }
            return QStringLiteral("ok ") + QString::number(n);
        }
        QWidget *w = findWidget(name);
        if (!w)
            return QStringLiteral("error no widget ") + name;
        return w->grab().save(file) ? QStringLiteral("ok") : QStringLiteral("error not saved");
    }
    if (verb == QLatin1String("close")) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == rest && w->isVisible()) {
                QPointer<QWidget> window(w);
                QMetaObject::invokeMethod(qApp, [window] { if (window) window->close(); }, Qt::QueuedConnection);
                return QStringLiteral("ok");
            }
        }
        return QStringLiteral("error no window ") + rest;
    }
    return QStringLiteral("error unknown command");
}

void serve()
{
    const QString name = qEnvironmentVariable("ORVEX_DRIVER_SOCKET");
    if (name.isEmpty())
        return;
    auto *server = new QLocalServer(qApp);
    QLocalServer::removeServer(name);
    if (!server->listen(name))
        return;
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                while (socket->canReadLine()) {
                    const QString line = QString::fromUtf8(socket->readLine()).trimmed();
                    socket->write(doCommand(line).toUtf8() + '\n');
                }
            });
        }
    });
}

} // namespace

ORVEX_EXPORT int32_t Initialize(host::IHostObject *, host::ILogObject *, void *)
{
    return 0;
}

ORVEX_EXPORT int32_t Initialize_RT(void *, host::IRealTimeObject *realTime)
{
    g_realTime = realTime;
    if (realTime)
        realTime->CreateField(sharedfields::aliveFieldName("SystemDriver").c_str(),
                              sharedfields::kFieldKind, sharedfields::kAlive.size,
                              sharedfields::kAlive.flag, &g_aliveHandle);
    return 0;
}

ORVEX_EXPORT int32_t get_CountRequestInterfaces()
{
    return 0;
}

ORVEX_EXPORT int32_t RequestInterfaces(host::InterfaceRequest *)
{
    return 0;
}

ORVEX_EXPORT int32_t Run(uint32_t nowMs)
{
    // Alive like any module, so ORVEX's diagnostics count it loaded.
    if (g_realTime && g_aliveHandle >= 0)
        g_realTime->WriteField(g_aliveHandle, &nowMs, sizeof nowMs);
    if (!g_serving.load() && QCoreApplication::instance()) {
        g_serving.store(true);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &serve, Qt::QueuedConnection);
    }
    return 0;
}

// Present so the host hands ORVEX an extension table for this module; it adds no menu item.
ORVEX_EXPORT int32_t AddMenuItem(QMenu *)
{
    return 0;
}

ORVEX_EXPORT int32_t Terminate()
{
    return 0;
}

ORVEX_EXPORT int32_t Release()
{
    return 0;
}

ORVEX_EXPORT int32_t UnloadedObject(void *, void *)
{
    return 0;
}

#include "scenelink/MenuAdder.h"

#include "common/Journal.h"
#include "scenelink/BridgeState.h"
#include "scenelink/Exports.h"
#include "scenelink/SynWindow.h"

#include <QAction>
#include <QMenu>

namespace {
// At most one settings window per process; QPointer forgets it once it is deleted.
QPointer<SynWindow> g_window;
} // namespace

MenuAdder::MenuAdder() = default;

MenuAdder::~MenuAdder()
{
    if (g_window) {
        g_window->close();
        g_window->deleteLater();
    }
}

QString MenuAdder::itemText()
{
    // The "c" after "3D " is the Latin letter: ORVEX looks the item up by this exact text.
    return tr("Настройки 3D cцены");
}

SynWindow *MenuAdder::settingsWindow()
{
    return g_window.data();
}

void MenuAdder::openSettings()
{
    scenelink::BridgeState &bridge = scenelink::bridge();
    if (bridge.windowReloadPending.load()) {
        if (g_window) {
            if (!g_window->close())
                journal::error(QStringLiteral("Не удалось закрыть окно!!!"));
            g_window->deleteLater();
        }
        g_window = new SynWindow();
        g_window->openFile(bridge.currentIcPath());
    } else if (g_window) {
        g_window->show();
        g_window->raise();
        g_window->activateWindow();
    }
}

int32_t scenelink::addMenuItem(QMenu *toolsMenu)
{
    if (toolsMenu == nullptr)
        return 0;
    auto *adder = new MenuAdder();
    QAction *item = toolsMenu->addAction(MenuAdder::itemText());
    item->setEnabled(false);
    journal::info(QStringLiteral("Создан QAction"));
    QObject::connect(item, &QAction::triggered, adder, &MenuAdder::openSettings);
    // The adder serves this menu's item and goes with the menu.
    QObject::connect(toolsMenu, &QObject::destroyed, adder, [adder] { delete adder; });
    journal::info(QStringLiteral("Создан MenuAdder"));
    return 0;
}

#pragma once
// The operator's main window: project and IC choice, Load, the run state machine, the clock and
// the indicators, the menus.

#include <QMainWindow>

class ModuleConfig;
class QMenu;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ModuleConfig *config, QWidget *parent = nullptr);
    ~MainWindow() override;

    /// Builds the Tools menu: the extensions' items first, then the window's own data views.
    void installToolsMenu();

    QMenu *toolsMenu() const { return m_toolsMenu; }

private:
    ModuleConfig *m_config = nullptr;
    QMenu *m_toolsMenu = nullptr;
};

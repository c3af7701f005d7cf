#include "mainwindow/MainWindow.h"

#include <QMenu>
#include <QMenuBar>

MainWindow::MainWindow(ModuleConfig *config, QWidget *parent)
    : QMainWindow(parent), m_config(config)
{
}

MainWindow::~MainWindow() = default;

void MainWindow::installToolsMenu()
{
    if (m_toolsMenu)
        return;
    m_toolsMenu = new QMenu(tr("Инструменты"), this);
    menuBar()->addMenu(m_toolsMenu);
}

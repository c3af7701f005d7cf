/*
 * Puts two actions into the menu it is given and answers their triggers. The live view opens a
 * parameter window only when the module's copied run state and its view flag allow it; otherwise
 * the operator gets a warning and nothing opens. The archive view skips both tests, and the two
 * views work from the same shared feed.
 */
#include "plotter/MenuAdderPlotter.h"

#include "common/OperatorDialogs.h"
#include "plotter/PlotterModule.h"
#include "viewer/WindowSelectParams.h"

#include <QAction>
#include <QMenu>

MenuAdderPlotter::MenuAdderPlotter(plotter::PlotterModule *module, QMenu *menu) : QMainWindow(nullptr), m_module(module)
{
    m_live = new QAction(tr("Просмотр данных"), this);
    m_archive = new QAction(tr("Просмотр архивных данных"), this);
    m_archive->setToolTip(tr("Архив таблиц и графиков Plotter"));
    m_archive->setStatusTip(m_archive->toolTip());
    menu->addAction(m_live);
    menu->addAction(m_archive);
    connect(m_live, &QAction::triggered, this, &MenuAdderPlotter::showLiveData);
    connect(m_archive, &QAction::triggered, this, &MenuAdderPlotter::showArchiveData);
}

void MenuAdderPlotter::showLiveData()
{
    const QString title = tr("Невозможно открыть файл параметров");
    // The tick clears the view flag in Preinit as well, so this test comes first: it gives the
    // operator the more exact reason.
    if (m_module->copyState() == int(RunState::Preinit)) {
        ui::dialogs().message(QMessageBox::Warning, nullptr, title, tr("Пожалуйста, сначала выберите исходное состояние"));
    } else if (m_module->viewEnabled()) {
        auto *window = new WindowSelectParams(viewer::Mode::Live, m_module->feed());
        window->show();
    } else {
        ui::dialogs().message(QMessageBox::Warning, nullptr, title, tr("Загружены не все данные"));
    }
}

void MenuAdderPlotter::showArchiveData()
{
    WindowSelectParams::openArchiveWindow(m_module->feed());
}

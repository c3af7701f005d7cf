/*
 * Holds two menu actions as their QObject parent and exposes them, while its slots work through a
 * borrowed module pointer that has to outlive this object.
 */
#pragma once
// The hidden object behind Plotter's two items in ORVEX's Tools menu.

#include <QMainWindow>

#include <memory>

class QAction;
class QMenu;

namespace plotter {
class PlotterModule;
}

class MenuAdderPlotter : public QMainWindow {
    Q_OBJECT
public:
    MenuAdderPlotter(plotter::PlotterModule *module, QMenu *menu);

    QAction *liveAction() const { return m_live; }
    QAction *archiveAction() const { return m_archive; }

public slots:
    void showLiveData();
    void showArchiveData();

private:
    plotter::PlotterModule *m_module;
    QAction *m_live = nullptr;
    QAction *m_archive = nullptr;
};

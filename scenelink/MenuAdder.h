#pragma once
// The Tools menu item of the scene settings window and the one window it opens. MenuAdder is never
// shown: it is the context of the item's connection, and when it goes the window goes with it.

#include <QMainWindow>
#include <QPointer>

class QMenu;
class SynWindow;

class MenuAdder : public QMainWindow {
    Q_OBJECT

public:
    MenuAdder();
    ~MenuAdder() override;

    /// The item's text; ORVEX enables and disables the item by it.
    static QString itemText();
    /// The settings window of the process, null before the first build and after its deletion.
    static SynWindow *settingsWindow();

public slots:
    /// Rebuilds the window from the IC just loaded, or shows the one there is.
    void openSettings();
};

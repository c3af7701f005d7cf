#pragma once
// What the table and chart windows share: size, menu and status bars, the way back to the
// selection window and closing it with them.

#include <QMainWindow>

class ViewWindow : public QMainWindow {
    Q_OBJECT
public:
    QString statusText() const;

public slots:
    void slotChangeStatusBarMsg(QString str);

signals:
    void signalGoToParams();
    void signalCloseWindow();

protected:
    ViewWindow(const QString &objectName, const QString &title, const QString &icon, int menuHeight,
               QWidget *parent);
    /// "Изменить параметры": the selection window shows itself again and stays open.
    void returnToSelection();
    /// From the subclass' destructor: the journal line, then closing the selection unless returning.
    void finish(const QString &journalLine);

private:
    bool m_returning = false;
};

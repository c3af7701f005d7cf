/*
 * Sets up the common frame of the viewing windows and tells the selection window how they end.
 * Destruction normally reports a close through finish(), unless returnToSelection() has marked the
 * window as returning.
 */
#include "viewer/ViewWindow.h"

#include "common/Journal.h"
#include "resources/OrvexResources.h"

#include <QMenuBar>
#include <QStatusBar>

ViewWindow::ViewWindow(const QString &objectName, const QString &title, const QString &icon, int menuHeight,
                       QWidget *parent)
    : QMainWindow(parent)
{
    // Comes before the icon is loaded, as its path may point into Qt resources.
    orvexresources::init();
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1400, 800);
    setMinimumSize(1400, 800);
    setWindowTitle(title);
    if (!icon.isEmpty())
        setWindowIcon(QIcon(icon));
    auto *menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("menubar"));
    menu->setGeometry(0, 0, 1400, menuHeight);
    setMenuBar(menu);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusbar"));
    setStatusBar(status);
}

QString ViewWindow::statusText() const
{
    return statusBar()->currentMessage();
}

void ViewWindow::slotChangeStatusBarMsg(QString str)
{
    statusBar()->showMessage(str);
}

void ViewWindow::returnToSelection()
{
    emit signalGoToParams();
    // Must be set before the destructor runs finish(), which reads it; deleteLater() lets the
    // calling button handler return first.
    m_returning = true;
    deleteLater();
}

void ViewWindow::finish(const QString &journalLine)
{
    journal::info(journalLine);
    if (!m_returning)
        emit signalCloseWindow();
}

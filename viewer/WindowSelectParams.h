#pragma once
// The parameter selection window, live or archive. One class serves Plotter's viewer and ORVEX's
// built-in viewer; the feed's variant says how they differ.
//
// ORVEX's main window uses it so:
//   auto feed = viewer::makeBuiltInFeed(controlledObjectName, runState, icPath);
//   live = new WindowSelectParams(viewer::Mode::Live, feed);      // once, at construction
//   DD kpmReady(packet)      -> live->handleKPM(packet, controlledObjectName())
//   "Просмотр графиков"       -> live->show(); live->raise();
//   "Просмотр таблиц"         -> live->on_pushButtonOKTable_clicked();
//   "Просмотр архивных данных" -> WindowSelectParams::openArchiveWindow(feed);

#include "viewer/CatalogueRef.h"
#include "viewer/ViewerFeed.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace Ui {
class WindowSelectParams;
}

namespace C1_PEVM_DD {
struct kpm_pack;
}

namespace viewer {
class ListModel;
struct Selection;
class ListView;
class TableModel;
} // namespace viewer

class WindowSelectParams : public QMainWindow {
    Q_OBJECT
public:
    /// mode Live: the feed's objects; mode Archive: objects read by openArchive().
    WindowSelectParams(viewer::Mode mode, std::shared_ptr<viewer::ViewerFeed> feed,
                       QWidget *parent = nullptr);
    ~WindowSelectParams() override;

    /// Archive mode: a new window titled "Выбор параметров из архива" that asks for the archive;
    /// shown and returned when one was read, else deleted (nullptr).
    static WindowSelectParams *openArchiveWindow(std::shared_ptr<viewer::ViewerFeed> feed,
                                                 QWidget *parent = nullptr);
    /// Archive mode: the file dialog, then the header read; false when nothing was loaded.
    bool openArchive();
    /// The header read of path; false after a structure error (the reader's message shown).
    bool loadArchiveHeader(const QString &path);

    viewer::Mode mode() const { return m_mode; }
    viewer::ListModel *listModel() const { return m_listModel; }
    viewer::TableModel *catalogueModel() const { return m_catalogueModel; }
    viewer::TableModel *chosenModel() const { return m_chosenModel; }
    viewer::CatalogueRef catalogue() const;
    /// The table or chart window opened last (tests).
    QMainWindow *openedView() const { return m_openedView; }

public slots:
    /// ORVEX's built-in viewer: one DD packet for the object called name.
    void handleKPM(C1_PEVM_DD::kpm_pack &data, QString name);

    void on_pushButtonDown_clicked();
    void on_pushButtonUp_clicked();
    void on_pushButtonOKTable_clicked();
    void on_pushButtonOKGraphics_clicked();
    void on_pushButtonCancel_clicked();
    void slotCheckBtnOK(int countOfRows);
    void slotSetCurIdxInListView(int idx);
    void slotShowMessageStatusBar(QString msg);
    void slotCheckOnClose();

signals:
    void signalChangeStatusBarMsg(QString str);
    void signalArchiveLoaded();
    /// The archive loader finished (true: the data were read).
    void archiveLoaderFinished(bool ok);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildWidgets();
    void openView(bool charts);
    /// Made on the GUI thread, called on the loader's: what the view shows of the archive's
    /// objects, as a call for the GUI thread.
    using ArchivePreparer = std::function<std::function<void()>(const viewer::Catalogue &)>;
    void startArchiveLoader(bool charts, QMainWindow *view, ArchivePreparer prepare);
    /// The critical message of a failed archive read, with no parent (GUI thread).
    static void showReadError(const QString &text);

    std::unique_ptr<Ui::WindowSelectParams> m_ui;
    viewer::Mode m_mode;
    std::shared_ptr<viewer::ViewerFeed> m_feed;
    std::shared_ptr<viewer::ArchiveSource> m_archive;
    std::unique_ptr<viewer::Selection> m_selection;
    viewer::ListModel *m_listModel = nullptr;
    viewer::TableModel *m_catalogueModel = nullptr;
    viewer::TableModel *m_chosenModel = nullptr;
    viewer::ListView *m_listView = nullptr;
    QTableView *m_catalogueTable = nullptr;
    QTableView *m_chosenTable = nullptr;
    QPushButton *m_okTable = nullptr;
    QPushButton *m_okGraphics = nullptr;
    QTimer *m_timer = nullptr;
    QPointer<QMainWindow> m_openedView;
};

/*
 * Lets the operator choose parameters from a catalogue, live or read from a CSV archive, and opens
 * the choice as a table or as charts. The list model and both table models work on one shared
 * Selection, so a toggle made through either table is followed by a refresh of both. An archive is
 * read in two passes on detached threads: the header fills the catalogue when the file is chosen,
 * and the data follow once a view is opened. Results come back to the GUI thread through its event
 * queue, with the reader guarded by readLock and the archive objects by lock.
 */
#include "viewer/WindowSelectParams.h"

#include "common/Journal.h"
#include "common/OperatorDialogs.h"
#include "contracts/ExchangeRecords.h"
#include "resources/OrvexResources.h"
#include "viewer/ChartModel.h"
#include "viewer/ChartWindow.h"
#include "viewer/ListModel.h"
#include "viewer/ListView.h"
#include "viewer/TableModel.h"
#include "viewer/TableModelValues.h"
#include "viewer/TableWindow.h"
#include "ui_WindowSelectParams.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QHeaderView>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace viewer;


// The feed parameter is empty after the move into m_feed, so the body uses the member. The models
// must exist before buildWidgets(), which hands them to the views, and the connections are made
// before the first refresh so that no signal of it is missed.
WindowSelectParams::WindowSelectParams(Mode mode, std::shared_ptr<ViewerFeed> feed, QWidget *parent)
    : QMainWindow(parent), m_mode(mode), m_feed(std::move(feed)), m_selection(std::make_unique<Selection>())
{
    orvexresources::init();
    m_ui = std::make_unique<Ui::WindowSelectParams>();
    const ViewerVariant &variant = m_feed->variant;
    // In live mode m_archive stays null, and loadArchiveHeader() refuses to run on that.
    if (mode == Mode::Live) {
        m_selection->catalogue = CatalogueRef::live(m_feed);
    } else {
        m_archive = std::make_shared<ArchiveSource>(variant);
        m_selection->catalogue = CatalogueRef::archive(m_archive);
    }
    m_selection->codec = variant.codec;

    if (variant.deleteOnClose)
        setAttribute(Qt::WA_DeleteOnClose);

    m_listModel = new ListModel(m_selection.get(), this);
    m_catalogueModel = new TableModel(TableModel::Kind::Catalogue, m_selection.get(), variant.minMaxColumns, this);
    m_chosenModel = new TableModel(TableModel::Kind::Chosen, m_selection.get(), variant.minMaxColumns, this);
    buildWidgets();
    if (!variant.icon.isEmpty())
        setWindowIcon(QIcon(variant.icon));

    // Choosing an object in the list switches the catalogue table to that object's parameters. The
    // model is the connection's context, so the link ends with it.
    connect(m_listView, &ListView::signalCurrentRowChanged, m_catalogueModel,
            [this](int &row) { m_catalogueModel->slotGetObjectIndex(row); });
    connect(m_catalogueModel, &TableModel::signalCheckBtnOK, this, &WindowSelectParams::slotCheckBtnOK);
    connect(m_chosenModel, &TableModel::signalCheckBtnOK, this, &WindowSelectParams::slotCheckBtnOK);
    connect(m_catalogueModel, &TableModel::signalSetCurIdxInListView, this, &WindowSelectParams::slotSetCurIdxInListView);
    connect(m_listModel, &ListModel::signalSetCurIdxInListView, this, &WindowSelectParams::slotSetCurIdxInListView);
    connect(m_catalogueModel, &TableModel::signalShowMessageStatusBar, this, &WindowSelectParams::slotShowMessageStatusBar);

    m_catalogueModel->refreshRows();
    m_chosenModel->refreshRows();
    slotSetCurIdxInListView(0);
    // The buttons get their starting state after the refreshes, so it replaces whatever
    // slotCheckBtnOK() may have set during them.
    m_okTable->setEnabled(variant.tableButtonAlwaysEnabled);
    m_okTable->setVisible(!(variant.tableButtonHiddenInLive && mode == Mode::Live));
    m_okGraphics->setEnabled(false);

    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_feed->variant.timerRefreshesModels) {
            m_catalogueModel->refreshRows();
            m_chosenModel->refreshRows();
            m_listModel->refresh();
        }
        slotCheckOnClose();
    });
    // A window that is only hidden when closed has nothing to refresh or close while hidden: its
    // timer runs while it is shown (ORVEX's live window waits hidden through the whole session).
    if (testAttribute(Qt::WA_DeleteOnClose))
        m_timer->start();
}

void WindowSelectParams::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Starting a running timer would begin its 100 ms anew; a delete-on-close window already has
    // it running from the constructor.
    if (!m_timer->isActive())
        m_timer->start();
}

void WindowSelectParams::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    // A delete-on-close window keeps ticking while hidden behind its view, so slotCheckOnClose()
    // can still close it.
    if (!testAttribute(Qt::WA_DeleteOnClose))
        m_timer->stop();
}

WindowSelectParams::~WindowSelectParams()
{
    journal::info(tr("Вызван деструктор WindowSelectParams. Окно с параметрами закрылось"));
    // Deleting a child takes it off its parent's list, so the base destructor does not delete the
    // timer again.
    delete m_timer;
    // The views outlive the selection their models read (members go before child widgets), and
    // a table sized to its contents asks them while it is taken down: they let go first.
    m_catalogueTable->setModel(nullptr);
    m_chosenTable->setModel(nullptr);
    m_listView->setModel(nullptr);
}

void WindowSelectParams::buildWidgets()
{
    // setupUi() also connects the on_<object>_clicked slots by name, which is why they have no
    // connect() here. Renaming a button or its slot breaks the link without a compile error.
    m_ui->setupUi(this);
    m_listView = m_ui->listViewListOfObjects;
    m_listView->setModel(m_listModel);
    m_catalogueTable = m_ui->tableViewAllSpecifications;
    m_chosenTable = m_ui->tableViewSelectedSpecifications;
    m_okTable = m_ui->pushButtonOKTable;
    m_okGraphics = m_ui->pushButtonOKGraphics;
    for (auto [table, model] : {std::pair<QTableView *, TableModel *>{m_catalogueTable, m_catalogueModel},
                                std::pair<QTableView *, TableModel *>{m_chosenTable, m_chosenModel}}) {
        table->setModel(model);
        table->resizeColumnsToContents();
        // The short columns (ids, names, units, the range) follow what they hold (the rows come
        // after this); the description, the long text, takes the rest of the width.
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        // This must follow the call above, which sets the mode of all sections, and setModel(),
        // since the header has no section 3 before it has a model.
        table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    }
}

CatalogueRef WindowSelectParams::catalogue() const
{
    return m_selection->catalogue;
}

WindowSelectParams *WindowSelectParams::openArchiveWindow(std::shared_ptr<ViewerFeed> feed, QWidget *parent)
{
    QPointer<WindowSelectParams> window = new WindowSelectParams(Mode::Archive, std::move(feed), parent);
    window->setWindowTitle(tr("Выбор параметров из архива"));
    // The dialog and the header read keep the event loop going: the window may go with its parent.
    const bool loaded = window->openArchive();
    if (!window)
        return nullptr;
    if (loaded) {
        window->show();
        return window;
    }
    // The window was never shown, so the operator could not close it; it is deleted here rather
    // than left hidden.
    delete window.data();
    return nullptr;
}

bool WindowSelectParams::openArchive()
{
    const QString path = ui::dialogs().openFileName(this, tr("Открытие файла с архивом"), QDir::currentPath(),
                                                    tr("CSV files (*.csv)"));
    // An empty path means that no file was chosen. The second test keeps a read from starting
    // while the application is going down.
    if (path.isEmpty() || ui::closing())
        return false;
    return loadArchiveHeader(path);
}

bool WindowSelectParams::loadArchiveHeader(const QString &path)
{
    if (!m_archive)
        return false;
    // A header can be long (hundreds of thousands of parameter lines): it is read on a thread of
    // its own while the GUI thread keeps handling its events (DD packets, the other windows),
    // then the catalogue is taken over here. The reader is only used under its own lock, the
    // objects only under the catalogue's.
    struct Result {
        // The other fields are plain: the thread writes them before it stores done, and the GUI
        // thread reads them only after it has seen done as true.
        std::atomic<bool> done{false};
        bool ok = false;
        QString error;
        Catalogue objects;
    };
    // Shared, because the detached thread may outlive this call and still write its result.
    auto result = std::make_shared<Result>();
    std::shared_ptr<ArchiveSource> source = m_archive;
    QEventLoop wait;
    QPointer<QEventLoop> waiting(&wait);
    std::thread([source, result, path, waiting] {
        {
            std::lock_guard<std::mutex> reading(source->readLock);
            result->ok = source->reader.readHeader(path, result->objects);
            result->error = source->reader.errorString();
        }
        result->done.store(true);
        // The quit runs on the GUI thread, where the loop also lives, so the pointer test cannot
        // race with the loop's destruction.
        QMetaObject::invokeMethod(qApp, [waiting] {
            if (waiting)
                waiting->quit();
        }, Qt::QueuedConnection);
    }).detach();
    QPointer<WindowSelectParams> self(this);
    // If the reader finishes between this test and exec(), its queued quit waits in the event
    // queue and ends the loop at once. User input is held back meanwhile, while timers, painting
    // and packets go on.
    if (!result->done.load())
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    // Closed meanwhile, or the application is leaving: nothing to take over.
    if (!self || !result->done.load())
        return false;
    {
        std::lock_guard<std::mutex> locker(m_archive->lock);
        if (result->ok)
            m_archive->objects = std::move(result->objects);
        // Marks refer to the objects they were set on, so they are dropped under the same lock
        // that guards the exchange. After a failed read the previous objects stay, but the choice
        // is cleared all the same.
        m_selection->marks.clear();
        m_selection->fitMarks();
    }
    // The message comes after the lock is released: the dialog keeps events running, and models
    // reading the archive objects need that lock.
    if (!result->ok) {
        showReadError(result->error);
        return false;
    }
    // The list is refreshed first because slotSetCurIdxInListView() checks the index against its
    // row count; with an empty catalogue row 0 is ignored.
    m_listModel->refresh();
    m_catalogueModel->slotGetObjectIndex(0);
    m_chosenModel->refreshRows();
    emit m_listModel->signalSetCurIdxInListView(0);
    return true;
}

void WindowSelectParams::showReadError(const QString &text)
{
    ui::dialogs().message(QMessageBox::Critical, nullptr, ArchiveReader::errorTitle(), text);
}

void WindowSelectParams::handleKPM(C1_PEVM_DD::kpm_pack &data, QString name)
{
    // The packet goes to the feed, which is shared with the views opened from here, so it is taken
    // in even while this window is hidden.
    feedKpm(*m_feed, data, name);
}

void WindowSelectParams::on_pushButtonDown_clicked()
{
    // Without a current cell the row is -1 and nothing happens. A toggle that returns false leaves
    // both tables as they are.
    const int r = m_catalogueTable->currentIndex().row();
    if (m_catalogueModel->rowCount() > 0 && r >= 0 && m_catalogueModel->toggleParameter(r)) {
        m_catalogueModel->refreshRows();
        m_chosenModel->refreshRows();
    }
}

void WindowSelectParams::on_pushButtonUp_clicked()
{
    // The row counts within the chosen table, so the chosen model must do the toggle: its row 2
    // need not be row 2 of the catalogue.
    const int r = m_chosenTable->currentIndex().row();
    if (m_chosenModel->rowCount() > 0 && r >= 0 && m_chosenModel->toggleParameter(r)) {
        m_catalogueModel->refreshRows();
        m_chosenModel->refreshRows();
    }
}

void WindowSelectParams::on_pushButtonOKTable_clicked()
{
    openView(false);
}

void WindowSelectParams::on_pushButtonOKGraphics_clicked()
{
    openView(true);
}

void WindowSelectParams::on_pushButtonCancel_clicked()
{
    close();
}

void WindowSelectParams::openView(bool charts)
{
    const ParameterPairs pairs = m_chosenModel->rows();
    ViewWindow *view = nullptr;
    // What the loader makes of the archive for the view, on its own thread: the view then only
    // takes it over (millions of points or rows would hold the GUI thread for long).
    ArchivePreparer prepare;
    if (charts) {
        auto *w = new ChartWindow(m_selection->catalogue, pairs, m_chosenModel, m_mode, m_feed);
        QPointer<ChartModel> model(w->model());
        // The filler is taken from the model here, on the GUI thread, so the loader's thread works
        // without touching the model. The result sits behind a shared pointer because
        // std::function copies its callable; the returned call moves the data out and is therefore
        // good for one use.
        prepare = [model, fill = w->model()->archiveFiller()](const Catalogue &objects) {
            auto made = std::make_shared<ChartModel::ArchiveFill>(fill(objects));
            return std::function<void()>([model, made] {
                if (model)
                    model->takeArchive(std::move(*made));
            });
        };
        view = w;
    } else {
        auto *w = new TableWindow(m_selection->catalogue, pairs, m_mode, m_feed);
        QPointer<TableModelValues> model(w->model());
        prepare = [model, fill = w->model()->archiveFiller()](const Catalogue &objects) {
            auto made = std::make_shared<TableModelValues::ArchiveRows>(fill(objects));
            return std::function<void()>([model, made] {
                if (model)
                    model->takeArchive(std::move(*made));
            });
        };
        view = w;
    }
    connect(this, &WindowSelectParams::signalChangeStatusBarMsg, view, &ViewWindow::slotChangeStatusBarMsg);
    connect(view, &ViewWindow::signalGoToParams, this, &QWidget::show);
    connect(view, &ViewWindow::signalCloseWindow, this, &QWidget::close);
    // Set before the loader starts, since the loader compares its own view with this one before it
    // fills anything.
    m_openedView = view;
    view->show();
    if (m_mode == Mode::Archive) {
        view->setWindowTitle(charts ? tr("Графики параметров (архив)") : tr("Таблица параметров (архив)"));
        const QString loaded = tr("Загружено!");
        QStatusBar *bar = view->statusBar();
        // A view that already reports its data as loaded keeps that message.
        if (bar->currentMessage() != loaded)
            bar->showMessage(tr("Загрузка данных из csv..."));
        startArchiveLoader(charts, view, std::move(prepare));
    }
    hide();
}

void WindowSelectParams::startArchiveLoader(bool charts, QMainWindow *view, ArchivePreparer prepare)
{
    std::shared_ptr<ArchiveSource> source = m_archive;
    SelectionMarks marks;
    Catalogue objects;
    {
        // Marks and objects are copied under one lock, so they belong together; later changes to
        // the choice do not affect this load.
        std::lock_guard<std::mutex> locker(source->lock);
        marks = m_selection->marks;
        objects = source->objects;
    }
    QPointer<WindowSelectParams> self(this);
    QPointer<QMainWindow> target(view);
    const QString loadingText = charts ? tr("Загрузка данных в графики...") : tr("Загрузка данных в таблицу...");
    const QString failedText = tr("Ошибка загрузки!");
    // The loader only reaches the windows through the GUI thread's event queue.
    auto post = [](std::function<void()> f) { QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection); };
    // The thread does not use this: the window is reached through self, tested on the GUI thread,
    // and showReadError() is static. The lambda is mutable because the file is read into its own
    // copy of the objects.
    std::thread([=]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The views read the archive objects under the lock; the file is read into a copy.
        bool ok = false;
        bool cut = false;
        QString error;
        {
            std::lock_guard<std::mutex> reading(source->readLock);
            ok = source->reader.readData(objects, marks);
            // Both values describe the reader's latest read, so they are fetched before readLock
            // lets another read replace them.
            cut = source->reader.lastLineCut();
            error = source->reader.errorString();
        }
        std::function<void()> show;
        // The heavy conversion happens here, off the GUI thread, leaving only the takeover for the
        // posted call.
        if (ok && prepare)
            show = prepare(objects);
        if (ok) {
            post([=] {
                if (self)
                    emit self->signalChangeStatusBarMsg(loadingText);
            });
            // Posted calls run in order, so the loading text is set before the fill, and this
            // pause leaves it up for about 300 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            post([=]() mutable {
                if (self) {
                    // A loader whose view was left for another one fills nothing: its data would
                    // land in the newer view, next to that view's own.
                    if (target && self->m_openedView.data() == target.data()) {
                        {
                            // The lock is released before the signal and the fill, because
                            // std::mutex is not recursive and code run by them may need to lock
                            // the objects on this same thread.
                            std::lock_guard<std::mutex> locker(source->lock);
                            source->objects = std::move(objects);
                        }
                        emit self->signalArchiveLoaded();
                        if (show)
                            show();
                    }
                    // The status signal reaches each view still connected. Ending the link here
                    // keeps the messages of a later loader out of this view, for example when
                    // charts are opened after a table.
                    if (target)
                        disconnect(self, &WindowSelectParams::signalChangeStatusBarMsg, target, nullptr);
                    emit self->archiveLoaderFinished(true);
                    // The lines before it are shown; the operator learns why the last is missing.
                    if (cut)
                        ui::dialogs().message(QMessageBox::Warning, nullptr, ArchiveReader::errorTitle(),
                                              ArchiveReader::cutLineText());
                }
            });
        } else {
            post([=] {
                if (!self)
                    return;
                // The text is sent before the link to the view is cut, or the view would not get
                // it. The shared archive objects are untouched, since the read went into a copy.
                emit self->signalChangeStatusBarMsg(failedText);
                if (target)
                    disconnect(self, &WindowSelectParams::signalChangeStatusBarMsg, target, nullptr);
                showReadError(error);
                emit self->archiveLoaderFinished(false);
            });
        }
    }).detach();
}

void WindowSelectParams::slotCheckBtnOK(int countOfRows)
{
    m_okTable->setEnabled(countOfRows > 0);
    m_okGraphics->setEnabled(countOfRows > 0);
}

void WindowSelectParams::slotSetCurIdxInListView(int idx)
{
    // With 3 rows, 0 to 2 are accepted and -1 or 3 is ignored, so callers may ask for row 0 of an
    // empty list.
    if (idx >= 0 && idx < m_listModel->rowCount())
        m_listView->setCurrentIndex(m_listModel->index(idx));
}

void WindowSelectParams::slotShowMessageStatusBar(QString msg)
{
    // The style stays on the status bar after the text disappears at 5000 ms.
    statusBar()->setStyleSheet(QStringLiteral("font-weight: bold; color: red"));
    statusBar()->showMessage(msg, 5000);
}

void WindowSelectParams::slotCheckOnClose()
{
    const CloseRule rule = m_mode == Mode::Live ? m_feed->variant.selectionLiveClose
                                                : m_feed->variant.selectionArchiveClose;
    // A hidden window that is merely hidden by closing has nothing left to do. One that is deleted
    // on close must be closed even while hidden, or it would linger.
    if (m_feed->shouldClose(rule) && (isVisible() || testAttribute(Qt::WA_DeleteOnClose)))
        close();
}

void WindowSelectParams::closeEvent(QCloseEvent *event)
{
    journal::info(tr("Вызван closeEvent в WindowSelectParams"));
    // Accepting lets the close go on; WA_DeleteOnClose then decides whether the window is deleted
    // or just hidden.
    event->accept();
}

// The selection window and its models, offscreen: the limit of eight, the catalogue and chosen
// tables, the OK buttons, closing by itself, the archive mode and ORVEX's built-in variant.

#include "tests/support/ScriptedDialogs.h"
#include "tests/viewer/ArchiveViewing.h"
#include "tests/viewer/ViewerFixtures.h"
#include "viewer/ArchiveNotices.h"
#include "viewer/ArchiveWriter.h"
#include "viewer/ListModel.h"
#include "viewer/TableModel.h"
#include "viewer/TableWindow.h"
#include "viewer/WindowSelectParams.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace viewer;

namespace {
// Owns a selection window for one test and drives it through its real widgets, found by object
// name. The window may delete itself while the test runs, so it is held by a QPointer.
struct Window {
    std::shared_ptr<ViewerFeed> feed;
    QPointer<WindowSelectParams> w;
    explicit Window(std::shared_ptr<ViewerFeed> f, Mode mode = Mode::Live) : feed(std::move(f))
    {
        w = new WindowSelectParams(mode, feed);
        w->show();
    }
    // If the window has already deleted itself, the QPointer is null and the delete does nothing,
    // so a test may let the window close and still leave its scope normally.
    ~Window() { delete w.data(); }
    // Finds the child by its object name, which gives null if the name is not in the window.
    // Renaming a widget therefore breaks these tests at run time and not at compile time.
    QTableView *table(const char *name) const { return w->findChild<QTableView *>(name); }
    QPushButton *button(const char *name) const { return w->findChild<QPushButton *>(name); }
    /// Chooses the catalogue table's row r.
    void choose(int r)
    {
        // The row counts what the catalogue shows now, without the parameters already chosen.
        // Calling choose(0) twice on a fresh object therefore takes Lat and then Lon, because Lon
        // has moved up to row 0.
        QTableView *t = table("tableViewAllSpecifications");
        t->setCurrentIndex(t->model()->index(r, 0));
        button("pushButtonDown")->click();
    }
    void unchoose(int r)
    {
        // Rows here follow the chosen table's own order, by object and then by parameter, and not
        // the order in which the parameters were picked.
        QTableView *t = table("tableViewSelectedSpecifications");
        t->setCurrentIndex(t->model()->index(r, 0));
        button("pushButtonUp")->click();
    }
    void showObject(int o) { w->slotSetCurIdxInListView(o); }
    // Reads column 1, the parameter ids, from top to bottom, so that a test can compare both the
    // content and the order of what is left to choose.
    QStringList catalogueIds() const
    {
        QStringList out;
        for (int r = 0; r < w->catalogueModel()->rowCount(); ++r)
            out << w->catalogueModel()->index(r, 1).data().toString();
        return out;
    }
};
} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the test of the same name. The class has no members of its own: each test
// builds its feed and window afresh, so none depends on what an earlier one left.
class SelectionTest : public QObject {
    Q_OBJECT
private slots:
    void layoutAndColumns();
    void descriptionGetsTheRoom();
    void eighthAndNinthParameter();
    void catalogueNeverShowsChosen();
    void okButtonsFollowChosenCount();
    void chosenGroupedByObject();
    void liveWindowClosesOnPreinit();
    void archiveWindowOpensAndLoads();
    void archiveWindowRefusesBadFile();
    void archiveReadErrorMessage_data();
    void archiveReadErrorMessage();
    void archiveLoadersOfOneWindowDoNotOverlap();
    void builtInVariant();
    void longHeaderKeepsEventsFlowing();
    void freeSpaceSettingFromModuleSettings_data();
    void freeSpaceSettingFromModuleSettings();
    void cutArchiveShownWithNotice_data();
    void cutArchiveShownWithNotice();
};

void SelectionTest::layoutAndColumns()
{
    Window win(fixtures::plotterFeed({"A", "B"}));
    QCOMPARE(win.w->objectName(), QString("WindowSelectParams"));
    QCOMPARE(win.w->windowTitle(), QString("Выбор параметров"));
    QCOMPARE(win.w->minimumSize(), QSize(1200, 700));
    QCOMPARE(win.w->listModel()->rowCount(), 2);
    QCOMPARE(win.w->catalogueModel()->columnCount(), 7);
    QCOMPARE(win.w->catalogueModel()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Мин. знач."));
    // The vertical header numbers rows for the reader, so model row 0 is shown as 1.
    QCOMPARE(win.w->catalogueModel()->headerData(0, Qt::Vertical, Qt::DisplayRole).toInt(), 1);
    QCOMPARE(win.catalogueIds(), QStringList({"Lat", "Lon", "Alt", "v", "Yaw", "Pitch", "Roll"}));
    QCOMPARE(win.w->catalogueModel()->index(0, 6).data().toDouble(), 90.0);
    QVERIFY(!win.button("pushButtonDown")->icon().isNull());
}

void SelectionTest::descriptionGetsTheRoom()
{
    // A description as long as its 32-byte field takes is shown whole while the short columns (the
    // range among them) keep only the width their texts and headers need.
    // (ORVEX's viewer sized its columns so already.)
    const QString longText = QStringLiteral("Координата X центра масс цели");
    auto feed = fixtures::plotterFeed({"A"});
    // The long text goes into the feed before the window is built, so the columns are sized with
    // it already in place.
    feed->objects[0].descriptors[0].description = longText;
    Window win(feed);
    win.w->resize(1200, 700);
    QVERIFY(QTest::qWaitForWindowExposed(win.w));
    QTableView *t = win.table("tableViewAllSpecifications");
    // QTableView redeclares sizeHintForColumn as protected while QAbstractItemView has it public,
    // so the call below compiles only through the base pointer.
    const QAbstractItemView *view = t; // the width a column's texts need
    QTRY_VERIFY(t->model()->rowCount() > 0);
    QCOMPARE(t->model()->index(0, 3).data().toString(), longText);
    const int needed = t->sizeHintForIndex(t->model()->index(0, 3)).width();
    QVERIFY2(t->columnWidth(3) >= needed, qPrintable(QString("%1 < %2").arg(t->columnWidth(3)).arg(needed)));
    // A short column may be as wide as the wider of its texts and its header, and no wider; any
    // more would be room taken from the description in column 3.
    for (int c = 0; c < t->model()->columnCount(); ++c)
        if (c != 3)
            QVERIFY2(t->columnWidth(c) <= qMax(view->sizeHintForColumn(c), t->horizontalHeader()->sectionSizeHint(c)),
                     qPrintable(QString::number(c)));
}

// Fills the choice up to its limit across two objects, which shows that the eight are counted for
// the whole window and not for each object.
void SelectionTest::eighthAndNinthParameter()
{
    Window win(fixtures::plotterFeed({"A", "B"}));
    // Each click removes row 0 and the rest move up, so seven clicks on the same row take all of
    // A's parameters, Lat to Roll.
    for (int i = 0; i < 7; ++i)
        win.choose(0);
    win.showObject(1);
    // B's Lat becomes the eighth parameter. B still has six left, so the next click has a row to
    // take and is refused because of the limit, not because the table is empty.
    win.choose(0);
    QCOMPARE(win.w->chosenModel()->rowCount(), 8);
    const QStringList before = win.catalogueIds();
    win.choose(0);
    QCOMPARE(win.w->chosenModel()->rowCount(), 8);
    // A refused parameter must stay in the catalogue. If it were removed before the limit was
    // checked, it would be in neither table.
    QCOMPARE(win.catalogueIds(), before);
    QCOMPARE(win.w->statusBar()->currentMessage(), QString("Параметр не добавлен! Можно выбирать не более 8 параметров!"));
    QCOMPARE(win.w->statusBar()->styleSheet(), QString("font-weight: bold; color: red"));
    win.unchoose(0);
    QCOMPARE(win.w->chosenModel()->rowCount(), 7);
    // Taking one parameter out brings the count down to seven, so the window must accept an eighth
    // again: the refusal is not a lasting state.
    win.choose(0);
    QCOMPARE(win.w->chosenModel()->rowCount(), 8);
}

void SelectionTest::catalogueNeverShowsChosen()
{
    Window win(fixtures::plotterFeed({"A"}));
    win.choose(2); // Alt
    QCOMPARE(win.catalogueIds(), QStringList({"Lat", "Lon", "v", "Yaw", "Pitch", "Roll"}));
    // Alt is gone already, so six clicks empty the catalogue: 7 - 1 - 6 = 0.
    for (int i = 0; i < 6; ++i)
        win.choose(0);
    QCOMPARE(win.w->catalogueModel()->rowCount(), 0);
    // The chosen rows are now Lat, Lon, Alt, v, Yaw, Pitch, Roll, so row 3 is v, and it alone
    // comes back to the catalogue.
    win.unchoose(3);
    QCOMPARE(win.catalogueIds(), QStringList({"v"}));
}

// Checks both buttons at zero, at one and at zero again, since they have to be disabled once more
// when the last parameter is taken back.
void SelectionTest::okButtonsFollowChosenCount()
{
    Window win(fixtures::plotterFeed({"A"}));
    QPushButton *table = win.button("pushButtonOKTable");
    QPushButton *charts = win.button("pushButtonOKGraphics");
    QVERIFY(!table->isEnabled() && !charts->isEnabled());
    win.choose(0);
    QVERIFY(table->isEnabled() && charts->isEnabled());
    win.unchoose(0);
    QVERIFY(!table->isEnabled() && !charts->isEnabled());
}

// Picks in the order B.v, A.Roll, A.Lat and expects the table sorted by object and then by
// parameter.
void SelectionTest::chosenGroupedByObject()
{
    Window win(fixtures::plotterFeed({"A", "B"}));
    win.showObject(1);
    win.choose(3); // B.v
    win.showObject(0);
    // Nothing of A is chosen yet, so row 6 is still Roll. Picking Lat first would move Roll up to
    // row 5.
    win.choose(6); // A.Roll
    win.choose(0); // A.Lat
    // Each pair is the object's index and the parameter's index within it: {0, 6} is A's Roll and
    // {1, 3} is B's v, although v was picked first.
    QCOMPARE(win.w->chosenModel()->rows(), ParameterPairs({{0, 0}, {0, 6}, {1, 3}}));
    QCOMPARE(win.w->chosenModel()->index(2, 0).data().toString(), QString("B"));
}

void SelectionTest::liveWindowClosesOnPreinit()
{
    auto feed = fixtures::plotterFeed({"A"}, RunState::Pause);
    Window win(feed);
    // Gives the window time to react to Pause, so that the closing below is known to come from
    // Preinit and not from any state at all.
    QTest::qWait(150);
    QVERIFY(win.w);
    feed->lastState.store(int(RunState::Preinit));
    // The window notices the new state by itself while events are handled, so the test polls. A
    // null pointer means that it was deleted and not merely hidden.
    QTRY_VERIFY_WITH_TIMEOUT(win.w.isNull(), 20000);
}

// Goes the whole way round: a feed writes an archive, the window reads its header, and a table
// view then loads the chosen column from it.
void SelectionTest::archiveWindowOpensAndLoads()
{
    fixtures::ArchiveFolder folder;
    auto feed = fixtures::plotterFeed({"Obj1", "Obj2"});
    int state = int(RunState::Init);
    feed->runState = [&] { return state; };
    // The step in Init comes before the steps in Run, in the order a real run has them; the
    // samples are added in Run.
    feed->archiveStep();
    state = int(RunState::Run);
    for (int i = 0; i < 30; ++i) {
        fixtures::addSample(*feed, 3600000 + i * 300, i);
        feed->archiveStep();
    }
    const QString path = folder.archiveDir() + '/' + folder.files().first();

    ScriptedDialogs dialogs;
    // The answer must be queued before the window is opened, because opening it asks for the file
    // at once.
    dialogs.pathAnswers.enqueue(path);
    // This feed has no objects, so the two that the list shows below can only come from the
    // archive's header.
    auto archiveFeed = fixtures::plotterFeed({}, RunState::Pause);
    QPointer<WindowSelectParams> w = WindowSelectParams::openArchiveWindow(archiveFeed);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("Выбор параметров из архива"));
    QCOMPARE(w->listModel()->rowCount(), 2);
    QCOMPARE(w->listModel()->index(1).data().toString(), QString("Obj2"));
    QCOMPARE(w->catalogueModel()->rowCount(), 7);

    w->slotSetCurIdxInListView(1);
    QTableView *t = w->findChild<QTableView *>("tableViewAllSpecifications");
    t->setCurrentIndex(t->model()->index(2, 0));
    w->on_pushButtonDown_clicked();
    // The spy is set before the OK click, since that click starts the loader and a signal sent
    // before the spy exists would be missed.
    QSignalSpy finished(w.data(), &WindowSelectParams::archiveLoaderFinished);
    w->on_pushButtonOKTable_clicked();
    QVERIFY(!w->isVisible());
    auto *table = qobject_cast<TableWindow *>(w->openedView());
    QVERIFY(table);
    QCOMPARE(table->windowTitle(), QString("Таблица параметров (архив)"));
    // The view opens before its data are there. The test has not returned to the event loop yet,
    // so the loading text must still be standing.
    QCOMPARE(table->statusText(), QString("Загрузка данных из csv..."));
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().first().toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(table->statusText(), QString("Загружено!"), 20000);
    // Lines 0 and 20 of 30; Obj2's Alt is 10 + 2 + i.
    QCOMPARE(table->view()->model()->rowCount(), 2);
    QCOMPARE(table->view()->model()->index(1, 0).data().toString(), QString("01:00:06"));
    QCOMPARE(table->view()->model()->index(1, 1).data().toDouble(), 32.0);
    table->close();
    // The selection window is hidden while its view is open, so closing the view has to end it
    // too, or an invisible window would stay behind.
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 20000);
}

void SelectionTest::archiveWindowRefusesBadFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The parameter line has three fields where a full one has seven: id, name, type, description,
    // unit, minimum and maximum.
    f.write("A;\r\nLat;too;few\r\nTime;\r\n");
    f.close();
    ScriptedDialogs dialogs;
    dialogs.pathAnswers.enqueue(path);
    QVERIFY(!WindowSelectParams::openArchiveWindow(fixtures::plotterFeed({})));
    // The first call is the file dialog and the second is the error box.
    QCOMPARE(dialogs.calls.size(), 2);
    QCOMPARE(dialogs.calls[1].text, QString("Неверная структура архивного файла."));
    // Cancelling the file dialog opens nothing and shows nothing.
    QVERIFY(!WindowSelectParams::openArchiveWindow(fixtures::plotterFeed({})));
    // With no answer left in the queue the file dialog counts as cancelled. It is the third call,
    // and no box follows it.
    QCOMPARE(dialogs.calls.size(), 3);
}

void SelectionTest::archiveReadErrorMessage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("headerFails");
    // The header comes from the writer itself, so the second row passes the header read and fails
    // later, in the loader. Its data line has a time and two values, where one object of seven
    // parameters needs a time and seven values.
    const QByteArray header = ArchiveWriter::header({fixtures::object("A")}, plotterVariant());
    QTest::newRow("header") << QByteArray("A;\r\nLat;too;few\r\nTime;\r\n") << true;
    QTest::newRow("data lines") << header + "0;1;2;\r\n" << false;
}

void SelectionTest::archiveReadErrorMessage()
{
    // The reader only reports; the window shows its text in one critical box without a parent,
    // when the header read fails or when the loader's data read does.
    QFETCH(QByteArray, file);
    QFETCH(bool, headerFails);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    ScriptedDialogs dialogs;
    dialogs.pathAnswers.enqueue(path);
    QPointer<WindowSelectParams> w = WindowSelectParams::openArchiveWindow(fixtures::plotterFeed({}, RunState::Pause));
    QCOMPARE(w.isNull(), headerFails);
    if (!headerFails) {
        // So far there was just the file dialog: a bad data line is not noticed while the header
        // is read.
        QCOMPARE(dialogs.calls.size(), 1);
        QTableView *t = w->findChild<QTableView *>("tableViewAllSpecifications");
        t->setCurrentIndex(t->model()->index(0, 0));
        w->on_pushButtonDown_clicked();
        QSignalSpy finished(w.data(), &WindowSelectParams::archiveLoaderFinished);
        w->on_pushButtonOKTable_clicked();
        QPointer<TableWindow> table = qobject_cast<TableWindow *>(w->openedView());
        QVERIFY(table);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(table->statusText(), QString("Ошибка загрузки!"));
    }
    QCOMPARE(dialogs.calls.size(), 2);
    QCOMPARE(dialogs.calls[1].kind, QString("message"));
    QCOMPARE(dialogs.calls[1].icon, int(QMessageBox::Critical));
    QCOMPARE(dialogs.calls[1].title, QString("Ошибка чтения CSV"));
    QCOMPARE(dialogs.calls[1].text, QString("Неверная структура архивного файла."));
    // When the header fails there is no window to free. Otherwise the view goes first, because it
    // is reached through the window.
    if (w) {
        delete w->openedView();
        delete w.data();
    }
}

void SelectionTest::archiveLoadersOfOneWindowDoNotOverlap()
{
    // A long archive, so the loader of the first view still reads when the operator goes back
    // ("Изменить параметры") and opens a second one from the same window.
    QTemporaryDir dir;
    const QString path = dir.filePath("long.csv");
    constexpr int kLines = 400000;
    {
        // The inner block closes the file at its end, which writes out what QFile still buffers;
        // the window would otherwise read a shortened archive.
        Catalogue objects{fixtures::object("Obj1")};
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ArchiveWriter::header(objects, plotterVariant()));
        QByteArray chunk;
        for (int i = 0; i < kLines; ++i) {
            chunk += QByteArray::number(qint64(i) * 10)
                     + ";55,751200;37,617300;150,000000;0,000000;12,000000;0,500000;-1,250000;\r\n";
            // Written in pieces of about 1 MiB, so that the text of 400000 lines is never held in
            // memory whole. The write after the loop takes the remainder.
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    }
    ScriptedDialogs dialogs;
    dialogs.pathAnswers.enqueue(path);
    QPointer<WindowSelectParams> w = WindowSelectParams::openArchiveWindow(fixtures::plotterFeed({}, RunState::Pause));
    QVERIFY(w);
    QTableView *t = w->findChild<QTableView *>("tableViewAllSpecifications");
    t->setCurrentIndex(t->model()->index(2, 0));
    w->on_pushButtonDown_clicked();
    QSignalSpy finished(w.data(), &WindowSelectParams::archiveLoaderFinished);
    w->on_pushButtonOKTable_clicked();
    QPointer<QMainWindow> first = w->openedView();
    QVERIFY(first);
    // Going back destroys the first view while its loader may still be reading, so that loader
    // must finish without the view it was started for.
    first->findChild<QPushButton *>("pushButtonChangeParams")->click();
    QVERIFY(w->isVisible());
    QTRY_VERIFY(first.isNull());
    // No parameter is picked again: the choice of Alt has to survive going back.
    w->on_pushButtonOKTable_clicked();
    QPointer<TableWindow> second = qobject_cast<TableWindow *>(w->openedView());
    QVERIFY(second);
    // Both loaders must report, the one whose view is gone included, and both with success. A
    // second loader that replaced the first, or disturbed its reading, would show here.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 60000);
    QCOMPARE(finished[0].first().toBool(), true);
    QCOMPARE(finished[1].first().toBool(), true);
    QCOMPARE(dialogs.calls.size(), 1); // the file dialog only, no structure error
    QTRY_COMPARE_WITH_TIMEOUT(second->statusText(), QString("Загружено!"), 20000);
    // The first loader's data do not land in the second view: one row per twentieth line.
    QCOMPARE(second->view()->model()->rowCount(), kLines / 20);
    QCOMPARE(second->view()->model()->index(1, 1).data().toDouble(), 150.0);
    delete second.data();
    delete w.data();
}

void SelectionTest::builtInVariant()
{
    int state = int(RunState::Pause);
    // The feed asks for the run state through a lambda that reads the local variable, so a later
    // assignment to state is what the windows see at their next look.
    auto feed = makeBuiltInFeed("Изделие", [&] { return state; }, {});
    Window win(feed);
    QCOMPARE(win.w->listModel()->rowCount(), 1);
    QCOMPARE(win.w->catalogueModel()->rowCount(), 22);
    QCOMPARE(win.w->catalogueModel()->columnCount(), 5);
    QCOMPARE(win.w->catalogueModel()->index(16, 1).data().toString(), QString("ds_psi"));
    QVERIFY(win.button("pushButtonOKTable")->isHidden());
    // The live window is kept: closing hides it, and no run state closes it. Hidden (ORVEX keeps
    // it so from its start), it runs no timer of its own: nothing wakes the GUI thread for it.
    const auto ticking = [&] {
        // Direct children only: the tables and other widgets inside the window may have timers of
        // their own, which would spoil the answer.
        const QList<QTimer *> timers = win.w->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        return std::any_of(timers.cbegin(), timers.cend(), [](const QTimer *t) { return t->isActive(); });
    };
    QVERIFY(ticking());
    win.w->close();
    QVERIFY(win.w);
    QVERIFY(!win.w->isVisible());
    QVERIFY(!ticking());
    state = int(RunState::Closed);
    // Events run for a quarter of a second with the state closed, and the window must still exist;
    // a live Plotter window deletes itself when its feed goes to Preinit.
    QTest::qWait(250);
    QVERIFY(win.w);
    // Shown again, its timer runs again.
    win.w->show();
    QVERIFY(ticking());
    win.w->close();

    // The menu item "Просмотр таблиц" opens the table straight away.
    win.w->on_pushButtonOKTable_clicked();
    auto *table = qobject_cast<TableWindow *>(win.w->openedView());
    QVERIFY(table);
    QVERIFY(table->findChild<QPushButton *>("pushButtonChangeParams")->isHidden());
    QPointer<TableWindow> guard(table);
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 20000); // ORVEX's state is closed: the table window closes
}

void SelectionTest::longHeaderKeepsEventsFlowing()
{
    // A header of many parameter lines no slot takes: while it is read the GUI thread goes on
    // handling its events (timers, sockets), and the two known lines still land in their slots.
    QTemporaryDir dir;
    const QString path = dir.filePath("long-header.csv");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Lat and Roll stand at the two ends with 200000 unknown ids between them, so Roll is
        // found only if the reader passes over every unknown line and goes on.
        QByteArray text = "Obj1;Obj2;\r\n";
        text += encodeText("Lat;Широта;double;d;град;-90,000000;90,000000\r\n", "Windows-1251");
        for (int i = 0; i < 200000; ++i)
            text += "Id" + QByteArray::number(i) + ";Name;double;Description;u;-1,000000;1,000000\r\n";
        text += encodeText("Roll;Крен;double;d;град;-180,000000;180,000000\r\n", "Windows-1251");
        text += "Time;\r\n";
        f.write(text);
    }
    // Built directly and never shown, so the header can be loaded by path without a file dialog.
    WindowSelectParams w(Mode::Archive, fixtures::plotterFeed({}, RunState::Pause));
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    // The call returns once the header is read, and the test runs no event loop around it. Any
    // tick counted must therefore come from events handled inside the call.
    QVERIFY(w.loadArchiveHeader(path));
    QVERIFY2(ticks > 0, "the event loop stood still while the header was read");
    QCOMPARE(w.listModel()->rowCount(), 2);
    // The catalogue is shared and has its own mutex, which is held here until the last check on
    // the objects.
    std::lock_guard<std::mutex> locker(*w.catalogue().lock);
    const Catalogue &objects = *w.catalogue().objects;
    QCOMPARE(objects[1].descriptors[0].name, QString("Широта"));
    QCOMPARE(objects[1].descriptors[6].name, QString("Крен"));
    // The file has no line for v, so slot 3 stays empty and is not filled from one of the unknown
    // lines.
    QVERIFY(objects[1].descriptors[3].isEmpty());
}

void SelectionTest::freeSpaceSettingFromModuleSettings_data()
{
    // "ArchiveFreeSpaceMB" of ORVEX.conf sets the low-space threshold of both viewers' archives;
    // without a valid one the archive's own rule holds (0).
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("absent") << QByteArray() << qint64(0);
    // The spaces around the number must be accepted, and megabytes count as 1024 * 1024: 250 gives
    // 262144000 bytes.
    QTest::newRow("250 MB") << QByteArray("<ArchiveFreeSpaceMB> 250 </ArchiveFreeSpaceMB>") << qint64(250) * 1024 * 1024;
    QTest::newRow("zero") << QByteArray("<ArchiveFreeSpaceMB>0</ArchiveFreeSpaceMB>") << qint64(0);
    QTest::newRow("negative") << QByteArray("<ArchiveFreeSpaceMB>-4</ArchiveFreeSpaceMB>") << qint64(0);
    QTest::newRow("no number") << QByteArray("<ArchiveFreeSpaceMB>много</ArchiveFreeSpaceMB>") << qint64(0);
}

void SelectionTest::freeSpaceSettingFromModuleSettings()
{
    QFETCH(QByteArray, element);
    QFETCH(qint64, bytes);
    fixtures::ArchiveFolder folder;
    QFile conf(QStringLiteral("ORVEX.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ORVEX><RLSport>8000</RLSport>" + element + "</ORVEX>\n");
    conf.close();
    auto feed = fixtures::plotterFeed({"A"});
    // Starts from a value that no row expects. In the rows that expect 0 this proves that the
    // threshold is really set back and not merely left alone.
    feed->sink.setWarnBytes(12345);
    viewer::tellOperatorAboutArchive(*feed);
    QCOMPARE(feed->sink.warnBytes(), bytes);
}

void SelectionTest::cutArchiveShownWithNotice_data()
{
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<bool>("charts");
    // Gives four rows, each variant with the table and with the charts.
    for (bool builtIn : {false, true})
        for (bool charts : {false, true})
            QTest::newRow(QByteArray(builtIn ? "built-in" : "Plotter") + (charts ? ", charts" : ", table"))
                << builtIn << charts;
}

void SelectionTest::cutArchiveShownWithNotice()
{
    // An archive cut inside its last line (the writing interrupted): both windows show every whole
    // line, and one box says the last line was incomplete and skipped.
    QFETCH(bool, builtIn);
    QFETCH(bool, charts);
    fixtures::ArchiveFolder folder;
    // The namespace is needed here: inside the class the plain name means the test slot
    // builtInVariant, which hides the function.
    const ViewerVariant variant = builtIn ? viewer::builtInVariant() : plotterVariant();
    auto feed = std::make_shared<ViewerFeed>(variant);
    feed->objects = {builtIn ? ddObject("Изделие") : fixtures::object("Объект")};
    int state = int(RunState::Init);
    feed->runState = [&] { return state; };
    feed->icPath = [] { return QByteArray("/p/IC/cut.xml"); };
    feed->archiveStep();
    state = int(RunState::Run);
    for (int line = 0; line < 41; ++line) {
        fixtures::addSample(*feed, 1000 + line * 1000, line);
        feed->archiveStep();
    }
    const QString path = folder.archiveDir() + '/' + folder.files().first();
    QFile file(path);
    // Seven bytes are more than the line's ending of a semicolon, CR and LF, so the cut reaches
    // into the last value and does not just drop the line break.
    QVERIFY(file.resize(file.size() - 7));

    // A fresh feed of the same variant without objects, so what the view shows comes from the file
    // and not from the feed that wrote it.
    auto viewerFeed = std::make_shared<ViewerFeed>(variant);
    viewerFeed->lastState.store(int(RunState::Pause));
    const fixtures::ViewedArchive seen = fixtures::viewArchive(path, viewerFeed, charts);
    QVERIFY(seen.opened);
    QVERIFY(seen.loaded);
    QVERIFY(seen.settled);
    // 40 whole lines: every one for ORVEX's viewer, lines 0 and 20 for Plotter's.
    QCOMPARE(seen.rows, builtIn ? 40 : 2);
    // Exactly one box, and a warning: the cut line must not be taken for the structure error,
    // which would refuse the whole archive.
    QCOMPARE(seen.boxes.size(), 1);
    QCOMPARE(seen.boxes[0].icon, int(QMessageBox::Warning));
    QCOMPARE(seen.boxes[0].text, ArchiveReader::cutLineText());
}

// These tests create widgets, so they need the QApplication that this macro makes; the guiless
// macro would give just a QCoreApplication.
QTEST_MAIN(SelectionTest)
#include "tst_viewer_selection.moc"

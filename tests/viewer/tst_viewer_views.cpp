// The table and chart windows: rows per tick, time cells, titles, closing; the charts' axes,
// colours, freezing, the time scale and the decimated feed of long runs.

#include "tests/viewer/ViewerFixtures.h"
#include "viewer/ChartLines.h"
#include "viewer/ChartModel.h"
#include "viewer/ChartView.h"
#include "viewer/ChartWindow.h"
#include "viewer/SpinBox.h"
#include "viewer/TableModelValues.h"
#include "viewer/TableWindow.h"

#include <QCheckBox>
#include <QTableView>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <ctime>

using namespace viewer;
using namespace QtCharts;

namespace {
// Stands in for a running program: the test moves the feed's time, samples and run state by hand.
// Declare it before any window or model that uses it, so that it is destroyed after them.
struct LiveFeed {
    std::shared_ptr<ViewerFeed> feed = fixtures::plotterFeed({"Obj1", "Obj2"}, RunState::Run);
    int state = int(RunState::Run);
    LiveFeed()
    {
        // The function holds this pointer, so it reads the state of this very object. A copy of
        // the struct would share the feed but change a state the feed does not look at.
        feed->runState = [this] { return state; };
    }
    void sample(qint64 t, double base)
    {
        // The fixture spreads base over objects and parameters. The values checked below fit base
        // + 10 * object + parameter: base 1 gives 1 for {0, 0} and 17 for {1, 6}, base 4 gives 14
        // for {1, 0}. The samples go in before the time moves on to them.
        fixtures::addSample(*feed, t, base);
        feed->currentTime.store(t);
    }
    void setState(RunState s)
    {
        // The feed carries the state in two places, the runState function and lastState. Both are
        // set here so that they cannot disagree.
        state = int(s);
        feed->lastState.store(int(s));
    }
};
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test itself: it fills the table for the slot of the same name, wherever it stands in the list.
// The class has no fields, so each test builds its own feed and windows.
class ViewsTest : public QObject {
    Q_OBJECT
private slots:
    void timeOfDay_data();
    void timeOfDay();
    void tableTitles();
    void tableRowsInRunNoneInPause();
    void tableInvalidTimeAddsNoRow();
    void tableTracksLastRow();
    void tableClosesOnInit();
    void tableEmptyListShowsEmptyCell();
    void chartRescale_data();
    void chartRescale();
    void chartBuiltInFirstRange();
    void chartSeriesAndAxes();
    void chartFreezeAndCatchUp();
    void chartSpinBoxAndWindow();
    void chartLongRunFeedsOnlyVisible();
    void chartLongPauseDoesNotGrow();
    void chartArchiveLoaded();
    void chartDrawsItsLine();
    void chartTimeIsTableTime_data();
    void chartTickDrawsWhatChanges();
    void chartSeriesHoldNoPoints();
    void chartLinesLookAsTheSeriesWould();
    void archiveFillMadeWithoutTheWindow();
    void chartTimeIsTableTime();
    void timeLabel_data();
    void timeLabel();
    void chartLabelsTimesBeforeZero();
};

void ViewsTest::timeOfDay_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    // A null text marks a time that is not a time of day; timeOfDay() derives the result expected
    // of isTimeOfDay() from it.
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    // 3723999 ms is 3723 whole seconds, or 1 h 2 min 3 s; the remaining 999 ms are cut off, not
    // rounded up to 01:02:04.
    QTest::newRow("ms dropped") << qint64(3723999) << "01:02:03";
    // Whole seconds are cut towards zero, as C++ integer division does: -999 / 1000 is 0, so this
    // still counts as midnight, while -1000 is second -1 and has no text.
    QTest::newRow("just below zero") << qint64(-999) << "00:00:00";
    QTest::newRow("minus a second") << qint64(-1000) << QString();
    QTest::newRow("last second") << qint64(86399999) << "23:59:59";
    QTest::newRow("24 h") << qint64(86400000) << QString();
    QTest::newRow("25 h 1 min 1 s") << qint64(90061000) << QString();
    QTest::newRow("minus a minute") << qint64(-60000) << QString();
    QTest::newRow("minus an hour") << qint64(-3600000) << QString();
}

void ViewsTest::timeOfDay()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(TableModelValues::timeOfDay(ms), text);
    // QString compares a null and an empty text as equal, so the line above cannot tell them
    // apart. The null check makes the table's marker decide.
    QCOMPARE(TableModelValues::isTimeOfDay(ms), !text.isNull());
}

void ViewsTest::tableTitles()
{
    LiveFeed live;
    {
        // The lock covers the change to the catalogue and ends with the block, before the model is
        // built: std::mutex is not recursive, so a model locking it on this thread would hang.
        std::lock_guard<std::mutex> locker(live.feed->lock);
        live.feed->objects[0].descriptors[2].unit = "м";
    }
    TableModelValues model(CatalogueRef::live(live.feed), {{0, 2}, {1, 0}}, Mode::Live, live.feed);
    // The time column comes first, then one column for each chosen parameter: 1 + 2.
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Время"));
    // The title takes the object first, then a line break, the parameter and its unit. The charts
    // name the same parameter the other way round, "Высота, Obj1".
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Obj1, \nВысота, м"));
}

void ViewsTest::tableRowsInRunNoneInPause()
{
    LiveFeed live;
    live.sample(1000, 1);
    TableWindow window(CatalogueRef::live(live.feed), {{0, 0}, {1, 6}}, Mode::Live, live.feed);
    window.show();
    TableModelValues *model = window.model();
    // Rows come from the window's own timer, one per tick and not one per sample: a single sample
    // is enough for two rows. The timeout is only an upper limit, the wait ends as soon as the
    // condition holds.
    QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() >= 2, 20000);
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->index(0, 0).data().toString(), QString("00:00:01"));
    QCOMPARE(model->index(0, 1).data().toDouble(), 1.0);
    // Object 1, parameter 6 with base 1: 1 + 10 + 6.
    QCOMPARE(model->index(0, 2).data().toDouble(), 17.0);
    live.setState(RunState::Pause);
    // Lets a tick that was already due pass before the rows are counted. The second, longer wait
    // then gives the timer time to add rows if the pause did not hold it back.
    QTest::qWait(350);
    const int rows = model->rowCount();
    QTest::qWait(700);
    QCOMPARE(model->rowCount(), rows);
    live.setState(RunState::Run);
    // The new sample follows the change of state with no event processing between them, so the
    // rows added after the pause carry 5 and not the old 1.
    live.sample(2000, 5);
    QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() > rows, 20000);
    QCOMPARE(model->index(model->rowCount() - 1, 1).data().toDouble(), 5.0);
}

void ViewsTest::tableInvalidTimeAddsNoRow()
{
    LiveFeed live;
    // 90061000 ms is 25 h 1 min 1 s, which has no time of day. The ticks are called by hand,
    // without a window or waiting, so the row counts below are exact.
    live.sample(90061000, 1);
    TableModelValues model(CatalogueRef::live(live.feed), {{0, 0}}, Mode::Live, live.feed);
    model.timerDeal();
    model.timerDeal();
    QCOMPARE(model.rowCount(), 0);
    // A valid time after the bad ones gives a row again: the skipped ticks leave neither a row nor
    // a lasting stop behind.
    live.sample(5000, 1);
    model.timerDeal();
    QCOMPARE(model.rowCount(), 1);
}

void ViewsTest::tableTracksLastRow()
{
    LiveFeed live;
    live.sample(1000, 1);
    TableWindow window(CatalogueRef::live(live.feed), {{0, 0}}, Mode::Live, live.feed);
    window.show();
    auto *model = window.model();
    // Two ticks give rows 0 and 1, and the current cell has to follow to row 1.
    model->timerDeal();
    model->timerDeal();
    QCOMPARE(window.view()->currentIndex().row(), 1);
    // The box is found by its object name, so renaming it in the window breaks this test. With
    // tracking off the third tick still adds row 2, but the current cell stays in row 1.
    window.findChild<QCheckBox *>("checkBoxTrackLastRow")->setChecked(false);
    model->timerDeal();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(window.view()->currentIndex().row(), 1);
}

void ViewsTest::tableClosesOnInit()
{
    LiveFeed live;
    // Made with new because the window deletes itself when it closes; on the stack it would be
    // destroyed twice. The QPointer turns null at the deletion, which is how the test sees it.
    auto *window = new TableWindow(CatalogueRef::live(live.feed), {{0, 0}}, Mode::Live, live.feed);
    QPointer<TableWindow> guard(window);
    QSignalSpy closing(window, &TableWindow::signalCloseWindow);
    window->show();
    live.setState(RunState::Init);
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 20000);
    // The spy keeps its records after the window that sent the signal is gone. One entry means
    // that closing was announced exactly once.
    QCOMPARE(closing.size(), 1);

    // "Изменить параметры" returns to the selection without closing it.
    live.setState(RunState::Run);
    // The state goes back to Run first, as a new window under Init would meet the condition that
    // closed the first one.
    window = new TableWindow(CatalogueRef::live(live.feed), {{0, 0}}, Mode::Live, live.feed);
    guard = window;
    QSignalSpy back(window, &TableWindow::signalGoToParams);
    QSignalSpy closing2(window, &TableWindow::signalCloseWindow);
    window->on_pushButtonChangeParams_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 20000);
    QCOMPARE(back.size(), 1);
    // Both ways end in the window's deletion, so the signal is the only thing that tells the
    // receiver whether to go back to the selection or treat the window as closed.
    QCOMPARE(closing2.size(), 0);
}

void ViewsTest::tableEmptyListShowsEmptyCell()
{
    LiveFeed live;
    {
        // Only Obj1 gets a time and a value, and both under one lock, so that its two lists keep
        // the same length. The lists of Obj2 stay empty.
        std::lock_guard<std::mutex> locker(live.feed->lock);
        live.feed->objects[0].times.append(1000);
        live.feed->objects[0].values[0].append(4);
    }
    TableModelValues model(CatalogueRef::live(live.feed), {{0, 0}, {1, 0}}, Mode::Live, live.feed);
    model.timerDeal();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 1).data().toDouble(), 4.0);
    // An empty list must not cost the row or be read past its end. The cell gives an invalid
    // QVariant, which a view shows as blank and which differs from a real 0.
    QVERIFY(!model.index(0, 2).data().isValid());
}

void ViewsTest::chartRescale_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::newRow("0.5") << QVector<double>{0.5} << -10 << 10;
    QTest::newRow("100") << QVector<double>{100} << 80 << 120;
    // The numbers fit a margin of a tenth of the current span. After 100 the axis is 80 to 120, a
    // span of 40 and a margin of 4: 119 + 4 = 123 moves the top, 83 - 4 = 79 moves the bottom, and
    // 110 + 4 = 114 changes nothing.
    QTest::newRow("100 then 119") << QVector<double>{100, 119} << 80 << 123;
    QTest::newRow("100 then 110 inside") << QVector<double>{100, 110} << 80 << 120;
    QTest::newRow("100 then 83") << QVector<double>{100, 83} << 79 << 120;
    // The first value sets a fifth of its size to either side: 50 / 5 = 10 gives -60 to -40, just
    // as 100 gives 80 to 120. The minimum stays below the maximum for negative values too.
    QTest::newRow("-50") << QVector<double>{-50} << -60 << -40;
    // NaN must not count as the first value: the 100 after it still gets the range of a first
    // value.
    QTest::newRow("NaN ignored") << QVector<double>{qQNaN(), 100} << 80 << 120;
    // The limits are ints, and converting 1e300 to int is undefined behaviour. Both ends are held
    // at 2000000000, which still fits in 32 bits.
    QTest::newRow("huge stays in range") << QVector<double>{1e300} << 2000000000 << 2000000000;
}

void ViewsTest::chartRescale()
{
    QFETCH(QVector<double>, values);
    QFETCH(int, min);
    QFETCH(int, max);
    LiveFeed live;
    // A new chart for each row of data, as the first value given to rescale() is treated
    // differently from later ones.
    ChartModel chart(CatalogueRef::live(live.feed), {{0, 0}}, Mode::Live, live.feed);
    for (double v : values)
        chart.rescale(0, v);
    QCOMPARE(chart.axisMin(0), min);
    QCOMPARE(chart.axisMax(0), max);
    // The model's own int limits and those of the Qt axis are kept separately, so both are
    // compared.
    QCOMPARE(int(chart.valueAxis(0)->min()), min);
    QCOMPARE(int(chart.valueAxis(0)->max()), max);
}

void ViewsTest::chartBuiltInFirstRange()
{
    // With a built-in feed the first range is narrower than the fifth used for the plotter feed
    // above.
    auto feed = makeBuiltInFeed("Изделие", [] { return int(RunState::Run); }, {});
    ChartModel chart(CatalogueRef::live(feed), {{0, 0}}, Mode::Live, feed);
    chart.rescale(0, 100);
    // b = 1 / (ln 101 / ln 1.2 + 1) = 0.0380...; 100 * b = 3.80
    QCOMPARE(chart.axisMin(0), 96);
    // Both limits lose their fraction: 100 - 3.80 = 96.2 gives 96, and 100 + 3.80 = 103.8 gives
    // 103, not 104.
    QCOMPARE(chart.axisMax(0), 103);
}

void ViewsTest::chartSeriesAndAxes()
{
    LiveFeed live;
    ChartModel chart(CatalogueRef::live(live.feed), {{0, 0}, {0, 2}, {1, 3}}, Mode::Live, live.feed);
    QCOMPARE(chart.seriesCount(), 3);
    QCOMPARE(chart.lineSeries(0)->color(), QColor(Qt::red));
    QCOMPARE(chart.lineSeries(1)->color(), QColor(Qt::green));
    QCOMPARE(chart.lineSeries(2)->color(), QColor(Qt::blue));
    QCOMPARE(chart.lineSeries(1)->name(), QString("Высота, Obj1"));
    QCOMPARE(chart.valueAxis(2)->titleText(), QString("v, Obj2"));
    QCOMPARE(chart.valueAxis(0)->tickCount(), 10);
    QCOMPARE(chart.valueAxis(0)->alignment(), Qt::AlignLeft);
    // The range before any value has arrived; the first call of rescale() replaces it instead of
    // widening it.
    QCOMPARE(chart.valueAxis(1)->min(), 0.0);
    QCOMPARE(chart.valueAxis(1)->max(), 10000.0);
    QCOMPARE(chart.timeAxis()->format(), QString("hh:mm:ss"));
}

void ViewsTest::chartFreezeAndCatchUp()
{
    LiveFeed live;
    live.sample(60000, 1);
    ChartWindow window(CatalogueRef::live(live.feed), {{0, 0}, {1, 0}}, nullptr, Mode::Live, live.feed);
    window.show();
    // The clicks below go to points of the viewport, so the window has to be on the screen and
    // laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ChartModel *chart = window.model();
    chart->liveTick();
    QCOMPARE(chart->history(0).size(), 1);
    const QDateTime axisBefore = chart->timeAxis()->max();

    // A left click freezes the picture and a right click lets it go on. Both are sent to the
    // viewport, the widget that receives mouse events in a graphics view.
    QTest::mouseClick(window.view()->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
    QVERIFY(chart->frozen());
    live.sample(60300, 2);
    chart->liveTick();
    live.sample(60600, 3);
    chart->liveTick();
    QCOMPARE(chart->timeAxis()->max(), axisBefore);
    QCOMPARE(chart->history(0).size(), 1);
    // While frozen, new points wait outside the history, so nothing that is drawn from it can
    // move. Two ticks with new samples make two waiting points.
    QCOMPARE(chart->pendingCount(), 2);

    QTest::mouseClick(window.view()->viewport(), Qt::RightButton, {}, QPoint(200, 200));
    QVERIFY(!chart->frozen());
    live.sample(60900, 4);
    // The first tick after the release puts the waiting points into the history ahead of its own:
    // 1 old + 2 waiting + 1 new = 4, in order of time.
    chart->liveTick();
    QCOMPARE(chart->pendingCount(), 0);
    const QVector<QPointF> &h = chart->history(0);
    QCOMPARE(h.size(), 4);
    QCOMPARE(h[1].y(), 2.0);
    QCOMPARE(h[2].y(), 3.0);
    QCOMPARE(h[3].y(), 4.0);
    // A waiting point keeps the time of its sample, not the time at which the picture was
    // released.
    QCOMPARE(qint64(h[1].x()), chart->xOf(60300));
    // The other series has to catch up by the same number of points: base 4 on object 1 gives 14.
    QCOMPARE(chart->history(1)[3].y(), 14.0);
    QCOMPARE(chart->timeAxis()->max().toMSecsSinceEpoch(), chart->xOf(60900) + 10000);
}

void ViewsTest::chartSpinBoxAndWindow()
{
    LiveFeed live;
    live.sample(600000, 1);
    ChartWindow window(CatalogueRef::live(live.feed), {{0, 0}}, nullptr, Mode::Live, live.feed);
    window.show();
    SpinBox *spin = window.spinBox();
    QCOMPARE(spin->minimum(), 1);
    QCOMPARE(spin->maximum(), 999);
    // Values outside 1 to 999 are pulled to the nearest limit, so a window of no length cannot be
    // set.
    spin->setValue(0);
    QCOMPARE(spin->value(), 1);
    spin->setValue(1000);
    QCOMPARE(spin->value(), 999);

    spin->setValue(5);
    // Typing alone changes nothing in the chart; Return hands the value over. The box counts
    // minutes and the model milliseconds: 5 * 60000 = 300000.
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(window.model()->window(), 300000);
    window.model()->liveTick();
    const qint64 max = window.model()->timeAxis()->max().toMSecsSinceEpoch();
    const qint64 min = window.model()->timeAxis()->min().toMSecsSinceEpoch();
    QCOMPARE(max - min, qint64(300000));
    // The axis ends 10 s after the newest time, so a five-minute window shows 290 s of the past.
    QCOMPARE(max, window.model()->xOf(600000) + 10000);

    spin->setValue(2);
    // The button is the second way to apply the value and has to give the same result as Return: 2
    // * 60000 = 120000.
    window.slotButtonChangeXClicked();
    QCOMPARE(window.model()->window(), 120000);
}

void ViewsTest::chartLongRunFeedsOnlyVisible()
{
    LiveFeed live;
    ChartWindow window(CatalogueRef::live(live.feed), {{0, 0}}, nullptr, Mode::Live, live.feed);
    window.resize(1400, 800);
    window.show();
    ChartModel *chart = window.model();
    // Eight hours at one point per 300 ms.
    const int points = 96000;
    // The history is filled directly, as 96000 real ticks would take too long. The x values go
    // through xOf() as those of the ticks do, so the tick after the loop continues the same line.
    for (int i = 0; i < points; ++i)
        chart->appendPoint(0, chart->xOf(qint64(i) * 300), std::sin(i * 0.01));
    live.sample(qint64(points) * 300, 0.5);
    chart->liveTick();
    QCOMPARE(chart->history(0).size(), points + 1);
    // A one-minute window ending 10 s ahead holds 50 s of points (167) and their neighbours.
    QVERIFY2(chart->drawnPoints(0).size() <= 240, QByteArray::number(chart->drawnPoints(0).size()));
    // The lower limit guards against dropping too much: at this zoom 50 s / 300 ms gives about 167
    // points, few enough to be drawn without thinning.
    QVERIFY(chart->drawnPoints(0).size() >= 160);
    // Zooming out to the whole run still gives the series a few points per pixel column only.
    chart->timeAxis()->setRange(QDateTime::fromMSecsSinceEpoch(chart->xOf(0)),
                                QDateTime::fromMSecsSinceEpoch(chart->xOf(qint64(points) * 300)));
    // No tick follows the new range: the change of the axis itself makes the model choose the
    // points again. The limit grows with the width, so a plot 1000 pixels wide may draw at most
    // 4008 of the 96001 points; qMax covers a plot that has hardly any width.
    QVERIFY(chart->drawnPoints(0).size() <= 4 * qMax(100, int(chart->plotArea().width())) + 8);
    QVERIFY(chart->drawnPoints(0).size() > 100);
}

void ViewsTest::chartLongPauseDoesNotGrow()
{
    // In pause the model time and the samples stand still: every tick draws the same point, which
    // must not pile up at one x (a night's pause would make every tick walk all of them).
    LiveFeed live;
    live.sample(60000, 1);
    live.setState(RunState::Pause);
    ChartWindow window(CatalogueRef::live(live.feed), {{0, 0}}, nullptr, Mode::Live, live.feed);
    window.show();
    ChartModel *chart = window.model();
    for (int i = 0; i < 1000; ++i)
        chart->liveTick();
    QCOMPARE(chart->history(0).size(), 1);
    QCOMPARE(chart->drawnPoints(0).size(), 1);
    // A new value at the same time is a new point; so is the same value at a later time.
    live.sample(60000, 5);
    chart->liveTick();
    live.sample(60300, 5);
    chart->liveTick();
    // 1 + 1 + 1, with the run state still at Pause: a point is left out because it equals the last
    // one in time and value, not because of the state.
    QCOMPARE(chart->history(0).size(), 3);
}

void ViewsTest::chartArchiveLoaded()
{
    auto feed = fixtures::plotterFeed({}, RunState::Pause);
    // The archive is filled by hand, which stands for a finished load. The model takes notice of
    // it only when slotArchiveLoaded() is called.
    auto source = std::make_shared<ArchiveSource>(feed->variant);
    source->objects = {fixtures::object("A")};
    for (int i = 0; i < 10; ++i) {
        source->objects[0].times.append(1000 * i);
        source->objects[0].values[1].append(100 + i);
    }
    ChartWindow window(CatalogueRef::archive(source), {{0, 1}}, nullptr, Mode::Archive, feed);
    window.model()->slotSetNewDifAxisX(3); // nothing loaded yet: the axis stays
    window.model()->slotArchiveLoaded();
    QCOMPARE(window.statusText(), QString("Загружено!"));
    QCOMPARE(window.model()->history(0).size(), 10);
    // The first value, 100, sets 80 to 120. The largest, 109, stays inside with its margin: 109 +
    // 4 = 113.
    QCOMPARE(window.model()->axisMin(0), 80);
    QCOMPARE(window.model()->axisMax(0), 120);
    QCOMPARE(window.model()->timeAxis()->max().toMSecsSinceEpoch(), window.model()->xOf(9000) + 10000);
    // The points span 9 s and lie well inside the window, so none of them may be thinned out.
    QCOMPARE(window.model()->drawnPoints(0).size(), 10);
}

void ViewsTest::chartDrawsItsLine()
{
    // Lines must reach the screen on every platform (OpenGL series draw nothing offscreen).
    LiveFeed live;
    ChartWindow window(CatalogueRef::live(live.feed), {{0, 0}}, nullptr, Mode::Live, live.feed);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A hundred points 300 ms apart cover about 30 s, so the whole wave, between 5 and 15, fits
    // into the one-minute window.
    for (int i = 0; i < 100; ++i) {
        live.sample(60000 + i * 300, 10 + 5 * std::sin(i * 0.2));
        window.model()->liveTick();
    }
    const QImage image = window.view()->grab().toImage();
    // Inside the plot area only: the value axis' own line is red too.
    const QRect area = window.model()->plotArea().toRect().adjusted(4, 4, -4, -4);
    int red = 0;
    for (int y = area.top(); y < area.bottom() && y < image.height(); ++y)
        for (int x = area.left(); x < area.right() && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The thresholds leave room for the softened edge pixels of a line but keep out the
            // white, grey and black of background, grid and labels.
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++red;
        }
    QVERIFY2(red > 200, QByteArray::number(red));
}

void ViewsTest::chartTickDrawsWhatChanges()
{
    // On a long scale ticks that change no pixel leave the series as they are; a value that moves
    // the line and a time axis that moved a pixel reach the series on their tick.
    LiveFeed live;
    live.sample(600000, 50);
    ChartWindow window(CatalogueRef::live(live.feed), {{0, 0}}, nullptr, Mode::Live, live.feed);
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ChartModel *chart = window.model();
    // An hour across at most 1000 pixels makes a pixel at least 3.6 s wide, so a tick of 300 ms
    // moves the axis by less than a tenth of a pixel.
    chart->slotSetNewDifAxisX(60);
    chart->liveTick();
    // The first picture sets the value axis and with its labels the plot area: drawn again.
    live.sample(600000, 50.001);
    chart->liveTick();
    const QDateTime drawn = chart->timeAxis()->max();
    QCOMPARE(chart->drawnPoints(0).size(), 2);
    live.sample(600300, 50);
    chart->liveTick();
    // The new point is in the history although neither the axis nor the drawn points have changed:
    // skipping the drawing must not lose data.
    QCOMPARE(chart->history(0).size(), 3);
    QCOMPARE(chart->timeAxis()->max(), drawn);
    QCOMPARE(chart->drawnPoints(0).size(), 2);
    live.sample(600600, 54);
    chart->liveTick();
    // The value 54 moves the line, so this tick draws all four points, including the one the
    // previous tick only stored, and brings the axis up to date.
    QCOMPARE(chart->drawnPoints(0).size(), 4);
    QCOMPARE(chart->drawnPoints(0).at(3).y(), 54.0);
    QCOMPARE(chart->timeAxis()->max().toMSecsSinceEpoch(), chart->xOf(600600) + 10000);
    // Sixty seconds later the axis has moved by pixels: the tick draws though the value stands.
    live.sample(660600, 54);
    chart->liveTick();
    QCOMPARE(chart->timeAxis()->max().toMSecsSinceEpoch(), chart->xOf(660600) + 10000);
    QCOMPARE(chart->drawnPoints(0).constLast().x(), double(chart->xOf(660600)));
}

namespace {
/// A live chart of three series over an hour, each with a long history.
struct LongLiveChart {
    // Declared before the window on purpose: members are built in this order and destroyed in
    // reverse, so the feed is ready when the window takes it and outlives it.
    LiveFeed live;
    ChartWindow window{CatalogueRef::live(live.feed), {{0, 0}, {0, 2}, {1, 3}}, nullptr, Mode::Live, live.feed};
    LongLiveChart()
    {
        window.resize(1200, 800);
        window.show();
        ChartModel *chart = window.model();
        chart->slotSetNewDifAxisX(60);
        // 20000 points at 300 ms are 100 minutes, more than the hour shown, so the lines also run
        // out of the plot on the left and the choice of visible points is put to work.
        const int points = 20000;
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < points; ++i) {
                // A slow wave with a fast ripple of about nine points, or 2.7 s. That is less than
                // a pixel at this scale, so a column holds both highs and lows. The factor k + 1
                // gives the axes different ranges: up to 38, 76 and 114.
                const double v = (k + 1) * (20 + 15 * std::sin(i * 0.002 + k) + 3 * std::sin(i * 0.7));
                chart->rescale(k, v, false);
                chart->appendPoint(k, chart->xOf(qint64(i) * 300), v);
            }
        live.sample(qint64(points) * 300, 40);
        chart->liveTick();
        // The first tick settles the axis labels and with them the plot area. A second one with a
        // new value makes the chart draw again for the final area.
        live.sample(qint64(points) * 300 + 300, 41);
        chart->liveTick();
    }
};
} // namespace

void ViewsTest::chartSeriesHoldNoPoints()
{
    // Each point a line series holds costs the chart library an outline on every redraw, more
    // than the picture itself: the series stay empty and the chart paints the decimated points,
    // where the chart maps the series' values.
    LongLiveChart c;
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    ChartModel *chart = c.window.model();
    // The painted points count from the corner of the plot area, while mapToPosition() counts from
    // the corner of the chart; the difference is taken off before comparing.
    const QPointF origin = chart->plotArea().topLeft();
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(chart->lineSeries(k)->count(), 0);
        const QVector<QPointF> &drawn = chart->drawnPoints(k);
        QVERIFY2(drawn.size() > 100, QByteArray::number(drawn.size()));
        // At most two points per pixel column, plus a few for the ends: a column's lowest and
        // highest value are enough to give its full height.
        QVERIFY(drawn.size() <= 2 * int(chart->plotArea().width()) + 4);
        const QPolygonF painted = chart->lines()->mapped(k);
        QCOMPARE(painted.size(), drawn.size());
        for (int i = 0; i < drawn.size(); ++i) {
            const QPointF expected = chart->mapToPosition(drawn[i], chart->lineSeries(k)) - origin;
            // The two ways of mapping may differ in rounding; a thousandth of a pixel cannot be
            // seen.
            QVERIFY2(std::fabs(painted[i].x() - expected.x()) < 1e-3 && std::fabs(painted[i].y() - expected.y()) < 1e-3,
                     QByteArray::number(k) + " " + QByteArray::number(i));
        }
    }
    // A zoom moves the painted points with the axes.
    const QPolygonF before = chart->lines()->mapped(0);
    // No tick runs between the two readings, so a difference can only come from the changed axes.
    chart->zoomIn();
    const QPolygonF after = chart->lines()->mapped(0);
    QVERIFY(!after.isEmpty());
    QVERIFY(after != before);
    QCOMPARE(after.first(), chart->mapToPosition(chart->drawnPoints(0).first(), chart->lineSeries(0)) - chart->plotArea().topLeft());
}

void ViewsTest::chartLinesLookAsTheSeriesWould()
{
    // The painted lines give the picture the chart's own series give for the same points: the
    // same pens, places, clipping and stacking.
    LongLiveChart c;
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    ChartModel *chart = c.window.model();
    const QImage painted = c.window.view()->grab().toImage();
    // The first picture was taken with empty series. Now the series get the very same points and
    // the painted lines are hidden, so the second picture shows the library's lines alone; with
    // both visible, an error in the painted ones could be covered.
    for (int k = 0; k < chart->seriesCount(); ++k)
        chart->lineSeries(k)->replace(chart->drawnPoints(k));
    chart->lines()->hide();
    const QImage library = c.window.view()->grab().toImage();
    QCOMPARE(painted.size(), library.size());
    int differing = 0;
    int coloured = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x) {
            const QRgb b = library.pixel(x, y);
            if (painted.pixel(x, y) != b)
                ++differing;
            // Counted in the library's picture: two pictures without any lines would also be
            // equal, and this count rules that out.
            if (qRed(b) > 200 && qGreen(b) < 80 && qBlue(b) < 80)
                ++coloured;
        }
    // The lines are there at all (red is the first series' colour)...
    QVERIFY2(coloured > 1000, QByteArray::number(coloured));
    // ...and the same to the pixel.
    QVERIFY2(differing == 0, QByteArray::number(differing) + " pixels differ");
}

void ViewsTest::archiveFillMadeWithoutTheWindow()
{
    // The loader's thread makes what the views show of an archive: the functions hold copies of
    // what they need and work after their windows are gone; taken over, they give what the
    // loaded-archive slots give.
    auto feed = fixtures::plotterFeed({}, RunState::Pause);
    auto source = std::make_shared<ArchiveSource>(feed->variant);
    source->objects = {fixtures::object("A")};
    for (int i = 0; i < 10; ++i) {
        source->objects[0].times.append(1000 * i);
        source->objects[0].values[1].append(100 + i);
    }
    std::function<ChartModel::ArchiveFill(const Catalogue &)> chartFill;
    std::function<TableModelValues::ArchiveRows(const Catalogue &)> tableFill;
    {
        ChartWindow chart(CatalogueRef::archive(source), {{0, 1}}, nullptr, Mode::Archive, feed);
        TableModelValues table(CatalogueRef::archive(source), {{0, 1}}, Mode::Archive, feed);
        // Only the functions leave this block. The window and the table model are destroyed at its
        // end, so a function that kept a pointer to either would fail in the calls below.
        chartFill = chart.model()->archiveFiller();
        tableFill = table.archiveFiller();
    }
    ChartModel::ArchiveFill fill = chartFill(source->objects);
    TableModelValues::ArchiveRows rows = tableFill(source->objects);
    QVERIFY(fill.found);
    // The last time is part of the result because the chart needs it to place the end of the time
    // axis, at 9000 + 10000 ms.
    QCOMPARE(fill.last, qint64(9000));
    QCOMPARE(fill.history[0].size(), 10);
    QCOMPARE(fill.axes[0].min, 80);
    QCOMPARE(fill.axes[0].max, 120);
    QCOMPARE(rows.times.size(), 10);
    // With one parameter the flat list holds one value per row, so index 9 is the last row: 100 +
    // 9.
    QCOMPARE(rows.values[9], 109.0);

    ChartWindow window(CatalogueRef::archive(source), {{0, 1}}, nullptr, Mode::Archive, feed);
    // Making and taking over are separate steps: the first needs only the catalogue, the second
    // changes the window and its status text and so belongs to the window's thread.
    window.model()->takeArchive(window.model()->archiveFiller()(source->objects));
    QCOMPARE(window.statusText(), QString("Загружено!"));
    QCOMPARE(window.model()->history(0).size(), 10);
    QCOMPARE(qint64(window.model()->history(0).last().x()), window.model()->xOf(9000));
    QCOMPARE(window.model()->axisMin(0), 80);
    QCOMPARE(window.model()->axisMax(0), 120);
    QCOMPARE(window.model()->timeAxis()->max().toMSecsSinceEpoch(), window.model()->xOf(9000) + 10000);
    TableModelValues table(CatalogueRef::archive(source), {{0, 1}}, Mode::Archive, feed);
    // The function comes from a table that no longer exists. Its result fits this one because both
    // were made for the same parameter list.
    table.takeArchive(tableFill(source->objects));
    QCOMPARE(table.rowCount(), 10);
    QCOMPARE(table.index(9, 0).data().toString(), QString("00:00:09"));
    QCOMPARE(table.index(9, 1).data().toDouble(), 109.0);
}

void ViewsTest::chartTimeIsTableTime_data()
{
    // POSIX zone strings: no zone database needed. The sign is west of Greenwich.
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC+3") << QByteArray("MSK-3");
    QTest::newRow("UTC") << QByteArray("UTC0");
    QTest::newRow("UTC-5") << QByteArray("EST+5");
    QTest::newRow("UTC+9") << QByteArray("JST-9");
    // An offset that is not a whole number of hours: a correction made in hours alone would be 45
    // minutes off here.
    QTest::newRow("UTC+5:45") << QByteArray("NPT-5:45");
}

void ViewsTest::chartTimeIsTableTime()
{
    // The time axis labels its values in the machine's zone; it must show the model time of day
    // the table shows, wherever the machine is.
    QFETCH(QByteArray, zone);
    const QByteArray before = qgetenv("TZ");
    // qgetenv() returns an empty array both for an unset and for an empty variable, so whether it
    // was set is remembered separately.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    // The C library keeps the zone it has read; tzset() makes it read TZ again. This comes before
    // any chart is built, so that model and axis work in the new zone.
    tzset();
    // Turns an x value into text the way the axis does, in local time and with the axis' own
    // format.
    auto label = [](const ChartModel *chart, qint64 x) {
        return QDateTime::fromMSecsSinceEpoch(x).toString(chart->timeAxis()->format());
    };
    {
        LiveFeed live;
        live.sample(63000, 1);
        ChartWindow window(CatalogueRef::live(live.feed), {{0, 0}}, nullptr, Mode::Live, live.feed);
        ChartModel *chart = window.model();
        chart->liveTick();
        QCOMPARE(label(chart, chart->history(0).last().x()), TableModelValues::timeOfDay(63000));
        QCOMPARE(label(chart, chart->timeAxis()->max().toMSecsSinceEpoch()), TableModelValues::timeOfDay(73000));
        // The axis runs from 73 s back over the default minute: 73000 - 60000 = 13000.
        QCOMPARE(label(chart, chart->timeAxis()->min().toMSecsSinceEpoch()), TableModelValues::timeOfDay(13000));
    }
    {
        auto feed = fixtures::plotterFeed({}, RunState::Pause);
        auto source = std::make_shared<ArchiveSource>(feed->variant);
        source->objects = {fixtures::object("A")};
        // 01:00:00 and 02:01:03. The archive takes another path into the history than the live
        // ticks, so it is checked in each zone as well.
        source->objects[0].times = {3600000, 7263000};
        source->objects[0].values[1] = {1, 2};
        ChartWindow window(CatalogueRef::archive(source), {{0, 1}}, nullptr, Mode::Archive, feed);
        ChartModel *chart = window.model();
        chart->slotArchiveLoaded();
        QCOMPARE(label(chart, chart->history(0).first().x()), TableModelValues::timeOfDay(3600000));
        QCOMPARE(label(chart, chart->history(0).last().x()), TableModelValues::timeOfDay(7263000));
    }
    // An empty TZ means something else than no TZ, so a variable that was not set is removed again
    // instead of being set to an empty text.
    if (hadZone)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
    tzset();
}

void ViewsTest::timeLabel_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<bool>("withMs");
    QTest::addColumn<QString>("label");
    QTest::newRow("zero") << qint64(0) << false << "00:00:00";
    QTest::newRow("a time of day") << qint64(3723000) << false << "01:02:03";
    // Milliseconds appear by themselves when they are not zero; the flag adds them for round
    // values, so that the labels on one axis can all look alike.
    QTest::newRow("milliseconds shown when there are some") << qint64(500) << false << "00:00:00.500";
    QTest::newRow("milliseconds asked for") << qint64(61000) << true << "00:01:01.000";
    // The sign stands in front of the time counted from zero: 1500 ms before zero is
    // -00:00:01.500, not the end of the day before.
    QTest::newRow("before zero") << qint64(-1500) << false << "-00:00:01.500";
    QTest::newRow("a minute before zero") << qint64(-60000) << false << "-00:01:00";
    // 90000000 ms is 25 h. The hours go on past 24, where TableModelValues::timeOfDay() gives no
    // text.
    QTest::newRow("past a day") << qint64(90000000) << false << "25:00:00";
}

void ViewsTest::timeLabel()
{
    QFETCH(qint64, ms);
    QFETCH(bool, withMs);
    QFETCH(QString, label);
    QCOMPARE(ChartModel::timeLabel(ms, withMs), label);
}

void ViewsTest::chartLabelsTimesBeforeZero()
{
    // An archive that begins before model time zero: the axis says so, not "23:59:…".
    auto feed = fixtures::plotterFeed({}, RunState::Pause);
    auto source = std::make_shared<ArchiveSource>(feed->variant);
    source->objects = {fixtures::object("A")};
    // The axis ends at 2000 + 10000 = 12000 ms and starts a minute earlier, at -48000. The
    // multiples of ten seconds between them run from -40 s to 10 s, which makes six labels.
    source->objects[0].times = {-45500, -1500, 2000};
    source->objects[0].values[1] = {1, 2, 3};
    ChartWindow window(CatalogueRef::archive(source), {{0, 1}}, nullptr, Mode::Archive, feed);
    ChartModel *chart = window.model();
    chart->slotArchiveLoaded();
    // The minute up to ten seconds after the last time: labels every ten seconds.
    QCOMPARE(chart->timeLabels()->categoriesLabels(),
             QStringList({"-00:00:40", "-00:00:30", "-00:00:20", "-00:00:10", "00:00:00", "00:00:10"}));
    // The label sits at the end of its category, so that end has to be the exact x of its time.
    QCOMPARE(chart->timeLabels()->endValue("-00:00:10"), double(chart->xOf(-10000)));
    // The labels have an axis of their own beside the time axis. Unless both cover the same range,
    // the labels stand at the wrong times.
    QCOMPARE(chart->timeLabels()->min(), double(chart->timeAxis()->min().toMSecsSinceEpoch()));
    QCOMPARE(chart->timeLabels()->max(), double(chart->timeAxis()->max().toMSecsSinceEpoch()));
    // Zoomed in to two seconds: half-second steps, with their milliseconds.
    chart->timeAxis()->setRange(QDateTime::fromMSecsSinceEpoch(chart->xOf(-2000)),
                                QDateTime::fromMSecsSinceEpoch(chart->xOf(0)));
    // The labels follow the new range without a tick. Two seconds in steps of 500 ms give five
    // labels, and the whole seconds carry .000 to match their neighbours.
    QCOMPARE(chart->timeLabels()->categoriesLabels(),
             QStringList({"-00:00:02.000", "-00:00:01.500", "-00:00:01.000", "-00:00:00.500", "00:00:00.000"}));
}

// Supplies main() with the application object that widgets need. The .moc file is included below
// because a Q_OBJECT class declared in a .cpp file needs its generated code in the same file.
QTEST_MAIN(ViewsTest)
#include "tst_viewer_views.moc"

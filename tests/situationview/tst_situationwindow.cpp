// The situation window offscreen: the live feed moves the controlled object and repaints at most
// ten times a second and only while the window is shown; fit all, follow, the wheel's zoom at the
// cursor, the PNG export and its failures, the replay of the demo DD archive.

#include "FakeLiveSource.h"

#include "situation/LocalPlane.h"
#include "situation/SituationPainter.h"
#include "situationview/SituationCanvas.h"
#include "situationview/SituationWindow.h"
#include "tests/model/FakeComplex.h"
#include "tests/support/FakeState.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SmallDisk.h"

#include "contracts/HostInterface.h"
#include "model/RunController.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

using situation::EarthPoint;
using situation::GeoPoint;
using situationview::SituationWindow;

namespace {

/// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    // The filter only sees events for this widget, not for its children. Qt drops the filter by
    // itself when either object is destroyed, so the counter and the widget may go in any order.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Counts delivered paint events, not update() calls. Qt merges several pending updates
        // into one paint, so the number stands for frames drawn.
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on to the widget. True would swallow the paint, and the canvas
        // would never draw while it is being counted.
        return false;
    }
};

/// The controlled object at a geodetic point, heading north-east.
C1_PEVM_DD::kpm_pack packetAt(const GeoPoint &at, double timeS)
{
    // The braces initialise the whole packet, so parameters not set below don't carry stack
    // garbage into the model.
    C1_PEVM_DD::kpm_pack packet{};
    // The packet carries x, y, z, so the geodetic point is converted first. params[0] to params[2]
    // take the position and params[3] the heading in degrees.
    const EarthPoint e = situation::toEarth(at);
    packet.time = timeS;
    packet.params[0] = e.x;
    packet.params[1] = e.y;
    packet.params[2] = e.z;
    packet.params[3] = 45;
    packet.kpmState = 0;
    return packet;
}

TypeLib::MTM_Object modelAt(const GeoPoint &at, uint16_t number)
{
    // A catalogue entry with just a number and a position set. Tests give each entry its own
    // carriageNumber so that the models stay distinct.
    TypeLib::MTM_Object object;
    const EarthPoint e = situation::toEarth(at);
    object.carriageNumber = number;
    object.x = e.x;
    object.y = e.y;
    object.z = e.z;
    return object;
}

// The common starting point. In the live feed test it is the first position sent, and so becomes
// the origin of the plane that later positions are measured from.
const GeoPoint kField{55.745, 37.61, 300};

int controlled(const SituationWindow &window)
{
    return window.model().controlledIndex();
}

// Works through the canvas's view as it is at the call, so a result goes stale as soon as the view
// is panned, zoomed or framed again. The index must name an existing object: a negative one would
// turn into a huge size_t.
QPointF screenOf(const SituationWindow &window, int index)
{
    return window.canvas()->view().toScreen(window.model().objects()[std::size_t(index)].at);
}

// Finds the timer by its object name and gives null if no child has that name. The callers use the
// result without a check, so renaming the timer breaks them.
QTimer *frameTimer(const SituationWindow &window)
{
    return window.findChild<QTimer *>(QStringLiteral("frameTimer"));
}

} // namespace

// Each private slot is a test of its own with its own source and window. The source is declared
// before the window that holds a pointer to it, so locals are destroyed in the right order: the
// window first.
class SituationWindowTest : public QObject {
    Q_OBJECT
private slots:
    void liveFeedMovesTheControlledObjectAtMostTenFramesASecond()
    {
        FakeLiveSource source;
        SituationWindow window(&source);
        QCOMPARE(window.objectName(), QStringLiteral("SituationWindow"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Обстановка"));
        QVERIFY(!window.windowIcon().isNull());
        PaintCounter counter(window.canvas());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Showing the window is what switched the source on. Until then send() drops its packets,
        // so the feed below has to come after the window is exposed.
        QVERIFY(source.active);

        // 100 packets a second, moving north 10 m a packet, for a little over a second.
        QElapsedTimer clock;
        clock.start();
        // The paints made by showing the window are left out of the count by taking the difference
        // from here.
        const int paintsBefore = counter.paints;
        int sent = 0;
        while (clock.elapsed() < 1200) {
            source.timeMs = sent * 10;
            // Packet 100 lies 1000 / 111000 = 0.009009 degrees north, at 1.00 s. 111000 m a degree
            // is rounded: the ellipsoid has about 111337 m here, so the object really stands near
            // 1003 m. The 20 m tolerance further down takes up this difference.
            source.send(packetAt({kField.latitudeDeg + sent * 10 / 111000.0, kField.longitudeDeg, kField.heightM},
                                 sent * 0.01));
            ++sent;
            // Waiting runs the event loop. Without it neither the frame timer nor a paint event
            // would be served while packets are sent.
            QTest::qWait(10);
        }
        const qint64 elapsed = clock.elapsed();
        const int paints = counter.paints - paintsBefore;
        // A span of n whole intervals can hold n + 1 frames, since one may fall right at its
        // start. With an interval of 100 ms, 1200 ms allow 12 + 1 = 13 paints against roughly 100
        // packets.
        QVERIFY2(paints <= elapsed / SituationWindow::kFrameIntervalMs + 1,
                 qPrintable(QStringLiteral("%1 paints in %2 ms").arg(paints).arg(elapsed)));
        // The lower bound keeps the check above from passing on a canvas that doesn't paint at
        // all.
        QVERIFY2(paints >= 3, qPrintable(QStringLiteral("%1 paints in %2 ms").arg(paints).arg(elapsed)));

        const int index = controlled(window);
        QVERIFY(index >= 0);
        const situation::SituationObject &object = window.model().objects()[std::size_t(index)];
        QCOMPARE(object.name, QStringLiteral("Главный_объект"));
        QCOMPARE(object.kind, situation::ObjectKind::Controlled);
        // The origin is the first position; the last one lies (sent - 1) * 10 m north of it.
        QVERIFY2(std::abs(object.at.north - (sent - 1) * 10.0) < 20.0, qPrintable(QString::number(object.at.north)));
        // The longitude was the same in each packet, so the object must not drift sideways.
        QVERIFY(std::abs(object.at.east) < 5.0);
        QVERIFY(object.track.size() > 10);
        QTRY_COMPARE(window.model().modelTime(), source.timeMs); // at the next frame

        // Nothing moves: no frame is drawn.
        QTest::qWait(150);
        // The count is taken after a pause, so that a frame still pending from the last packet is
        // drawn first and isn't taken for an idle repaint.
        const int still = counter.paints;
        QTest::qWait(400);
        QCOMPARE(counter.paints, still);
    }

    // The complex's own source: closed, the window neither hears packets nor asks for the
    // catalogue, and its frame timer stands.
    void nothingIsFedWhileHidden()
    {
        FakeComplex complex;
        FakeState state;
        RunController run(complex, state, nullptr);
        FakeEngine engine;
        // One model in the catalogue, so the object counts below tell the catalogue's part (1)
        // from the controlled object's (1 more).
        engine.objects = {modelAt(kField, 1)};
        state.setEngine(&engine);
        situationview::ComplexLiveSource source(complex, run, state, {});
        SituationWindow window(&source);

        // Both signals are sent before the window is shown. They must leave no trace: no fetch, no
        // object and no running timer.
        emit complex.ddPacket(packetAt(kField, 1));
        emit run.loadCompleted();
        QCOMPARE(engine.fetches, 0);
        QVERIFY(window.model().objects().empty());
        QVERIFY(!frameTimer(window)->isActive());

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(engine.fetches, 1); // the catalogue as it is when the window opens
        QVERIFY(frameTimer(window)->isActive());
        emit complex.ddPacket(packetAt(kField, 1));
        // The catalogue's model plus the controlled object, which this packet brought in.
        QCOMPARE(window.model().objects().size(), std::size_t(2));
        emit run.loadCompleted(); // a new scene: its catalogue, the old tracks gone
        QCOMPARE(engine.fetches, 2);
        // Back to the catalogue's single model: the controlled object went with the old scene and
        // returns only with a new packet.
        QCOMPARE(window.model().objects().size(), std::size_t(1));

        window.close();
        // Read after closing, so a change made by the closing itself doesn't count. Comparing
        // revisions also catches a change that leaves the number of objects as it was.
        const quint64 revision = window.model().revision();
        emit complex.ddPacket(packetAt(kField, 2));
        emit run.loadCompleted();
        QCOMPARE(engine.fetches, 2);
        QCOMPARE(window.model().revision(), revision);
        QVERIFY(!frameTimer(window)->isActive());
    }

    void fitAllAndFollow()
    {
        FakeLiveSource source;
        // The models span 0.1 degree of latitude and 0.2 of longitude, about 11 km by 12.6 km.
        source.models = {modelAt({55.70, 37.50, 0}, 1), modelAt({55.80, 37.70, 0}, 2), modelAt({55.75, 37.60, 0}, 3)};
        SituationWindow window(&source);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        source.send(packetAt({55.72, 37.55, 1000}, 1));

        // Zoomed far in on one corner, then framed: every object lies inside the canvas.
        situation::ViewTransform close = window.canvas()->view();
        // At 1 m a pixel an 800 pixel canvas would cover 800 m, far less than the spread of the
        // models, so fitAll() has to change the scale to pass.
        close.metresPerPixel = 1;
        window.canvas()->setView(close);
        window.fitAll();
        const QRectF area(QPointF(0, 0), QSizeF(window.canvas()->size()));
        for (int i = 0; i < int(window.model().objects().size()); ++i)
            QVERIFY2(area.contains(screenOf(window, i)), qPrintable(window.model().objects()[std::size_t(i)].name));

        // Following: the controlled object stays at the centre as it moves.
        window.followAction()->trigger();
        QVERIFY(window.followAction()->isChecked());
        // The new position is some 6.7 km north and 6.3 km east of the last one, so a view that
        // didn't follow would be far off the centre.
        source.send(packetAt({55.78, 37.65, 1000}, 2));
        // Polled, because the view may catch up only at a later turn of the event loop.
        QTRY_VERIFY(QLineF(screenOf(window, controlled(window)), area.center()).length() < 1.0);

        // A drag pans the view away and ends the following.
        const QPoint from = area.center().toPoint();
        QTest::mousePress(window.canvas(), Qt::LeftButton, {}, from);
        // The event is built by hand so that it states the left button as held, which makes the
        // move a drag.
        QMouseEvent move(QEvent::MouseMove, from + QPoint(60, 40), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.canvas(), &move);
        QTest::mouseRelease(window.canvas(), Qt::LeftButton, {}, from + QPoint(60, 40));
        QVERIFY(!window.followAction()->isChecked());
        // The view moves pixel for pixel with the mouse. Rounding the centre for the press does no
        // harm, as only the distance between press and move counts. No packet comes in between, so
        // the object itself stands still.
        QCOMPARE(screenOf(window, controlled(window)), area.center() + QPointF(60, 40));
    }

    void wheelZoomKeepsThePointUnderTheCursor()
    {
        FakeLiveSource source;
        source.models = {modelAt({55.70, 37.50, 0}, 1), modelAt({55.80, 37.70, 0}, 2)};
        SituationWindow window(&source);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.fitAll();
        // Well off the centre on purpose: at the centre, a zoom about the middle of the canvas
        // would pass as well.
        const QPointF cursor(window.canvas()->width() * 0.8, window.canvas()->height() * 0.3);
        // First in, then out from the view already zoomed. Qt reports 120 for one notch, so the
        // deltas are 240 and -360.
        for (int notches : {2, -3}) {
            const situation::ViewTransform before = window.canvas()->view();
            const situation::LocalPoint under = before.toPlane(cursor);
            QWheelEvent wheel(cursor, QPointF(window.canvas()->mapToGlobal(cursor.toPoint())), QPoint(), QPoint(0, 120 * notches),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(window.canvas(), &wheel);
            const situation::ViewTransform after = window.canvas()->view();
            // Turning the wheel forward must make a pixel cover fewer metres, and turning it back
            // more.
            QCOMPARE(after.metresPerPixel < before.metresPerPixel, notches > 0);
            const situation::LocalPoint still = after.toPlane(cursor);
            // The tolerance comes to a thousandth of a pixel: at 20 m a pixel, 2 cm.
            QVERIFY(std::abs(still.east - under.east) < 1e-6 * before.metresPerPixel * 1000);
            QVERIFY(std::abs(still.north - under.north) < 1e-6 * before.metresPerPixel * 1000);
        }
    }

    // The cursor over an object: its parameters in a tooltip, the object drawn highlighted.
    void hoverShowsTheObjectsParameters()
    {
        FakeLiveSource source;
        source.models = {modelAt({55.70, 37.50, 0}, 1), modelAt({55.80, 37.70, 0}, 2)};
        SituationWindow window(&source);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.fitAll();
        // A little beside the object, so that hovering need not hit its exact point.
        const QPoint over = screenOf(window, 1).toPoint() + QPoint(2, 1);
        QTest::mouseMove(window.canvas(), over);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), situation::describe(window.model().objects()[1]));
        // The index is that of the model's object list, where the second catalogue entry stands at
        // 1. With nothing under the cursor it is -1.
        QCOMPARE(window.canvas()->hovered(), 1);
        QTest::mouseMove(window.canvas(), QPoint(1, 1));
        QCOMPARE(window.canvas()->hovered(), -1);
    }

    void exportWritesAPicture()
    {
        QTemporaryDir dir;
        FakeLiveSource source;
        source.models = {modelAt(kField, 1)};
        SituationWindow window(&source);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ScriptedDialogs dialogs;
        // The answers are queued before the export asks for a path, as the dialog is answered from
        // this list.
        dialogs.pathAnswers << dir.filePath(QStringLiteral("обстановка")); // no suffix: .png is added
        QVERIFY(window.exportPng());
        QImage image(dir.filePath(QStringLiteral("обстановка.png")));
        QCOMPARE(image.size(), window.canvas()->size());
        // Just the save dialog: a successful export shows no message after it.
        QCOMPARE(dialogs.calls.size(), 1);
        QCOMPARE(dialogs.calls.first().kind, QStringLiteral("save"));
    }

    void failedExportSaysWhy_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("missing folder") << QStringLiteral("missing");
        QTest::newRow("full disk") << QStringLiteral("full");
    }
    void failedExportSaysWhy()
    {
        QFETCH(QString, where);
        QTemporaryDir dir;
        testsupport::SmallDisk disk(QStringLiteral("64k"));
        // The folder in this path is never created, so the file can't be opened for writing.
        QString path = dir.filePath(QStringLiteral("нет/обстановка.png"));
        QString reason = QStringLiteral("нет");
        if (where == QLatin1String("full")) {
            // Where the small disk can't be mounted the row is skipped with the reason, not
            // failed.
            if (!disk.mounted())
                QSKIP(qPrintable(disk.why()));
            // The disk is filled before the export, so there is no room left for the picture.
            QVERIFY(disk.fill());
            path = disk.filePath(QStringLiteral("обстановка.png"));
            reason = testsupport::diskFullText();
        }
        FakeLiveSource source;
        source.models = {modelAt(kField, 1)};
        SituationWindow window(&source);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ScriptedDialogs dialogs;
        dialogs.pathAnswers << path;
        QVERIFY(!window.exportPng());
        // A failed export must not leave a partial file under the chosen name.
        QVERIFY(!QFile::exists(path));
        // The save dialog first, then the error message.
        QCOMPARE(dialogs.calls.size(), 2);
        const DialogCall &told = dialogs.calls.last();
        QCOMPARE(told.kind, QStringLiteral("message"));
        QCOMPARE(told.icon, int(QMessageBox::Critical));
        // The message must name the file in the platform's notation and say at least some 40
        // characters more than the path alone.
        QVERIFY2(told.text.contains(QDir::toNativeSeparators(path)) && told.text.size() > path.size() + 40,
                 qPrintable(told.text));
        if (where == QLatin1String("full"))
            QVERIFY2(told.text.contains(reason, Qt::CaseInsensitive), qPrintable(told.text));
        // Catches leftovers under other names too, such as a temporary file. Hidden files are not
        // listed by this filter.
        if (disk.mounted())
            QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    }

    // The demo's DD archive: the slider's middle shows the controlled object where the archive
    // has it then; played at 10x the position runs ten times as fast; live again clears it.
    void replayOfTheDemoArchive()
    {
        const QString path = QStringLiteral(ORVEX_SOURCE_DIR "/demo/campaigns/replays/day-flight.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVector<QPair<qint64, EarthPoint>> rows;
        bool data = false;
        while (!file.atEnd()) {
            const QStringList cells = QString::fromUtf8(file.readLine()).split(QLatin1Char(';'));
            if (data && cells.size() > 4) {
                auto number = [&](int i) { return QString(cells[i]).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); };
                rows.append({cells[0].toLongLong(), EarthPoint{number(1), number(2), number(3)}});
            }
            // Set after the row has been handled, so the header line itself isn't read as data and
            // rows count from the line below it.
            data = data || cells.first() == QLatin1String("Time");
        }
        QVERIFY(rows.size() > 100);

        FakeLiveSource source;
        SituationWindow window(&source);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ScriptedDialogs dialogs;
        dialogs.pathAnswers << path;
        // The spy is attached before the archive is opened, or the signal could be missed.
        QSignalSpy opened(&window, &SituationWindow::replayOpened);
        QVERIFY(window.openArchive());
        // The reading goes on in the background. This holds only because the event loop hasn't run
        // since the opening.
        QVERIFY(window.readingArchive());
        QVERIFY(!window.openArchiveFile(path)); // one at a time
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toBool(), true);
        QVERIFY(window.replaying());
        QVERIFY(!source.active); // the live feed is off while a recording plays

        auto *slider = window.findChild<QSlider *>(QStringLiteral("replaySlider"));
        QVERIFY(slider);
        slider->setValue((slider->minimum() + slider->maximum()) / 2);
        const qint64 middle = window.replayPosition();
        // The slider counts milliseconds from the first row. With a range of 0 to 60000 its middle
        // is 30000, and the position is the first row's time plus 30000.
        QCOMPARE(middle, rows.first().first + (slider->minimum() + slider->maximum()) / 2);
        // Ends as the last row not later than the middle, which relies on the rows being in time
        // order.
        EarthPoint recorded;
        for (const auto &row : rows)
            if (row.first <= middle)
                recorded = row.second;
        QCOMPARE(window.model().objects().size(), std::size_t(1));
        const situation::SituationObject &object = window.model().objects().front();
        // Converted with the model's own plane, since the object's east and north are measured
        // from that plane's origin.
        const situation::LocalPoint expected = window.model().plane().toLocal(recorded);
        QVERIFY2(std::hypot(object.at.east - expected.east, object.at.north - expected.north) < 1.0,
                 qPrintable(QStringLiteral("%1 %2 vs %3 %4").arg(object.at.east).arg(object.at.north)
                                .arg(expected.east).arg(expected.north)));
        QVERIFY(object.track.size() > 1);
        QCOMPARE(window.model().modelTime(), middle);
        // Framed on the whole recording: its last point is in the view from the start.
        const QRectF area(QPointF(0, 0), QSizeF(window.canvas()->size()));
        QVERIFY(area.contains(window.canvas()->view().toScreen(window.model().plane().toLocal(rows.last().second))));

        window.setSpeedIndex(3); // 10x
        window.setPlaying(true);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(500);
        window.setPlaying(false);
        const qint64 advanced = window.replayPosition() - middle;
        // Half a second at 10x is about 5000 ms. The lower bound allows for late timers. The upper
        // one uses the time really passed, because the wait may overrun: 510 ms allow 510 * 10 +
        // 200 = 5300.
        QVERIFY2(advanced >= 3000 && advanced <= clock.elapsed() * 10 + 200, qPrintable(QString::number(advanced)));

        window.goLive();
        QVERIFY(!window.replaying());
        QVERIFY(source.active);
        // The recording's object is gone, and nothing replaces it, as this source has an empty
        // catalogue and has sent no packet.
        QVERIFY(window.model().objects().empty());
    }

    void unreadableArchiveSaysWhy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("пусто.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("не архив\n");
        file.close();
        FakeLiveSource source;
        SituationWindow window(&source);
        window.show();
        ScriptedDialogs dialogs;
        // True means only that the reading has begun. The failure comes later, as a message, so
        // the dialogs must be scripted before this call.
        QVERIFY(window.openArchiveFile(path));
        QTRY_COMPARE(dialogs.calls.size(), 1);
        QVERIFY(dialogs.calls.first().text.contains(QDir::toNativeSeparators(path)));
        QVERIFY(!window.replaying());
        QVERIFY(source.active);
    }

    // Closed while an archive is read: the window waits for the reader and tells nobody.
    void windowGoesWhileAnArchiveIsRead()
    {
        ScriptedDialogs dialogs;
        FakeLiveSource source;
        // On the heap, so that the test can destroy it at a chosen moment, while the reader is
        // still at work.
        auto *window = new SituationWindow(&source);
        QVERIFY(window->openArchiveFile(QStringLiteral(ORVEX_SOURCE_DIR "/demo/campaigns/replays/day-flight.csv")));
        delete window;
        // Delivers whatever the reader may have queued, so that a late message would show up in
        // the check below.
        QCoreApplication::processEvents();
        QVERIFY(dialogs.calls.isEmpty());
    }

private:
    /// The engine's extension with a catalogue; counts the fetches.
    class FakeEngine : public host::IOrvexExtension {
    public:
        std::vector<TypeLib::MTM_Object> objects;
        int fetches = 0;
        int32_t AddMenuItem(QMenu *) override { return 0; }
        int32_t GetMTMObjects(int *count, std::vector<TypeLib::MTM_Object> *out) override
        {
            // Counted on each call, whatever the catalogue holds, so the tests see when the window
            // asks and not just what it gets.
            ++fetches;
            *out = objects;
            *count = int(objects.size());
            return 0;
        }
        int32_t GetRLIstructs(unsigned *count, std::vector<TypeLib::RLI> *out) override
        {
            // No targets, so the objects that reach the window come from the models and the
            // packets alone.
            out->clear();
            *count = 0;
            return 0;
        }
        int32_t SetObjectParams(const char *, double, double, double, double, double, double) override { return 0; }
    };
};

// The window is made of widgets and needs a QApplication, which this macro creates. The include
// after it is needed because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(SituationWindowTest)
#include "tst_situationwindow.moc"

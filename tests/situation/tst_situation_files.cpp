// The situation view's files: the station places beside the complex settings (round trip, a
// missing file, broken ones, a full disk) and the replay of ORVEX's DD archive and Plotter's
// archive, written by the viewer's own archive writer.

#include "SituationFixtures.h"
#include "situation/SituationReplay.h"
#include "situation/StationPlaces.h"
#include "tests/support/SmallDisk.h"
#include "viewer/ArchiveWriter.h"
#include "viewer/ViewerFeed.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace situation;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// earlier bytes is meaningful only when those bytes are known not to be empty.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate drops whatever stood at the path before. The result is true only when all bytes were
// accepted and the flush went through, so a test does not go on with half a fixture; the file is
// closed when f goes out of scope, before the caller opens the path again.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// The values are picked to be hard on an XML file: Cyrillic with guillemets, then the characters
// XML must escape (<, >, & and quotes), thirteen decimals in the coordinates, a negative latitude,
// a longitude just inside -180 and a range below one metre.
QVector<StationPlace> twoStations()
{
    return {StationPlace{QStringLiteral("РЛС «Север»"), QStringLiteral("192.168.1.10"), GeoPoint{55.7512345678901, 37.6123456789012, 145.25}, 35000},
            StationPlace{QStringLiteral("RLS <2> & \"b\""), QStringLiteral("10.0.0.2"), GeoPoint{-33.9, -179.999, 0}, 0.5}};
}

// The numbers are compared with plain !=, without a tolerance, so a save that rounds
// 55.7512345678901 to fewer digits shows up as a difference. The order counts too: station i is
// held against station i.
bool same(const QVector<StationPlace> &a, const QVector<StationPlace> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].address != b[i].address || a[i].position.latitudeDeg != b[i].position.latitudeDeg
            || a[i].position.longitudeDeg != b[i].position.longitudeDeg || a[i].position.heightM != b[i].position.heightM
            || a[i].rangeM != b[i].rangeM)
            return false;
    return true;
}

/// ORVEX's DD archive: the controlled object going north at 100 m/s from the origin, one line a
/// second from 0 to 10 s, course psi.
QByteArray ddArchive(const GeoPoint &origin)
{
    viewer::Catalogue objects{viewer::ddObject(QStringLiteral("Главный_объект"))};
    const LocalPlane plane(origin);
    QByteArray bytes = viewer::ArchiveWriter::header(objects, viewer::builtInVariant());
    const EarthPoint o = plane.toEarth(LocalPoint{});
    // An earth-centred velocity is the difference of two points: where the plane's origin lies and
    // where the point 100 m north of it lies. Subtracting o from v below takes the place out and
    // leaves the 100 m/s, turned into earth-centred axes.
    const EarthPoint v = plane.toEarth(LocalPoint{0, 100, 0});
    for (int i = 0; i <= 10; ++i) {
        const EarthPoint at = plane.toEarth(LocalPoint{0, 100.0 * i, 0});
        viewer::SceneObjectRecord &r = objects.first();
        // The lists are reset for every second, so that the record holds one time and one value
        // per column when the data line is written from it.
        r.resetLists();
        r.times.append(i * 1000);
        // The order is that of the record's first nine columns: the place, three zeros, the
        // velocity. Any further column gets 0.0 in the loop below, so no column is left without a
        // value for this time.
        const double values[9] = {at.x, at.y, at.z, 0, 0, 0, v.x - o.x, v.y - o.y, v.z - o.z};
        for (int j = 0; j < r.values.size(); ++j)
            r.values[j].append(j < 9 ? values[j] : 0.0);
        bytes += viewer::ArchiveWriter::dataLine(objects);
    }
    return bytes;
}

/// Plotter's archive: two ships; "ship" from 55.0 N going east, "boat" standing, 0.5 s apart.
QByteArray plotterArchive()
{
    // The order of these ids is the order of the ship and boat arrays below, which are appended by
    // index. Moving an id here without moving its number there would put, say, a longitude into
    // the latitude column.
    auto seven = [](const QString &name) {
        viewer::SceneObjectRecord o;
        o.name = name;
        for (const char *id : {"Lat", "Lon", "Alt", "v", "Yaw", "Pitch", "Roll"})
            o.descriptors.append({QString::fromLatin1(id), QString::fromLatin1(id), QStringLiteral("double"), QString(),
                                  QString(), -1000, 1000});
        o.resetLists();
        return o;
    };
    viewer::Catalogue objects{seven(QStringLiteral("ship")), seven(QStringLiteral("boat"))};
    QByteArray bytes = viewer::ArchiveWriter::header(objects, viewer::plotterVariant());
    for (int i = 0; i <= 20; ++i) {
        // The ship gains 0.001 degree of longitude a line: at i = 10 it is at 37.010, which
        // plotterReplay expects just after that line. Its latitude stays at exactly 55.0.
        const double ship[7] = {55.0, 37.0 + 0.001 * i, 100, 12.5, 90, 0, 0};
        const double boat[7] = {55.01, 37.0, 0, 0, 270, 0, 0};
        for (int k = 0; k < 2; ++k) {
            objects[k].resetLists();
            // Line i is stamped 1000000 + 500 * i ms, so the 21 lines run from 1000000 to 1010000.
            // The start is far from zero, which shows that the replay takes its start from the
            // archive.
            objects[k].times.append(1000000 + i * 500);
            for (int j = 0; j < 7; ++j)
                objects[k].values[j].append(k == 0 ? ship[j] : boat[j]);
        }
        bytes += viewer::ArchiveWriter::dataLine(objects);
    }
    return bytes;
}

} // namespace

// The class has no members, so the slots share nothing and can be run singly. Those that write do
// so in a temporary directory or a small disk of their own, and a slot ending in _data fills the
// rows that its namesake fetches.
class FilesTest : public QObject {
    Q_OBJECT
private slots:
    void stationsRoundTrip()
    {
        QTemporaryDir dir;
        QCOMPARE(StationPlaces::pathBeside(dir.filePath(QStringLiteral("ComplexSettings.xml"))),
                 dir.filePath(QStringLiteral("SituationStations.xml")));
        const QString path = StationPlaces::pathBeside(dir.filePath(QStringLiteral("ComplexSettings.xml")));
        StationPlaces places;
        // A missing file is an empty one.
        QVERIFY(places.load(path));
        QVERIFY(places.error().isEmpty());
        QVERIFY(places.places(QStringLiteral("Основная")).isEmpty());

        places.setPlaces(QStringLiteral("Основная"), twoStations());
        places.setPlaces(QStringLiteral("Резерв"), {twoStations().last()});
        places.setPlaces(QStringLiteral("Основная"), twoStations()); // replaces, adds no section
        QVERIFY2(places.save(path), qPrintable(places.error()));
        // A second object does the loading, so what is compared below comes from the file and not
        // from what places still holds in memory.
        StationPlaces back;
        QVERIFY2(back.load(path), qPrintable(back.error()));
        QVERIFY(same(back.places(QStringLiteral("Основная")), twoStations()));
        QVERIFY(same(back.places(QStringLiteral("Резерв")), {twoStations().last()}));
        // A configuration the file does not mention gives an empty list, not an error.
        QVERIFY(back.places(QStringLiteral("Другая")).isEmpty());
        // Three setPlaces calls name two configurations, so two sections are expected. The closing
        // tags begin with "</" and are not counted.
        QCOMPARE(read(path).count("<Configuration"), 2);
    }

    void brokenStations_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why"); // a part of the reason
        QTest::newRow("not XML") << QByteArray("<SituationStations><Configuration") << QString();
        QTest::newRow("another file") << QByteArray("<ComplexSettings/>") << QStringLiteral("ComplexSettings");
        // The "\n" after the Configuration tag puts the Station element on the second line, which
        // is the line number the reason has to quote along with the station's name.
        QTest::newRow("no latitude") << QByteArray("<SituationStations><Configuration name=\"a\">\n"
                                                   "<Station name=\"РЛС-1\" longitude=\"37\" range=\"1000\"/>"
                                                   "</Configuration></SituationStations>")
                                     << QStringLiteral("\"РЛС-1\" (строка 2)");
        QTest::newRow("range not a number") << QByteArray("<SituationStations><Configuration name=\"a\">"
                                                          "<Station name=\"b\" latitude=\"55\" longitude=\"37\" range=\"далеко\"/>"
                                                          "</Configuration></SituationStations>")
                                            << QStringLiteral("\"b\"");
        // 91 reads perfectly well as a number, so this row fails only if load also checks the
        // range of a latitude, not just its form.
        QTest::newRow("latitude beyond the pole") << QByteArray("<SituationStations><Configuration name=\"a\">"
                                                                "<Station name=\"c\" latitude=\"91\" longitude=\"37\" range=\"5\"/>"
                                                                "</Configuration></SituationStations>")
                                                  << QStringLiteral("\"c\"");
    }
    void brokenStations()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SituationStations.xml"));
        QVERIFY(write(path, content));
        StationPlaces places;
        // Filled beforehand under the name "a", the same one the broken files use, so that the
        // last check of this test shows a failed load leaving neither the old places nor the part
        // read before the error.
        places.setPlaces(QStringLiteral("a"), twoStations());
        QVERIFY(!places.load(path));
        // The message is expected to carry the path with the platform's own separators, while
        // QTemporaryDir gives it with forward slashes; hence the conversion before the search.
        QVERIFY2(places.error().contains(QDir::toNativeSeparators(path)) && places.error().contains(why),
                 qPrintable(places.error()));
        QVERIFY(places.places(QStringLiteral("a")).isEmpty());
    }

    void fullDiskKeepsTheOldFile()
    {
        testsupport::SmallDisk disk;
        // Where the small disk cannot be mounted the test is skipped with the reason, rather than
        // failed, since nothing has been learnt about StationPlaces.
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        const QString path = disk.filePath(QStringLiteral("SituationStations.xml"));
        StationPlaces places;
        places.setPlaces(QStringLiteral("Основная"), twoStations());
        QVERIFY2(places.save(path), qPrintable(places.error()));
        // Taken before the disk is filled: the failed save further down must leave exactly these
        // bytes.
        const QByteArray old = read(path);
        QVERIFY(disk.fill());
        // A further section makes the new content differ from the old, so an overwritten or
        // half-written file could not pass for the kept one.
        places.setPlaces(QStringLiteral("Резерв"), twoStations());
        QVERIFY(!places.save(path));
        QVERIFY2(places.error().contains(testsupport::noSpaceText()) || places.error().contains(testsupport::diskFullText()),
                 qPrintable(places.error()));
        QVERIFY2(places.error().contains(QDir::toNativeSeparators(path)), qPrintable(places.error()));
        QCOMPARE(read(path), old);
        // Hidden files are listed as well, so a temporary file left behind by the failed save
        // would raise the count to 3.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // the file and the filler
        QVERIFY(disk.free());
        // The same object saves again once there is room: the failure must have cost neither the
        // places in memory nor the ability to save.
        QVERIFY2(places.save(path), qPrintable(places.error()));
        StationPlaces back;
        QVERIFY(back.load(path));
        QVERIFY(same(back.places(QStringLiteral("Резерв")), twoStations()));
    }

    void ddReplay_data()
    {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("north");   // where the object stands
        QTest::addColumn<QVector<qint64>>("track");
        // Ahead of the first line there is no object at all, although the model's time still moves
        // to the moment asked for.
        QTest::newRow("before the start") << qint64(-1000) << false << 0.0 << QVector<qint64>{};
        QTest::newRow("at the start") << qint64(0) << true << 0.0 << QVector<qint64>{0};
        // The object stands where the last line at or before the moment put it, without
        // interpolation: at 5500 ms that is 500 m, not 550. The track reaches back 3 s, to 2500,
        // so 3000 is its oldest point.
        QTest::newRow("between lines") << qint64(5500) << true << 500.0 << QVector<qint64>{3000, 4000, 5000};
        QTest::newRow("at the end") << qint64(10000) << true << 1000.0 << QVector<qint64>{7000, 8000, 9000, 10000};
        QTest::newRow("a moment after") << qint64(12000) << true << 1000.0 << QVector<qint64>{9000, 10000};
        // By 60000 ms the 3 s window starts at 57000, past the last line, so the track has run
        // empty; the object itself stays at its last place.
        QTest::newRow("long after") << qint64(60000) << true << 1000.0 << QVector<qint64>{};
    }
    void ddReplay()
    {
        QFETCH(qint64, at);
        QFETCH(bool, present);
        QFETCH(double, north);
        QFETCH(QVector<qint64>, track);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("flight.csv"));
        QVERIFY(write(path, ddArchive(fixtures::kMoscow)));
        SituationReplay replay;
        QVERIFY2(replay.open(path), qPrintable(replay.error()));
        QCOMPARE(replay.objectNames(), QStringList{QStringLiteral("Главный_объект")});
        QCOMPARE(replay.startMs(), qint64(0));
        QCOMPARE(replay.endMs(), qint64(10000));

        SituationModel model;
        model.setTrackMinutes(3.0 / 60); // 3 s behind the moment
        // Playing forward to the moment, then jumping there afresh, give the same picture.
        for (qint64 t = -2000; t <= at; t += 700)
            replay.applyAt(t, model);
        replay.applyAt(at, model);
        QCOMPARE(model.modelTime(), at);
        QCOMPARE(model.controlledIndex() >= 0, present);
        if (!present)
            return;
        // The plane stands on the first recorded place.
        QVERIFY(std::abs(model.plane().origin().latitudeDeg - fixtures::kMoscow.latitudeDeg) < 1e-6);
        const SituationObject &o = model.objects()[std::size_t(model.controlledIndex())];
        QCOMPARE(o.kind, ObjectKind::Controlled);
        QVERIFY2(std::abs(o.at.north - north) < 0.01 && std::abs(o.at.east) < 0.01, qPrintable(QString::number(o.at.north)));
        QVERIFY(std::abs(o.speed - 100) < 0.01);
        // QCOMPARE tolerates a relative error in doubles, and relative to 0.0 that is none, so the
        // heading has to come out as an exact zero.
        QCOMPARE(o.headingDeg, 0.0);
        QVector<qint64> times;
        for (const TrackPoint &p : o.track)
            times << p.timeMs;
        QCOMPARE(times, track);
    }

    void playingOnKeepsTheTrack()
    {
        // Forward, the track carries on (what the painter keeps of it stays good); back, it is
        // made anew.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("flight.csv"));
        QVERIFY(write(path, ddArchive(fixtures::kMoscow)));
        SituationReplay replay;
        QVERIFY(replay.open(path));
        SituationModel model;
        model.setTrackMinutes(3.0 / 60);
        // The objects are looked up again on each call, so the list shows the track as the latest
        // applyAt left it.
        auto times = [&] {
            QVector<qint64> v;
            for (const TrackPoint &p : model.objects().front().track)
                v << p.timeMs;
            return v;
        };
        replay.applyAt(3000, model);
        // The epoch tells a track that was merely extended from one that was rebuilt: it must hold
        // through the forward calls and change on the jump back.
        const quint64 epoch = model.objects().front().trackEpoch;
        replay.applyAt(3500, model);
        // One call passes over the lines at 4000, 5000 and 6000, and all three must reach the
        // track, not just the latest.
        replay.applyAt(6000, model);
        QCOMPARE(model.objects().front().trackEpoch, epoch);
        QCOMPARE(times(), (QVector<qint64>{3000, 4000, 5000, 6000}));
        replay.applyAt(2000, model);
        QVERIFY(model.objects().front().trackEpoch != epoch);
        QCOMPARE(times(), (QVector<qint64>{0, 1000, 2000}));
        // The rebuilt track belongs to the same object; going back must not add a second one
        // beside it.
        QCOMPARE(int(model.objects().size()), 1);
    }

    void demoFlight()
    {
        // The demo complex's recorded flight: ORVEX's DD archive, over the day polygon.
        SituationReplay replay;
        // ORVEX_SOURCE_DIR is joined to the path as a string literal at compile time, so this test
        // reads the source tree and fails with the replay's own error when the file is not there.
        QVERIFY2(replay.open(QStringLiteral(ORVEX_SOURCE_DIR "/demo/campaigns/replays/day-flight.csv")), qPrintable(replay.error()));
        QCOMPARE(replay.tracks().size(), 1);
        QCOMPARE(replay.tracks().first().kind, ObjectKind::Controlled);
        QVERIFY(replay.endMs() > replay.startMs());
        SituationModel model;
        replay.applyAt(replay.endMs(), model);
        const SituationObject &o = model.objects().front();
        QVERIFY2(std::abs(o.geo.latitudeDeg - 55.745) < 0.5 && std::abs(o.geo.longitudeDeg - 37.61) < 0.5,
                 qPrintable(QStringLiteral("%1 %2").arg(o.geo.latitudeDeg).arg(o.geo.longitudeDeg)));
        // The track length is not set here, so this holds for the model's default length.
        QVERIFY(o.track.size() > 100);
    }

    void plotterReplay()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plotter.csv"));
        QVERIFY(write(path, plotterArchive()));
        SituationReplay replay;
        QVERIFY2(replay.open(path), qPrintable(replay.error()));
        QCOMPARE(replay.objectNames(), (QStringList{QStringLiteral("ship"), QStringLiteral("boat")}));
        QCOMPARE(replay.startMs(), qint64(1000000));
        QCOMPARE(replay.endMs(), qint64(1010000));
        // Every line kept, not the chart's one in twenty.
        QCOMPARE(replay.tracks().first().timesMs.size(), 21);

        SituationModel model;
        model.setTrackMinutes(1);
        replay.applyAt(1005200, model);
        const SituationObject &ship = model.objects()[std::size_t(model.indexOf(QStringLiteral("ship")))];
        QCOMPARE(ship.kind, ObjectKind::Model);
        QCOMPARE(ship.geo.latitudeDeg, 55.0);
        QVERIFY(std::abs(ship.geo.longitudeDeg - 37.010) < 1e-9);
        QCOMPARE(ship.geo.heightM, 100.0);
        QCOMPARE(ship.speed, 12.5);
        QCOMPARE(ship.headingDeg, 90.0);
        QCOMPARE(int(ship.track.size()), 11);
        // 0.01 degree of longitude east of the first place, on a plane standing there.
        QVERIFY(ship.at.east > 630 && ship.at.east < 645 && std::abs(ship.at.north) < 1);
        const SituationObject &boat = model.objects()[std::size_t(model.indexOf(QStringLiteral("boat")))];
        QCOMPARE(boat.headingDeg, 270.0);
        // The boat is 0.01 degree north of the ship, about 1113 m, and is measured on the plane
        // that stands on the ship's first place: both objects share one plane.
        QVERIFY(boat.at.north > 1100);
    }

    void badArchives_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not an archive") << QByteArray("hello\r\nworld;;;\r\n");
        // The cut falls just before the line break that leads to the first data line, so the
        // content is a complete header with nothing to replay after it.
        QTest::newRow("a header and no lines") << plotterArchive().left(plotterArchive().indexOf("\r\n1000000;"));
    }
    void badArchives()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.csv"));
        QVERIFY(write(path, content));
        SituationReplay replay;
        QVERIFY(!replay.open(path));
        QVERIFY(!replay.error().isEmpty());
        QVERIFY(replay.isEmpty());
        SituationModel model;
        // Applying a replay that failed to open must be harmless: it puts no object into the
        // model.
        replay.applyAt(0, model);
        QVERIFY(model.objects().empty());
    }
};

// The files and the replay need no window system, so a core application is enough. The class is
// declared in this .cpp, which is why the generated .moc has to be included after it.
QTEST_GUILESS_MAIN(FilesTest)
#include "tst_situation_files.moc"

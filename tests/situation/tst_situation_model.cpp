// The situation model: the catalogue's names, the plane's origin, the tracks' length and bound,
// model time going back, the controlled object from the DD packets.

#include "SituationFixtures.h"
#include "situation/SituationModel.h"

#include <QtTest>

#include <cmath>

using namespace situation;

namespace {

// The pointer leads into the model's own list of objects, so use it before the next call that
// changes the model. An unknown name gives null.
const SituationObject *find(const SituationModel &model, const QString &name)
{
    const int i = model.indexOf(name);
    return i < 0 ? nullptr : &model.objects()[std::size_t(i)];
}

} // namespace

// Each slot builds its own SituationModel and no state is kept in the class, so the order of the
// slots does not matter.
class ModelTest : public QObject {
    Q_OBJECT
private slots:
    void catalogueNames()
    {
        // These are named locals because fixtures::model is given their addresses; they have to
        // live at least until setCatalogue has run.
        const std::string ship = "C:\\Models\\Sea\\ship.3ds";
        const std::string boat = "models/boat.v2.flt";
        const std::string empty;
        SituationModel model;
        model.setCatalogue({fixtures::model(&ship, 3, fixtures::offset(fixtures::kMoscow, 0, 0)),
                            fixtures::model(&boat, 1, fixtures::offset(fixtures::kMoscow, 100, 0)),
                            fixtures::model(&empty, 2, fixtures::offset(fixtures::kMoscow, 200, 0)),
                            fixtures::model(nullptr, 4, fixtures::offset(fixtures::kMoscow, 300, 0)),
                            fixtures::model(&ship, 3, fixtures::offset(fixtures::kMoscow, 400, 0))},
                           {fixtures::target(5, fixtures::offset(fixtures::kMoscow, 0, 500), 75)});
        QStringList names;
        for (const SituationObject &o : model.objects())
            names << o.name;
        // The folder goes with either kind of slash, and of the suffixes just the last one:
        // "models/boat.v2.flt" becomes "boat.v2". An empty and a null name both fall back to the
        // general word, and a repeated name gets " (2)", so that looking up by name stays
        // unambiguous. The models come first, then the targets.
        QCOMPARE(names, QStringList({QStringLiteral("ship №3"), QStringLiteral("boat.v2 №1"), QStringLiteral("Объект №2"),
                                     QStringLiteral("Объект №4"), QStringLiteral("ship №3 (2)"), QStringLiteral("РЛИ №5")}));
        const SituationObject *t = find(model, QStringLiteral("РЛИ №5"));
        QVERIFY(t);
        QCOMPARE(t->kind, ObjectKind::RadarTarget);
        QCOMPARE(t->number, 5);
        QCOMPARE(t->radiusM, 75.0);
        // The end time and the flag below are what fixtures::target fills in by itself; the call
        // above passes just the number, the place and the radius.
        QCOMPARE(t->endTimeS, 600.0);
        QVERIFY(t->allIc);
        QCOMPARE(find(model, QStringLiteral("boat.v2 №1"))->kind, ObjectKind::Model);
    }

    void origin()
    {
        // The first catalogue's centre on the ellipsoid, kept by later catalogues and positions.
        SituationModel model;
        // The three places balance around kMoscow: the eastings -2000, 2000 and 0 and the
        // northings 0, 1000 and -1000 each sum to zero. The target has to be counted in, since the
        // two models alone would put the centre 500 m further north.
        model.setCatalogue({fixtures::model(nullptr, 1, fixtures::offset(fixtures::kMoscow, -2000, 0, 300)),
                            fixtures::model(nullptr, 2, fixtures::offset(fixtures::kMoscow, 2000, 1000, 300))},
                           {fixtures::target(1, fixtures::offset(fixtures::kMoscow, 0, -1000, 300))});
        QVERIFY(model.hasOrigin());
        const LocalPoint centre = LocalPlane(fixtures::kMoscow).toLocal(model.plane().origin());
        QVERIFY2(std::abs(centre.east) < 1 && std::abs(centre.north) < 1, qPrintable(QString::number(centre.east)));
        // All three places are 300 m up, yet the origin takes none of that height.
        QCOMPARE(model.plane().origin().heightM, 0.0);
        const GeoPoint first = model.plane().origin();
        // A catalogue 50 km off and a position on another continent both come after the origin is
        // set. Had either moved it, everything already converted to plane coordinates would be
        // measured from a different point.
        model.setCatalogue({fixtures::model(nullptr, 1, fixtures::offset(fixtures::kMoscow, 50000, 0))}, {});
        model.place(QStringLiteral("far"), ObjectKind::Model, GeoPoint{10, 10, 0}, 0);
        QCOMPARE(model.plane().origin().latitudeDeg, first.latitudeDeg);
        QCOMPARE(model.plane().origin().longitudeDeg, first.longitudeDeg);
        const LocalPoint at = find(model, QStringLiteral("Объект №1"))->at;
        QVERIFY(std::abs(at.east - 50000) < 1 && std::abs(at.north) < 1);

        // Cleared, the first position to arrive sets it, at the ellipsoid's surface.
        model.clear();
        QVERIFY(!model.hasOrigin());
        QVERIFY(model.objects().empty());
        model.place(QStringLiteral("first"), ObjectKind::Model, GeoPoint{59.93, 30.3, 1500}, 0);
        QCOMPARE(model.plane().origin().latitudeDeg, 59.93);
        QCOMPARE(model.plane().origin().heightM, 0.0);
        // The origin lies at the surface below the object, so the object is at 0, 0 with its whole
        // height of 1500 m in up.
        const LocalPoint p = model.objects().front().at;
        QVERIFY(std::abs(p.east) < 1e-6 && std::abs(p.north) < 1e-6 && std::abs(p.up - 1500) < 1e-6);
    }

    void catalogueKeepsTracks()
    {
        SituationModel model;
        // The time is set before each catalogue because a catalogue's places carry none of their
        // own: the track points take the model's time.
        model.setModelTime(0);
        model.setCatalogue({fixtures::model(nullptr, 1, fixtures::offset(fixtures::kMoscow, 0, 0))},
                           {fixtures::target(7, fixtures::offset(fixtures::kMoscow, 0, 100))});
        // This object comes from a packet and is in neither catalogue, so the second catalogue
        // must leave it alone although it drops the target that is missing from it.
        model.placeControlled(QStringLiteral("Изделие"), fixtures::packet(0, fixtures::offset(fixtures::kMoscow, 10, 10), 0, {0, 0, 0}));
        model.setModelTime(10000);
        // The object went 100 m north in 10 s; the target left the scene.
        model.setCatalogue({fixtures::model(nullptr, 1, fixtures::offset(fixtures::kMoscow, 0, 100))}, {});
        QCOMPARE(int(model.objects().size()), 2);
        QVERIFY(!find(model, QStringLiteral("РЛИ №7")));
        const SituationObject *o = find(model, QStringLiteral("Объект №1"));
        QCOMPARE(int(o->track.size()), 2);
        // The catalogue gives no speed; it follows from the two track points: 100 m in 10 s make
        // 10 m/s.
        QVERIFY(std::abs(o->speed - 10.0) < 0.01);
        // A course of north may come out as a hair above 0 or a hair below 360. std::remainder
        // folds 359.99 to -0.01, so both count as close to zero.
        QVERIFY(std::abs(std::remainder(o->headingDeg, 360.0)) < 0.1);
        QVERIFY(model.controlledIndex() >= 0);
        QCOMPARE(model.objects()[std::size_t(model.controlledIndex())].name, QStringLiteral("Изделие"));
    }

    void trackLength_data()
    {
        QTest::addColumn<double>("minutes");
        QTest::addColumn<int>("hertz");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("expected"); // points kept; 0: bounded by kMaxTrackPoints only
        // 60 s at 10 Hz are 600 steps and 601 points, as the points at both ends of the window are
        // kept. In the same way 5 min give 3001, and 30 s at 1 Hz give 31.
        QTest::newRow("1 min at 10 Hz over 3 min") << 1.0 << 10 << 180 << 601;
        QTest::newRow("5 min at 10 Hz over 6 min") << 5.0 << 10 << 360 << 3001;
        // Unthinned, this row would keep 60001 points, so it is the one that exercises the bound.
        QTest::newRow("10 min at 100 Hz over 12 min") << 10.0 << 100 << 720 << 0;
        QTest::newRow("half a minute at 1 Hz") << 0.5 << 1 << 100 << 31;
        QTest::newRow("no track") << 0.0 << 10 << 10 << 1;
    }
    void trackLength()
    {
        QFETCH(double, minutes);
        QFETCH(int, hertz);
        QFETCH(int, seconds);
        QFETCH(int, expected);
        SituationModel model;
        model.setTrackMinutes(minutes);
        // The division is exact for the rates used, 1, 10 and 100 Hz, so the points are evenly
        // spaced and the last falls on the full number of seconds.
        const qint64 step = 1000 / hertz;
        qint64 t = 0;
        for (int i = 0; i <= seconds * hertz; ++i, t += step)
            model.place(QStringLiteral("m"), ObjectKind::Model, fixtures::offset(fixtures::kMoscow, double(i), 0), t);
        // The loop header has already moved t one step past the last placed point, so that step is
        // taken back.
        const qint64 last = t - step;
        const SituationObject &o = model.objects().front();
        // With a length of zero the object is still there but has no track, and the checks of
        // front() and back() below would have nothing to read.
        if (minutes == 0) {
            QVERIFY(o.track.empty());
            return;
        }
        if (expected > 0)
            QCOMPARE(int(o.track.size()), expected);
        QVERIFY2(int(o.track.size()) <= kMaxTrackPoints + 2, qPrintable(QString::number(o.track.size())));
        // Thinning must not drop the newest point: the track has to end where the object stands
        // now, otherwise the drawn line would stop short of the symbol.
        QCOMPARE(o.track.back().timeMs, last);
        QVERIFY(std::abs(o.track.back().at.east - o.at.east) < 1e-9);
        QVERIFY(o.track.front().timeMs >= last - qint64(minutes * 60000));
        // Thinned evenly: no gap wider than twice the thinning step, the whole length covered.
        const qint64 spacing = std::max<qint64>(step, qint64(minutes * 60000) / kMaxTrackPoints);
        QVERIFY(o.track.front().timeMs <= last - qint64(minutes * 60000) + 2 * spacing);
        for (std::size_t i = 1; i < o.track.size(); ++i)
            QVERIFY(o.track[i].timeMs - o.track[i - 1].timeMs <= 2 * spacing);
    }

    void timeGoingBackStartsAfresh()
    {
        SituationModel model;
        for (qint64 t : {10000, 11000, 12000})
            model.place(QStringLiteral("m"), ObjectKind::Model, fixtures::offset(fixtures::kMoscow, double(t), 0), t);
        QCOMPARE(int(model.objects().front().track.size()), 3);
        // 5000 lies before the 12000 already reached, so the three earlier points would be in the
        // future; the track must start again with this point alone.
        model.place(QStringLiteral("m"), ObjectKind::Model, fixtures::offset(fixtures::kMoscow, 5, 0), 5000);
        const auto &track = model.objects().front().track;
        QCOMPARE(int(track.size()), 1);
        QCOMPARE(track.front().timeMs, qint64(5000));
        // The same moment again replaces its point instead of adding one.
        model.place(QStringLiteral("m"), ObjectKind::Model, fixtures::offset(fixtures::kMoscow, 6, 0), 5000);
        QCOMPARE(int(model.objects().front().track.size()), 1);
        QVERIFY(std::abs(model.objects().front().track.front().at.east - model.objects().front().at.east) < 1e-9);
        // The expected place is converted here from the 6 m position itself. Comparing the track
        // with the object alone would also pass if both had stayed at the 5 m of the call before.
        QVERIFY(std::abs(model.objects().front().track.front().at.east
                         - model.plane().toLocal(fixtures::offset(fixtures::kMoscow, 6, 0)).east) < 1e-6);
    }

    void controlledFromPackets()
    {
        SituationModel model;
        model.setOrigin(fixtures::kMoscow);
        // 100 m/s north-east over the ground and 20 m/s climbing, in earth-centred terms.
        const LocalPlane here(fixtures::kMoscow);
        const EarthPoint o = here.toEarth(LocalPoint{});
        // 100 / sqrt(2) = 70.71 m/s each way make 100 m/s over the ground. With the 20 m/s climb
        // the full velocity would be 101.98, so the check of the speed within 0.05 shows that the
        // climb is left out.
        const EarthPoint v = here.toEarth(LocalPoint{100 / std::sqrt(2.0), 100 / std::sqrt(2.0), 20});
        const double velocity[3] = {v.x - o.x, v.y - o.y, v.z - o.z};
        const quint64 before = model.revision();
        // The packet's time is in seconds and becomes 12500 ms in the model. The heading of 405 is
        // more than a full turn and has to come out as 405 - 360 = 45.
        model.placeControlled(QStringLiteral("Изделие"), fixtures::packet(12.5, fixtures::offset(fixtures::kMoscow, 300, -200, 1000), 405, velocity));
        // Readers can tell from the revision that something changed, so placing an object has to
        // move it.
        QVERIFY(model.revision() != before);
        QCOMPARE(model.controlledIndex(), 0);
        const SituationObject &c = model.objects().front();
        QCOMPARE(c.kind, ObjectKind::Controlled);
        QCOMPARE(c.name, QStringLiteral("Изделие"));
        QVERIFY2(std::abs(c.speed - 100) < 0.05, qPrintable(QString::number(c.speed)));
        QCOMPARE(c.headingDeg, 45.0);
        QVERIFY(std::abs(c.at.east - 300) < 0.01 && std::abs(c.at.north + 200) < 0.01 && std::abs(c.at.up - 1000) < 0.01);
        QVERIFY(std::abs(c.geo.heightM - 1000) < 1);
        QCOMPARE(model.modelTime(), qint64(12500));
        QCOMPARE(c.track.back().timeMs, qint64(12500));

        // A packet whose time or position is no number says nothing.
        const double nan = std::nan("");
        model.placeControlled(QStringLiteral("Изделие"), fixtures::packet(nan, fixtures::offset(fixtures::kMoscow, 0, 0), 0, velocity));
        // The time 13 is a good number here and only the place is not. The model's time must still
        // stay at 12500: a packet is taken as a whole or not at all.
        model.placeControlled(QStringLiteral("Изделие"), fixtures::packet(13, EarthPoint{nan, 0, 0}, 0, velocity));
        QCOMPARE(model.modelTime(), qint64(12500));
        QCOMPARE(int(model.objects().front().track.size()), 1);
    }
};

// The model is checked without painting, so no GUI application is started.
QTEST_GUILESS_MAIN(ModelTest)
#include "tst_situation_model.moc"

// The engine stand-in on its own: the IC scene it reads, the converter, the background load with
// its events, lookups by class id and name, and the fields it publishes on every tick.

#include "platform/engine/CallLog.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Geodesy.h"
#include "platform/engine/IcScene.h"
#include "platform/engine/TellurnEngine.h"
#include "tests/support/HostDouble.h"
#include "tests/support/SmallDisk.h"
#include "contracts/PlotterFields.h"
#include "contracts/SharedFieldNames.h"

#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <atomic>

using namespace tellurn;
using namespace tellurn::engine;

namespace {
// Subscribe takes plain function pointers, so the counters live outside the test class. They are
// atomic because the load that raises the events runs in the background while the tests read them.
std::atomic<int> g_preLoad{0};
std::atomic<int> g_loaded{0};
std::atomic<int> g_unloaded{0};
void onPreLoad() { ++g_preLoad; }
void onLoaded() { ++g_loaded; }
void onUnloaded() { ++g_unloaded; }

QString demoIc(const char *name)
{
    return QStringLiteral(ORVEX_SOURCE_DIR "/demo/project/IC/") + QLatin1String(name);
}

// The lookups take names in the system's 8-bit encoding. The returned array is a temporary that
// lives to the end of the full expression, long enough for the call it is passed to.
QByteArray local(const QString &s)
{
    return s.toLocal8Bit();
}

// Decodes a fixed-width text field; textLength is given the capacity so that the padding after the
// name does not become part of the string.
QString fromCp1251(const char *bytes, int capacity)
{
    return QTextCodec::codecForName("Windows-1251")
        ->toUnicode(bytes, int(records::textLength(bytes, std::size_t(capacity))));
}
} // namespace

// All tests share the one engine instance, the call log and the host log, so init puts them back
// to a known state before each. Loads run in the background: a test starts one, waits for the
// loaded counter to reach the number it expects, and only then looks at the scene.
class TestEngine : public QObject {
    Q_OBJECT

private:
    hostdouble::LogDouble m_log;
    QTemporaryDir m_dir;

    // The file object closes when it goes out of scope, so the bytes are on disk before the caller
    // hands the path to a load.
    QString writeIc(const char *name, const QByteArray &xml)
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(xml);
        return path;
    }

    // Load takes no path, so the initial condition has to be set first. The call returns before
    // the scene is there; callers wait for g_loaded or, for a bad file, for the log.
    void load(const QString &path)
    {
        BstrHolder bstr(allocBstr(path.toStdU16String()));
        engineInstance().SetInitialCondition(bstr.get());
        engineInstance().Load();
    }

private slots:
    void initTestCase()
    {
        // The short loading time is set once for the whole class and keeps the waits brief. The
        // ready message is looked for only after the second call, whose null key and value follow
        // the settings.
        HostProvider_Configure("LoadingMs", "50", &m_log);
        HostProvider_Configure(nullptr, nullptr, &m_log);
        QVERIFY(m_log.contains(QStringLiteral("[Tellurn] Движок готов, время загрузки сцены 50 мс")));
    }

    void init()
    {
        // The reset comes before the logs and counters are cleared, so nothing it raises or writes
        // is counted in the coming test.
        engineInstance().reset();
        callLogClear();
        m_log.clear();
        g_preLoad = g_loaded = g_unloaded = 0;
        int32_t cookie = 0;
        // Subscribing before every test does no harm even where a subscription still stands: an
        // equal one is not called twice. The cookies are not kept because nothing here
        // unsubscribes.
        engineInstance().Subscribe(&onPreLoad, kEventBeforeLoading, kSubscribeKind, &cookie);
        engineInstance().Subscribe(&onLoaded, kEventLoaded, kSubscribeKind, &cookie);
        engineInstance().Subscribe(&onUnloaded, kEventObjectUnloaded, kSubscribeKind, &cookie);
    }

    void readsTheDemoScene()
    {
        IcScene scene;
        QString error;
        QVERIFY2(readIcScene(demoIc("Polygon_day.xml"), scene, &error), qPrintable(error));
        QCOMPARE(scene.objects.size(), 5);
        const IcSceneObject &main = scene.objects[0];
        QCOMPARE(main.name, QStringLiteral("Главный_объект"));
        QCOMPARE(main.number, quint16(1));
        // Type 1 holds latitude, longitude and altitude; type 0, as the lighthouse below has it,
        // holds geocentric metres.
        QCOMPARE(main.coordinates.type, 1);
        QCOMPARE(main.coordinates.latitude, 55.7512);
        QCOMPARE(main.lods, QStringList{QStringLiteral("models/glavny.mtm")});
        QCOMPARE(scene.objects[1].lods.size(), 2);
        const IcSceneObject &lighthouse = scene.objects[2];
        QCOMPARE(lighthouse.coordinates.type, 0);
        // Near latitude 55.75 the geocentric z is about 6,350,000 m times sin 55.75°, or 0.8266,
        // which gives roughly 5,249,000 m: the same area as the main object.
        QCOMPARE(lighthouse.coordinates.z, 5249000.0);
        QVERIFY(lighthouse.rli.present);
        QCOMPARE(lighthouse.rli.radius, 150.0);
        QVERIFY(lighthouse.rli.allIc);
        QCOMPARE(lighthouse.rli.imitatorNumber, quint16(1));
        QVERIFY(!scene.objects[3].rli.present);
        QCOMPARE(scene.channels.size(), 2);
        QCOMPARE(scene.channels[1].z, 1.5);
        QCOMPARE(scene.channels[1].yaw, 15.0);
        QCOMPARE(scene.channels[1].observer, QStringLiteral("Наблюдатель_2"));
        QCOMPARE(scene.observers.size(), 2);
        QCOMPARE(scene.observers[0].lookAt, QStringLiteral("Главный_объект"));
        // The field is a float, so the literal must be one too, or QCOMPARE does not compile; 12.5
        // is exact in binary.
        QCOMPARE(scene.timeOfDay, 12.5f);
        QVERIFY(!scene.xorProtocolActive);
    }

    void readsNestedItemsAndDefaults()
    {
        // The editor saves scene objects nested in their scene and, for other suffixes, channels
        // nested in their windows; a repeated name counts once; a missing number counts from 1.
        IcScene scene;
        // Channel A appears three times: inside a window, on its own, and as a reference by RefTo.
        // The objects are nested in a scene, the first without a number and both without
        // coordinates.
        QVERIFY(parseIcScene("<R><Pipeline><Window><Channel ItemHeader=\"A\"/></Window></Pipeline>"
                             "<Channel ItemHeader=\"A\"/><Channel RefTo=\"Channel::A\"/>"
                             "<Scene><SceneObject ItemHeader=\"o1\"/><SceneObject ItemHeader=\"o2\">"
                             "<Number>9</Number></SceneObject></Scene>"
                             "<IsXorProtocolActive>true</IsXorProtocolActive></R>",
                             scene, nullptr));
        QCOMPARE(scene.channels.size(), 1);
        QCOMPARE(scene.objects.size(), 2);
        // The first object has no number and gets its place counted from 1; the second keeps its
        // written 9.
        QCOMPARE(scene.objects[0].number, quint16(1));
        QCOMPARE(scene.objects[1].number, quint16(9));
        // An object without coordinates gets type 1, the same default that a type unfit for int
        // falls back to.
        QCOMPARE(scene.objects[0].coordinates.type, 1);
        QVERIFY(scene.xorProtocolActive);
        QString error;
        // The closing tag does not match the open element, so the text is not well-formed; the
        // parser must return false and also say why.
        QVERIFY(!parseIcScene("<R><unclosed></R>", scene, &error));
        QVERIFY(!error.isEmpty());
    }

    // A hand-edited type that is no int (NaN, beyond int's range) reads as the default.
    void coordinatesType_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("type");
        QTest::newRow("0") << QByteArray("0") << 0;
        // A whole number other than 0 and 1 is kept as written; the default is only for what does
        // not fit an int.
        QTest::newRow("2") << QByteArray("2") << 2;
        // Converting a double outside int's range is undefined in C++, so the range has to be
        // checked before the cast. The lower limit is about -2.147e9, which puts the next row's
        // -3e9 outside too.
        QTest::newRow("1e20") << QByteArray("1e20") << 1;
        QTest::newRow("-3e9") << QByteArray("-3e9") << 1;
        QTest::newRow("nan") << QByteArray("nan") << 1;
    }

    void coordinatesType()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, type);
        IcScene scene;
        QVERIFY(parseIcScene("<R><SceneObject ItemHeader=\"o\"><Coordinates><CoordinatesType>" + text
                                 + "</CoordinatesType></Coordinates></SceneObject></R>",
                             scene, nullptr));
        QCOMPARE(scene.objects.size(), 1);
        QCOMPARE(scene.objects[0].coordinates.type, type);
    }

    void converterOnWgs84_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("alt");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("z");
        // On the equator at Greenwich x is the WGS84 semi-major axis itself. In the next row 90 E
        // turns it onto y and the altitude adds 1000 m.
        QTest::newRow("equator, Greenwich") << 0.0 << 0.0 << 0.0 << 6378137.0 << 0.0 << 0.0;
        QTest::newRow("equator, 90 E, 1000 m") << 0.0 << 90.0 << 1000.0 << 0.0 << 6379137.0 << 0.0;
        QTest::newRow("north pole") << 90.0 << 0.0 << 0.0 << 0.0 << 0.0 << 6356752.314245;
        // At 45° the radius of curvature N is about 6,388,838 m. x and y are each N times cos 45°
        // times cos 45°, so N / 2 = 3,194,419 m; z is smaller than N sin 45° by the factor 1 - e².
        QTest::newRow("45 N 45 E") << 45.0 << 45.0 << 0.0 << 3194419.145061 << 3194419.145061
                                   << 4487348.408866;
    }

    void converterOnWgs84()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, alt);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, z);
        // The provider hands out an untyped pointer, so the cast must name exactly the interface
        // whose id was asked for.
        auto *converter = static_cast<IConverter *>(
            HostProvider_GetInterface(kIConverterId, kConverterClass, kConverterInstance));
        QVERIFY(converter);
        double ox = 0, oy = 0, oz = 0;
        // Preset to the opposite of what is expected, so the check fails if the converter does not
        // write its result.
        VARIANT_BOOL ok = VARIANT_FALSE;
        converter->SphericalToCartesian(lat, lon, alt, &ox, &oy, &oz, VARIANT_TRUE, &ok);
        QCOMPARE(ok, VARIANT_TRUE);
        // Agreement to a millimetre. The way back is held to 1e-9 degrees, about 0.1 mm on the
        // ground.
        QVERIFY(std::fabs(ox - x) < 1e-3 && std::fabs(oy - y) < 1e-3 && std::fabs(oz - z) < 1e-3);
        const Geodetic back = cartesianToGeodetic({ox, oy, oz});
        QVERIFY(std::fabs(back.latitude - lat) < 1e-9);
        QVERIFY(std::fabs(back.altitude - alt) < 1e-6);
        // At a pole every longitude names the same point, so the one that comes back says nothing.
        if (std::fabs(lat) < 90)
            QVERIFY(std::fabs(back.longitude - lon) < 1e-9);
        // The same point in radians.
        converter->SphericalToCartesian(lat * M_PI / 180, lon * M_PI / 180, alt, &ox, &oy, &oz,
                                        VARIANT_FALSE, &ok);
        QCOMPARE(ok, VARIANT_TRUE);
        QVERIFY(std::fabs(ox - x) < 1e-3 && std::fabs(oz - z) < 1e-3);
    }

    void converterRefusesImpossiblePoints()
    {
        Converter converter;
        // Marker values: a refused conversion has to leave the outputs as they were, which the
        // check for 7 shows.
        double x = 7, y = 7, z = 7;
        VARIANT_BOOL ok = VARIANT_TRUE;
        converter.SphericalToCartesian(91, 0, 0, &x, &y, &z, VARIANT_TRUE, &ok);
        QCOMPARE(ok, VARIANT_FALSE);
        QCOMPARE(x, 7.0);
        // NaN makes every ordered comparison false, so a test such as latitude > 90 alone would
        // let it through.
        converter.SphericalToCartesian(std::nan(""), 0, 0, &x, &y, &z, VARIANT_TRUE, &ok);
        QCOMPARE(ok, VARIANT_FALSE);
    }

    void loadRaisesItsEventsOffTheCallersThread()
    {
        load(demoIc("Polygon_day.xml"));
        // Waits while processing events. The 10 s limit only bounds a hang; with the configured 50
        // ms the load is normally there much sooner.
        QTRY_COMPARE_WITH_TIMEOUT(g_loaded.load(), 1, 10000);
        QCOMPARE(g_preLoad.load(), 1);
        // There was no scene before this load, so nothing can be reported unloaded yet.
        QCOMPARE(g_unloaded.load(), 0);
        QVERIFY(engineInstance().current());
        // The whole log is compared, not searched: init cleared it, and the load itself may add no
        // entries beyond the two calls made here, in this order.
        QCOMPARE(callLogLines(), (QStringList{QStringLiteral("Engine SetInitialCondition ") +
                                                  demoIc("Polygon_day.xml"),
                                              QStringLiteral("Engine Load")}));
        // A second load replaces the scene: the previous one is reported unloaded.
        load(demoIc("Gulf_night.xml"));
        QTRY_COMPARE_WITH_TIMEOUT(g_loaded.load(), 2, 10000);
        // Read without a wait of its own: the old scene's unloading has to be reported by the time
        // the new scene's loaded event has been counted.
        QCOMPARE(g_unloaded.load(), 1);
        int32_t count = 0;
        engineInstance().GetChannelCount(&count);
        QCOMPARE(count, 2);
    }

    void subscribingTwiceCallsOnce()
    {
        int32_t first = 0, second = 0;
        // init has already subscribed this function to this event, so these are repeats of a
        // standing subscription. Both must give one cookie, and one load must count once.
        engineInstance().Subscribe(&onLoaded, kEventLoaded, kSubscribeKind, &first);
        engineInstance().Subscribe(&onLoaded, kEventLoaded, kSubscribeKind, &second);
        QCOMPARE(first, second);
        load(demoIc("Polygon_day.xml"));
        QTRY_COMPARE_WITH_TIMEOUT(g_loaded.load(), 1, 10000);
        // The wait gives a surplus second call time to arrive; without it the next check could
        // pass too early.
        QTest::qWait(100);
        QCOMPARE(g_loaded.load(), 1);
    }

    void unreadableFileNeverLoads()
    {
        // Neither element is closed, so reading must fail at the end of the text.
        const QString path = writeIc("broken.xml", "<VistorSettings><Scene>");
        load(path);
        // The event before loading is raised even for a file that then turns out to be unreadable;
        // only the loaded event is missing.
        QTRY_COMPARE_WITH_TIMEOUT(g_preLoad.load(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_log.texts().filter(QStringLiteral("E [Tellurn] Сцена не загружена")).size() == 1, 10000);
        QVERIFY(m_log.texts().filter(QStringLiteral("E [Tellurn] Сцена не загружена")).first().contains(path));
        // 200 ms is well beyond the configured 50 ms of loading, so a loaded event that came in
        // spite of the error would be seen.
        QTest::qWait(200);
        QCOMPARE(g_loaded.load(), 0);
        QVERIFY(!engineInstance().current());
    }

    void lookupsByClassAndName()
    {
        load(demoIc("Polygon_day.xml"));
        QTRY_COMPARE_WITH_TIMEOUT(g_loaded.load(), 1, 10000);
        void *engineObject = HostProvider_GetInterface(kIEngineId, kEngineClass, kEngineInstance);
        // Compared as the address of the IEngine part, because a caller casts the untyped pointer
        // straight back to IEngine. With several base classes that address can differ from the
        // object's own.
        QCOMPARE(engineObject, static_cast<void *>(static_cast<IEngine *>(&engineInstance())));
        QVERIFY(HostProvider_GetInterface(kICallbackProviderId, kEngineClass, kEngineInstance));
        QVERIFY(HostProvider_GetInterface(kIRTManagerId, kRTManagerClass, kRTManagerInstance));
        // A known interface id with a class that does not belong to it gives null: id, class and
        // instance name have to fit together.
        QVERIFY(!HostProvider_GetInterface(kIEngineId, kCameraClass, kEngineInstance));
        // Cameras are found under the names of the scene's observers.
        QVERIFY(HostProvider_GetInterface(kICameraId, kCameraClass, local(QStringLiteral("Наблюдатель_2"))));
        QVERIFY(!HostProvider_GetInterface(kICameraId, kCameraClass, "nobody"));
        auto *channel = static_cast<IChannel *>(
            HostProvider_GetInterface(kIChannelId, kChannelClass, local(QStringLiteral("Канал_1"))));
        QVERIFY(channel);
        // Room for four ids although the scene has two channels; the first is enough to show that
        // lookup by id and lookup by name lead to the same object.
        int32_t ids[4] = {0, 0, 0, 0};
        engineInstance().GetChannelIds(4, ids);
        IChannel *first = nullptr;
        engineInstance().GetChannel(ids[0], &first);
        QCOMPARE(first, channel);
        IGMovableObject *object = nullptr;
        engineInstance().FindObject(local(QStringLiteral("Главный_объект")), &object);
        QVERIFY(object);
        engineInstance().FindObject("", &object);
        // object still held the pointer from the lookup before, so null here shows that a failed
        // lookup clears the output and does not leave the old value.
        QVERIFY(!object);
    }

    void scenePublishesPlotterFields()
    {
        hostdouble::RealTimeDouble rt;
        auto *manager = static_cast<IRTManager *>(
            HostProvider_GetInterface(kIRTManagerId, kRTManagerClass, kRTManagerInstance));
        manager->AttachRealTime(&rt);
        load(demoIc("Polygon_day.xml"));
        QTRY_COMPARE_WITH_TIMEOUT(g_loaded.load(), 1, 10000);
        // The fields are written in the tick, so the shared content is only read after one has run
        // on the loaded scene.
        manager->Tick(0);

        const std::vector<char> names = rt.content(sharedfields::kSceneObjectNames.name);
        // Names stand one after another in slots of 32 bytes, one per object. The fifth, read
        // below, begins at byte 4 * 32 = 128.
        QCOMPARE(int(names.size()), 5 * 32);
        QCOMPARE(fromCp1251(names.data(), 32), QStringLiteral("Главный_объект"));
        QCOMPARE(fromCp1251(names.data() + 4 * 32, 32), QStringLiteral("Цель_1"));

        plotterfields::DescriptorTable table{};
        QVERIFY(rt.read(sharedfields::kSceneObjectDesc.name, table));
        // This order also fixes the indices in ObjectValues: 3 is the speed, and 4, 5 and 6 are
        // yaw, pitch and roll.
        const char *ids[] = {"Lat", "Lon", "Alt", "v", "Yaw", "Pitch", "Roll"};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(QByteArray(table.parameters[i].id), QByteArray(ids[i]));
        QCOMPARE(fromCp1251(table.parameters[2].name, 32), QStringLiteral("Высота"));
        QCOMPARE(fromCp1251(table.parameters[3].unit, 32), QStringLiteral("м/с"));
        QCOMPARE(QByteArray(table.parameters[0].type), QByteArray("double"));
        QCOMPARE(table.parameters[0].maximum, 90.0);

        // The field with an object's values carries the object's own name, encoded in Windows-1251
        // like the texts in the table.
        const std::string mainField =
            QTextCodec::codecForName("Windows-1251")->fromUnicode(QStringLiteral("Главный_объект")).toStdString();
        plotterfields::ObjectValues values{};
        QVERIFY(rt.read(mainField, values));
        QVERIFY(std::fabs(values.values[0] - 55.7512) < 1e-9);
        QVERIFY(std::fabs(values.values[2] - 1500) < 1e-6);
        QCOMPARE(values.values[4], 90.0);
        QCOMPARE(int(rt.content(mainField).size()), 60);

        // The DD partner moves the object 300 m in one second: v follows. (Its first position
        // places the object, here where the IC has it.)
        IGMovableObject *object = nullptr;
        engineInstance().FindObject(local(QStringLiteral("Главный_объект")), &object);
        Cartesian start;
        geodeticToCartesian({55.7512, 37.6184, 1500}, start);
        object->SetPosition(start.x, start.y, start.z);
        // Ticked at model time 0 to settle the start point; the next position, 300 m further along
        // z and 1000 ms later, then gives exactly 300 m/s.
        manager->Tick(0);
        object->SetPosition(start.x, start.y, start.z + 300);
        // The arguments are pitch, roll and yaw, while the published order is yaw, pitch and roll.
        // So 5, 6, 7 come back as 7 at index 4, 5 at index 5 and 6 at index 6.
        object->SetOrientation(5, 6, 7);
        manager->Tick(1000);
        QVERIFY(rt.read(mainField, values));
        QVERIFY(std::fabs(values.values[3] - 300) < 1e-6);
        QCOMPARE(values.values[4], 7.0);
        QCOMPARE(values.values[5], 5.0);
        QCOMPARE(values.values[6], 6.0);
        QVERIFY(callLogLines().contains(QStringLiteral("Object Главный_объект SetOrientation 5 6 7")));

        // A new load withdraws the names until the new scene is there.
        load(demoIc("Gulf_night.xml"));
        // Fewer than 32 bytes means that not even one name is left. This is read right after load
        // returns, while the new scene is still on its way.
        QVERIFY(rt.content(sharedfields::kSceneObjectNames.name).size() < 32);
        QTRY_COMPARE_WITH_TIMEOUT(g_loaded.load(), 2, 10000);
        // The new scene's names also need a tick before they are published; its four objects then
        // fill 128 bytes.
        manager->Tick(0);
        QCOMPARE(int(rt.content(sharedfields::kSceneObjectNames.name).size()), 4 * 32);
        QVERIFY(rt.read(sharedfields::kSceneObjectDesc.name, table));
        QCOMPARE(QByteArray(table.parameters[6].id), QByteArray("Roll"));
    }

    void speedOnlyOverPositiveStepsAndNotAcrossTheFirstCommand()
    {
        hostdouble::RealTimeDouble rt;
        auto *manager = static_cast<IRTManager *>(
            HostProvider_GetInterface(kIRTManagerId, kRTManagerClass, kRTManagerInstance));
        manager->AttachRealTime(&rt);
        load(demoIc("Polygon_day.xml"));
        QTRY_COMPARE_WITH_TIMEOUT(g_loaded.load(), 1, 10000);
        const std::string field =
            QTextCodec::codecForName("Windows-1251")->fromUnicode(QStringLiteral("Главный_объект")).toStdString();
        IGMovableObject *object = nullptr;
        engineInstance().FindObject(local(QStringLiteral("Главный_объект")), &object);
        QVERIFY(object);
        // Returns -1 where the field cannot be read, a value that no step expects, so a missing
        // field fails the check.
        auto speed = [&] {
            plotterfields::ObjectValues values{};
            return rt.read(field, values) ? values.values[3] : -1.0;
        };
        // (model time ms, metres moved east of the partner's first point before the tick, v expected)
        struct Step {
            int32_t time;
            double east; // NaN: no command before this tick
            double v;
        };
        // Stands for a tick without a position command; it has to be recognised with isnan, since
        // NaN does not equal itself.
        const double none = std::nan("");
        // v is taken from an earlier point, not just from the previous tick: at 80 ms, 16 m in the
        // 60 ms since the first point give 266.7 m/s, where the last 4 m in 20 ms would give 200.
        // After the restart the reference is the point at 16 m, so 4 m in 20 ms do give 200.
        const Step steps[] = {
            {0, none, 0.0},    // at the IC position
            {0, none, 0.0},    // pause: equal model time
            {20, 0.0, 0.0},    // the partner's first point, 30 km off the IC: a jump, not 1.5e6 m/s
            {40, 8.0, 400.0},  // 8 m in 20 ms
            {40, 12.0, 400.0}, // moved with no model time passing: v stays
            {40, none, 400.0},
            {60, none, 300.0}, // the 12 m since the first point, over the 40 ms since then
            {80, 16.0, 16.0 / 0.06},
            {80, none, 16.0 / 0.06},
            {0, 16.0, 0.0},    // model time started again
            {20, 20.0, 200.0},
        };
        Cartesian partner;
        // The longitude differs from the initial condition's 37.6184 by about half a degree, which
        // is the jump of some 30 km at the first command.
        geodeticToCartesian({55.7512, 37.1, 1500}, partner);
        for (const Step &step : steps) {
            if (!std::isnan(step.east))
                object->SetPosition(partner.x, partner.y + step.east, partner.z);
            // The position is commanded before the tick, so the tick at this model time already
            // measures with it.
            manager->Tick(step.time);
            QVERIFY2(std::fabs(speed() - step.v) < 1e-6,
                     qPrintable(QStringLiteral("at %1 ms: v %2, expected %3").arg(step.time).arg(speed()).arg(step.v)));
        }
    }

    void speedHoldsOverUnevenModelTimeSteps()
    {
        // The partner's time runs in exact 20 ms steps (summed as it sums them); the model time is
        // that time truncated to whole milliseconds, so some steps are 19 or 21 ms.
        hostdouble::RealTimeDouble rt;
        auto *manager = static_cast<IRTManager *>(
            HostProvider_GetInterface(kIRTManagerId, kRTManagerClass, kRTManagerInstance));
        manager->AttachRealTime(&rt);
        load(demoIc("Polygon_day.xml"));
        QTRY_COMPARE_WITH_TIMEOUT(g_loaded.load(), 1, 10000);
        const std::string field =
            QTextCodec::codecForName("Windows-1251")->fromUnicode(QStringLiteral("Главный_объект")).toStdString();
        IGMovableObject *object = nullptr;
        engineInstance().FindObject(local(QStringLiteral("Главный_объект")), &object);
        QVERIFY(object);
        Cartesian partner;
        geodeticToCartesian({55.7512, 37.1, 1500}, partner);
        const double speed = 250.0; // m/s, north-east and climbing
        // 0.36 + 0.4096 + 0.2304 = 1, so the distance covered is exactly s and the true speed is
        // 250 m/s.
        const double ux = 0.6, uy = 0.64, uz = 0.48; // a unit vector
        double seconds = 0;
        int32_t previous = 0;
        QSet<int32_t> steps;
        double worst = 0;
        // The seconds are added up and not computed as k * 0.02, so the rounding errors gather as
        // they do in the partner.
        for (int k = 0; k < 500; ++k, seconds += 0.02) {
            const double s = speed * seconds;
            object->SetPosition(partner.x + ux * s, partner.y + uy * s, partner.z + uz * s);
            // A sum that falls a hair below a multiple of 20 ms loses a whole millisecond here:
            // 139.9999 becomes 139. That makes one step 19 ms and a neighbouring one 21.
            const int32_t modelTime = int32_t(std::trunc(seconds * 1000.0));
            manager->Tick(modelTime);
            // The first round has no step before it, so it adds nothing to the set.
            if (k > 0)
                steps.insert(modelTime - previous);
            previous = modelTime;
            plotterfields::ObjectValues values{};
            QVERIFY(rt.read(field, values));
            // The error is kept relative to the true speed, and the limit of 0.005 allows 1.25
            // m/s. Speed taken from one step alone would miss it: 5 m over 19 ms reads as 263 m/s,
            // over 5 % off.
            if (modelTime >= 220) // past the first point and one measuring span
                worst = std::max(worst, std::fabs(values.values[3] - speed) / speed);
        }
        // Checks the premise: without both short and long steps the accuracy check below would
        // prove nothing.
        QVERIFY2(steps.contains(19) && steps.contains(21), "the model time steps unevenly");
        QVERIFY2(worst <= 0.005, qPrintable(QStringLiteral("v off by %1 %").arg(worst * 100)));
    }

    void callLogExport()
    {
        callLogAppend(QStringLiteral("Камера"));
        // Without a buffer the call only returns the length in bytes, not counting the terminator,
        // hence the extra byte in the buffer below.
        const std::size_t n = TellurnEngine_CallLog(nullptr, 0);
        // Filled with x, so that a missing terminator would show up as an extra letter in the
        // comparison.
        QByteArray buffer(int(n) + 1, 'x');
        QCOMPARE(TellurnEngine_CallLog(buffer.data(), std::size_t(buffer.size())), n);
        QCOMPARE(QString::fromUtf8(buffer.constData()), QStringLiteral("Камера\n"));
        // Too small for the text: three bytes of it and the terminator fit. These letters take two
        // bytes each in UTF-8, so the cut falls inside the second one.
        char small[4];
        TellurnEngine_CallLog(small, sizeof small);
        QCOMPARE(small[3], '\0');
        TellurnEngine_ClearCallLog();
        QCOMPARE(TellurnEngine_CallLog(nullptr, 0), std::size_t(0));
    }

    void callLogFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("calls.log"));
        HostProvider_Configure("CallLogFile", path.toUtf8().constData(), &m_log);
        callLogAppend(QStringLiteral("Engine Load"));
        // Changing the setting again ends the writing to the first path; the line appended after
        // it must not turn up there.
        HostProvider_Configure("CallLogFile", "", &m_log);
        callLogAppend(QStringLiteral("not in the file"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Opened without text mode, so the bytes are compared as they lie on disk, with a single
        // newline after the entry.
        QCOMPARE(f.readAll(), QByteArray("Engine Load\n"));
    }

    void callLogFileIsBounded()
    {
        // A bound of 100 bytes: 40 lines of 10 bytes rotate three times; the file and its one
        // predecessor hold the newest lines, whole and in order, and nothing is larger.
        const QString path = m_dir.filePath(QStringLiteral("bounded.log"));
        callLogSetFile(path, 100);
        for (int i = 0; i < 40; ++i)
            callLogAppend(QStringLiteral("line %1").arg(i, 4, 10, QLatin1Char('0')));
        // Ends the file log before the files are opened for reading, and keeps later tests from
        // writing there.
        callLogSetFile(QString());
        QFile current(path), previous(path + QStringLiteral(".1"));
        QVERIFY(current.open(QIODevice::ReadOnly));
        QVERIFY(previous.open(QIODevice::ReadOnly));
        QVERIFY(current.size() <= 100 && previous.size() <= 100);
        // The predecessor comes first, as it holds the older lines.
        const QByteArray both = previous.readAll() + current.readAll();
        QByteArray expected;
        for (int i = 40 - int(both.size() / 10); i < 40; ++i)
            expected += QStringLiteral("line %1\n").arg(i, 4, 10, QLatin1Char('0')).toUtf8();
        QCOMPARE(both, expected);
        // The loop above adapts to the size it finds, so this check is what fails a log that kept
        // too little.
        QCOMPARE(both.size(), 200);
        // A rotation replaces the one predecessor and does not number further files.
        QVERIFY(!QFile::exists(path + QStringLiteral(".2")));
    }

    void callLogFileOnAFullDiskKeepsWholeLines()
    {
        // Needs a small file system of its own that can be filled; where none can be mounted the
        // test is skipped with the reason.
        testsupport::SmallDisk disk;
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        const QString path = disk.filePath(QStringLiteral("calls.log"));
        callLogSetFile(path);
        callLogAppend(QStringLiteral("Engine Load"));
        disk.fill();
        // Cleared here, so the counts below cover only what the log says from the full disk on.
        m_log.clear();
        // A full disk can still have room in the last block the file already occupies. Over 9000
        // bytes do not fit into a block of the usual 4096, so part of the line may be written
        // before the failure.
        const QString longLine = QStringLiteral("Object x SetPosition ") + QString(9000, QLatin1Char('1'));
        callLogAppend(longLine);
        callLogAppend(longLine);
        QCOMPARE(int(m_log.lines().size()), 1); // said once, not per line
        disk.free();
        // With space again the next entry must be written without the file being set anew.
        callLogAppend(QStringLiteral("Engine SetInitialCondition a.xml"));
        callLogSetFile(QString());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Neither long line may leave a fragment: the entry from before the full disk is followed
        // directly by the one after it.
        QCOMPARE(f.readAll(), QByteArray("Engine Load\nEngine SetInitialCondition a.xml\n"));
        QCOMPARE(int(m_log.lines().size()), 2); // and once that it is written again
    }
};

// Starts the tests with a QCoreApplication, which gives them an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"

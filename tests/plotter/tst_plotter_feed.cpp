// Plotter's tick through the host double: the object list, the liveness, the sampling, the archive
// steps and the two menu items.

#include "contracts/SharedFieldNames.h"
#include "plotter/MenuAdderPlotter.h"
#include "plotter/PlotterModule.h"
#include "tests/support/HostDouble.h"
#include "tests/support/ScriptedDialogs.h"
#include "viewer/ListModel.h"
#include "viewer/WindowSelectParams.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTranslator>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

using namespace plotterfields;

namespace {
const char *const kNamesField = sharedfields::kSceneObjectNames.name;
const char *const kDescField = sharedfields::kSceneObjectDesc.name;
const std::string kAliveField = sharedfields::aliveFieldName(sharedfields::kPlotterModule);
const char *const kMainField = sharedfields::kMainStruct.name;
const char *const kTimeField = sharedfields::kModelTime.name;

/// Records every CreateField so a test sees the sizes Plotter asked for.
class RecordingFields : public hostdouble::RealTimeDouble {
public:
    struct Created {
        std::string name;
        int32_t size;
        uint8_t flag;
    };
    std::vector<Created> created;
    // Records the request before passing it on, so one that the double refuses is listed too. A
    // null name is stored as an empty string, since std::string cannot be built from null.
    int32_t CreateField(const char *name, int32_t kind, int32_t size, uint8_t flag, int32_t *handle) override
    {
        created.push_back({name ? name : "", size, flag});
        return RealTimeDouble::CreateField(name, kind, size, flag, handle);
    }
    bool createdWith(const std::string &name, int32_t size) const
    {
        for (const Created &c : created)
            if (c.name == name && c.size == size)
                return true;
        return false;
    }
};

// A Plotter module wired to the doubles, with setters that play the host's part by writing the
// shared fields. The module is declared last and so destroyed first, while the host, log and
// fields it was given pointers to still exist. A test sets the fields and then calls module.run(),
// which is when the module reacts to them.
struct Bench {
    hostdouble::HostObjectDouble host;
    hostdouble::LogDouble log;
    RecordingFields fields;
    plotter::PlotterModule module;

    Bench()
    {
        module.initialize(&host, &log);
        module.initializeRt(nullptr, &fields);
    }
    // Writes the whole main structure, zeroed apart from mode, state and path. The default path is
    // what makes sampleAndArchive() expect an archive name that starts with "scene1_".
    void setState(RunState state, const char *icPath = "D:/Proj/IC/scene1.ic")
    {
        TORVEX_CM main{};
        main.mode = 1;
        main.state = int32_t(state);
        records::copyText(main.icPath, sizeof main.icPath, icPath, std::strlen(icPath));
        fields.write(kMainField, main);
    }
    void setTime(int32_t ms) { fields.write(kTimeField, ms); }
    // Takes raw bytes, so a test can also publish a length that is not a whole number of 32-byte
    // names.
    void setNames(const QByteArray &bytes) { fields.setContent(kNamesField, bytes.constData(), bytes.size()); }
    // Fills seven descriptors whose limits follow their index: number 6 runs from -6 to 6. Passing
    // an empty third name gives a table that the module must treat as not ready yet.
    void setDescriptors(const char *thirdName = "Alt")
    {
        DescriptorTable table{};
        const char *ids[] = {"Lat", "Lon", "Alt", "v", "Yaw", "Pitch", "Roll"};
        for (int j = 0; j < 7; ++j) {
            ParameterDescriptorRecord &r = table.parameters[j];
            records::copyText(r.id, 32, ids[j], std::strlen(ids[j]));
            const char *name = j == 2 ? thirdName : ids[j];
            records::copyText(r.name, 32, name, std::strlen(name));
            r.minimum = -j;
            r.maximum = j;
        }
        fields.write(kDescField, table);
    }
    // Gives each of the seven values its own number, so a swapped column shows: base 10 publishes
    // 10, 11 and so on up to 16.
    void setValues(const char *object, double base)
    {
        ObjectValues v{};
        for (int j = 0; j < 7; ++j)
            v.values[j] = base + j;
        fields.setContent(object, &v, sizeof v);
    }
    int32_t alive() const
    {
        int32_t v = 0;
        fields.read(kAliveField, v);
        return v;
    }
    // Takes the feed's lock itself. Call it before locking the feed in a test, because a
    // std::mutex cannot be locked twice by one thread.
    int objectCount()
    {
        std::lock_guard<std::mutex> locker(module.feed()->lock);
        return module.feed()->objects.size();
    }
};

// Packs names into records of exactly 32 bytes, padded with zeros or cut. Three names give 96
// bytes; a name of 32 characters leaves no room for a terminating zero.
QByteArray names(const QList<QByteArray> &list)
{
    QByteArray out;
    for (const QByteArray &n : list)
        out += n.leftJustified(32, '\0', true);
    return out;
}
} // namespace

// Most tests follow one pattern: publish fields through Bench, set the run state, tick the module
// and look at the feed, the log, the files or the dialogs. The tick argument is also the liveness
// value, and model time is set apart from it with setTime().
class PlotterFeedTest : public QObject {
    Q_OBJECT
private slots:
    void journalLinesHaveTheirEnglish()
    {
        // Plotter's journal lines are looked up in the context they are written with.
        QTranslator english;
        QVERIFY(english.load(QStringLiteral("Plotter_en"), QStringLiteral(ORVEX_BIN_DIR "/translations")));
        QCOMPARE(english.translate("Plotter", "Выгрузка (Release)"), QStringLiteral("Unloading (Release)"));
        QCOMPARE(english.translate("Plotter", "Вызвался Terminate"), QStringLiteral("Terminate called"));
    }

    void initialiseCreatesFields();
    void ninetySixBytesBuildThreeObjects();
    void shortNamesFieldBuildsNothingAndRetries();
    void descriptorsWaitForThirdName();
    void liveness_data();
    void liveness();
    void noMainStructureNoLiveness();
    void fullNameStaysInItsField();
    void sampleAndArchive();
    void runToInitRebuilds();
    void liveMenuMessages();
    void nullMenuIsJournalled();
};

void PlotterFeedTest::initialiseCreatesFields()
{
    Bench b;
    QVERIFY(b.fields.createdWith(kNamesField, 32));
    QVERIFY(b.fields.createdWith(kDescField, 1344));
    QVERIFY(b.fields.createdWith(kMainField, 264));
    QVERIFY(b.fields.createdWith(kAliveField, 4));
    QVERIFY(b.fields.createdWith(kTimeField, 4));
    // Looks at the very first request the module made, so this check depends on the order in which
    // it creates its fields.
    QCOMPARE(b.fields.created[0].flag, uint8_t(1));
    QVERIFY(b.log.contains("[Plotter] Инициализация (Initialize)"));
    QVERIFY(b.log.contains("[Plotter] Initialize_RT() конец"));
}

void PlotterFeedTest::ninetySixBytesBuildThreeObjects()
{
    Bench b;
    b.setDescriptors();
    b.setNames(names({"Obj1", "Obj2", "Obj3"}));
    b.setState(RunState::Init);
    b.module.run(100);
    QCOMPARE(b.objectCount(), 3);
    QVERIFY(b.module.objectsLoaded());
    QVERIFY(b.module.viewEnabled());
    for (const char *n : {"Obj1", "Obj2", "Obj3"})
        QVERIFY2(b.fields.createdWith(n, 60), n);
    // Locked only after objectCount() above has released the same mutex, and held while the
    // objects are read.
    std::lock_guard<std::mutex> locker(b.module.feed()->lock);
    QCOMPARE(b.module.feed()->objects[2].name, QString("Obj3"));
    QCOMPARE(b.module.feed()->objects[0].descriptors.size(), 7);
    QCOMPARE(b.module.feed()->objects[0].descriptors[2].name, QString("Alt"));
    // Descriptor 6 was published with its index as the maximum, so 6 shows that the last record
    // was read from the right place.
    QCOMPARE(b.module.feed()->objects[0].descriptors[6].maximum, 6.0);
}

void PlotterFeedTest::shortNamesFieldBuildsNothingAndRetries()
{
    Bench b;
    b.setDescriptors();
    // One byte short of a single 32-byte name, so there is no whole record to build an object
    // from.
    b.setNames(QByteArray(31, 'a'));
    b.setState(RunState::Init);
    b.module.run(100);
    // The second tick in the same state shows that the short field neither builds anything later
    // nor marks the load as done. That is why the full name below is still picked up without a
    // change of state.
    b.module.run(200);
    QCOMPARE(b.objectCount(), 0);
    QVERIFY(!b.module.objectsLoaded());
    b.setNames(names({"Obj1"}));
    b.module.run(300);
    QCOMPARE(b.objectCount(), 1);
}

void PlotterFeedTest::descriptorsWaitForThirdName()
{
    Bench b;
    // The names are complete here, so the missing third descriptor name alone holds the list back.
    b.setDescriptors("");
    b.setNames(names({"Obj1"}));
    b.setState(RunState::Init);
    b.module.run(100);
    QVERIFY(!b.module.descriptorsLoaded());
    QCOMPARE(b.objectCount(), 0);
    b.setDescriptors("Alt");
    b.module.run(200);
    QVERIFY(b.module.descriptorsLoaded());
    QCOMPARE(b.objectCount(), 1);
}

void PlotterFeedTest::liveness_data()
{
    QTest::addColumn<int>("state");
    // The value expected in the alive field after run(5000): -2 before initialisation, the tick's
    // own argument in init, pause and run, and the earlier 77 when closed.
    QTest::addColumn<int>("expected");
    QTest::newRow("preinit") << int(RunState::Preinit) << -2;
    QTest::newRow("init") << int(RunState::Init) << 5000;
    QTest::newRow("pause") << int(RunState::Pause) << 5000;
    QTest::newRow("run") << int(RunState::Run) << 5000;
    QTest::newRow("closed writes nothing") << int(RunState::Closed) << 77;
}

void PlotterFeedTest::liveness()
{
    QFETCH(int, state);
    QFETCH(int, expected);
    Bench b;
    // Put there beforehand so that the closed row can tell "left alone" from "written": no other
    // row expects 77.
    b.fields.write(kAliveField, int32_t(77));
    b.setState(RunState(state));
    b.module.run(5000);
    QCOMPARE(b.alive(), expected);
}

void PlotterFeedTest::noMainStructureNoLiveness()
{
    Bench b;
    // The main structure was never published, so the module has no state to go by and the alive
    // field must stay empty.
    b.module.run(5000);
    QVERIFY(b.fields.content(kAliveField).empty());
    hostdouble::LogDouble log;
    plotter::PlotterModule withoutFields;
    withoutFields.initialize(nullptr, &log);
    withoutFields.initializeRt(nullptr, nullptr);
    withoutFields.run(1); // no real-time object: nothing happens
    QVERIFY(!withoutFields.objectsLoaded());
}

void PlotterFeedTest::fullNameStaysInItsField()
{
    Bench b;
    b.setDescriptors();
    // Fills its record to the last byte with no terminating zero. Reading it as a C string would
    // run on into "Next"; the two records, 64 bytes in all, must give two separate objects.
    const QByteArray full(32, 'F');
    b.setNames(full + names({"Next"}));
    b.setState(RunState::Init);
    b.module.run(100);
    QCOMPARE(b.objectCount(), 2);
    std::lock_guard<std::mutex> locker(b.module.feed()->lock);
    QCOMPARE(b.module.feed()->objects[0].fieldName, full);
    QCOMPARE(b.module.feed()->objects[1].name, QString("Next"));
}

void PlotterFeedTest::sampleAndArchive()
{
    QTemporaryDir root;
    QDir(root.path()).mkpath("ORVEX");
    const QString previous = QDir::currentPath();
    // The archive is looked for below under a relative path, so the current directory decides
    // where it is. The old one is kept and put back at the end for the tests that follow.
    QDir::setCurrent(root.path() + "/ORVEX");
    {
        // The inner scope destroys the module and closes the file before the current directory is
        // restored and the temporary one removed.
        Bench b;
        b.setDescriptors();
        b.setNames(names({"Obj1", "Obj2"}));
        b.setState(RunState::Init);
        b.module.run(100);   // builds the list
        b.module.run(200);   // archive step: names the file
        // Drained after each tick, so that one step's archive work is finished before the next
        // step changes the fields or the file is read.
        b.module.archive().drain();
        b.setState(RunState::Run);
        b.setValues("Obj1", 10);
        // Obj2 publishes nothing yet: it is not sampled.
        b.setTime(120500);
        b.module.run(300);
        b.module.archive().drain();
        b.setValues("Obj2", 20);
        b.setTime(120800);
        b.module.run(400);
        b.module.archive().drain();
        const QStringList files = QDir("Archive").entryList({"*.csv"});
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().startsWith("scene1_"));
        QFile f("Archive/" + files.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Eleven line breaks give twelve parts: 0 to 8 come before the first sample, 9 and 10 are
        // the two samples, and 11 is what follows the last break.
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines[0], QByteArray("Obj1;Obj2;\r"));
        // A row starts with the model time, not the tick's 300, and the numbers use a decimal
        // comma: base 10 gives 10,000000 and then 11,000000.
        QVERIFY(lines[9].startsWith("120500;10,000000;11,000000;"));
        QVERIFY(lines[10].startsWith("120800;10,000000;"));
        // Obj1 was not written again, so its old values repeat in this row, while Obj2 now adds
        // its own from base 20.
        QVERIFY(lines[10].contains(";20,000000;21,000000;"));
        std::lock_guard<std::mutex> locker(b.module.feed()->lock);
        // Two ticks wrote two archive rows, yet the feed holds one time for Obj1: its series does
        // not grow by one entry per archive row.
        QCOMPARE(b.module.feed()->objects[0].times.size(), 1);
    }
    QDir::setCurrent(previous);
}

void PlotterFeedTest::runToInitRebuilds()
{
    Bench b;
    b.setDescriptors();
    b.setNames(names({"Obj1", "Obj2", "Obj3"}));
    b.setState(RunState::Init);
    b.module.run(100);
    b.setState(RunState::Run);
    b.module.run(200);
    // The new table and names are published while the state is still Run. The rebuild comes with
    // the return to Init, and must replace the three old objects and their descriptors rather than
    // add to them.
    b.setDescriptors("Height");
    b.setNames(names({"Only"}));
    b.setState(RunState::Init);
    b.module.run(300);
    QCOMPARE(b.objectCount(), 1);
    // A unique_lock, so that it can be released by hand before the ticks further down.
    std::unique_lock<std::mutex> locker(b.module.feed()->lock);
    QCOMPARE(b.module.feed()->objects[0].name, QString("Only"));
    QCOMPARE(b.module.feed()->objects[0].descriptors[2].name, QString("Height"));
    locker.unlock();

    // Many loads of the same objects reuse their fields' handles: the host has only so many.
    auto plotterHandles = [&] {
        // The test's own writes open fields too; count only the value fields Plotter opens.
        return std::count_if(b.fields.created.begin(), b.fields.created.end(),
                             [](const RecordingFields::Created &c) { return c.name == "Only" && c.size == 60; });
    };
    const auto handles = plotterHandles();
    // Each pass goes to Run and back to Init, the change that rebuilds the list. A new handle for
    // each load would bring the count to 51 instead of leaving it at 1. The tick values jump back
    // between passes (500, then 401), so nothing here relies on them growing.
    for (int load = 0; load < 50; ++load) {
        b.setState(RunState::Run);
        b.module.run(400 + load);
        b.setState(RunState::Init);
        b.module.run(500 + load);
    }
    QCOMPARE(plotterHandles(), handles);
    QCOMPARE(handles, 1);
}

void PlotterFeedTest::liveMenuMessages()
{
    // Records the dialogs the menu items ask for. It is declared before the bench and so outlives
    // the module.
    ScriptedDialogs dialogs;
    Bench b;
    QMenu menu;
    QCOMPARE(b.module.addMenuItem(&menu), 0);
    QCOMPARE(menu.actions().size(), 2);
    QCOMPARE(menu.actions()[0]->text(), QString("Просмотр данных"));
    QCOMPARE(menu.actions()[1]->text(), QString("Просмотр архивных данных"));
    QCOMPARE(menu.actions()[1]->toolTip(), QString("Архив таблиц и графиков Plotter"));
    QCOMPARE(menu.actions()[1]->statusTip(), QString("Архив таблиц и графиков Plotter"));

    b.setState(RunState::Preinit);
    b.module.run(1);
    // The same item is triggered in two states to get two different refusals: in Preinit no
    // initial state has been chosen, and in Init the fields have not been filled.
    menu.actions()[0]->trigger();
    b.setState(RunState::Init);
    b.module.run(2);
    menu.actions()[0]->trigger();
    QCOMPARE(dialogs.calls.size(), 2);
    QCOMPARE(dialogs.calls[0].title, QString("Невозможно открыть файл параметров"));
    QCOMPARE(dialogs.calls[0].text, QString("Пожалуйста, сначала выберите исходное состояние"));
    QCOMPARE(dialogs.calls[1].text, QString("Загружены не все данные"));

    b.setDescriptors();
    b.setNames(names({"Obj1"}));
    b.module.run(3);
    menu.actions()[0]->trigger();
    // Still two: with the data loaded, the item opens its window without showing a message.
    QCOMPARE(dialogs.calls.size(), 2);
    WindowSelectParams *window = nullptr;
    // The trigger returns nothing, so the window has to be found among the application's top-level
    // widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<WindowSelectParams *>(w))
            window = s;
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->listModel()->rowCount(), 1);
    // Still in init: the live window closes itself.
    QPointer<WindowSelectParams> guard(window);
    // The guard turns null only when the window is destroyed, not when it is merely hidden. After
    // this the plain window pointer must not be used.
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 20000);

    // The archive item without a chosen file opens nothing.
    menu.actions()[1]->trigger();
    QCOMPARE(dialogs.calls.size(), 3);
    QCOMPARE(dialogs.calls[2].kind, QString("open"));
    QCOMPARE(dialogs.calls[2].title, QString("Открытие файла с архивом"));
    // The test deletes the menu adder itself, while both the menu and the module still exist.
    delete b.module.menuAdder();
}

void PlotterFeedTest::nullMenuIsJournalled()
{
    Bench b;
    QCOMPARE(b.module.addMenuItem(nullptr), -1);
    // The leading "E " is how the log double marks an error, so this checks the level as well as
    // the text.
    QVERIFY(b.log.contains("E [Plotter] Не удалось получить указатель из ОРВЕКС, либо он равен нулю"));
}

QTEST_MAIN(PlotterFeedTest)
#include "tst_plotter_feed.moc"

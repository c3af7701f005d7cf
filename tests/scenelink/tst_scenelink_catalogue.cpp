// The scene object catalogue, walked over a scene of hand-made objects so every answer the engine
// may give (LOD paths, coordinate types, failing conversions, arrays that cannot be read) is
// under the test's control.

#include "tests/scenelink/SceneFixture.h"

#include <deque>
#include <memory>

using namespace tellurn;
using namespace scenetest;

namespace {

// Each GetFileName call allocates a new BSTR from path_, so under the COM rules for out strings
// the receiver frees it. The stored path is never handed out itself and can be read any number of
// times.
class FakeLod final : public IGLod {
public:
    explicit FakeLod(QString path) : path_(std::move(path)) {}
    HRESULT GetFileName(BSTR *out) override
    {
        *out = allocBstr(path_.toStdU16String());
        return S_OK;
    }

private:
    QString path_;
};

// One object answers all three interfaces over the same three numbers: a, b, c are X, Y, Z for a
// Cartesian reader and latitude, longitude, altitude for a spherical one. GetCartesian and
// GetSpherical succeed whatever type says, so the type value alone decides how the walk should
// read the numbers. A test may also set a type that is neither.
class FakeCoordinates final : public IGCoordinates, public IGCartesian, public IGSpherical {
public:
    int32_t type = kCoordinatesCartesian;
    double a = 0, b = 0, c = 0;
    HRESULT GetType(int32_t *t) override { *t = type; return S_OK; }
    HRESULT GetCartesian(IGCartesian **out) override { *out = this; return S_OK; }
    HRESULT GetSpherical(IGSpherical **out) override { *out = this; return S_OK; }
    HRESULT GetX(double *v) override { *v = a; return S_OK; }
    HRESULT GetY(double *v) override { *v = b; return S_OK; }
    HRESULT GetZ(double *v) override { *v = c; return S_OK; }
    HRESULT GetLatitude(double *v) override { *v = a; return S_OK; }
    HRESULT GetLongitude(double *v) override { *v = b; return S_OK; }
    HRESULT GetAltitude(double *v) override { *v = c; return S_OK; }
};

/// An array whose data cannot be accessed, as a broken engine may hand out.
SAFEARRAY *inaccessibleArray()
{
    SAFEARRAY *array = nullptr;
    // Only the descriptor is allocated, without a data block, so pvData stays null.
    if (SafeArrayAllocDescriptor(1, &array) != S_OK)
        return nullptr;
    array->cbElements = sizeof(void *);
    // The bound claims two elements, so the array does not pass for an empty one: a reader has to
    // notice that the data is out of reach, not that the count is zero.
    array->rgsabound[0].cElements = 2;
    return array;
}

class FakeObject final : public IGSceneObject {
public:
    uint16_t number = 0;
    FakeCoordinates coordinates;
    // The unique_ptr keeps every FakeLod at a fixed address while the vector grows. GetLods hands
    // out those raw addresses, which hold until the object itself is destroyed.
    std::vector<std::unique_ptr<FakeLod>> lods;
    // Makes GetLods return an array without data while still answering S_OK. HasLods then says
    // true even though lods is empty, so a caller that asks first still goes on to fetch the
    // array.
    bool brokenLods = false;
    VARIANT_BOOL rli = VARIANT_FALSE;
    double x = 0, y = 0, z = 0, radius = 0, start = 0, end = 0;
    // Kept as a raw VARIANT_BOOL so that a test can store 1, which is neither VARIANT_TRUE (-1)
    // nor VARIANT_FALSE (0).
    VARIANT_BOOL allIc = VARIANT_FALSE;
    uint16_t imitator = 0;

    void addLod(const QString &path) { lods.push_back(std::make_unique<FakeLod>(path)); }

    HRESULT GetCoordinates(IGCoordinates **out) override { *out = &coordinates; return S_OK; }
    HRESULT GetLods(SAFEARRAY **out) override
    {
        if (brokenLods) {
            *out = inaccessibleArray();
            return S_OK;
        }
        *out = makePointerArray(ULONG(lods.size()), [this](ULONG i) {
            // The cast goes through IGLod because the address travels as void* and is read back as
            // an interface pointer; it has to be the address of that interface part.
            return static_cast<void *>(static_cast<IGLod *>(lods[i].get()));
        });
        return S_OK;
    }
    HRESULT HasLods(VARIANT_BOOL *v) override { *v = toVariantBool(!lods.empty() || brokenLods); return S_OK; }
    HRESULT IsRli(VARIANT_BOOL *v) override { *v = rli; return S_OK; }
    HRESULT GetNumber(uint16_t *v) override { *v = number; return S_OK; }
    HRESULT GetX(double *v) override { *v = x; return S_OK; }
    HRESULT GetY(double *v) override { *v = y; return S_OK; }
    HRESULT GetZ(double *v) override { *v = z; return S_OK; }
    HRESULT GetRadius(double *v) override { *v = radius; return S_OK; }
    HRESULT GetStartTime(double *v) override { *v = start; return S_OK; }
    HRESULT GetEndTime(double *v) override { *v = end; return S_OK; }
    HRESULT GetAllIc(VARIANT_BOOL *v) override { *v = allIc; return S_OK; }
    HRESULT GetImitatorNum(uint16_t *v) override { *v = imitator; return S_OK; }
};

class FakeScene final : public IGScene {
public:
    // A deque leaves its elements in place when emplace_back adds another, so the references
    // returned by add() and the pointers handed out by GetObjects survive later additions.
    // Clearing the deque ends them all.
    std::deque<FakeObject> objects;
    bool broken = false;
    FakeObject &add(uint16_t number)
    {
        objects.emplace_back();
        objects.back().number = number;
        return objects.back();
    }
    // Finds nothing under any name yet reports success; objects are reached through GetObjects
    // alone.
    HRESULT FindObject(const char *, IGMovableObject **out) override { *out = nullptr; return S_OK; }
    HRESULT GetObjects(SAFEARRAY **out) override
    {
        if (broken) {
            *out = inaccessibleArray();
            return S_OK;
        }
        *out = makePointerArray(ULONG(objects.size()), [this](ULONG i) {
            return static_cast<void *>(static_cast<IGSceneObject *>(&objects[i]));
        });
        return S_OK;
    }
};

// Stands in for the coordinate conversion with arithmetic a test can check by eye: latitude and
// longitude are multiplied by 1000 and altitude passes through. Latitude 55 gives x 55000, which
// cannot be mistaken for the unconverted value.
class FakeConverter final : public IConverter {
public:
    bool fail = false;
    VARIANT_BOOL lastInDegrees = VARIANT_FALSE;
    HRESULT SphericalToCartesian(double lat, double lon, double alt, double *x, double *y, double *z,
                                 VARIANT_BOOL inDegrees, VARIANT_BOOL *success) override
    {
        lastInDegrees = inDegrees;
        *x = lat * 1000;
        *y = lon * 1000;
        *z = alt;
        *success = fail ? VARIANT_FALSE : VARIANT_TRUE;
        // The call returns S_OK even with fail set: the failure shows only in *success. By then x,
        // y and z are already written, so a caller that looked at the HRESULT alone would take
        // 55000 for a good result.
        return S_OK;
    }
};

std::vector<TypeLib::MTM_Object> mtmList()
{
    // The count starts at -1, which no list size can equal, so a call that leaves it untouched
    // ends in the mismatch branch. A mismatch yields an empty list, and the size checks of tests
    // that expect records then fail.
    int count = -1;
    std::vector<TypeLib::MTM_Object> list;
    GetMTMObjects(&count, &list);
    if (count != int(list.size()))
        return {};
    return list;
}

std::vector<TypeLib::RLI> rliList()
{
    unsigned count = 99;
    std::vector<TypeLib::RLI> list;
    GetRLIstructs(&count, &list);
    if (count != list.size())
        return {};
    return list;
}

} // namespace

// Each test fills m_scene, calls walk() and reads the result back through mtmList(), rliList() and
// lines(). The scene and converter are members, so the raw pointers given to the bridge stay valid
// for the whole run.
class TestScenelinkCatalogue : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Session> m_session;
    FakeScene m_scene;
    FakeConverter m_converter;

    void walk()
    {
        // Clearing first means lines() shows what the latest walk wrote and nothing from start-up
        // or from an earlier walk in the same test.
        m_session->log.clear();
        scenelink::buildCatalogue();
    }
    QStringList lines() const { return m_session->log.texts(); }

private slots:
    // Qt Test calls this before every test function and every data row. The bridge pointers must
    // be set again each time because some tests replace them with null, and fail and broken are
    // reset because tests leave them set.
    void init()
    {
        m_session = std::make_unique<Session>(false);
        m_scene.objects.clear();
        m_scene.broken = false;
        m_converter.fail = false;
        scenelink::bridge().scene = &m_scene;
        scenelink::bridge().converter = &m_converter;
    }
    // The old session is destroyed here, before the next init() makes a new one; otherwise
    // make_unique would build the new session while the old one still existed.
    void cleanup() { m_session.reset(); }

    void emptyBeforeTheFirstLoad()
    {
        // Both the counts and the vectors start with contents, so the test passes only if the
        // calls write a zero count and also empty the list they are given.
        int count = -1;
        std::vector<TypeLib::MTM_Object> mtm(3);
        GetMTMObjects(&count, &mtm);
        QCOMPARE(count, 0);
        QVERIFY(mtm.empty());
        unsigned rliCount = 7;
        std::vector<TypeLib::RLI> rli(2);
        GetRLIstructs(&rliCount, &rli);
        QCOMPARE(rliCount, 0u);
        QVERIFY(rli.empty());
    }

    // A path counts as a model only when it ends in exactly ".mtm": the match is case-sensitive, a
    // further suffix spoils it, and a dot in a folder name does not count.
    void lodPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("model");
        QTest::newRow(".mtm") << "ship.mtm" << true;
        QTest::newRow(".MTM") << "ship.MTM" << false;
        QTest::newRow(".mtm.bak") << "ship.mtm.bak" << false;
        QTest::newRow("no dot") << "ship" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("subfolder") << "models/navy/ship.mtm" << true;
        QTest::newRow("dot only in the folder") << "models.mtm/ship" << false;
        QTest::newRow("Cyrillic") << "модели/корабль.mtm" << true;
    }

    void lodPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, model);
        FakeObject &o = m_scene.add(4);
        o.addLod(path);
        walk();
        const auto mtm = mtmList();
        QCOMPARE(int(mtm.size()), model ? 1 : 0);
        if (model) {
            // fromStdString decodes UTF-8, so the Cyrillic row also pins the encoding of
            // modelPath: the UTF-16 path from the engine has to arrive as UTF-8.
            QCOMPARE(QString::fromStdString(*mtm[0].modelPath), path);
            QCOMPARE(mtm[0].carriageNumber, uint16_t(4));
            // Comparing the whole list also proves that a model is journalled exactly once. A path
            // that is no model leaves no line at all.
            QCOMPARE(lines(), QStringList{QStringLiteral("[Scenelink] Найдена MTM. Путь: [") + path +
                                          QStringLiteral("].")});
        } else {
            QVERIFY(lines().isEmpty());
        }
    }

    // Records are made per matching LOD, not per object: three LODs with one .obj among them give
    // two records. Both carry the object's number and position, and they keep the order of the LOD
    // list.
    void twoModelsOnOneObject()
    {
        FakeObject &o = m_scene.add(7);
        o.coordinates.a = 1;
        o.coordinates.b = 2;
        o.coordinates.c = 3;
        o.addLod(QStringLiteral("near.mtm"));
        o.addLod(QStringLiteral("far.obj"));
        o.addLod(QStringLiteral("far.mtm"));
        walk();
        const auto mtm = mtmList();
        QCOMPARE(int(mtm.size()), 2);
        for (const auto &r : mtm) {
            QCOMPARE(r.carriageNumber, uint16_t(7));
            QCOMPARE(r.x, 1.0);
            QCOMPARE(r.y, 2.0);
            QCOMPARE(r.z, 3.0);
        }
        QCOMPARE(*mtm[0].modelPath, std::string("near.mtm"));
        QCOMPARE(*mtm[1].modelPath, std::string("far.mtm"));
    }

    // allIc becomes 1 only when the engine's answer equals VARIANT_TRUE, which is -1. The middle
    // row answers 1, which a plain non-zero test would accept, and expects 0.
    void rliRecordAndItsJournalLine_data()
    {
        QTest::addColumn<int>("allIcAnswer");
        QTest::addColumn<int>("allIc");
        QTest::newRow("-1 is true") << -1 << 1;
        QTest::newRow("1 is not true") << 1 << 0;
        QTest::newRow("0") << 0 << 0;
    }

    void rliRecordAndItsJournalLine()
    {
        QFETCH(int, allIcAnswer);
        QFETCH(int, allIc);
        FakeObject &o = m_scene.add(3);
        o.rli = VARIANT_TRUE;
        // The position of an RLI comes from the object's own GetX, GetY and GetZ; coordinates is
        // left at zero here, so reading it instead would give 0, 0, 0. The fractions used are
        // exact in binary, so the equality checks below need no tolerance.
        o.x = 1.5;
        o.y = -2;
        o.z = 3.25;
        o.radius = 10;
        o.start = 0;
        o.end = 60.125;
        o.allIc = VARIANT_BOOL(allIcAnswer);
        o.imitator = 7;
        walk();
        const auto rli = rliList();
        QCOMPARE(int(rli.size()), 1);
        QCOMPARE(double(rli[0].x), 1.5);
        QCOMPARE(double(rli[0].y), -2.0);
        QCOMPARE(double(rli[0].z), 3.25);
        QCOMPARE(double(rli[0].radius), 10.0);
        QCOMPARE(double(rli[0].endTime), 60.125);
        QCOMPARE(int(rli[0].allIc), allIc);
        QCOMPARE(uint16_t(rli[0].imitatorNumber), uint16_t(7));
        // Numbers are printed with six decimals, so 1.5 reads 1.500000, and All_IC shows the
        // converted 0 or 1 and not the engine's raw answer.
        QCOMPARE(lines(),
                 QStringList{QStringLiteral("[Scenelink] Найден РЛИ. Структура: [Pos:1.500000;-2.000000;3.250000|"
                                            "Radius: 10.000000; StartTime: 0.000000; EndTime: 60.125000; "
                                            "All_IC: %1; ImitatorNum: 7.].")
                                 .arg(allIc)});
        QVERIFY(mtmList().empty());
    }

    // Being an RLI does not keep an object's models out of the MTM list: object 2 gives one record
    // to each list, and its RLI line is journalled before its model line.
    void anObjectInBothLists()
    {
        FakeObject &o = m_scene.add(2);
        o.rli = VARIANT_TRUE;
        o.addLod(QStringLiteral("target.mtm"));
        m_scene.add(5).addLod(QStringLiteral("other.mtm"));
        walk();
        QCOMPARE(int(rliList().size()), 1);
        const auto mtm = mtmList();
        QCOMPARE(int(mtm.size()), 2);
        QCOMPARE(mtm[0].carriageNumber, uint16_t(2));
        QCOMPARE(mtm[1].carriageNumber, uint16_t(5));
        QVERIFY(lines().first().startsWith(QStringLiteral("[Scenelink] Найден РЛИ.")));
    }

    // Type 1 is spherical, 0 Cartesian, and 2 stands for a value that is neither. A position that
    // cannot be worked out leaves x at 0 and adds one error line, while 55 becomes 55000 when
    // converted and stays 55 when Cartesian.
    void sphericalCoordinatesAndTheirFailures_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("converter");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("errorLine");
        QTest::addColumn<double>("x");
        QTest::newRow("converted") << 1 << true << false << QString() << 55000.0;
        QTest::newRow("conversion fails")
            << 1 << true << true
            << "E [Scenelink] Ошибка перевода сферических координат: 55.000000 | 37.500000 | 100.000000 |"
            << 0.0;
        QTest::newRow("no converter") << 1 << false << false
                                      << "E [Scenelink] Converter не инициализирован (null)!" << 0.0;
        QTest::newRow("unknown type")
            << 2 << true << false
            << "E [Scenelink] Получен некорректный тип координатной системы в IGSceneObject!" << 0.0;
        QTest::newRow("Cartesian") << 0 << true << false << QString() << 55.0;
    }

    void sphericalCoordinatesAndTheirFailures()
    {
        QFETCH(int, type);
        QFETCH(bool, converter);
        QFETCH(bool, fails);
        QFETCH(QString, errorLine);
        QFETCH(double, x);
        FakeObject &o = m_scene.add(9);
        o.coordinates.type = type;
        o.coordinates.a = 55;
        o.coordinates.b = 37.5;
        o.coordinates.c = 100;
        o.addLod(QStringLiteral("m.mtm"));
        m_converter.fail = fails;
        if (!converter)
            scenelink::bridge().converter = nullptr;
        walk();
        const auto mtm = mtmList();
        QCOMPARE(int(mtm.size()), 1); // listed all the same
        QCOMPARE(mtm[0].x, x);
        // Only these rows reach the converter. The angles are given as 55 and 37.5 degrees, so the
        // call has to say that they are in degrees.
        if (type == 1 && converter)
            QCOMPARE(m_converter.lastInDegrees, VARIANT_TRUE);
        const QString modelLine = QStringLiteral("[Scenelink] Найдена MTM. Путь: [m.mtm].");
        // The error line comes before the model line because the position is settled before the
        // model is announced.
        if (errorLine.isEmpty())
            QCOMPARE(lines(), QStringList{modelLine});
        else
            QCOMPARE(lines(), (QStringList{errorLine, modelLine}));
    }

    // The steps depend on each other: each walk starts from the catalogue the previous one left,
    // so the later checks can tell a kept catalogue from a rebuilt one.
    void unreadableArrays()
    {
        m_scene.add(1).addLod(QStringLiteral("first.mtm"));
        walk();
        QCOMPARE(int(mtmList().size()), 1);

        // An object whose LODs cannot be read is skipped; the walk goes on with the next one.
        m_scene.objects.clear();
        m_scene.add(2).brokenLods = true;
        m_scene.add(3).addLod(QStringLiteral("third.mtm"));
        walk();
        QCOMPARE(lines().first(), QStringLiteral("E [Scenelink] Не удалось получить массив лодов объекта сцены!"));
        auto mtm = mtmList();
        QCOMPARE(int(mtm.size()), 1);
        QCOMPARE(mtm[0].carriageNumber, uint16_t(3));

        // Without the object array the previous catalogue stays.
        m_scene.broken = true;
        walk();
        QCOMPARE(lines(), QStringList{QStringLiteral("E [Scenelink] Не удалось получить массив моделей объектов сцены!")});
        mtm = mtmList();
        QCOMPARE(int(mtm.size()), 1);
        QCOMPARE(*mtm[0].modelPath, std::string("third.mtm"));

        // No scene at all: nothing changes, nothing is said.
        scenelink::bridge().scene = nullptr;
        walk();
        QVERIFY(lines().isEmpty());
        QCOMPARE(int(mtmList().size()), 1);
    }

    // An empty array that can be read is a valid answer and replaces the catalogue with nothing,
    // unlike an unreadable one, which leaves it alone. The first walk fills the lists so that
    // their emptiness afterwards comes from the second.
    void emptySceneEmptiesBothLists()
    {
        FakeObject &o = m_scene.add(1);
        o.rli = VARIANT_TRUE;
        o.addLod(QStringLiteral("a.mtm"));
        walk();
        QCOMPARE(int(mtmList().size()), 1);
        m_scene.objects.clear();
        walk();
        QVERIFY(mtmList().empty());
        QVERIFY(rliList().empty());
    }

    void modelPathsOutliveTheirCatalogue()
    {
        m_scene.add(1).addLod(QStringLiteral("kept.mtm"));
        walk();
        // Copying the records copies only their modelPath pointers. Both the catalogue and the
        // fake LOD that supplied the text are gone by the last checks, so the string has to be
        // kept alive elsewhere.
        const auto before = mtmList();
        m_scene.objects.clear();
        m_scene.add(2).addLod(QStringLiteral("new.mtm"));
        walk();
        // ORVEX may still hold the old records: their texts stay readable.
        QCOMPARE(*before[0].modelPath, std::string("kept.mtm"));
        QCOMPARE(*mtmList()[0].modelPath, std::string("new.mtm"));
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestScenelinkCatalogue)
#include "tst_scenelink_catalogue.moc"

// Strings and arrays crossing the engine boundary between Scenelink's code and the engine library
// as the launcher loads it: each is freed once, by the side the interface says. On Windows the
// system's automation allocator (oleaut32) is watched through a malloc spy, so every block the
// round trip allocates must be freed exactly once; elsewhere the portable layer runs the same
// steps and the sanitizer build catches a double free.

#include "tests/scenelink/SceneFixture.h"

#ifdef _WIN32
#include <objbase.h>
#endif

#include <mutex>
#include <set>

using namespace tellurn;
using namespace scenetest;

namespace {

#ifdef _WIN32
/// Counts the task allocator's blocks (where oleaut32 takes BSTRs and arrays from) between
/// start() and the end of the test. The BSTR cache is switched off so a free is a free.
class AllocationLedger final : public IMallocSpy {
public:
    static AllocationLedger &instance()
    {
        static AllocationLedger ledger;
        return ledger;
    }
    static bool available() { return true; }
    bool start()
    {
        using NoCacheFn = void(WINAPI *)();
        if (auto noCache = reinterpret_cast<NoCacheFn>(reinterpret_cast<void *>(
                GetProcAddress(GetModuleHandleW(L"oleaut32.dll"), "SetOaNoCache"))))
            noCache();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_live.clear();
        m_allocations = m_frees = m_strayFrees = 0;
        m_counting = true;
        if (!m_registered)
            m_registered = SUCCEEDED(CoRegisterMallocSpy(this));
        return m_registered;
    }
    void stop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_counting = false;
    }
    int allocations() const { std::lock_guard<std::mutex> lock(m_mutex); return m_allocations; }
    int frees() const { std::lock_guard<std::mutex> lock(m_mutex); return m_frees; }
    int strayFrees() const { std::lock_guard<std::mutex> lock(m_mutex); return m_strayFrees; }
    int live() const { std::lock_guard<std::mutex> lock(m_mutex); return int(m_live.size()); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = (iid == IID_IUnknown || iid == IID_IMallocSpy) ? this : nullptr;
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
    void *STDMETHODCALLTYPE PostAlloc(void *block) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (block != nullptr && m_counting) {
            m_live.insert(block);
            ++m_allocations;
        }
        return block;
    }
    void *STDMETHODCALLTYPE PreFree(void *block, BOOL spyed) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (block != nullptr && spyed && m_counting) {
            if (m_live.erase(block) > 0)
                ++m_frees;
            else
                ++m_strayFrees;
        }
        return block;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void *block, SIZE_T size, void **request, BOOL) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_live.erase(block);
        *request = block;
        return size;
    }
    void *STDMETHODCALLTYPE PostRealloc(void *block, BOOL) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (block != nullptr && m_counting)
            m_live.insert(block);
        return block;
    }
    void *STDMETHODCALLTYPE PreGetSize(void *block, BOOL) override { return block; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T size, BOOL) override { return size; }
    void *STDMETHODCALLTYPE PreDidAlloc(void *block, BOOL) override { return block; }
    int STDMETHODCALLTYPE PostDidAlloc(void *, BOOL, int actual) override { return actual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}

private:
    mutable std::mutex m_mutex;
    std::set<void *> m_live;
    int m_allocations = 0;
    int m_frees = 0;
    int m_strayFrees = 0;
    bool m_counting = false;
    bool m_registered = false;
};
#else
/// The portable layer allocates with the C heap: nothing to watch here beyond the sanitizers.
class AllocationLedger {
public:
    static AllocationLedger &instance()
    {
        static AllocationLedger ledger;
        return ledger;
    }
    static bool available() { return false; }
    bool start() { return true; }
    void stop() {}
    int allocations() const { return 0; }
    int frees() const { return 0; }
    int strayFrees() const { return 0; }
    int live() const { return 0; }
};
#endif

/// Every block counted since start() freed once, none freed twice or unknown.
#define VERIFY_FREED_ONCE(minimumAllocations)                                                       \
    do {                                                                                           \
        AllocationLedger &l = AllocationLedger::instance();                                        \
        l.stop();                                                                                  \
        if (AllocationLedger::available()) {                                                       \
            QVERIFY2(l.allocations() >= (minimumAllocations), qPrintable(QString::number(l.allocations()))); \
            QCOMPARE(l.live(), 0);                                                                 \
            QCOMPARE(l.frees(), l.allocations());                                                  \
            QCOMPARE(l.strayFrees(), 0);                                                           \
        }                                                                                          \
    } while (false)

template <class T>
T *engineObject(const char *interfaceId, const char *classId, const char *name)
{
    return static_cast<T *>(HostProvider_GetInterface(interfaceId, classId, name));
}

} // namespace

class TestEngineBoundary : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_ic;

private slots:
    void initTestCase()
    {
        configureEngine();
        QVERIFY(m_dir.isValid());
        // A Cyrillic file name: the path crosses as UTF-16 whatever OLECHAR is.
        m_ic = m_dir.filePath(QStringLiteral("Полигон день.xml"));
        QVERIFY(QFile::copy(demoIc("Polygon_day.xml"), m_ic));
    }

    void pathGoesInCopiedAndIsFreedByTheCaller()
    {
        TellurnEngine_Reset();
        TellurnEngine_ClearCallLog();
        auto *engine = engineObject<IEngine>(kIEngineId, kEngineClass, kEngineInstance);
        QVERIFY(engine != nullptr);
        QVERIFY(AllocationLedger::instance().start());
        {
            BstrHolder path(allocBstr(m_ic.toStdU16String()));
            QVERIFY(path.get() != nullptr);
            QCOMPARE(engine->SetInitialCondition(path.get()), S_OK);
            // Still the caller's, whole: the engine kept a copy and freed nothing.
            QCOMPARE(int(SysStringLen(path.get())), m_ic.size());
            QCOMPARE(path.get()[m_ic.size()], OLECHAR(0));
            QCOMPARE(QString::fromStdU16String(toU16(path.get())), m_ic);
        }
        VERIFY_FREED_ONCE(1);
        QCOMPARE(engineCalls(), QStringList{QStringLiteral("Engine SetInitialCondition ") + m_ic});
    }

    void arraysAndNamesComeOutAndAreFreedByTheCaller()
    {
        Session s;
        QVERIFY(s.load(m_ic));
        IGScene *scene = scenelink::bridge().scene.load();
        QVERIFY(scene != nullptr);
        QVERIFY(AllocationLedger::instance().start());
        int lodNames = 0;
        {
            SafeArrayHolder objects;
            QCOMPARE(scene->GetObjects(objects.out()), S_OK);
            QVERIFY(objects.get() != nullptr);
            // What arrived is an automation vector of plain pointer-sized elements.
            VARTYPE type = 0;
            QCOMPARE(SafeArrayGetVartype(objects.get(), &type), S_OK);
            QCOMPARE(type, kPointerVartype);
            QCOMPARE(SafeArrayGetDim(objects.get()), UINT(1));
            QCOMPARE(SafeArrayGetElemsize(objects.get()), UINT(sizeof(void *)));
            LONG lower = -1, upper = -1;
            QCOMPARE(SafeArrayGetLBound(objects.get(), 1, &lower), S_OK);
            QCOMPARE(SafeArrayGetUBound(objects.get(), 1, &upper), S_OK);
            QCOMPARE(lower, LONG(0));
            QVERIFY(upper >= 0);
            void **data = nullptr;
            ULONG count = 0;
            QCOMPARE(accessPointers(objects.get(), &data, &count), S_OK);
            QCOMPARE(LONG(count), upper + 1);
            // Locked while accessed: destroying now is refused, nothing is freed.
            QVERIFY(SafeArrayDestroy(objects.get()) != S_OK);
            for (ULONG i = 0; i < count; ++i) {
                auto *object = static_cast<IGSceneObject *>(data[i]);
                QVERIFY(object != nullptr);
                SafeArrayHolder lods;
                QCOMPARE(object->GetLods(lods.out()), S_OK);
                void **lodData = nullptr;
                ULONG lodCount = 0;
                QCOMPARE(accessPointers(lods.get(), &lodData, &lodCount), S_OK);
                for (ULONG j = 0; j < lodCount; ++j) {
                    BstrHolder name;
                    QCOMPARE(static_cast<IGLod *>(lodData[j])->GetFileName(name.out()), S_OK);
                    QVERIFY(name.get() != nullptr);
                    const std::u16string_view text = bstrText(name.get());
                    QVERIFY(!text.empty());
                    QCOMPARE(name.get()[text.size()], OLECHAR(0));
                    ++lodNames;
                }
                QCOMPARE(SafeArrayUnaccessData(lods.get()), S_OK);
            }
            QCOMPARE(SafeArrayUnaccessData(objects.get()), S_OK);
        }
        QVERIFY(lodNames > 0);
        VERIFY_FREED_ONCE(1 + lodNames);
    }

    void catalogueFreesWhatTheEngineHandsOut()
    {
        // Scenelink's own walk over the loaded scene: every array and name it receives is
        // destroyed by it, once, and the catalogue still holds the demo's five models.
        Session s;
        QVERIFY(s.load(m_ic));
        QVERIFY(AllocationLedger::instance().start());
        scenelink::buildCatalogue();
        VERIFY_FREED_ONCE(6);
        int count = -1;
        std::vector<TypeLib::MTM_Object> objects;
        scenelink::getMtmObjects(&count, &objects);
        QCOMPARE(count, 5);
    }
};

QTEST_GUILESS_MAIN(TestEngineBoundary)
#include "tst_engine_boundary.moc"

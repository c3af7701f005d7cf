/*
 * Holds the state shared between the GUI thread, the host's tick and the entry points, and runs
 * the tick's exchange with the host's fields. Writers change a private shadow structure under a
 * mutex and publish it whole through a sequence counter; readers copy the words and retry if the
 * counter moved. Each tick first updates its time values, then exchanges the structure and model
 * time, then judges which modules are alive. The tick makes a bounded number of read attempts and
 * falls back on its previous copy.
 */
#include "state/OrvexState.h"

#include "contracts/HostInterface.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace {

constexpr int kTickAttempts = 64;

int32_t secondsToMs(double seconds)
{
    // The DD time comes from the network: NaN, infinities and huge values must not reach a
    // float-to-int conversion (undefined behaviour); they wrap like the 32-bit value they become.
    const double ms = std::trunc(seconds * 1000.0);
    if (!std::isfinite(ms))
        return 0;
    // Reducing modulo 2^32 first keeps the int64 conversion in range. For example, 2500000 s is
    // 2500000000 ms, which comes out as -1794967296, while -1 s stays -1000.
    const double wrapped = std::fmod(ms, 4294967296.0);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(wrapped)));
}

} // namespace

OrvexState::OrvexState()
    : m_frame(kJournalPrefix),
      hostObject(m_frame.hostObject),
      logObject(m_frame.logObject),
      realTimeObject(m_frame.realTimeObject)
{
    for (auto &w : m_words)
        w.store(0, std::memory_order_relaxed);
}

OrvexState &orvexState()
{
    static OrvexState instance;
    return instance;
}

// ---------------------------------------------------------------- main structure

bool OrvexState::tryMainStruct(TORVEX_CM &out, int attempts) const
{
    // Words are gathered here first, so out is written only with a consistent copy and is left
    // untouched on failure.
    uint64_t words[kWords];
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const uint32_t before = m_sequence.load(std::memory_order_acquire);
        if (before & 1u)
            continue; // a writer is half-way
        for (int i = 0; i < kWords; ++i)
            words[i] = m_words[i].load(std::memory_order_relaxed);
        // Keeps the word loads above from moving past the second read of the sequence; without it
        // a torn copy could pass the comparison.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_sequence.load(std::memory_order_relaxed) == before) {
            std::memcpy(&out, words, sizeof out);
            return true;
        }
    }
    return false;
}

TORVEX_CM OrvexState::mainStruct() const
{
    TORVEX_CM out;
    // Unlike the tick, this caller keeps trying until it gets a copy, so it must not run on a
    // thread that has stalled a publish.
    while (!tryMainStruct(out, 1024))
        std::this_thread::yield(); // a preempted writer gets the processor back
    return out;
}

// mode and state share the first word, so one atomic load reads both consistently.
RunState OrvexState::state() const
{
    // The upper half of the word is the state and the lower half the mode: 0x0000000200000000
    // means state 2, mode 0. This depends on the field order in TORVEX_CM and on little-endian
    // storage.
    const uint64_t w = m_words[0].load(std::memory_order_acquire);
    return static_cast<RunState>(static_cast<int32_t>(static_cast<uint32_t>(w >> 32)));
}

int32_t OrvexState::mode() const
{
    const uint64_t w = m_words[0].load(std::memory_order_acquire);
    return static_cast<int32_t>(static_cast<uint32_t>(w));
}

QByteArray OrvexState::icPathBytes() const
{
    const TORVEX_CM cm = mainStruct();
    return QByteArray(cm.icPath, static_cast<int>(records::textLength(cm.icPath, sizeof cm.icPath)));
}

QString OrvexState::icPath() const
{
    return QString::fromLocal8Bit(icPathBytes());
}

// The sequence goes from even to odd before the words change and to the next even value
// afterwards, for example 4, 5, 6. The release fence keeps the odd mark ahead of the word stores,
// and the final release store makes the words visible to a reader that sees 6. The relaxed first
// load is enough because the mutex admits one writer at a time.
void OrvexState::publish(const TORVEX_CM &next)
{
    uint64_t words[kWords];
    std::memcpy(words, &next, sizeof words);
    const uint32_t s = m_sequence.load(std::memory_order_relaxed);
    m_sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (int i = 0; i < kWords; ++i)
        m_words[i].store(words[i], std::memory_order_relaxed);
    m_sequence.store(s + 2, std::memory_order_release);
}

void OrvexState::setState(RunState state)
{
    std::lock_guard<std::mutex> lock(m_writerMutex);
    // Only the shadow is edited, so the other fields are republished with their latest values.
    m_shadow.state = static_cast<int32_t>(state);
    publish(m_shadow);
}

void OrvexState::setMode(int32_t mode)
{
    std::lock_guard<std::mutex> lock(m_writerMutex);
    m_shadow.mode = mode;
    publish(m_shadow);
}

bool OrvexState::setIcPath(const QString &path)
{
    const QByteArray bytes = path.toLocal8Bit();
    // The limit applies to encoded bytes, not characters, and is tested before the shadow is
    // touched.
    if (bytes.size() > kIcPathMaxBytes)
        return false;
    std::lock_guard<std::mutex> lock(m_writerMutex);
    records::copyText(m_shadow.icPath, sizeof m_shadow.icPath, bytes.constData(),
                      static_cast<std::size_t>(bytes.size()));
    publish(m_shadow);
    return true;
}

void OrvexState::clearIcPath()
{
    std::lock_guard<std::mutex> lock(m_writerMutex);
    // Clears the whole buffer, so no tail of the earlier path remains in the published structure.
    std::memset(m_shadow.icPath, 0, sizeof m_shadow.icPath);
    publish(m_shadow);
}

// ---------------------------------------------------------------- time values

double OrvexState::ddTime() const
{
    std::lock_guard<std::mutex> lock(m_ddMutex);
    return m_ddTime;
}

void OrvexState::setDdTime(double seconds)
{
    std::lock_guard<std::mutex> lock(m_ddMutex);
    m_ddTime = seconds;
}

// ---------------------------------------------------------------- interface lookups

void *OrvexState::getInterface(const char *interfaceId, const char *libraryOrClass,
                               const char *objectName) const
{
    return m_frame.lookup(interfaceId, libraryOrClass, objectName);
}

host::IOrvexExtension *OrvexState::extension(const QString &moduleName) const
{
    // Named variables keep the encoded bytes alive while the lookup uses their raw pointers.
    const QByteArray library = (moduleName + QStringLiteral(".dll")).toLocal8Bit();
    const QByteArray object = moduleName.toLocal8Bit();
    return static_cast<host::IOrvexExtension *>(
        getInterface(host::kExtensionInterfaceId, library.constData(), object.constData()));
}

// ---------------------------------------------------------------- the tick

void OrvexState::tick(uint32_t now)
{
    tickNow = now;
    // Unsigned subtraction survives the counter wrapping: from 4294967290 to 10 gives 16. On the
    // first tick the previous value is 0, so the delta equals now.
    tickDelta = now - tickPrev;
    tickPrev = now;
    exchange();
    testLiveness();
}

void OrvexState::exchange()
{
    // A writer's copy takes well under a microsecond; a few attempts cover it unless the writer
    // was preempted half-way, and then the last consistent copy serves.
    TORVEX_CM cm;
    if (tryMainStruct(cm, kTickAttempts))
        m_tickCopy = cm;
    else
        cm = m_tickCopy;
    // Time advances only in Run: mode 0 takes the DD time, any other mode adds the tick's delta.
    if (cm.state == static_cast<int32_t>(RunState::Run)) {
        int32_t t;
        if (cm.mode == 0) {
            t = secondsToMs(ddTime());
        } else {
            // Added as unsigned because signed overflow is undefined. Starting from the -1 mark, a
            // delta of 20 gives 19.
            t = static_cast<int32_t>(static_cast<uint32_t>(modelTime.load()) + tickDelta);
        }
        modelTime.store(t);
        publishedTime.store(t);
    } else {
        // Outside Run only the values 0 and -1 are passed on; for anything else the published time
        // keeps its last value.
        const int32_t t = modelTime.load();
        if (t == 0 || t == -1)
            publishedTime.store(t);
    }

    host::IRealTimeObject *rt = realTimeObject.load();
    if (!rt)
        return;
    const int32_t main = mainHandle.load();
    if (main != -1)
        rt->WriteField(main, &cm, static_cast<int32_t>(sizeof cm));
    const int32_t time = timeHandle.load();
    if (time == -1)
        return;
    // As time manager ORVEX writes the published time. Otherwise the host's value replaces
    // modelTime, and the next tick's step starts from it.
    if (timeManager.load()) {
        const int32_t t = publishedTime.load();
        rt->WriteField(time, &t, static_cast<int32_t>(sizeof t));
    } else {
        // A host that has no content yet copies nothing: the value stays as it was.
        int32_t t = modelTime.load();
        rt->ReadField(time, &t);
        modelTime.store(t);
    }
}

void OrvexState::testLiveness()
{
    host::IRealTimeObject *rt = realTimeObject.load();
    if (!rt)
        return;
    for (const ModuleLiveness &m : m_moduleConfig.liveness()) {
        if (m.handle == -1)
            continue;
        // A field nobody has written yet copies nothing and reads as stale.
        uint32_t counter = tickNow - 1000u;
        rt->ReadField(m.handle, &counter);
        m.alive.store(tickNow - counter < 1000u ? 1 : 0,
                      std::memory_order_relaxed);
    }
}

void OrvexState::reset()
{
    m_frame.reset();
    guiStarted = 0;
    windowGone = true;
    mainHandle = -1;
    timeHandle = -1;
    tickNow = tickPrev = tickDelta = 0;
    {
        std::lock_guard<std::mutex> lock(m_writerMutex);
        m_shadow = TORVEX_CM{};
        // Goes through the normal publish, so the sequence keeps counting up and is not set back
        // to zero.
        publish(m_shadow);
    }
    m_tickCopy = TORVEX_CM{};
    modelTime = 0;
    publishedTime = 0;
    timeManager = false;
    setDdTime(0.0);
    engineExtension = nullptr;
    m_moduleConfig.reset();
    m_settings = ModuleSettings();
}

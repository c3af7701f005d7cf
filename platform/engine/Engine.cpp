/*
 * Loads a scene on a worker thread, answers calls about the current one and publishes its objects'
 * live values into shared memory. Load starts the worker, which parses the file, waits out the
 * loading time, makes the new generation current and then calls the subscribers. A tick compares
 * that generation with the one last published, writes the name list again if they differ, then
 * writes the values. Replaced generations are kept, so a pointer read under the lock stays valid
 * after it. Where both locks are needed, the publisher's is taken first and the engine's second.
 */
#include "platform/engine/Engine.h"

#include "contracts/HostInterface.h"
#include "common/Journal.h"
#include "platform/engine/CallLog.h"
#include "platform/engine/IcScene.h"
#include "contracts/ExchangeRecords.h"
#include "contracts/PlotterFields.h"
#include "contracts/SharedFieldNames.h"

#include <QTextCodec>

#include <chrono>
#include <cmath>
#include <cstring>

namespace tellurn::engine {

// ------------------------------------------------------------------ real-time fields

namespace {

using plotterfields::ParameterDescriptorRecord;
using ParameterDescriptor = ParameterDescriptorRecord;

constexpr int kParameterCount = plotterfields::kParametersPerObject;
constexpr int kNameBytes = plotterfields::kNameSize;

struct DescriptorText {
    const char *id;
    const char *name;
    const char *description;
    const char *unit;
    double minimum;
    double maximum;
};

// The row order is a contract with Tick, which writes its seven numbers in this same order: a row
// moved here must move there too. The texts are UTF-8 in the source and become Windows-1251 in
// putText.
const DescriptorText kDescriptors[kParameterCount] = {
    {"Lat", "Широта", "Геодезическая широта объекта", "град", -90.0, 90.0},
    {"Lon", "Долгота", "Геодезическая долгота объекта", "град", -180.0, 180.0},
    {"Alt", "Высота", "Высота над эллипсоидом WGS-84", "м", -500.0, 50000.0},
    {"v", "Скорость", "Путевая скорость объекта", "м/с", 0.0, 1000.0},
    {"Yaw", "Курс", "Угол курса объекта", "град", -180.0, 180.0},
    {"Pitch", "Тангаж", "Угол тангажа объекта", "град", -90.0, 90.0},
    {"Roll", "Крен", "Угол крена объекта", "град", -180.0, 180.0},
};

QByteArray cp1251(const QString &text)
{
    // Looked up once. Without the codec the text falls back to Latin-1, which keeps the ASCII ids
    // but loses the Cyrillic.
    static QTextCodec *codec = QTextCodec::codecForName("Windows-1251");
    return codec != nullptr ? codec->fromUnicode(text) : text.toLatin1();
}

// The field must have room for kNameBytes, whichever descriptor text it is.
void putText(char *field, const QString &text)
{
    const QByteArray bytes = cp1251(text);
    records::copyText(field, kNameBytes, bytes.constData(), std::size_t(bytes.size()));
}

QByteArray descriptorBlock()
{
    QByteArray block;
    block.reserve(int(sizeof(ParameterDescriptor)) * kParameterCount);
    for (int i = 0; i < kParameterCount; ++i) {
        // Zeroed for each row, so the bytes behind a short text are NUL and nothing of the row
        // before is left in them.
        ParameterDescriptor d{};
        putText(d.id, QString::fromUtf8(kDescriptors[i].id));
        putText(d.name, QString::fromUtf8(kDescriptors[i].name));
        putText(d.type, QStringLiteral("double"));
        putText(d.description, QString::fromUtf8(kDescriptors[i].description));
        putText(d.unit, QString::fromUtf8(kDescriptors[i].unit));
        d.minimum = kDescriptors[i].minimum;
        d.maximum = kDescriptors[i].maximum;
        block.append(reinterpret_cast<const char *>(&d), int(sizeof d));
    }
    return block;
}

/// An object's name as a field name and as an entry of the name list: Windows-1251, at most 31
/// bytes so it is always NUL-terminated within its 32.
QByteArray fieldName(const QString &name)
{
    // Both encodings used by cp1251 have one byte per character, so the cut cannot split a
    // character.
    return cp1251(name).left(kNameBytes - 1);
}

} // namespace

// The pointer must have been a host::IRealTimeObject when it became void, since it is cast
// straight back. Handles belong to the object that gave them out, so another object drops them all
// and the next tick publishes afresh; the same object again keeps them. Null stops the publishing.
HRESULT Publisher::AttachRealTime(void *realTimeObject)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto *rt = static_cast<host::IRealTimeObject *>(realTimeObject);
    if (rt != m_realTime.load()) {
        m_namesHandle = m_descHandle = -1;
        m_published = nullptr;
        m_tracks.clear();
    }
    m_realTime = rt;
    return S_OK;
}

// Leaves m_published as it is: ticks that come while the next scene loads still see the same
// generation and so do not write the old names back.
void Publisher::withdraw()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    host::IRealTimeObject *rt = m_realTime.load();
    if (rt == nullptr || m_namesHandle == -1)
        return;
    // One NUL byte: a size below one name means no names; zeroed descriptors carry no name.
    const char none = 0;
    rt->WriteField(m_namesHandle, &none, 1);
    if (m_descHandle != -1) {
        const QByteArray empty(int(sizeof(ParameterDescriptor)) * kParameterCount, '\0');
        rt->WriteField(m_descHandle, empty.constData(), empty.size());
    }
}

// Called from Tick with m_mutex held. The object fields and the descriptors come before the name
// list, so a reader that finds a name there can already look up its field.
void Publisher::publishNames(const Generation &generation)
{
    host::IRealTimeObject *rt = m_realTime.load();
    using sharedfields::kFieldKind;
    using sharedfields::kSceneObjectNames;
    using sharedfields::kSceneObjectDesc;
    // A handle of -1 means not created yet. The two common fields are created once per real-time
    // object and reused for later scenes.
    if (m_namesHandle == -1)
        rt->CreateField(kSceneObjectNames.name, kFieldKind, kSceneObjectNames.size,
                        kSceneObjectNames.flag, &m_namesHandle);
    if (m_descHandle == -1)
        rt->CreateField(kSceneObjectDesc.name, kFieldKind, kSceneObjectDesc.size,
                        kSceneObjectDesc.flag, &m_descHandle);
    QByteArray names(int(generation.objects.size()) * kNameBytes, '\0');
    // Fresh tracks also forget the speed history, so an object of the new scene is not measured
    // from a position in the old one.
    m_tracks.assign(generation.objects.size(), Track{});
    for (std::size_t i = 0; i < generation.objects.size(); ++i) {
        const QByteArray name = fieldName(generation.objects[i]->name());
        // The block is zero-filled and a name has at most 31 bytes, so each 32-byte entry ends in
        // NUL. Entry 2, for example, starts at byte 64.
        std::memcpy(names.data() + int(i) * kNameBytes, name.constData(), std::size_t(name.size()));
        rt->CreateField(name.constData(), kFieldKind, sharedfields::kObjectValues.size,
                        sharedfields::kObjectValues.flag, &m_tracks[i].handle);
    }
    if (m_descHandle != -1) {
        const QByteArray block = descriptorBlock();
        rt->WriteField(m_descHandle, block.constData(), block.size());
    }
    if (m_namesHandle != -1)
        rt->WriteField(m_namesHandle, names.constData(), names.size());
    m_published = &generation;
}

// Updates the speed of one object from its path over the marks in the window. Positions are summed
// step by step, so a curved path counts in full and not as the straight line between its ends.
void Publisher::follow(Track &track, const ObjectValues &v, int32_t modelTimeMs)
{
    // A changed counter, not a changed position, tells a command: it shows even when the command
    // repeats the old place.
    const bool commanded = v.positionCommands != track.commandsSeen;
    // Measuring starts afresh: from here the path is counted.
    auto restart = [&] {
        track.path = 0;
        track.marks.assign(1, PathMark{modelTimeMs, 0});
    };
    if (!track.started || modelTimeMs < track.lastTime) {
        // A new scene or model time started again: nothing to measure against yet.
        track.started = true;
        track.speed = 0;
        restart();
    } else if (commanded && !track.lastCommanded) {
        // The first position command takes the object from where the IC put it to where the
        // partner has it: a jump, not a motion. The speed is measured from there on.
        restart();
    } else if (modelTimeMs > track.lastTime) {
        // With 20 ms steps of 0.4 m, the tick at 220 ms drops the mark at 0, because the one at 20
        // is already 200 ms behind. The speed is then 4 m over 0.2 s, 20 m/s.
        track.path += std::sqrt(std::pow(v.position.x - track.last.x, 2) + std::pow(v.position.y - track.last.y, 2) +
                                std::pow(v.position.z - track.last.z, 2));
        track.marks.push_back(PathMark{modelTimeMs, track.path});
        // Keep the newest mark that is at least the window behind, and nothing older.
        while (track.marks.size() > 2 && modelTimeMs - track.marks[1].time >= kSpeedWindowMs)
            track.marks.pop_front();
        const PathMark &from = track.marks.front();
        // Marks are added only when time has moved forward, so the front one is older than this
        // step and the divisor is above zero.
        track.speed = (track.path - from.path) / ((double(modelTimeMs) - double(from.time)) / 1000.0);
    } else {
        // No model time passed: motion so far is measured over the next positive step.
        return;
    }
    track.last = v.position;
    track.lastTime = modelTimeMs;
    track.commandsSeen = v.positionCommands;
    // Stays true once set, so the jump rule applies to the first command only and later commands
    // count as motion.
    track.lastCommanded = track.lastCommanded || v.positionCommands > 0;
}

HRESULT Publisher::Tick(int32_t modelTimeMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    host::IRealTimeObject *rt = m_realTime.load();
    // Takes the engine's lock inside the publisher's. Engine code must therefore not call the
    // publisher while holding its own m_mutex, or the two threads could block each other.
    const Generation *generation = m_engine.current();
    if (rt == nullptr || generation == nullptr)
        return S_OK;
    if (generation != m_published)
        publishNames(*generation);
    for (std::size_t i = 0; i < generation->objects.size() && i < m_tracks.size(); ++i) {
        Track &track = m_tracks[i];
        // The field of this object was not created; the others are still written.
        if (track.handle == -1)
            continue;
        const ObjectValues v = generation->objects[i]->values();
        follow(track, v, modelTimeMs);
        const Geodetic g = cartesianToGeodetic(v.position);
        // Angles from the geodesy are in degrees and the speed in m/s, as the descriptors
        // announce.
        const plotterfields::ObjectValues field{
            {g.latitude, g.longitude, g.altitude, track.speed, v.yaw, v.pitch, v.roll}, {}};
        rt->WriteField(track.handle, &field, int32_t(sizeof field));
    }
    return S_OK;
}

// ------------------------------------------------------------------ engine

Engine::Engine() : m_publisher(*this) {}

Engine::~Engine()
{
    // The worker uses the members, so it has to end before they go; destroying a std::thread that
    // is still joinable would also terminate the program.
    stopWorker();
}

Engine &engineInstance()
{
    static Engine instance;
    return instance;
}

// A loading time outside 0 to 600000 ms, or one that is not a number, is journaled and the old
// value stays. The initial condition is only stored here, as later attributes may still change how
// it loads. Unknown keys are ignored.
void Engine::configure(const QString &key, const QString &value)
{
    if (key == QLatin1String("LoadingMs")) {
        bool ok = false;
        const int ms = value.toInt(&ok);
        if (ok && ms >= 0 && ms <= 600000)
            m_loadingMs = ms;
        else
            journal::error(QStringLiteral("Недопустимое время загрузки: ") + value);
    } else if (key == QLatin1String("CallLogFile")) {
        callLogSetFile(value);
    } else if (key == QLatin1String("InitialCondition")) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_startIc = value;
    }
}

// The lock is released before Load, which takes the same non-recursive mutex.
void Engine::configured()
{
    QString path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        path = m_startIc;
        if (path.isEmpty())
            return;
        m_icPath = path;
    }
    callLogAppend(QStringLiteral("Engine SetInitialCondition ") + path);
    Load();
}

// Each pointer is cast to the exact interface before it becomes void: with several bases their
// addresses differ, and the caller can only cast back to the interface it asked for. Cameras and
// channels are looked up by name in the current scene, so they are null until one is loaded.
void *Engine::interfaceFor(const char *interfaceId, const char *classId, const char *name)
{
    if (interfaceId == nullptr || classId == nullptr)
        return nullptr;
    const auto is = [](const char *a, const char *b) { return std::strcmp(a, b) == 0; };
    const QString objectName = QString::fromLocal8Bit(name != nullptr ? name : "");
    if (is(classId, kEngineClass)) {
        if (is(interfaceId, kIEngineId))
            return static_cast<IEngine *>(this);
        if (is(interfaceId, kICallbackProviderId))
            return static_cast<ICallbackProvider *>(this);
    } else if (is(classId, kConverterClass) && is(interfaceId, kIConverterId)) {
        return static_cast<IConverter *>(&m_converter);
    } else if (is(classId, kRTManagerClass) && is(interfaceId, kIRTManagerId)) {
        return static_cast<IRTManager *>(&m_publisher);
    } else if (is(classId, kCameraClass) && is(interfaceId, kICameraId)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_current ? static_cast<ICamera *>(m_current->camera(objectName)) : nullptr;
    } else if (is(classId, kChannelClass) && is(interfaceId, kIChannelId)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_current ? static_cast<IChannel *>(m_current->channel(objectName)) : nullptr;
    }
    return nullptr;
}

const Generation *Engine::current() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_current;
}

// Makes the running worker's ticket stale, wakes it from its wait and joins it. Parsing is not
// interrupted, so the join may last as long as the parse. A worker that gets here through a
// callback cannot join itself and is left joinable for Load to handle.
void Engine::stopWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_ticket;
    }
    m_wake.notify_all();
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}

void Engine::reset()
{
    stopWorker();
    // Done before m_mutex is taken, to keep the lock order that Tick relies on.
    m_publisher.AttachRealTime(nullptr);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_subscriptions.clear();
    m_current = nullptr;
    m_icPath.clear();
}

HRESULT Engine::SetInitialCondition(BSTR icPath)
{
    // Copied: the caller frees its BSTR when the call returns.
    const QString path = QString::fromStdU16String(toU16(icPath));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_icPath = path;
    }
    callLogAppend(QStringLiteral("Engine SetInitialCondition ") + path);
    return S_OK;
}

// Returns before the file is read: success shows as the loaded event, failure only in the journal.
// The old worker must be joined or detached by the time m_worker is assigned, because assigning
// over a joinable thread terminates the program.
HRESULT Engine::Load()
{
    callLogAppend(QStringLiteral("Engine Load"));
    stopWorker();
    if (m_worker.joinable())
        m_worker.detach(); // Load from inside an event callback: that worker ends on its own
    m_publisher.withdraw();
    QString path;
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        path = m_icPath;
        // Taken under one lock with the path, so the worker gets a matching pair.
        ticket = ++m_ticket;
    }
    m_worker = std::thread([this, path, ticket] { loadWorker(path, ticket); });
    return S_OK;
}

void Engine::raise(int32_t event)
{
    std::vector<Subscription> subscribers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Callbacks run on a copy and without the lock, so they may call back into the engine,
        // even Subscribe or Load.
        subscribers = m_subscriptions;
    }
    for (const Subscription &s : subscribers)
        if (s.event == event && s.callback != nullptr)
            s.callback();
}

void Engine::loadWorker(QString path, uint64_t ticket)
{
    raise(kEventBeforeLoading);
    journal::info(QStringLiteral("Загрузка сцены: ") + path);
    IcScene scene;
    QString reason;
    if (!readIcScene(path, scene, &reason)) {
        journal::error(QStringLiteral("Сцена не загружена, исходное состояние не читается: ") +
                       path + QStringLiteral(" (") + reason + QStringLiteral(")"));
        // The previous scene stays current and no further event is raised.
        return;
    }
    auto generation = std::make_unique<Generation>(path, scene);
    bool replaced = false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Counted from the end of the parse, so the whole load takes the parse time plus
        // m_loadingMs.
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(m_loadingMs.load());
        // The wait releases m_mutex, so other calls go on being answered from the old scene
        // meanwhile.
        m_wake.wait_until(lock, until, [&] { return m_ticket != ticket; });
        if (m_ticket != ticket)
            return; // a newer load or the engine's end took over
        replaced = m_current != nullptr;
        // The address is read before the move empties the pointer; moving does not relocate the
        // object.
        m_current = generation.get();
        m_generations.push_back(std::move(generation));
    }
    journal::info(QStringLiteral("Сцена загружена: объектов %1, каналов %2, наблюдателей %3")
                      .arg(scene.objects.size())
                      .arg(scene.channels.size())
                      .arg(scene.observers.size()));
    // By now m_current is the new scene, so a subscriber that asks during the unload event already
    // gets new objects. A first load raises only the loaded event.
    if (replaced)
        raise(kEventObjectUnloaded);
    raise(kEventLoaded);
}

HRESULT Engine::GetChannelCount(int32_t *count)
{
    if (count == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *count = m_current ? int32_t(m_current->channels.size()) : 0;
    return S_OK;
}

// Writes at most capacity ids and does not say how many: with three channels and a capacity of 2
// the caller gets 1 and 2. The full number comes from GetChannelCount.
HRESULT Engine::GetChannelIds(int32_t capacity, int32_t *ids)
{
    if (ids == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    const int32_t n = m_current ? int32_t(m_current->channels.size()) : 0;
    for (int32_t i = 0; i < n && i < capacity; ++i)
        ids[i] = i + 1; // channel ids count from 1 in document order
    return S_OK;
}

HRESULT Engine::GetChannel(int32_t id, IChannel **channel)
{
    if (channel == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *channel = nullptr;
    // Ids count from 1 and the vector from 0; id 0 or one past the last leaves null and gives
    // E_INVALIDARG.
    if (m_current && id >= 1 && id <= int32_t(m_current->channels.size()))
        *channel = m_current->channels[std::size_t(id - 1)].get();
    return *channel ? S_OK : E_INVALIDARG;
}

// The engine itself is the scene, the environment and the protocol state, so these pointers stay
// the same across loads.
HRESULT Engine::GetScene(IGScene **scene)
{
    if (scene == nullptr)
        return E_POINTER;
    *scene = this;
    return S_OK;
}

HRESULT Engine::GetEnvironment(IGEnvironment **environment)
{
    if (environment == nullptr)
        return E_POINTER;
    *environment = this;
    return S_OK;
}

HRESULT Engine::GetProtocolState(IGProtocolState **state)
{
    if (state == nullptr)
        return E_POINTER;
    *state = this;
    return S_OK;
}

HRESULT Engine::Subscribe(EngineCallback callback, int32_t event, int32_t, int32_t *cookie)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The same callback for the same event is kept once: a bridge that subscribes before every
    // load is called once per event.
    std::size_t i = 0;
    while (i < m_subscriptions.size() &&
           !(m_subscriptions[i].callback == callback && m_subscriptions[i].event == event))
        ++i;
    if (i == m_subscriptions.size())
        m_subscriptions.push_back({callback, event});
    // The cookie is the place in the list plus one. A repeated subscription therefore gets its
    // first cookie again.
    if (cookie != nullptr)
        *cookie = int32_t(i + 1);
    return S_OK;
}

// Without a scene the result is null but still S_OK, so callers have to test the pointer.
HRESULT Engine::FindObject(const char *name, IGMovableObject **object)
{
    if (object == nullptr)
        return E_POINTER;
    const QString wanted = QString::fromLocal8Bit(name != nullptr ? name : "");
    std::lock_guard<std::mutex> lock(m_mutex);
    *object = m_current ? m_current->object(wanted) : nullptr;
    return S_OK;
}

HRESULT Engine::GetObjects(SAFEARRAY **objects)
{
    if (objects == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t n = m_current ? m_current->objects.size() : 0;
    *objects = makePointerArray(ULONG(n), [this](ULONG i) {
        // Cast to IGSceneObject before void, so that readers of the array can cast each element
        // straight back. The lambda reads m_current under the lock held above and must not take it
        // again.
        return static_cast<void *>(static_cast<IGSceneObject *>(m_current->objects[i].get()));
    });
    return *objects != nullptr ? S_OK : E_FAIL;
}

HRESULT Engine::SetTimeOfDay(float hours)
{
    // The call is only logged. The float is widened first, so 12.5 is logged as 12.5 but 6.3 as
    // 6.30000019073.
    callLogAppend(QStringLiteral("Environment SetTimeOfDay ") + logNumber(double(hours)));
    return S_OK;
}

HRESULT Engine::IsXorProtocolActive(VARIANT_BOOL *active)
{
    if (active == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *active = toVariantBool(m_current != nullptr && m_current->description.xorProtocolActive);
    return S_OK;
}

} // namespace tellurn::engine

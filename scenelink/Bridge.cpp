/*
 * Connects a real-time host to a scene engine. initialize finds the engine's interfaces and
 * initializeRealTime opens the shared fields; tick then reads the run state from them and, in
 * Init, starts a load through issueLoad. The engine answers with callbacks: onEnginePreLoad
 * fetches the scene and the manager, and onEngineLoaded stores the channels and builds the
 * catalogue of MTM and RLI records. All of these share the one BridgeState returned by bridge(),
 * and setObjectParams uses its scene to move objects.
 */
#include "scenelink/Bridge.h"

#include "contracts/HostInterface.h"
#include "contracts/SharedFieldNames.h"
#include "common/Journal.h"
#include "scenelink/BridgeState.h"
#include "contracts/EngineInterfaces.h"
#include "scenelink/HostLookup.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace scenelink {

using namespace tellurn;

// ------------------------------------------------------------------ state

void Catalogue::replace(std::vector<TypeLib::MTM_Object> mtm, std::vector<TypeLib::RLI> rli)
{
    // Both lists change under one lock. A caller that reads them through the two getters takes the
    // lock twice, so a reload may fall between its reads.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mtm = std::move(mtm);
    m_rli = std::move(rli);
}

std::vector<TypeLib::MTM_Object> Catalogue::mtmObjects() const
{
    // The copy is made while the lock is held, so the caller can use it freely during a later
    // replace.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mtm;
}

std::vector<TypeLib::RLI> Catalogue::rliRecords() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rli;
}

const std::string *Catalogue::keepPath(const std::string &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Inserting a path that is already there returns the existing element, so equal paths share
    // one pointer. replace does not touch m_paths, so a record copied earlier keeps its path after
    // a reload.
    return &*m_paths.insert(path).first;
}

std::vector<IChannel *> BridgeState::channels() const
{
    // Returns a copy of the list, but the pointers in it still refer to the engine's channels.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channels;
}

void BridgeState::setChannels(std::vector<IChannel *> channels)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels = std::move(channels);
}

std::string BridgeState::currentIcPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_currentIcPath;
}

void BridgeState::setCurrentIcPath(const std::string &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_currentIcPath = path;
}

BridgeState &bridge()
{
    // Built on the first call and shared by all callers; the language makes that first
    // construction thread-safe.
    static BridgeState state;
    return state;
}

void resetBridge()
{
    // Puts the shared state back to its starting values. The kept model paths are not cleared, so
    // pointers to them in copied records are unaffected.
    BridgeState &s = bridge();
    s.frame.reset();
    // -1 marks a field that is not open; tick and writeAlive test for it before they use a handle.
    s.mainStructHandle = -1;
    s.timeHandle = -1;
    s.aliveHandle = -1;
    s.engine = nullptr;
    s.callbackProvider = nullptr;
    s.converter = nullptr;
    s.rtManager = nullptr;
    s.scene = nullptr;
    s.environment = nullptr;
    s.protocolState = nullptr;
    s.loadIssued = false;
    s.engineLoaded = false;
    s.windowReloadPending = false;
    s.terminated = false;
    s.publishedState = 0;
    s.mainStruct = TORVEX_CM{};
    s.modelTime = 0;
    s.catalogue.replace({}, {});
    s.feedRefusals.forget();
    s.setChannels({});
    s.setCurrentIcPath({});
    // Detaches the journal from its log object by passing null.
    journal::attach(nullptr, s.frame.journalPrefix());
}

// ------------------------------------------------------------------ helpers

namespace {

QString number(double value)
{
    // Gives six decimals, so 2.5 is logged as 2.500000.
    return QString::asprintf("%f", value);
}

void writeAlive(int32_t value)
{
    // Does nothing until the real-time object is set and the alive field is open, so callers need
    // no check of their own.
    BridgeState &s = bridge();
    host::IRealTimeObject *rt = s.frame.realTimeObject.load();
    const int32_t handle = s.aliveHandle.load();
    if (rt != nullptr && handle != -1)
        rt->WriteField(handle, &value, sizeof value);
}

// Engine callbacks have no arguments; event 4 goes to the export that ignores its own.
void onObjectUnloaded()
{
}

// The engine's interfaces, by class; the host must have the engine and the converter.
constexpr frame::RequestSpec kRequests[kRequestedInterfaceCount] = {
    {kIEngineId, kEngineClass, 1},      {kICallbackProviderId, kEngineClass, 0},
    {kIRTManagerId, kRTManagerClass, 0}, {kICameraId, kCameraClass, 0},
    {kIChannelId, kChannelClass, 0},     {kIConverterId, kConverterClass, 1},
};

// Bound on what a channel count may ask us to allocate.
constexpr int32_t kMaxChannels = 4096;

} // namespace

// ------------------------------------------------------------------ entry points

int32_t initialize(host::IHostObject *hostObject, host::ILogObject *logObject)
{
    BridgeState &s = bridge();
    s.frame.initialize(hostObject, logObject);
    journal::info(QStringLiteral("Инициализация (Initialize)"));
    // A lookup that gives null does not fail the call. The users of these pointers test them
    // instead: issueLoad for the engine and the callback provider, readPosition for the converter.
    s.engine = hostLookup<IEngine>(kIEngineId, kEngineClass, kEngineInstance);
    s.callbackProvider =
        hostLookup<ICallbackProvider>(kICallbackProviderId, kEngineClass, kEngineInstance);
    s.converter = hostLookup<IConverter>(kIConverterId, kConverterClass, kConverterInstance);
    return 0;
}

int32_t initializeRealTime(void *, host::IRealTimeObject *realTime)
{
    BridgeState &s = bridge();
    journal::info(QStringLiteral("Инициализация RealTime"));
    s.frame.initializeRt(realTime);
    // Without a real-time object there is nothing to open fields on. The call still reports
    // success, and tick returns early while the object is null.
    if (realTime == nullptr)
        return 0;
    s.mainStructHandle = s.frame.openField(sharedfields::kMainStruct).handle;
    s.timeHandle = s.frame.openField(sharedfields::kModelTime).handle;
    // Kept in a local variable because named is given a bare character pointer, which must stay
    // valid until openField has returned.
    const std::string alive = sharedfields::aliveFieldName(sharedfields::kScenelinkModule);
    s.aliveHandle = s.frame.openField(sharedfields::kAlive.named(alive.c_str())).handle;
    return 0;
}

int32_t requestInterfaces(host::InterfaceRequest *records)
{
    bridge().frame.requestInterfaces(records, kRequests, kRequestedInterfaceCount);
    return 0;
}

int32_t countRequestInterfaces()
{
    bridge().frame.enter(frame::Entry::CountRequestInterfaces);
    // The same constant sizes the kRequests table and is passed to requestInterfaces, so the
    // announced count and the records agree.
    return kRequestedInterfaceCount;
}

int32_t tick(uint32_t nowMs)
{
    BridgeState &s = bridge();
    // Out of order nothing differs: without the real-time object and the fields there is no tick.
    s.frame.enter(frame::Entry::Run);
    // The pointer and the handles are loaded once, so the values tested below are the same ones
    // used for reading.
    host::IRealTimeObject *rt = s.frame.realTimeObject.load();
    const int32_t mainHandle = s.mainStructHandle.load();
    const int32_t timeHandle = s.timeHandle.load();
    if (rt == nullptr || s.frame.logObject.load() == nullptr || mainHandle == -1 || timeHandle == -1)
        return 0;
    int32_t size = 0;
    rt->QueryField(mainHandle, &size);
    if (size <= 0)
        return 0;
    // Reset before the second query, so that a query that writes nothing cannot pass on the size
    // of the main structure.
    size = 0;
    rt->QueryField(timeHandle, &size);
    if (size <= 0)
        return 0;
    rt->ReadField(mainHandle, &s.mainStruct);
    rt->ReadField(timeHandle, &s.modelTime);

    // The state is taken from the copy just read, so the whole tick works with one value even if
    // the host changes the field meanwhile.
    const int32_t state = s.mainStruct.state;
    s.publishedState.exchange(state);
    const int32_t now = static_cast<int32_t>(nowMs);
    switch (static_cast<RunState>(state)) {
    case RunState::Preinit:
        writeAlive(kNotLoaded);
        // Arms the next Init to load again. The return also skips the manager's Tick at the end.
        s.loadIssued = false;
        return 0;
    case RunState::Init:
        // A load is issued once per stay in Init. For the sequence Init, Init, Run, Init it
        // happens on the first tick and on the last, because Run clears the flag in between.
        if (!s.loadIssued) {
            // The length is bounded by the size of the field and passed on explicitly, so the
            // string does not depend on a terminator.
            const std::size_t n = records::textLength(s.mainStruct.icPath, sizeof s.mainStruct.icPath);
            issueLoad(std::string(s.mainStruct.icPath, n));
        }
        // issueLoad clears engineLoaded, so kNotLoaded is reported until onEngineLoaded has run;
        // from then on the field carries the tick's time.
        writeAlive(s.engineLoaded ? now : kNotLoaded);
        break;
    case RunState::Pause:
    case RunState::Run:
        s.loadIssued = false;
        // Without a loaded engine the alive field is left as it was; kNotLoaded is written in
        // Preinit and Init.
        if (s.engineLoaded)
            writeAlive(now);
        break;
    default:
        return 0;
    }
    // The manager is null from issueLoad until onEnginePreLoad finds it, so ticks in that span do
    // not reach the engine.
    if (IRTManager *manager = s.rtManager.load())
        manager->Tick(s.modelTime);
    return 0;
}

int32_t terminate()
{
    bridge().frame.enter(frame::Entry::Terminate);
    journal::info(QStringLiteral("Вызвался Terminate"));
    // Only the flag is raised here; pointers and handles stay as they are until resetBridge.
    bridge().terminated.exchange(true);
    return 0;
}

int32_t release()
{
    bridge().frame.enter(frame::Entry::Release);
    journal::info(QStringLiteral("Выгрузка (Release)"));
    return 0;
}

// ------------------------------------------------------------------ loading

void issueLoad(const std::string &icPath)
{
    BridgeState &s = bridge();
    // Everything taken from the previous scene is dropped before the new load begins, so tick and
    // setObjectParams find null instead of old objects. The catalogue keeps its previous records
    // until buildCatalogue replaces them.
    s.engineLoaded = false;
    s.rtManager = nullptr;
    s.scene = nullptr;
    s.environment = nullptr;
    s.protocolState = nullptr;
    IEngine *engine = s.engine.load();
    ICallbackProvider *callbacks = s.callbackProvider.load();
    if (engine == nullptr || callbacks == nullptr) {
        journal::error(
            QStringLiteral("Engine потерян (Engine is null или EngineCallbackProv is null)!"));
        // Counts as issued even though it failed, so the error is logged once per stay in Init and
        // not on each tick.
        s.loadIssued = true;
        return;
    }
    s.windowReloadPending = true;
    s.setCurrentIcPath({});
    // The path bytes are in the local 8-bit encoding, and the engine takes UTF-16, so the text
    // goes through QString.
    const QString path = QString::fromLocal8Bit(icPath.data(), int(icPath.size()));
    journal::info(QStringLiteral("Загрузка движка с исходным состоянием (IC): ") + path);
    s.setCurrentIcPath(icPath);
    BstrHolder bstr(allocBstr(path.toStdU16String()));
    engine->SetInitialCondition(bstr.get());
    int32_t cookie = 0;
    // The subscriptions come before Load, so events raised during the call already find their
    // handlers.
    callbacks->Subscribe(&onEnginePreLoad, kEventBeforeLoading, kSubscribeKind, &cookie);
    callbacks->Subscribe(&onEngineLoaded, kEventLoaded, kSubscribeKind, &cookie);
    callbacks->Subscribe(&onObjectUnloaded, kEventObjectUnloaded, kSubscribeKind, &cookie);
    engine->Load();
    s.loadIssued = true;
}

void onEnginePreLoad()
{
    BridgeState &s = bridge();
    journal::info(QStringLiteral("OnEnginePreLoad начало... "));
    // Looked up again for each load, since issueLoad has cleared the pointer.
    s.rtManager = hostLookup<IRTManager>(kIRTManagerId, kRTManagerClass, kRTManagerInstance);
    if (IEngine *engine = s.engine.load()) {
        // The out pointers start as null, so a getter that delivers nothing stores null, which the
        // later checks on the scene and the protocol state recognise.
        IGScene *scene = nullptr;
        engine->GetScene(&scene);
        s.scene = scene;
        IGEnvironment *environment = nullptr;
        engine->GetEnvironment(&environment);
        s.environment = environment;
        IGProtocolState *protocol = nullptr;
        engine->GetProtocolState(&protocol);
        s.protocolState = protocol;
    }
    // The manager is handed the host's real-time object here, before the loaded event lets the
    // alive field show a time.
    if (IRTManager *manager = s.rtManager.load())
        manager->AttachRealTime(s.frame.realTimeObject.load());
    journal::info(QStringLiteral("... OnEnginePreLoad конец. "));
}

void onEngineLoaded()
{
    BridgeState &s = bridge();
    journal::info(QStringLiteral("OnEngineLoaded начало... "));
    // Starts empty and is stored even when the engine is gone or reports no channels, which
    // removes the channels of the previous load.
    std::vector<IChannel *> channels;
    if (IEngine *engine = s.engine.load()) {
        int32_t count = 0;
        engine->GetChannelCount(&count);
        if (count > 0) {
            // Limits the allocation: a reported count of 100000 is handled as 4096.
            count = std::min(count, kMaxChannels);
            std::vector<int32_t> ids(static_cast<std::size_t>(count), 0);
            engine->GetChannelIds(count, ids.data());
            for (int32_t id : ids) {
                IChannel *channel = nullptr;
                engine->GetChannel(id, &channel);
                // A channel that could not be had is stored as null, so the list keeps one place
                // per id and its readers must test the entries.
                channels.push_back(channel);
            }
        }
    }
    s.setChannels(std::move(channels));
    buildCatalogue();
    // Set after the channels and the catalogue are in place, so a time in the alive field means
    // that both can be read.
    s.engineLoaded = true;
    journal::info(QStringLiteral("... OnEngineLoaded конец. "));
}

// ------------------------------------------------------------------ catalogue

std::string rliLine(const TypeLib::RLI &r)
{
    // With x 1, y 2, z 3 and radius 5 the text begins Pos:1.000000;2.000000;3.000000|Radius:
    // 5.000000; and the remaining fields follow, separated by semicolons.
    const QString text = QStringLiteral("Pos:") + number(r.x) + QStringLiteral(";") + number(r.y) +
                         QStringLiteral(";") + number(r.z) + QStringLiteral("|") +
                         QStringLiteral("Radius: ") + number(r.radius) +
                         QStringLiteral("; StartTime: ") + number(r.startTime) +
                         QStringLiteral("; EndTime: ") + number(r.endTime) + QStringLiteral("; ") +
                         QStringLiteral("All_IC: ") + QString::number(r.allIc) +
                         QStringLiteral("; ImitatorNum: ") + QString::number(r.imitatorNumber) +
                         QStringLiteral(".");
    return (QStringLiteral("Найден РЛИ. Структура: [") + text + QStringLiteral("].")).toStdString();
}

namespace {

bool isMtmModel(const std::string &path)
{
    // Compares from the last dot to the end, with case: a.b.mtm matches, while a.mtm.bak, a.MTM
    // and a name without a dot do not.
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && path.compare(dot, std::string::npos, ".mtm") == 0;
}

double read(IGSceneObject *object, HRESULT (IGSceneObject::*getter)(double *))
{
    // The getter's result code is not examined; if it writes nothing, the value stays 0.
    double value = 0;
    (object->*getter)(&value);
    return value;
}

TypeLib::RLI readRli(IGSceneObject *object)
{
    TypeLib::RLI r{};
    r.x = read(object, &IGSceneObject::GetX);
    r.y = read(object, &IGSceneObject::GetY);
    r.z = read(object, &IGSceneObject::GetZ);
    r.radius = read(object, &IGSceneObject::GetRadius);
    r.startTime = read(object, &IGSceneObject::GetStartTime);
    r.endTime = read(object, &IGSceneObject::GetEndTime);
    // Read into a variable of the exact type the getter writes, then assigned, so the record's own
    // field type does not matter.
    uint16_t imitator = 0;
    object->GetImitatorNum(&imitator);
    r.imitatorNumber = imitator;
    VARIANT_BOOL allIc = VARIANT_FALSE;
    object->GetAllIc(&allIc);
    // VARIANT_TRUE is -1, so the flag is turned into a plain 1 or 0 for the record.
    r.allIc = isTrue(allIc) ? 1 : 0;
    return r;
}

// Position of an MTM record; an object whose position cannot be had is placed at the Earth's
// centre (0, 0, 0) after its error line, so the record is still listed.
void readPosition(IGSceneObject *object, TypeLib::MTM_Object &record)
{
    // Set first, so each early return below leaves the record at the centre.
    record.x = record.y = record.z = 0;
    IGCoordinates *coordinates = nullptr;
    object->GetCoordinates(&coordinates);
    // GetType is called only when there are coordinates; otherwise the type keeps this starting
    // value.
    int32_t type = -1;
    if (coordinates != nullptr)
        coordinates->GetType(&type);
    if (type == kCoordinatesSpherical) {
        IGSpherical *spherical = nullptr;
        coordinates->GetSpherical(&spherical);
        double latitude = 0, longitude = 0, altitude = 0;
        if (spherical != nullptr) {
            spherical->GetLatitude(&latitude);
            spherical->GetLongitude(&longitude);
            spherical->GetAltitude(&altitude);
        }
        IConverter *converter = bridge().converter.load();
        if (converter == nullptr) {
            journal::error(QStringLiteral("Converter не инициализирован (null)!"));
            return;
        }
        // The conversion writes to local variables, so whatever a failed one leaves there does not
        // reach the record.
        double x = 0, y = 0, z = 0;
        VARIANT_BOOL success = VARIANT_FALSE;
        converter->SphericalToCartesian(latitude, longitude, altitude, &x, &y, &z, VARIANT_TRUE,
                                        &success);
        if (!isTrue(success)) {
            journal::error(QStringLiteral("Ошибка перевода сферических координат: ") +
                           number(latitude) + QStringLiteral(" | ") + number(longitude) +
                           QStringLiteral(" | ") + number(altitude) + QStringLiteral(" |"));
            return;
        }
        record.x = x;
        record.y = y;
        record.z = z;
    } else if (type == kCoordinatesCartesian) {
        IGCartesian *cartesian = nullptr;
        coordinates->GetCartesian(&cartesian);
        if (cartesian != nullptr) {
            cartesian->GetX(&record.x);
            cartesian->GetY(&record.y);
            cartesian->GetZ(&record.z);
        }
    } else {
        journal::error(
            QStringLiteral("Получен некорректный тип координатной системы в IGSceneObject!"));
    }
}

void collectModels(IGSceneObject *object, std::vector<TypeLib::MTM_Object> &mtm)
{
    // Adds one record for each level of detail whose file is an .mtm model. An object with two
    // such files gives two records with the same carriage number and position.
    SafeArrayHolder lods;
    object->GetLods(lods.out());
    void **data = nullptr;
    ULONG count = 0;
    if (accessPointers(lods.get(), &data, &count) != S_OK) {
        journal::error(QStringLiteral("Не удалось получить массив лодов объекта сцены!"));
        return;
    }
    for (ULONG i = 0; i < count; ++i) {
        auto *lod = static_cast<IGLod *>(data[i]);
        if (lod == nullptr)
            continue;
        BstrHolder name;
        lod->GetFileName(name.out());
        // The file name arrives as UTF-16 and is kept as UTF-8, the encoding
        // QString::fromStdString expects when the path is logged below.
        const std::string path = QString::fromStdU16String(toU16(name.get())).toStdString();
        if (!isMtmModel(path))
            continue;
        TypeLib::MTM_Object record;
        uint16_t number = 0;
        object->GetNumber(&number);
        record.carriageNumber = number;
        readPosition(object, record);
        // The record holds a pointer and not the text; the catalogue owns the string, which
        // therefore outlives this function.
        record.modelPath = bridge().catalogue.keepPath(path);
        mtm.push_back(record);
        journal::info(QStringLiteral("Найдена MTM. Путь: [") + QString::fromStdString(path) +
                      QStringLiteral("]."));
    }
    // The array stays locked while its data is in use, and a locked array cannot be destroyed, so
    // it is unlocked before the holder goes out of scope.
    SafeArrayUnaccessData(lods.get());
}

} // namespace

void buildCatalogue()
{
    // Without a scene, or when its objects cannot be read, the function returns early and the
    // previous catalogue stays in place.
    IGScene *scene = bridge().scene.load();
    if (scene == nullptr)
        return;
    SafeArrayHolder objects;
    scene->GetObjects(objects.out());
    void **data = nullptr;
    ULONG count = 0;
    if (accessPointers(objects.get(), &data, &count) != S_OK) {
        journal::error(QStringLiteral("Не удалось получить массив моделей объектов сцены!"));
        return;
    }
    // The lists are gathered locally and swapped in at the end, so readers see the old catalogue
    // or the new one, not a half-filled list.
    std::vector<TypeLib::MTM_Object> mtm;
    std::vector<TypeLib::RLI> rli;
    for (ULONG i = 0; i < count; ++i) {
        auto *object = static_cast<IGSceneObject *>(data[i]);
        if (object == nullptr)
            continue;
        VARIANT_BOOL flag = VARIANT_FALSE;
        object->IsRli(&flag);
        if (isTrue(flag)) {
            rli.push_back(readRli(object));
            journal::info(QString::fromStdString(rliLine(rli.back())));
        }
        // Cleared again so that HasLods cannot inherit the answer of IsRli. The two tests are
        // independent, and one object may add to both lists.
        flag = VARIANT_FALSE;
        object->HasLods(&flag);
        if (isTrue(flag))
            collectModels(object, mtm);
    }
    SafeArrayUnaccessData(objects.get());
    bridge().catalogue.replace(std::move(mtm), std::move(rli));
}

void getMtmObjects(int *count, std::vector<TypeLib::MTM_Object> *objects)
{
    // The count and the list come from the same copy, so they agree even if the catalogue is
    // replaced during the call. Either pointer may be null if the caller does not want that part.
    std::vector<TypeLib::MTM_Object> copy = bridge().catalogue.mtmObjects();
    if (count != nullptr)
        *count = int(copy.size());
    if (objects != nullptr)
        *objects = std::move(copy);
}

void getRliStructs(unsigned *count, std::vector<TypeLib::RLI> *records)
{
    // Works like getMtmObjects, with one copy serving both outputs, but the count is unsigned.
    std::vector<TypeLib::RLI> copy = bridge().catalogue.rliRecords();
    if (count != nullptr)
        *count = unsigned(copy.size());
    if (records != nullptr)
        *records = std::move(copy);
}

// ------------------------------------------------------------------ object feed

int32_t setObjectParams(const char *objectName, double x, double y, double z, double angle1,
                        double angle2, double angle3)
{
    BridgeState &s = bridge();
    // The object feed is refused while the engine reports the XOR protocol as active. Without a
    // protocol state the check is passed over.
    if (IGProtocolState *protocol = s.protocolState.load()) {
        VARIANT_BOOL active = VARIANT_FALSE;
        protocol->IsXorProtocolActive(&active);
        if (isTrue(active)) {
            s.feedRefusals.refuse(QStringLiteral("Using DD protocol when XOR protocol is active!"));
            return -1;
        }
    }
    // No scene, as before the first load or during one, gives -1 without recording a refusal.
    IGScene *scene = s.scene.load();
    if (scene == nullptr)
        return -1;
    // A null name is searched for as an empty string, so neither the search nor the message
    // receives a null pointer.
    const char *name = objectName != nullptr ? objectName : "";
    IGMovableObject *object = nullptr;
    scene->FindObject(name, &object);
    if (object == nullptr) {
        s.feedRefusals.refuse(QStringLiteral("Scenelink:: Объект с именем ") + QString::fromLocal8Bit(name) +
                              QStringLiteral(" не найден."));
        return -1;
    }
    // Reported as soon as the object is found; the results of the two calls below do not change
    // the return value.
    s.feedRefusals.succeeded();
    object->SetPosition(x, y, z);
    // The engine takes the angles in another order: 10, 20, 30 from the caller are passed as 20,
    // 30, 10.
    object->SetOrientation(angle2, angle3, angle1);
    return 0;
}

} // namespace scenelink

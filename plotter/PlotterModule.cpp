/*
 * Turns the host's ticks into recorded samples. run() copies the main structure, publishes its
 * state and path to the feed's callbacks, then acts by run state: Init loads the descriptors and
 * builds the object list from them, Run appends values to the objects. Both ask the worker for an
 * archive step once the list exists. The object list is shared through the feed under the feed's
 * lock, while the worker guards its own flags with a separate mutex. Field handles come from
 * initializeRt(), so a tick before it does nothing.
 */
#include "plotter/PlotterModule.h"

#include "common/Journal.h"
#include "contracts/SharedFieldNames.h"
#include "plotter/MenuAdderPlotter.h"
#include "viewer/ArchiveNotices.h"
#include "viewer/CatalogueRef.h"

#include <QCoreApplication>

#include <exception>
#include <vector>

using namespace viewer;

namespace plotter {

namespace {
/// The main structure copy the archive worker and the views read from their threads.
struct MainCopy {
    // Atomic, so the state can be read without the mutex; the path is a QByteArray and needs the
    // mutex for both reading and replacing.
    std::atomic<int> state{0};
    std::mutex mutex;
    QByteArray icPath;
};

QString fieldText(const char *field)
{
    return decodeText(QByteArray(field, int(records::textLength(field, plotterfields::kTextSize))),
                      plotterVariant().codec);
}

ParameterDescriptor decodeDescriptor(const plotterfields::ParameterDescriptorRecord &r)
{
    return ParameterDescriptor{fieldText(r.id),          fieldText(r.name), fieldText(r.type),
                               fieldText(r.description), fieldText(r.unit), r.minimum, r.maximum};
}
} // namespace

// ------------------------------------------------------------------ archive worker

ArchiveWorker::ArchiveWorker(std::shared_ptr<ViewerFeed> feed) : m_feed(std::move(feed)) {}

ArchiveWorker::~ArchiveWorker()
{
    // A std::thread destroyed while still joinable ends the process, so the thread is joined
    // before the members go.
    stop();
}

void ArchiveWorker::stop()
{
    std::thread ending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        // The thread is moved out under the lock but joined without it: loop() needs this mutex to
        // finish, and joining while holding it would deadlock.
        ending = std::move(m_thread);
    }
    m_wake.notify_all();
    if (ending.joinable())
        ending.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared only after the join, so the old loop cannot miss the stop and a later request() may
    // start a new thread.
    m_stop = false;
    m_idle.notify_all();
}

void ArchiveWorker::request()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A flag, not a counter: three requests made during one running step lead to a single
        // further step.
        m_pending = true;
        if (!m_thread.joinable() && !m_stop) // not while a stop is under way
            m_thread = std::thread([this] { loop(); });
    }
    m_wake.notify_one();
}

void ArchiveWorker::drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // With no thread, or with a stop under way, the wait ends at once instead of depending on a
    // step that may not come.
    m_idle.wait(lock, [this] { return m_stop || !m_thread.joinable() || (!m_pending && !m_running); });
}

void ArchiveWorker::loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_pending; });
        // Pending work goes before the stop: the loop runs that step first and leaves on the next
        // pass, when nothing is pending.
        if (m_stop && !m_pending)
            break;
        m_pending = false;
        m_running = true;
        // The mutex is free during the step, so request() on the tick's thread does not wait for
        // the archive.
        lock.unlock();
        m_feed->archiveStep();
        lock.lock();
        m_running = false;
        m_stepsRun.fetch_add(1);
        m_idle.notify_all();
    }
    m_idle.notify_all();
}

// ------------------------------------------------------------------ module

PlotterModule::PlotterModule() : m_feed(std::make_shared<ViewerFeed>(plotterVariant()))
{
    // The callbacks below share ownership of this copy. The feed is handed out as a shared pointer
    // and may outlive the module, and its callbacks still find their data then.
    auto copy = std::make_shared<MainCopy>();
    m_feed->runState = [copy] { return copy->state.load(); };
    m_feed->icPath = [copy] {
        std::lock_guard<std::mutex> lock(copy->mutex);
        return copy->icPath;
    };
    m_publish = [copy](const TORVEX_CM &main) {
        const QByteArray path(main.icPath, int(records::textLength(main.icPath, sizeof main.icPath)));
        std::lock_guard<std::mutex> lock(copy->mutex);
        // The path is replaced before the state is stored, so a reader that sees the new state and
        // then asks for the path does not get the older one.
        copy->icPath = path;
        copy->state.store(main.state);
    };
    m_worker = std::make_unique<ArchiveWorker>(m_feed);
}

PlotterModule::~PlotterModule() = default;

int32_t PlotterModule::initialize(host::IHostObject *hostObject, host::ILogObject *log)
{
    m_frame.initialize(hostObject, log);
    journal::info(QCoreApplication::translate("Plotter", "Инициализация (Initialize)"));
    return 0;
}

int32_t PlotterModule::initializeRt(void *, host::IRealTimeObject *realTime)
{
    m_frame.initializeRt(realTime);
    journal::info(QCoreApplication::translate("Plotter", "Initialize_RT() начало..."));
    if (realTime) {
        using namespace sharedfields;
        m_namesHandle = m_frame.openField(kSceneObjectNames).handle;
        // Keeps the size the handle was declared with, in bytes, for buildObjectList() to compare
        // with what is published; a failed open counts as zero.
        m_namesDeclared = m_namesHandle >= 0 ? kSceneObjectNames.size : 0;
        m_descHandle = m_frame.openField(kSceneObjectDesc).handle;
        m_mainHandle = m_frame.openField(kMainStruct).handle;
        // Held in a local so that the pointer given to named() stays valid until openField() has
        // returned.
        const std::string alive = aliveFieldName(kPlotterModule);
        m_aliveHandle = m_frame.openField(kAlive.named(alive.c_str())).handle;
        m_timeHandle = m_frame.openField(kModelTime).handle;
    }
    journal::info(QCoreApplication::translate("Plotter", "Initialize_RT() конец"));
    return 0;
}

int32_t PlotterModule::requestInterfaces(host::InterfaceRequest *records)
{
    m_frame.requestInterfaces(records, nullptr, 0);
    return 0;
}

int32_t PlotterModule::countRequestInterfaces()
{
    m_frame.enter(frame::Entry::CountRequestInterfaces);
    return 0;
}

int32_t PlotterModule::run(uint32_t now)
{
    // Out of order nothing differs: without the real-time object and the main structure there is
    // no tick.
    m_frame.enter(frame::Entry::Run);
    host::IRealTimeObject *const rt = this->rt();
    if (!rt || m_mainHandle == -1)
        return 0;
    int32_t size = 0;
    // A failed query or an empty field ends the tick before anything changes, so the copied state
    // and the load flags keep what the previous tick left.
    if (rt->QueryField(m_mainHandle, &size) != 0 || size <= 0)
        return 0;
    TORVEX_CM main{};
    rt->ReadField(m_mainHandle, &main);
    m_mainCopy = main;
    m_publish(main);
    m_copyState.store(main.state);

    // Model time is optional: when it cannot be read the feed keeps its last value, and the
    // samples of this tick carry that time.
    if (m_timeHandle != -1 && rt->QueryField(m_timeHandle, &size) == 0 && size > 0) {
        int32_t t = 0;
        rt->ReadField(m_timeHandle, &t);
        m_feed->currentTime.store(t);
    }

    auto writeAlive = [this, rt](int32_t value) {
        if (m_aliveHandle != -1)
            rt->WriteField(m_aliveHandle, &value, 4);
    };
    // Read before the switch, because the cases overwrite it. The values stored below are 0 for
    // Preinit, 1 for Init, 2 for Pause, 3 for Run and 4 for Closed.
    const int last = m_feed->lastState.load();
    switch (main.state) {
    case int(RunState::Preinit):
        writeAlive(-2);
        m_viewEnabled.store(false);
        m_feed->lastState.store(0);
        break;
    case int(RunState::Init):
        writeAlive(int32_t(now));
        // Coming into Init from Preinit, Pause or Run drops both flags, so descriptors and objects
        // are loaded again. On the following Init tick last is 1 and the loaded data stays.
        if (last == 0 || last == 2 || last == 3) {
            m_objectsLoaded.store(false);
            m_descriptorsLoaded.store(false);
        }
        m_feed->lastState.store(1);
        if (!m_descriptorsLoaded.load())
            readDescriptors();
        // Descriptors that arrive in this tick let the list be built in the same tick; the first
        // archive request then waits for the next one.
        if (m_objectsLoaded.load()) {
            if (m_viewEnabled.load())
                m_worker->request();
        } else if (m_descriptorsLoaded.load()) {
            buildObjectList();
        }
        break;
    case int(RunState::Pause):
        m_feed->lastState.store(2);
        writeAlive(int32_t(now));
        break;
    case int(RunState::Run):
        writeAlive(int32_t(now));
        // Loading happens only in Init. If the list was not built there, Run takes no samples and
        // requests no archive steps.
        if (m_objectsLoaded.load()) {
            if (m_descriptorsLoaded.load())
                sample();
            if (m_viewEnabled.load())
                m_worker->request();
        }
        m_feed->lastState.store(3);
        break;
    case int(RunState::Closed):
        m_feed->lastState.store(4);
        break;
    default:
        break;
    }
    return 0;
}

void PlotterModule::readDescriptors()
{
    int32_t size = 0;
    if (m_descHandle == -1 || rt()->QueryField(m_descHandle, &size) != 0 || size <= 0)
        return;
    plotterfields::DescriptorTable buffer{};
    rt()->ReadField(m_descHandle, &buffer);
    const char *bytes = reinterpret_cast<const char *>(&buffer);
    // A zero byte at this offset means the table is not accepted yet: the flag stays false and the
    // next Init tick reads it again.
    if (bytes[plotterfields::kThirdNameOffset] == 0)
        return;
    m_descriptorCopy = buffer;
    m_descriptorsLoaded.store(true);
}

void PlotterModule::buildObjectList()
{
    using namespace plotterfields;
    int32_t size = 0;
    if (m_namesHandle == -1 || rt()->QueryField(m_namesHandle, &size) != 0 || size <= 0)
        return;
    // Only whole names count, up to the limit: with 32-byte names, a field of 100 bytes gives 3.
    const int n = qMin(size / kNameSize, kMaxObjects);
    if (n == 0)
        return;
    // The host copies no more than a handle was declared with: open the field again when it grew.
    if (n * kNameSize > m_namesDeclared) {
        const frame::FieldResult names =
            m_frame.openField(sharedfields::kSceneObjectNames.sized(n * kNameSize));
        // The old handle and size stay in place on failure, and since the list is still marked as
        // not loaded, the next Init tick tries again.
        if (!names)
            return;
        m_namesHandle = names.handle;
        m_namesDeclared = n * kNameSize;
    }
    // Sized by the declaration, not by n, because the host may copy that much. A handle declared
    // for 10 names needs room for 10 even when 3 are published.
    std::vector<ObjectName> names(size_t(m_namesDeclared / kNameSize));
    rt()->ReadField(m_namesHandle, names.data());

    QVector<ParameterDescriptor> descriptors;
    for (const ParameterDescriptorRecord &r : m_descriptorCopy.parameters)
        descriptors.append(decodeDescriptor(r));

    Catalogue built;
    built.reserve(n);
    for (int i = 0; i < n; ++i) {
        // A name that fills all 32 bytes has no NUL: it ends with its field.
        const char *text = names[size_t(i)].text;
        SceneObjectRecord o;
        o.fieldName = QByteArray(text, int(records::textLength(text, kNameSize)));
        o.name = decodeText(o.fieldName, plotterVariant().codec);
        o.descriptors = descriptors;
        o.resetLists();
        // Only successful opens are remembered, so a name whose field could not be opened is tried
        // again at the next build. Its object is listed all the same, with the failed handle.
        auto known = m_valueHandles.constFind(o.fieldName);
        if (known != m_valueHandles.constEnd()) {
            o.fieldHandle = *known;
        } else {
            o.fieldHandle =
                m_frame.openField(sharedfields::kObjectValues.named(o.fieldName.constData())).handle;
            if (o.fieldHandle >= 0)
                m_valueHandles.insert(o.fieldName, o.fieldHandle);
        }
        built.append(std::move(o));
    }
    // Taken before the move below, after which the contents of built can no longer be relied on.
    const bool any = !built.isEmpty();
    {
        // The list was assembled outside the lock, which is held just for the exchange, so views
        // and the archive are not kept waiting while fields are opened.
        std::lock_guard<std::mutex> locker(m_feed->lock);
        m_feed->objects = std::move(built);
    }
    if (any) {
        m_objectsLoaded.store(true);
        m_viewEnabled.store(true);
    }
}

void PlotterModule::sample()
{
    try {
        // Handles are copied first so that the host can be queried without holding the feed's
        // lock.
        std::vector<int32_t> handles;
        {
            std::lock_guard<std::mutex> locker(m_feed->lock);
            for (const SceneObjectRecord &o : m_feed->objects)
                handles.push_back(o.fieldHandle);
        }
        const qint64 t = m_feed->currentTime.load();
        for (size_t i = 0; i < handles.size(); ++i) {
            int32_t size = 0;
            // An object without data is skipped whole, with no time added either, so its time list
            // does not run ahead of its value lists.
            if (handles[i] == -1 || rt()->QueryField(handles[i], &size) != 0 || size <= 0)
                continue;
            plotterfields::ObjectValues values{};
            std::lock_guard<std::mutex> locker(m_feed->lock);
            // The lock was released after the handles were copied, so the index is checked again
            // against the list as it is now.
            if (int(i) >= m_feed->objects.size())
                break;
            SceneObjectRecord &o = m_feed->objects[int(i)];
            // Time and values are appended under one hold of the lock, so a reader that takes it
            // does not meet a time whose values are still missing.
            o.times.append(t);
            rt()->ReadField(handles[i], &values);
            for (int j = 0; j < plotterfields::kParametersPerObject && j < o.values.size(); ++j)
                o.values[j].append(values.values[j]);
        }
    } catch (const std::exception &e) {
        // A standard exception, such as running out of memory while the lists grow, is logged here
        // and does not pass into the host's tick.
        journal::error(QCoreApplication::translate("Plotter", "Ошибка в getValuesOfParamsFromSharedMemory: ") + QString::fromLocal8Bit(e.what()));
    }
}

int32_t PlotterModule::terminate()
{
    m_frame.enter(frame::Entry::Terminate);
    journal::info(QCoreApplication::translate("Plotter", "Вызвался Terminate"));
    // Only raises a flag for the feed's users; the worker thread goes on until release().
    m_feed->terminateRequested.store(true);
    return 0;
}

int32_t PlotterModule::release()
{
    m_frame.enter(frame::Entry::Release);
    journal::info(QCoreApplication::translate("Plotter", "Выгрузка (Release)"));
    // Blocks until a step that is running or pending has finished, since stop() joins the thread.
    m_worker->stop();
    return 0;
}

int32_t PlotterModule::addMenuItem(QMenu *menu)
{
    if (!menu) {
        journal::error(QCoreApplication::translate("Plotter", "Не удалось получить указатель из ОРВЕКС, либо он равен нулю"));
        return -1;
    }
    // Lives until the library is unloaded, like the menu items it serves.
    m_menu = new MenuAdderPlotter(this, menu);
    // ORVEX's menu arrives once its windows exist: from then on the archive's disk troubles reach
    // the operator.
    viewer::tellOperatorAboutArchive(*m_feed);
    return 0;
}

PlotterModule &module()
{
    // Built on the first call, and the language makes that initialization thread-safe; later calls
    // return the same object.
    static PlotterModule instance;
    return instance;
}

} // namespace plotter

#include "plotter/PlotterModule.h"

#include "common/Journal.h"
#include "plotter/MenuAdderPlotter.h"
#include "viewer/CatalogueRef.h"

#include <QCoreApplication>

#include <exception>
#include <vector>

using namespace viewer;

namespace plotter {

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("Plotter", text);
}

/// The main structure copy the archive worker and the views read from their threads.
struct MainCopy {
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

ArchiveWorker::ArchiveWorker(std::shared_ptr<ViewerFeed> feed) : m_feed(std::move(feed))
{
    m_thread = std::thread([this] { loop(); });
}

ArchiveWorker::~ArchiveWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ArchiveWorker::request()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = true;
    }
    m_wake.notify_one();
}

void ArchiveWorker::drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_stop || (!m_pending && !m_running); });
}

void ArchiveWorker::loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_pending; });
        if (m_stop && !m_pending)
            break;
        m_pending = false;
        m_running = true;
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
    auto copy = std::make_shared<MainCopy>();
    m_feed->runState = [copy] { return copy->state.load(); };
    m_feed->icPath = [copy] {
        std::lock_guard<std::mutex> lock(copy->mutex);
        return copy->icPath;
    };
    m_publish = [copy](const TORVEX_CM &main) {
        const QByteArray path(main.icPath, int(records::textLength(main.icPath, sizeof main.icPath)));
        std::lock_guard<std::mutex> lock(copy->mutex);
        copy->icPath = path;
        copy->state.store(main.state);
    };
    m_worker = std::make_unique<ArchiveWorker>(m_feed);
}

PlotterModule::~PlotterModule() = default;

void PlotterModule::initialize(host::IHostObject *hostObject, host::ILogObject *log)
{
    m_host = hostObject;
    m_log = log;
    journal::attach(log, "[Plotter] ");
    journal::info(tr("Инициализация (Initialize)"));
}

void PlotterModule::initializeRt(void *, host::IRealTimeObject *realTime)
{
    m_rt = realTime;
    journal::info(tr("Initialize_RT() начало..."));
    if (m_rt) {
        using namespace plotterfields;
        m_rt->CreateField(kNamesField, kFieldKind, kNameSize, 1, &m_namesHandle);
        m_namesDeclared = m_namesHandle >= 0 ? kNameSize : 0;
        m_rt->CreateField(kDescField, kFieldKind, int32_t(sizeof(DescriptorTable)), 0, &m_descHandle);
        m_rt->CreateField("ORVEX_MainStruct", kFieldKind, int32_t(sizeof(TORVEX_CM)), 0, &m_mainHandle);
        m_rt->CreateField(kAliveField, kFieldKind, 4, 0, &m_aliveHandle);
        m_rt->CreateField("ORVEX_MainStruct_Time", kFieldKind, 4, 0, &m_timeHandle);
    }
    journal::info(tr("Initialize_RT() конец"));
}

void PlotterModule::run(uint32_t now)
{
    if (!m_rt || m_mainHandle == -1)
        return;
    int32_t size = 0;
    if (m_rt->QueryField(m_mainHandle, &size) != 0 || size <= 0)
        return;
    TORVEX_CM main{};
    m_rt->ReadField(m_mainHandle, &main);
    m_mainCopy = main;
    m_publish(main);
    m_copyState.store(main.state);

    if (m_timeHandle != -1 && m_rt->QueryField(m_timeHandle, &size) == 0 && size > 0) {
        int32_t t = 0;
        m_rt->ReadField(m_timeHandle, &t);
        m_feed->currentTime.store(t);
    }

    auto writeAlive = [this](int32_t value) {
        if (m_aliveHandle != -1)
            m_rt->WriteField(m_aliveHandle, &value, 4);
    };
    const int last = m_feed->lastState.load();
    switch (main.state) {
    case int(RunState::Preinit):
        writeAlive(-2);
        m_viewEnabled.store(false);
        m_feed->lastState.store(0);
        break;
    case int(RunState::Init):
        writeAlive(int32_t(now));
        if (last == 0 || last == 2 || last == 3) {
            m_objectsLoaded.store(false);
            m_descriptorsLoaded.store(false);
        }
        m_feed->lastState.store(1);
        if (!m_descriptorsLoaded.load())
            readDescriptors();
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
}

void PlotterModule::readDescriptors()
{
    int32_t size = 0;
    if (m_descHandle == -1 || m_rt->QueryField(m_descHandle, &size) != 0 || size <= 0)
        return;
    plotterfields::DescriptorTable buffer{};
    m_rt->ReadField(m_descHandle, &buffer);
    const char *bytes = reinterpret_cast<const char *>(&buffer);
    if (bytes[plotterfields::kThirdNameOffset] == 0)
        return;
    m_descriptorCopy = buffer;
    m_descriptorsLoaded.store(true);
}

void PlotterModule::buildObjectList()
{
    using namespace plotterfields;
    int32_t size = 0;
    if (m_namesHandle == -1 || m_rt->QueryField(m_namesHandle, &size) != 0 || size <= 0)
        return;
    const int n = qMin(size / kNameSize, kMaxObjects);
    if (n == 0)
        return;
    // The host copies no more than a handle was declared with: open the field again when it grew.
    if (n * kNameSize > m_namesDeclared) {
        int32_t handle = -1;
        if (m_rt->CreateField(kNamesField, kFieldKind, n * kNameSize, 1, &handle) != 0 || handle < 0)
            return;
        m_namesHandle = handle;
        m_namesDeclared = n * kNameSize;
    }
    std::vector<ObjectName> names(size_t(m_namesDeclared / kNameSize));
    m_rt->ReadField(m_namesHandle, names.data());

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
        auto known = m_valueHandles.constFind(o.fieldName);
        if (known != m_valueHandles.constEnd()) {
            o.fieldHandle = *known;
        } else {
            m_rt->CreateField(o.fieldName.constData(), kFieldKind, int32_t(sizeof(ObjectValues)), 0, &o.fieldHandle);
            if (o.fieldHandle >= 0)
                m_valueHandles.insert(o.fieldName, o.fieldHandle);
        }
        built.append(std::move(o));
    }
    const bool any = !built.isEmpty();
    {
        QMutexLocker locker(&m_feed->lock);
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
        std::vector<int32_t> handles;
        {
            QMutexLocker locker(&m_feed->lock);
            for (const SceneObjectRecord &o : m_feed->objects)
                handles.push_back(o.fieldHandle);
        }
        const qint64 t = m_feed->currentTime.load();
        for (size_t i = 0; i < handles.size(); ++i) {
            int32_t size = 0;
            if (handles[i] == -1 || m_rt->QueryField(handles[i], &size) != 0 || size <= 0)
                continue;
            plotterfields::ObjectValues values{};
            QMutexLocker locker(&m_feed->lock);
            if (int(i) >= m_feed->objects.size())
                break;
            SceneObjectRecord &o = m_feed->objects[int(i)];
            o.times.append(t);
            m_rt->ReadField(handles[i], &values);
            for (int j = 0; j < plotterfields::kParametersPerObject && j < o.values.size(); ++j)
                o.values[j].append(values.values[j]);
        }
    } catch (const std::exception &e) {
        journal::error(tr("Ошибка в getValuesOfParamsFromSharedMemory: ") + QString::fromLocal8Bit(e.what()));
    }
}

void PlotterModule::terminate()
{
    journal::info(tr("Вызвался Terminate"));
    m_feed->terminateRequested.store(true);
}

void PlotterModule::release()
{
    journal::info(tr("Выгрузка (Release)"));
    m_worker->drain();
}

int32_t PlotterModule::addMenuItem(QMenu *menu)
{
    if (!menu) {
        journal::error(tr("Не удалось получить указатель из ОРВЕКС, либо он равен нулю"));
        return -1;
    }
    // Lives until the library is unloaded, like the menu items it serves.
    m_menu = new MenuAdderPlotter(this, menu);
    return 0;
}

PlotterModule &module()
{
    static PlotterModule instance;
    return instance;
}

} // namespace plotter

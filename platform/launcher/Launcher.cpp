#include "platform/launcher/Launcher.h"

#include "contracts/ExchangeRecords.h"

#include <cctype>
#include <cstring>
#include <thread>

namespace launcher {

// "TypeLib.ORVEX.Extensions" of one module, built from its exports; a missing export is a slot
// that does nothing.
class ExtensionTable final : public host::IOrvexExtension {
public:
    explicit ExtensionTable(const Library &lib)
        : m_add(lib.function<host::AddMenuItemFn>("AddMenuItem")),
          m_objects(lib.function<host::GetMTMObjectsFn>("GetMTMObjects")),
          m_rli(lib.function<host::GetRLIstructsFn>("GetRLIstructs")),
          m_params(lib.function<host::SetObjectParamsFn>("SetObjectParams"))
    {
    }
    bool empty() const { return !m_add && !m_objects && !m_rli && !m_params; }

    int32_t AddMenuItem(QMenu *menu) override { return m_add ? m_add(menu) : 0; }
    int32_t GetMTMObjects(int *count, std::vector<TypeLib::MTM_Object> *objects) override
    {
        return m_objects ? m_objects(count, objects) : 0;
    }
    int32_t GetRLIstructs(unsigned *count, std::vector<TypeLib::RLI> *records) override
    {
        return m_rli ? m_rli(count, records) : 0;
    }
    int32_t SetObjectParams(const char *name, double p0, double p1, double p2, double p3, double p4,
                            double p5) override
    {
        return m_params ? m_params(name, p0, p1, p2, p3, p4, p5) : 0;
    }

private:
    host::AddMenuItemFn m_add;
    host::GetMTMObjectsFn m_objects;
    host::GetRLIstructsFn m_rli;
    host::SetObjectParamsFn m_params;
};

struct Launcher::Module {
    std::string name;
    std::string path;
    Library library;
    host::InitializeFn initialize = nullptr;
    host::InitializeRtFn initializeRt = nullptr;
    host::RequestInterfacesFn requestInterfaces = nullptr;
    host::CountRequestInterfacesFn countRequestInterfaces = nullptr;
    host::RunFn run = nullptr;
    host::TerminateFn terminate = nullptr;
    host::ReleaseFn release = nullptr;
    std::unique_ptr<ExtensionTable> extension; ///< null when the module offers none
};

struct Launcher::Provider {
    std::string path;
    Library library;
    host::ProviderGetInterfaceFn getInterface = nullptr;
};

Launcher::Launcher(LineLog &log, SharedFields &fields)
    : m_log(log), m_fields(fields), m_start(std::chrono::steady_clock::now())
{
}

Launcher::~Launcher() = default;

void Launcher::load(const LauncherConfig &config)
{
    for (const std::string &problem : config.problems)
        m_log.error(problem);

    for (const ProviderEntry &entry : config.providers) {
        auto p = std::make_unique<Provider>();
        p->path = entry.libraryPath;
        std::string why;
        if (!p->library.open(p->path, &why)) {
            m_log.error("cannot load provider library " + p->path + ": " + why);
            continue;
        }
        const auto configure = p->library.function<host::ProviderConfigureFn>("HostProvider_Configure");
        p->getInterface = p->library.function<host::ProviderGetInterfaceFn>("HostProvider_GetInterface");
        if (!p->getInterface) {
            m_log.error("provider library " + p->path + " exports no HostProvider_GetInterface");
            continue;
        }
        if (configure) {
            for (const auto &kv : entry.attributes)
                configure(kv.first.c_str(), kv.second.c_str(), &m_log);
            configure(nullptr, nullptr, &m_log);
        }
        m_log.info("provider loaded: " + p->path);
        m_providers.push_back(std::move(p));
    }

    for (const ModuleEntry &entry : config.modules) {
        auto m = std::make_unique<Module>();
        m->name = entry.name;
        m->path = entry.libraryPath;
        std::string why;
        if (!m->library.open(m->path, &why)) {
            m_log.error("cannot load module " + m->name + " from " + m->path + ": " + why);
            continue;
        }
        const Library &lib = m->library;
        m->initialize = lib.function<host::InitializeFn>("Initialize");
        m->initializeRt = lib.function<host::InitializeRtFn>("Initialize_RT");
        m->requestInterfaces = lib.function<host::RequestInterfacesFn>("RequestInterfaces");
        m->countRequestInterfaces = lib.function<host::CountRequestInterfacesFn>("get_CountRequestInterfaces");
        m->run = lib.function<host::RunFn>("Run");
        m->terminate = lib.function<host::TerminateFn>("Terminate");
        m->release = lib.function<host::ReleaseFn>("Release");
        std::string missing;
        const std::pair<const char *, bool> exports[] = {
            {"Initialize", m->initialize != nullptr}, {"Initialize_RT", m->initializeRt != nullptr},
            {"RequestInterfaces", m->requestInterfaces != nullptr},
            {"get_CountRequestInterfaces", m->countRequestInterfaces != nullptr},
            {"Run", m->run != nullptr}, {"Terminate", m->terminate != nullptr},
            {"Release", m->release != nullptr}};
        for (const auto &e : exports)
            if (!e.second)
                missing += std::string(missing.empty() ? "" : ", ") + e.first;
        if (!missing.empty())
            m_log.error("module " + m->name + " lacks " + missing + "; those calls are skipped");
        auto table = std::make_unique<ExtensionTable>(lib);
        if (!table->empty())
            m->extension = std::move(table);
        m_log.info("module " + m->name + " loaded from " + m->path);
        m_modules.push_back(std::move(m));
    }
}

Launcher::Module *Launcher::findModule(const std::string &name) const
{
    for (const auto &m : m_modules)
        if (m->name == name)
            return m.get();
    return nullptr;
}

int32_t Launcher::GetInterface(const char *interfaceId, const char *libraryOrClass,
                               const char *objectName, void **out)
{
    if (!out)
        return -1;
    *out = nullptr;
    const std::string iid = interfaceId ? interfaceId : "";
    const std::string lib = libraryOrClass ? libraryOrClass : "";
    if (iid == host::kExtensionInterfaceId) {
        // Modules are asked for by their Windows library name, "X.dll".
        static const std::string suffix = ".dll";
        const auto endsWithDll = [&] {
            if (lib.size() <= suffix.size())
                return false;
            for (std::size_t i = 0; i < suffix.size(); ++i)
                if (std::tolower(static_cast<unsigned char>(lib[lib.size() - suffix.size() + i])) != suffix[i])
                    return false;
            return true;
        };
        if (endsWithDll()) {
            if (Module *m = findModule(lib.substr(0, lib.size() - suffix.size())))
                *out = static_cast<host::IOrvexExtension *>(m->extension.get());
        }
        return *out ? 0 : -1;
    }
    for (const auto &p : m_providers) {
        if (void *object = p->getInterface(interfaceId, libraryOrClass, objectName)) {
            *out = object;
            return 0;
        }
    }
    return -1;
}

void Launcher::NotifyGuiEnded()
{
    m_log.info("a module's GUI has ended: stopping");
    requestStop();
}

void Launcher::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stop = true;
    }
    m_stopChanged.notify_all();
}

void Launcher::requestInterfaces(Module &m)
{
    if (!m.countRequestInterfaces || !m.requestInterfaces)
        return;
    const int32_t count = m.countRequestInterfaces();
    if (count <= 0)
        return;
    if (count > kMaxInterfaceRequests) {
        m_log.error("module " + m.name + " asks for " + std::to_string(count)
                    + " interface requests; at most " + std::to_string(kMaxInterfaceRequests) + " are read");
        return;
    }
    std::vector<host::InterfaceRequest> requests(static_cast<std::size_t>(count)); // zeroed
    m.requestInterfaces(requests.data());
    for (const host::InterfaceRequest &r : requests) {
        const std::string iid(r.interfaceId, records::textLength(r.interfaceId, sizeof r.interfaceId));
        const std::string lib(r.libraryName, records::textLength(r.libraryName, sizeof r.libraryName));
        m_log.info("module " + m.name + " requests " + iid + " of " + lib + " (flag "
                   + std::to_string(unsigned(r.flag)) + ")");
    }
}

void Launcher::run(const RunOptions &options, const std::atomic<bool> &external)
{
    std::thread tick(&Launcher::tickThread, this, options, &external);
    tick.join();
}

void Launcher::tickThread(RunOptions options, const std::atomic<bool> *external)
{
    using clock = std::chrono::steady_clock;
    for (auto &m : m_modules)
        if (m->initialize)
            m->initialize(this, &m_log, nullptr);
    for (auto &m : m_modules)
        if (m->initializeRt)
            m->initializeRt(nullptr, &m_fields);
    for (auto &m : m_modules)
        requestInterfaces(*m);

    const auto period = std::chrono::milliseconds(options.periodMs);
    const auto begin = clock::now();
    const auto deadline = options.runSeconds > 0
        ? begin + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(options.runSeconds))
        : clock::time_point::max();
    auto next = begin;
    std::string reason;
    for (;;) {
        const auto now = clock::now();
        const uint32_t nowMs = static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start).count());
        for (auto &m : m_modules)
            if (m->run)
                m->run(nowMs);

        next += period;
        if (next < clock::now() - period) // far behind (a stalled tick): no burst of catch-up ticks
            next = clock::now();
        std::unique_lock<std::mutex> lock(m_stopMutex);
        m_stopChanged.wait_until(lock, std::min(next, deadline), [&] { return m_stop; });
        if (m_stop) {
            reason = "stop requested";
            break;
        }
        if (external->load()) {
            reason = "signal received";
            break;
        }
        if (clock::now() >= deadline) {
            reason = "run time over";
            break;
        }
    }
    m_log.info("stopping (" + reason + ")");
    for (auto &m : m_modules)
        if (m->terminate)
            m->terminate();
    for (auto &m : m_modules)
        if (m->release)
            m->release();
    m_log.info("stopped");
}

} // namespace launcher

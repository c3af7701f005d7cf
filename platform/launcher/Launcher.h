#pragma once
// The host: loads the configured providers and modules, hands every module the host, log and
// real-time objects, and calls the entry points from one dedicated tick thread: Initialize,
// Initialize_RT, RequestInterfaces, Run on every tick, then Terminate and Release.

#include "contracts/HostInterface.h"
#include "platform/launcher/LauncherConfig.h"
#include "platform/launcher/LibraryLoader.h"
#include "platform/launcher/LineLog.h"
#include "platform/launcher/SharedFields.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace launcher {

struct RunOptions {
    int periodMs = 10;
    double runSeconds = 0; ///< 0: until a stop request
};

class Launcher final : public host::IHostObject {
public:
    static constexpr int32_t kMaxInterfaceRequests = 64;

    Launcher(LineLog &log, SharedFields &fields);
    ~Launcher();

    /// Loads every provider and module; a library that cannot be loaded is reported with its
    /// path and the others still run.
    void load(const LauncherConfig &config);
    std::size_t moduleCount() const { return m_modules.size(); }

    /// Runs the tick thread until the run time is over, requestStop() or NotifyGuiEnded; then
    /// Terminate and Release. external is polled every tick (set from a signal handler).
    void run(const RunOptions &options, const std::atomic<bool> &external);
    void requestStop();

    int32_t GetInterface(const char *interfaceId, const char *libraryOrClass, const char *objectName,
                         void **out) override;
    void NotifyGuiEnded() override;

private:
    struct Module;
    struct Provider;

    void tickThread(RunOptions options, const std::atomic<bool> *external);
    void requestInterfaces(Module &m);
    Module *findModule(const std::string &name) const;

    LineLog &m_log;
    SharedFields &m_fields;
    std::vector<std::unique_ptr<Provider>> m_providers;
    std::vector<std::unique_ptr<Module>> m_modules;
    const std::chrono::steady_clock::time_point m_start;

    std::mutex m_stopMutex;
    std::condition_variable m_stopChanged;
    bool m_stop = false;
    std::string m_stopReason;
};

} // namespace launcher

#pragma once
// Plotter's process-wide state, its entry points over the plug-in frame and its tick: the run state
// and model time from ORVEX's main structure, the object list from the published names and
// descriptors, the sampling, and the archive steps on one worker thread (steps never overlap and
// the tick never waits for them).

#include "contracts/HostInterface.h"
#include "contracts/ExchangeRecords.h"
#include "contracts/PlotterFields.h"
#include "frame/PluginFrame.h"
#include "viewer/ViewerFeed.h"

#include <QByteArray>
#include <QHash>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QMenu;
class MenuAdderPlotter;

namespace plotter {

/// Runs archive steps one after another on its own thread. A request made while a step is waiting
/// to run is merged into it: the lists only grow by a sample per tick, and a step writes the
/// newest one.
/// The archive's steps on a thread of its own. The thread starts with the first request and ends in
/// stop(), which the module calls in Release: a thread joined later, by a library's static
/// destructor at process exit, would wait forever on Windows (the system has ended it already and
/// holds the loader's lock).
class ArchiveWorker {
public:
    explicit ArchiveWorker(std::shared_ptr<viewer::ViewerFeed> feed);
    ~ArchiveWorker();
    void request();
    /// Waits until every requested step has run (tests, unloading).
    void drain();
    /// Runs what was requested, then ends the thread; a later request starts it again.
    void stop();
    int stepsRun() const { return m_stepsRun.load(); }

private:
    void loop();
    std::shared_ptr<viewer::ViewerFeed> m_feed;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_pending = false;
    bool m_running = false;
    bool m_stop = false;
    std::atomic<int> m_stepsRun{0};
    std::thread m_thread;
};

class PlotterModule {
public:
    /// Most objects one names field may list; more are ignored (each costs a field and a record).
    static constexpr int kMaxObjects = 4096;

    PlotterModule();
    ~PlotterModule();

    // The entry points (frame/PluginExports.h); each answers 0.
    int32_t initialize(host::IHostObject *hostObject, host::ILogObject *log);
    int32_t initializeRt(void *context, host::IRealTimeObject *realTime);
    int32_t requestInterfaces(host::InterfaceRequest *records); ///< Plotter asks for none
    int32_t countRequestInterfaces();
    int32_t run(uint32_t now);
    int32_t terminate();
    int32_t release();
    int32_t addMenuItem(QMenu *menu);

    const frame::PluginFrame &pluginFrame() const { return m_frame; }

    std::shared_ptr<viewer::ViewerFeed> feed() const { return m_feed; }
    ArchiveWorker &archive() { return *m_worker; }
    bool objectsLoaded() const { return m_objectsLoaded.load(); }
    bool viewEnabled() const { return m_viewEnabled.load(); }
    bool descriptorsLoaded() const { return m_descriptorsLoaded.load(); }
    int copyState() const { return m_copyState.load(); }
    MenuAdderPlotter *menuAdder() const { return m_menu; }

private:
    void buildObjectList();
    void sample();
    void readDescriptors();

    host::IRealTimeObject *rt() const { return m_frame.realTimeObject.load(); }

    frame::PluginFrame m_frame{"[Plotter] "};
    int32_t m_namesHandle = -1;
    int32_t m_namesDeclared = 0;
    int32_t m_descHandle = -1;
    int32_t m_mainHandle = -1;
    int32_t m_aliveHandle = -1;
    int32_t m_timeHandle = -1;

    std::shared_ptr<viewer::ViewerFeed> m_feed;
    std::unique_ptr<ArchiveWorker> m_worker;
    plotterfields::DescriptorTable m_descriptorCopy{};
    TORVEX_CM m_mainCopy{};
    std::function<void(const TORVEX_CM &)> m_publish;  // hands the copy to the worker and views
    std::atomic<int> m_copyState{0};
    std::atomic<bool> m_objectsLoaded{false};
    std::atomic<bool> m_viewEnabled{false};
    std::atomic<bool> m_descriptorsLoaded{false};
    MenuAdderPlotter *m_menu = nullptr;
    /// Value fields opened so far, by name: a new load reuses them (the host's handles are finite).
    QHash<QByteArray, int32_t> m_valueHandles;
};

/// The module the exported entry points use.
PlotterModule &module();

} // namespace plotter

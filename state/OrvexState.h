#pragma once
// The process-wide state of the ORVEX plug-in: what the host's entry points, the tick and the GUI
// thread share. The tick never waits behind the GUI: the main structure is published through a
// sequence lock (GUI writers serialise among themselves), 32-bit values are atomic, the DD time has
// its own short mutex.

#include "config/ModuleSettings.h"
#include "state/ModuleConfig.h"
#include "state/StatePort.h"
#include "contracts/ExchangeRecords.h"
#include "frame/PluginFrame.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace host {
class IHostObject;
class ILogObject;
class IRealTimeObject;
class IOrvexExtension;
} // namespace host

class OrvexState final : public StatePort {
    // First: the host objects' names below refer into it.
    frame::PluginFrame m_frame;

public:
    static constexpr const char *kJournalPrefix = "[ORVEX] ";

    OrvexState();
    OrvexState(const OrvexState &) = delete;
    OrvexState &operator=(const OrvexState &) = delete;

    // ------------------------------------------------ the entry points' frame
    /// The host's objects, the calling order and the failure reasons of the entry points.
    frame::PluginFrame &frame() { return m_frame; }
    const frame::PluginFrame &frame() const { return m_frame; }

    // The host's objects as the frame keeps them, under the names ORVEX's code uses.
    std::atomic<host::IHostObject *> &hostObject;
    std::atomic<host::ILogObject *> &logObject;
    std::atomic<host::IRealTimeObject *> &realTimeObject;

    std::atomic<int32_t> guiStarted{0};
    std::atomic<bool> windowGone{true};

    std::atomic<int32_t> mainHandle{-1}; ///< the main structure's field
    std::atomic<int32_t> timeHandle{-1}; ///< the model time's field

    // Tick times: written and read by the host's tick thread only.
    uint32_t tickNow = 0;
    uint32_t tickPrev = 0;
    uint32_t tickDelta = 0;

    // ------------------------------------------------ main structure (any thread)
    /// A consistent copy of the whole structure; never blocks behind another reader or writer.
    TORVEX_CM mainStruct() const;
    RunState state() const override;
    int32_t mode() const;
    QByteArray icPathBytes() const;   ///< local 8-bit code page, without the terminator
    QString icPath() const override;  ///< decoded from the local 8-bit code page

    // Writers (GUI thread, or any thread: serialised among themselves).
    void setState(RunState state) override;
    void setMode(int32_t mode) override;
    /// Stores the path; false, and nothing changes, when it does not fit.
    bool setIcPath(const QString &path) override;
    void clearIcPath() override;

    // ------------------------------------------------ time values
    std::atomic<int32_t> modelTime{0};     ///< ms; -1 marks a freshly loaded IC
    std::atomic<int32_t> publishedTime{0}; ///< the value written to the model time's field
    std::atomic<bool> timeManager{false};  ///< settings key "TimeManager"
    double ddTime() const;                 ///< seconds, latest DD packet
    void setDdTime(double seconds) override;
    int32_t currentModelTime() const override { return modelTime.load(); }
    void setModelTime(int32_t ms) override { modelTime.store(ms); }

    // ------------------------------------------------ GUI-thread objects
    ModuleConfig &moduleConfig() override { return m_moduleConfig; }
    ModuleSettings &settings() override { return m_settings; }

    // ------------------------------------------------ interface lookups (GUI thread)
    /// The host's GetInterface (slot 9); null without a host object or when the host has none.
    void *getInterface(const char *interfaceId, const char *libraryOrClass,
                       const char *objectName) const;
    /// "TypeLib.ORVEX.Extensions" of module X, asked for as library "X.dll" and object "X".
    host::IOrvexExtension *extension(const QString &moduleName) const override;
    /// The extension of the module named exactly "Scenelink" (slots 8-10); null until found.
    std::atomic<host::IOrvexExtension *> engineExtension{nullptr};
    host::IOrvexExtension *engine() const override { return engineExtension.load(); }
    void setEngine(host::IOrvexExtension *engine) override { engineExtension.store(engine); }
    host::IRealTimeObject *realTime() const override { return realTimeObject.load(); }

    // ------------------------------------------------ the tick (host's tick thread)
    /// One real-time tick without the GUI start: tick times, model time rules, the exchange of
    /// the main structure and the time field, the liveness test.
    void tick(uint32_t now);

    /// Back to the initial values (tests only; no tick may run meanwhile).
    void reset();

private:
    friend struct OrvexStateProbe; // tests: stalls a writer half-way through

    /// One consistent copy within the given number of attempts; false when writers kept it busy.
    bool tryMainStruct(TORVEX_CM &out, int attempts) const;
    void publish(const TORVEX_CM &next); // caller holds m_writerMutex
    void exchange();
    void testLiveness();

    // Sequence lock: an even m_sequence means the words are stable. Words are atomics so a
    // reader racing a writer reads torn-but-discarded values without undefined behaviour.
    static constexpr int kWords = sizeof(TORVEX_CM) / sizeof(uint64_t);
    static_assert(sizeof(TORVEX_CM) % sizeof(uint64_t) == 0, "main structure is whole words");
    std::atomic<uint32_t> m_sequence{0};
    std::atomic<uint64_t> m_words[kWords];
    mutable std::mutex m_writerMutex;
    TORVEX_CM m_shadow{}; // the writers' copy, under m_writerMutex

    // The tick's last consistent copy: used when a writer was preempted half-way, so the tick
    // never spins behind it (the change then shows one tick later).
    TORVEX_CM m_tickCopy{};

    mutable std::mutex m_ddMutex;
    double m_ddTime = 0.0;

    ModuleConfig m_moduleConfig;
    ModuleSettings m_settings;
};

/// The plug-in's one instance: only the plug-in's entry points and its composition root (plugin/)
/// reach it; everything below them is handed it as a StatePort.
OrvexState &orvexState();

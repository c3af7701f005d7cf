#pragma once
// The work every plug-in's entry points share, written once: the host's three objects kept for
// every thread, the journal attached with the module's prefix, the shared fields opened by their
// contract names, the host's calling order followed phase by phase, and failures kept as reasons
// that reach the journal once.
//
// Each entry point of a module asks its frame first; the frame answers whether the call came in
// its place. Out of order the phase stays where it was and the reason is kept; what the call still
// does is the module's choice (ORVEX's Run, for one, still exchanges the fields but starts no GUI).

#include "contracts/HostInterface.h"
#include "contracts/SharedFieldNames.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace frame {

/// Where a plug-in stands in the host's calling order.
enum class Phase : int32_t {
    NotLoaded,           ///< before Initialize (and after reset())
    Initialised,         ///< Initialize: host and log objects kept, journal attached
    RealTimeReady,       ///< Initialize_RT: real-time object kept
    InterfacesRequested, ///< RequestInterfaces answered (a host skips it when the count is 0)
    Running,             ///< Run has come
    Terminated,          ///< Terminate
    Released,            ///< Release
};

/// The host's calls, named as exported.
enum class Entry : int32_t {
    Initialize,
    InitializeRt,
    RequestInterfaces,
    CountRequestInterfaces,
    Run,
    Terminate,
    Release,
};

const char *phaseName(Phase phase);
const char *entryName(Entry entry);

/// Why something the host asked for did not happen as it should.
struct Failure {
    enum class Kind { OutOfOrder, FieldNotCreated };
    Kind kind = Kind::OutOfOrder;
    Phase phase = Phase::NotLoaded; ///< the frame's phase when it happened
    QString subject;                ///< the entry point's export name, or the field's name
    QString text;                   ///< the journal line (error level); empty: kept without one

    bool operator==(const Failure &other) const;
    bool operator!=(const Failure &other) const { return !(*this == other); }
};

/// One InterfaceRequest record a plug-in asks the host for.
struct RequestSpec {
    const char *interfaceId;
    const char *libraryOrClass;
    uint8_t flag;
};

/// A field opened through the frame: its handle, or the reason there is none.
struct FieldResult {
    int32_t handle = -1;
    std::optional<Failure> failure; ///< set exactly when handle is -1
    explicit operator bool() const { return handle != -1; }
};

class PluginFrame {
public:
    /// Most distinct reasons kept; later ones still reach the journal but are not remembered.
    static constexpr std::size_t kMaxFailures = 64;

    /// journalPrefix: "[ORVEX] ", "[Scenelink] ", "[Plotter] " (a literal: kept, not copied).
    explicit PluginFrame(const char *journalPrefix);
    PluginFrame(const PluginFrame &) = delete;
    PluginFrame &operator=(const PluginFrame &) = delete;

    // What the host handed over. Atomic: the tick, the GUI thread and the engine's threads read
    // them; the module's own code and tests may also place objects here directly.
    std::atomic<host::IHostObject *> hostObject{nullptr};
    std::atomic<host::ILogObject *> logObject{nullptr};
    std::atomic<host::IRealTimeObject *> realTimeObject{nullptr};

    // ------------------------------------------------ entry points' shared work
    // Each returns whether the call came in its place in the host's order.

    /// Keeps both objects and attaches the journal, in any phase: they are what the host hands
    /// over from now on.
    bool initialize(host::IHostObject *host, host::ILogObject *log);
    /// Keeps the real-time object, in any phase.
    bool initializeRt(host::IRealTimeObject *realTime);
    /// Writes one record per wanted interface (nothing when records is null), in any phase.
    bool requestInterfaces(host::InterfaceRequest *records, const RequestSpec *wanted, std::size_t count);
    /// get_CountRequestInterfaces, Run, Terminate and Release: the order alone.
    bool enter(Entry entry);

    Phase phase() const { return m_phase.load(std::memory_order_acquire); }

    // ------------------------------------------------ host services
    /// CreateField with the field's kind, size and flag. Without a real-time object, or when the
    /// host refuses, the failure is kept and, when failureText is given, journaled once.
    FieldResult openField(const sharedfields::FieldSpec &field, const QString &failureText = {});
    /// The host's GetInterface; null without a host object or when the host has none.
    void *lookup(const char *interfaceId, const char *libraryOrClass, const char *objectName) const;

    // ------------------------------------------------ failures
    /// Keeps the reason and journals its text, unless the same reason is already kept.
    void fail(const Failure &failure);
    std::vector<Failure> failures() const;

    const char *journalPrefix() const { return m_prefix; }

    /// Back to NotLoaded without objects or reasons. The journal stays as it is: it belongs to the
    /// library, and tests may have attached their own.
    void reset();

private:
    bool allowed(Entry entry, Phase from) const;
    void outOfOrder(Entry entry, Phase phase);

    const char *m_prefix;
    std::atomic<Phase> m_phase{Phase::NotLoaded};
    // One bit per (entry, phase) already reported: the tick's repeated out-of-order Run costs one
    // load, not a lock.
    std::atomic<uint64_t> m_reportedOrder{0};
    mutable std::mutex m_failureMutex;
    std::vector<Failure> m_failures;
};

} // namespace frame

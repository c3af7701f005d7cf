#pragma once
// The engine stand-in: loads an IC file off the caller's thread, raises its events, serves the
// scene, the environment, the protocol state and the channels, and publishes the scene objects'
// live values into the host's shared memory on every real-time tick.

#include "platform/engine/Geodesy.h"
#include "platform/engine/SceneObjects.h"
#include "contracts/EngineInterfaces.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace host {
class IRealTimeObject;
}

namespace tellurn::engine {

class Engine;

/// Real-time manager: the shared-memory fields the parameter viewer reads.
class Publisher final : public IRTManager {
public:
    explicit Publisher(Engine &engine) : m_engine(engine) {}
    HRESULT AttachRealTime(void *realTimeObject) override;
    HRESULT Tick(int32_t modelTimeMs) override;
    /// Empties the name list and the descriptors so nobody reads a scene that is being replaced.
    void withdraw();

private:
    /// The model time and the path run up to it, at one positive model-time step.
    struct PathMark {
        int32_t time = 0;
        double path = 0;
    };
    /// Where an object was at the last positive model-time step, and the path behind it, for its
    /// speed.
    struct Track {
        int32_t handle = -1;
        Cartesian last;
        int32_t lastTime = 0;
        bool started = false;
        bool lastCommanded = false; // last came from a position command, not from the IC
        uint64_t commandsSeen = 0;
        double speed = 0;
        double path = 0;             // metres moved since the measure started
        std::deque<PathMark> marks;  // the steps of the last kSpeedWindowMs, oldest first
    };
    /// The speed is the path over at least this much model time: the model time comes in whole
    /// milliseconds (the DD time truncated), so one 20 ms step is off by up to 1 ms, 5 %; over
    /// 200 ms the error is 0.5 % at most. A change of speed shows fully after the same time.
    static constexpr int32_t kSpeedWindowMs = 200;
    static void follow(Track &track, const ObjectValues &values, int32_t modelTimeMs);
    void publishNames(const Generation &generation);

    Engine &m_engine;
    std::mutex m_mutex;
    std::atomic<host::IRealTimeObject *> m_realTime{nullptr};
    int32_t m_namesHandle = -1;
    int32_t m_descHandle = -1;
    const Generation *m_published = nullptr;
    std::vector<Track> m_tracks;
};

class Engine final : public IEngine,
                     public ICallbackProvider,
                     public IGScene,
                     public IGEnvironment,
                     public IGProtocolState {
public:
    Engine();
    ~Engine();

    /// A Provider attribute: "LoadingMs" (time from parse to the loaded event), "CallLogFile",
    /// "InitialCondition" (an IC the engine loads on its own once configured: the render node).
    void configure(const QString &key, const QString &value);
    /// Called once every attribute is in: starts loading the configured IC, if there is one.
    void configured();
    /// Interface object for (interface id, class id, instance name), or null.
    void *interfaceFor(const char *interfaceId, const char *classId, const char *name);
    /// Waits for a running load, drops the subscriptions, the scene and the real-time object (tests
    /// start afresh).
    void reset();

    const Generation *current() const;
    int loadingMs() const { return m_loadingMs.load(); }

    // IEngine
    HRESULT SetInitialCondition(BSTR icPath) override;
    HRESULT Load() override;
    HRESULT GetChannelCount(int32_t *count) override;
    HRESULT GetChannelIds(int32_t capacity, int32_t *ids) override;
    HRESULT GetChannel(int32_t id, IChannel **channel) override;
    HRESULT GetScene(IGScene **scene) override;
    HRESULT GetEnvironment(IGEnvironment **environment) override;
    HRESULT GetProtocolState(IGProtocolState **state) override;
    // ICallbackProvider
    HRESULT Subscribe(EngineCallback callback, int32_t event, int32_t kind,
                      int32_t *cookie) override;
    // IGScene
    HRESULT FindObject(const char *name, IGMovableObject **object) override;
    HRESULT GetObjects(SAFEARRAY **objects) override;
    // IGEnvironment
    HRESULT SetTimeOfDay(float hours) override;
    // IGProtocolState
    HRESULT IsXorProtocolActive(VARIANT_BOOL *active) override;

private:
    struct Subscription {
        EngineCallback callback;
        int32_t event;
    };
    void raise(int32_t event);
    void loadWorker(QString path, uint64_t ticket);
    void stopWorker();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QString m_icPath;
    QString m_startIc; // "InitialCondition" of the provider, loaded by configured()
    std::vector<Subscription> m_subscriptions;
    std::vector<std::unique_ptr<Generation>> m_generations; // kept until unload
    Generation *m_current = nullptr;
    std::thread m_worker;
    uint64_t m_ticket = 0; // the load a worker serves; a newer Load cancels the older
    std::atomic<int> m_loadingMs{1000};
    Converter m_converter;
    Publisher m_publisher;
};

/// The engine of this library.
Engine &engineInstance();

} // namespace tellurn::engine

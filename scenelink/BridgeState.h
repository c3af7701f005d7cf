#pragma once
// Scenelink's process-wide state: what the host's entry points, the engine's callbacks, the
// catalogue getters and the settings window share. Created with the library, never freed before
// it unloads.
//
// Threads: the host's tick thread runs Run; the engine's callbacks come on the engine's thread;
// the extension calls and the settings window run on ORVEX's GUI thread. Pointers and flags that
// more than one of them touches are atomics; the channel list, the IC path and the catalogue are
// copied out under their own small locks, so no reader ever sees a list half rebuilt.

#include "contracts/ExchangeRecords.h"
#include "contracts/EngineInterfaces.h"
#include "frame/PluginFrame.h"
#include "scenelink/RefusalJournal.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace scenelink {

/// The two record lists of the scene and the texts their MTM records point to.
class Catalogue {
public:
    /// Replaces both lists (one rebuild of the catalogue).
    void replace(std::vector<TypeLib::MTM_Object> mtm, std::vector<TypeLib::RLI> rli);
    std::vector<TypeLib::MTM_Object> mtmObjects() const;
    std::vector<TypeLib::RLI> rliRecords() const;
    /// A model path text that stays valid until the library unloads (equal texts share one).
    const std::string *keepPath(const std::string &path);

private:
    mutable std::mutex m_mutex;
    std::vector<TypeLib::MTM_Object> m_mtm;
    std::vector<TypeLib::RLI> m_rli;
    std::set<std::string> m_paths; // never shrinks: ORVEX may still hold pointers into it
};

struct BridgeState {
    /// The host's objects, the calling order and the failure reasons of the entry points.
    frame::PluginFrame frame{"[Scenelink] "};

    std::atomic<int32_t> mainStructHandle{-1};
    std::atomic<int32_t> timeHandle{-1};
    std::atomic<int32_t> aliveHandle{-1};

    std::atomic<tellurn::IEngine *> engine{nullptr};
    std::atomic<tellurn::ICallbackProvider *> callbackProvider{nullptr};
    std::atomic<tellurn::IConverter *> converter{nullptr};

    // From the pre-load callback; null from the moment a load is issued.
    std::atomic<tellurn::IRTManager *> rtManager{nullptr};
    std::atomic<tellurn::IGScene *> scene{nullptr};
    std::atomic<tellurn::IGEnvironment *> environment{nullptr};
    std::atomic<tellurn::IGProtocolState *> protocolState{nullptr};

    bool loadIssued = false; // tick thread only
    std::atomic<bool> engineLoaded{false};
    std::atomic<bool> windowReloadPending{false};
    std::atomic<bool> terminated{false};
    std::atomic<int32_t> publishedState{0};

    TORVEX_CM mainStruct{};   // tick thread only
    int32_t modelTime = 0;    // tick thread only

    Catalogue catalogue;

    /// The object feed's refusals (XOR protocol active, object not found), journalled once per cause.
    RefusalJournal feedRefusals;

    /// The engine's channels in the order of its channel ids (a copy).
    std::vector<tellurn::IChannel *> channels() const;
    void setChannels(std::vector<tellurn::IChannel *> channels);

    /// Path of the IC file last handed to the engine, 8-bit as ORVEX gave it; empty at start.
    std::string currentIcPath() const;
    void setCurrentIcPath(const std::string &path);

private:
    mutable std::mutex m_mutex;
    std::vector<tellurn::IChannel *> m_channels;
    std::string m_currentIcPath;
};

/// The one bridge of the process.
BridgeState &bridge();

/// Forgets the host's objects and every engine object, flag and list: the state of a freshly
/// loaded library (the catalogue's path texts stay). Used when a host starts a new session in the
/// same process, which the tests do.
void resetBridge();

} // namespace scenelink

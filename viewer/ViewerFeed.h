#pragma once
// What the views read from the feed that fills the live catalogue: the object list under the
// archive lock, the run states and the time the live views follow. Plotter's tick and ORVEX's DD
// packets fill one of these each.

#include "viewer/ArchiveSink.h"
#include "viewer/ArchiveWriter.h"
#include "viewer/ParameterDescriptor.h"
#include "viewer/ViewerVariant.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace C1_PEVM_DD {
struct kpm_pack;
}

namespace viewer {

class ViewerFeed {
public:
    explicit ViewerFeed(ViewerVariant variant);

    const ViewerVariant variant;

    /// The archive lock: guards objects, their lists and the archive writer.
    std::mutex lock;
    Catalogue objects;
    ArchiveWriter writer;
    /// Writes the steps' bytes, outside the lock (only archiveStep uses it).
    ArchiveSink sink;

    /// Run state seen on the last tick (Plotter) and the host's termination.
    std::atomic<int> lastState{0};
    std::atomic<bool> terminateRequested{false};
    /// The time the live views follow, ms: the model time (Plotter) or the last DD packet's.
    std::atomic<qint64> currentTime{0};

    /// The run state the views gate on (Plotter: its main structure copy; ORVEX: its own state)
    /// and the current IC path for the archive's file name. Callable from any thread.
    std::function<int()> runState;
    std::function<QByteArray()> icPath;

    /// Whether a window following rule must close now.
    bool shouldClose(CloseRule rule) const;

    /// One archive step (the caller's thread): prepared under the lock, written after it. The
    /// caller makes sure steps of one feed do not overlap.
    void archiveStep();
};

/// ORVEX's built-in feed: one object with the 22 DD parameters.
SceneObjectRecord ddObject(const QString &name);
/// Why a catalogue read from an archive header is not ORVEX's DD archive (one object with the DD
/// packet's parameters in packet order); empty when it is.
QString ddArchiveMismatch(const Catalogue &objects);

/// ORVEX's built-in feed: one object named name with the 22 DD parameters. runState and icPath
/// are ORVEX's own (callable from any thread).
std::shared_ptr<ViewerFeed> makeBuiltInFeed(const QString &name, std::function<int()> runState,
                                            std::function<QByteArray()> icPath);

/// Feeds one DD packet to every object named name, then runs the archive step (caller's thread).
/// A packet whose time is not a finite number of ms is dropped.
bool feedKpm(ViewerFeed &feed, const C1_PEVM_DD::kpm_pack &packet, const QString &name);

} // namespace viewer

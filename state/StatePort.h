#pragma once
// What the models below the windows read and write of the plug-in's shared state: the run state
// word and the mode of the main structure, the IC path, the model and DD times, the settings and
// the module configuration, and the two host objects they call. The models take it next to their
// ComplexPort; OrvexState implements it for the plug-in, tests pass their own. GUI thread.

#include "contracts/ExchangeRecords.h"

#include <QString>

#include <cstdint>

class ModuleConfig;
class ModuleSettings;
namespace host {
class IOrvexExtension;
class IRealTimeObject;
} // namespace host

class StatePort {
public:
    static constexpr int kIcPathMaxBytes = 255; ///< the main structure's icPath before its terminator
    /// Whether the path fits icPath: at most 255 bytes once encoded in the local 8-bit code page
    /// (on Linux UTF-8, where a Cyrillic letter takes two bytes).
    static bool icPathFits(const QString &path);
    /// How many leading characters of this path the field holds: the byte limit over the path's own
    /// letters in the local 8-bit encoding (255 for a Latin path, fewer where letters take two bytes).
    static int icPathMaxCharacters(const QString &path);

    virtual ~StatePort() = default;

    virtual RunState state() const = 0;
    virtual void setState(RunState state) = 0;
    /// 1 human's mode, 0 protocol's mode.
    virtual void setMode(int32_t mode) = 0;

    /// The IC path of the main structure (empty when none).
    virtual QString icPath() const = 0;
    /// Stores the path; false, and nothing changes, when it does not fit the main structure.
    virtual bool setIcPath(const QString &path) = 0;
    virtual void clearIcPath() = 0;

    /// ms; -1 marks a freshly loaded IC.
    virtual int32_t currentModelTime() const = 0;
    virtual void setModelTime(int32_t ms) = 0;
    /// seconds, of the latest DD packet.
    virtual void setDdTime(double seconds) = 0;

    /// ORVEX.conf as read at start, with the choices made since.
    virtual ModuleSettings &settings() = 0;
    /// The launcher document, the watched modules' liveness and the remote agents.
    virtual ModuleConfig &moduleConfig() = 0;

    /// Scenelink's extension (the engine's catalogue and the controlled object); null until found.
    virtual host::IOrvexExtension *engine() const = 0;
    virtual void setEngine(host::IOrvexExtension *engine) = 0;
    /// The host's real-time object (the shared fields); null before the host gave it.
    virtual host::IRealTimeObject *realTime() const = 0;
    /// "TypeLib.ORVEX.Extensions" of module X (its Tools menu items); null when the host has none.
    virtual host::IOrvexExtension *extension(const QString &moduleName) const = 0;
};

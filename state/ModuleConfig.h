#pragma once
// ModuleConfig: ORVEX's one object holding the Launcher configuration document, the names of the
// modules it watches, their liveness list and the remote agent list. Built by the GUI thread at
// start-up; the tick reads the liveness list, which is published once, complete.

#include <QDomDocument>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <vector>

namespace host {
class IRealTimeObject;
}
class RemoteControlConnection;

/// One watched module. alive is written by the tick and read by the GUI thread.
struct ModuleLiveness {
    QString name;
    mutable std::atomic<int32_t> alive{0}; ///< written by the tick through the published list
    int32_t handle = -1; ///< of the field name + "_Alive"; -1 when it could not be created

    ModuleLiveness() = default;
    explicit ModuleLiveness(const QString &moduleName) : name(moduleName) {}
    ModuleLiveness(const ModuleLiveness &other)
        : name(other.name), alive(other.alive.load()), handle(other.handle) {}
    ModuleLiveness &operator=(const ModuleLiveness &other)
    {
        name = other.name;
        alive.store(other.alive.load());
        handle = other.handle;
        return *this;
    }
};

/// One remote computer's control agent (filled and used by the connections window, GUI thread).
struct RemoteAgentEntry {
    QHostAddress address;
    RemoteControlConnection *connection = nullptr;
    QStringList lastStatus;
    bool connected = false;
};

class ModuleConfig {
public:
    ModuleConfig();
    ~ModuleConfig();
    ModuleConfig(const ModuleConfig &) = delete;
    ModuleConfig &operator=(const ModuleConfig &) = delete;

    /// The Launcher configuration document (empty when its file was missing or broken).
    QDomDocument &launcherDocument() { return m_launcherDocument; }
    const QDomDocument &launcherDocument() const { return m_launcherDocument; }

    /// The "ModuleName" of every top-level "Load" element and of each of its child elements, in
    /// document order, without empties and duplicates, without "ORVEX" and "RealTime".
    static QStringList moduleNamesOf(const QDomDocument &launcherDocument);

    /// Takes the module names from the launcher document (GUI thread, before buildLiveness).
    void readModuleNames() { m_moduleNames = moduleNamesOf(m_launcherDocument); }
    const QStringList &moduleNames() const { return m_moduleNames; }
    void setModuleNames(const QStringList &names) { m_moduleNames = names; }

    /// Builds one entry per module name, creates each "<name>_Alive" field (4 bytes) with its
    /// journal line, logs an error when there is none, and publishes the complete list. Once per
    /// object: later calls do nothing. A null real-time object leaves every handle at -1.
    void buildLiveness(host::IRealTimeObject *realTime);

    /// The published list: empty until buildLiveness has completed, then fixed. Any thread.
    const std::vector<ModuleLiveness> &liveness() const;

    /// Remote agents, kept by the connections window (GUI thread only).
    QList<RemoteAgentEntry> &remoteAgents() { return m_remoteAgents; }

    /// Forgets everything (tests only; no tick may run meanwhile).
    void reset();

private:
    QDomDocument m_launcherDocument;
    QStringList m_moduleNames;
    std::atomic<const std::vector<ModuleLiveness> *> m_liveness{nullptr};
    QList<RemoteAgentEntry> m_remoteAgents;
};

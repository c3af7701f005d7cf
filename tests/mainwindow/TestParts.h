#pragma once
// Doubles for the main window's parts: the complex's connections that record calls and whose
// answers the test sets, a viewer that records calls, a host with extensions, a journal and a real-time
// object whose liveness counters the test sets.

#include "contracts/HostInterface.h"
#include "mainwindow/MainWindow.h"
#include "core/OrvexState.h"
#include "mainwindow/RunParts.h"
#include "protocols/DD_UDP_Communication.h"
#include "protocols/RLS_Server.h"
#include "protocols/SceneData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QtTest>
#include <QStringList>

#include <cstring>
#include <map>
#include <string>
#include <vector>

/// The complex's connections as the test drives them. Like the complex model it owns a real DD
/// exchange and RLS server: the window's DD sends, the packets it hears and the scene it sends go
/// through them. The members named after the old connections window's signals make happen what
/// the model would report (`emit` reads as it always did in the tests).
class FakeConnections : public ConnectionsPort {
public:
    FakeConnections()
    {
        // As the model: every datagram turns the DD light green before it is passed on.
        QObject::connect(&m_dd, &DD_UDP_Communication::kpmReady, this, [this](C1_PEVM_DD::kpm_pack &packet) {
            ddStatuses << 1;
            emit ddPacket(packet);
        });
        // As the model: every new station joins the broadcast list.
        QObject::connect(&m_rls, &RLS_Server::addedNewConnection, &m_rls, &RLS_Server::addToMain);
    }

    QStringList calls;
    QString objectName = QStringLiteral("Главный_объект");
    C1_IC::IC stationState = C1_IC::unknownState();
    bool connectionsOk = true;
    int ddCount = 0;
    bool unsynchronised = false;
    bool verifying = false;
    QList<int> ddStatuses;
    QList<bool> synchroEnabled;
    GlobalDiagnosticState rls = GlobalDiagnosticState::Inactive;
    GlobalDiagnosticState dd = GlobalDiagnosticState::Inactive;
    QPointer<MainWindow> window; ///< shows the summaries at once

    // ---- what the model would report
    void ddTableDataReady(QString ip, quint16 recvPort, quint16 sendPort, double interval)
    {
        m_dd.startServer(ip, recvPort, sendPort, float(interval));
    }
    void rlsTableChanged() { emit stationsChanged(); }
    void rlsStatus(GlobalDiagnosticState state)
    {
        rls = state;
        if (window)
            window->setRlsState(state);
    }
    void ddStatus(GlobalDiagnosticState state)
    {
        dd = state;
        if (window)
            window->setDDstate(state);
    }
    void signalLoadTellurn() { emit loadMayContinue(); }
    void signalSetButtonEnabled_inMain(bool enabled) { emit controlsHeld(!enabled); }

    // ---- the port
    QString controlledObjectName() const override { return objectName; }
    C1_IC::IC generalStationState() const override { return stationState; }
    ConnectionsDiagnosis diagnose() const override { return {connectionsOk, rls, dd}; }
    int ddConnectionCount() const override { return ddCount; }
    bool hasUnsynchronisedTarget() const override { return unsynchronised; }
    bool verificationRunning() const override { return verifying; }
    void resetStationPanels() override { calls << QStringLiteral("resetStationPanels"); }
    void stopAllPrograms() override { calls << QStringLiteral("stopAllPrograms"); }
    void restartAllPrograms() override { calls << QStringLiteral("restartAllPrograms"); }
    void powerOffAllComputers() override { calls << QStringLiteral("powerOffAllComputers"); }
    void startChangeCheck(int row) override { calls << QStringLiteral("startChangeCheck(%1)").arg(row); }
    // The test starts the exchange itself (ddTableDataReady) where it needs it.
    void startDdExchange() override { calls << QStringLiteral("getDDtableData"); }
    void startDdSend() override { m_dd.startSend(); }
    void stopDdSend() override { m_dd.stopSend(); }
    void sendStationState(const C1_IC::IC &combined) override { m_dd.handleICstateChanged(combined); }
    // As the model: the scene comes from the engine extension and goes to the server's stations.
    void sendSceneToAllStations() override
    {
        scenedata::ExtensionSceneSource scene(orvexState().engineExtension.load());
        scenedata::sendToAllStations(&scene, orvexState().settings().initSk, m_rls);
    }
    void start() override { calls << QStringLiteral("getDDtableData"); }
    void synchroniseBeforeLoad() override { calls << QStringLiteral("synchroniseBeforeLoad"); }
    void setButtonSynchroEnabled(bool enabled) override { synchroEnabled << enabled; }
    void showWindow() override { calls << QStringLiteral("showWindow"); }
    void closeWindow() override { calls << QStringLiteral("closeWindow"); }
    RLS_Server *rlsServer() const override { return &m_rls; }
    DD_UDP_Communication *ddExchange() const override { return &m_dd; }

    int count(const QString &call) const { return calls.count(call); }

private:
    mutable DD_UDP_Communication m_dd; // handed out to the tests from const accessors
    mutable RLS_Server m_rls{0};
};

class FakeViews : public DataViewsPort {
public:
    explicit FakeViews(QStringList *log) : m_log(log) {}
    void handleKPM(C1_PEVM_DD::kpm_pack &data, const QString &objectName) override
    {
        *m_log << QStringLiteral("handleKPM %1 %2").arg(objectName).arg(data.time);
    }
    void showCharts() override { *m_log << QStringLiteral("showCharts"); }
    void showTables() override { *m_log << QStringLiteral("showTables"); }
    void openArchive(const QString &objectName, QWidget *) override
    {
        *m_log << QStringLiteral("openArchive %1").arg(objectName);
    }

private:
    QStringList *m_log;
};

class FakeParts : public RunParts {
public:
    FakeConnections *connections = nullptr;
    QStringList viewCalls;
    QString viewObjectName;

    ConnectionsPort *createConnections(QWidget *mainWindow) override
    {
        connections = new FakeConnections;
        connections->window = qobject_cast<MainWindow *>(mainWindow);
        return connections;
    }
    DataViewsPort *createDataViews(const QString &name) override
    {
        viewObjectName = name;
        return new FakeViews(&viewCalls);
    }
};

/// Writes a file, creating its folder.
inline void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

/// An extension that adds named items and records the engine calls.
class FakeExtension : public host::IOrvexExtension {
public:
    explicit FakeExtension(QStringList items) : m_items(std::move(items)) {}
    QStringList calls;
    std::vector<TypeLib::MTM_Object> objects;

    int32_t AddMenuItem(QMenu *menu) override
    {
        for (const QString &item : m_items)
            menu->addAction(item);
        return 0;
    }
    int32_t GetMTMObjects(int *count, std::vector<TypeLib::MTM_Object> *out) override
    {
        calls << QStringLiteral("GetMTMObjects");
        *out = objects;
        *count = int(objects.size());
        return 0;
    }
    int32_t GetRLIstructs(unsigned *count, std::vector<TypeLib::RLI> *out) override
    {
        calls << QStringLiteral("GetRLIstructs");
        out->clear();
        *count = 0;
        return 0;
    }
    int32_t SetObjectParams(const char *name, double p0, double p1, double p2, double p3, double p4,
                            double p5) override
    {
        calls << QStringLiteral("SetObjectParams %1 %2 %3 %4 %5 %6 %7")
                     .arg(QString::fromLocal8Bit(name))
                     .arg(p0).arg(p1).arg(p2).arg(p3).arg(p4).arg(p5);
        return 0;
    }

private:
    QStringList m_items;
};

class FakeHost : public host::IHostObject {
public:
    std::map<std::string, host::IOrvexExtension *> extensions; // by "library|object"
    int32_t GetInterface(const char *id, const char *library, const char *object, void **out) override
    {
        *out = nullptr;
        if (std::strcmp(id, host::kExtensionInterfaceId) != 0)
            return -1;
        auto it = extensions.find(std::string(library) + "|" + object);
        if (it == extensions.end())
            return -1;
        *out = it->second;
        return 0;
    }
    void NotifyGuiEnded() override {}
    void add(const std::string &module, host::IOrvexExtension *extension)
    {
        extensions[module + ".dll|" + module] = extension;
    }
};

class FakeLog : public host::ILogObject {
public:
    QStringList lines;
    void LogInfo(const char *line) override { lines << QString::fromLocal8Bit(line); }
    void LogError(const char *line) override { lines << QStringLiteral("E ") + QString::fromLocal8Bit(line); }
};

/// Liveness fields whose counters the test writes.
class FakeRealTime : public host::IRealTimeObject {
public:
    std::vector<uint32_t> counters;
    std::vector<std::string> names;
    int32_t CreateField(const char *name, int32_t, int32_t, uint8_t, int32_t *handle) override
    {
        names.emplace_back(name);
        counters.push_back(0xFFFFFFFEu);
        *handle = int32_t(counters.size() - 1);
        return 0;
    }
    int32_t ReadField(int32_t handle, void *dest) override
    {
        std::memcpy(dest, &counters.at(std::size_t(handle)), 4);
        return 0;
    }
    int32_t QueryField(int32_t, int32_t *size) override
    {
        *size = 4;
        return 0;
    }
    int32_t WriteField(int32_t, const void *, int32_t) override { return 0; }
    void set(const std::string &name, uint32_t value)
    {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                counters[i] = value;
    }
};

/*
 * Replaces the parts a main window is built from with doubles that write down what they were
 * asked, so a test can drive the window and then compare the record. FakeParts hands out the
 * connections, viewer and situation doubles; the last two write into string lists that FakeParts
 * holds, so their record can still be read after the window has deleted them. FakeHost finds
 * extensions by name, FakeLog keeps journal lines, and FakeRealTime gives the liveness code
 * counters that a test sets by field name.
 */
#pragma once
// Doubles for the main window's parts: the connections window (which records its window operations
// and holds a double of the complex's connections), a viewer that records calls, a host with
// extensions, a journal and a real-time object whose liveness counters the test sets.

#include "contracts/HostInterface.h"
#include "mainwindow/RunParts.h"
#include "tests/model/FakeComplex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QtTest>
#include <QStringList>

#include <cstring>
#include <map>
#include <string>
#include <vector>

class FakeConnections : public ConnectionsPort {
public:
    FakeComplex fake;
    QStringList calls;
    // Kept apart from calls and in order, so a test can check the last setting as well as that no
    // further one was made.
    QList<bool> synchroEnabled;

    ComplexPort &complex() override { return fake; }
    void startComplex() override { calls << QStringLiteral("startComplex"); }
    void showWindow() override { calls << QStringLiteral("showWindow"); }
    void closeWindow() override { calls << QStringLiteral("closeWindow"); }
    void setButtonSynchroEnabled(bool enabled) override { synchroEnabled << enabled; }
    void synchroniseBeforeLoad() override { calls << QStringLiteral("synchroniseBeforeLoad"); }

    int count(const QString &call) const { return calls.count(call); }
};

class FakeViews : public DataViewsPort {
public:
    // The list is borrowed, not owned: it must outlive this object.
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

class FakeSituation : public SituationPort {
public:
    explicit FakeSituation(QStringList *log) : m_log(log) {}
    // Writes on destruction, so the log must still exist when the main window goes.
    ~FakeSituation() override { *m_log << QStringLiteral("situation gone"); }
    void showWindow() override { *m_log << QStringLiteral("showSituation"); }

private:
    QStringList *m_log;
};

class FakeParts : public RunParts {
public:
    // Replaced at each createConnections and not deleted here: do not use it once the window that
    // asked for it is gone.
    FakeConnections *connections = nullptr;
    QStringList viewCalls;
    QString viewObjectName;
    bool withSituation = false; ///< createSituation gives a double (else none, as before)
    RunController *situationRun = nullptr;
    QStringList situationCalls;

    ConnectionsPort *createConnections() override
    {
        connections = new FakeConnections;
        return connections;
    }
    DataViewsPort *createDataViews(const QString &name) override
    {
        viewObjectName = name;
        return new FakeViews(&viewCalls);
    }
    SituationPort *createSituation(ConnectionsPort &, RunController &run) override
    {
        // Null means no situation window; situationRun then keeps whatever an earlier call put
        // there.
        if (!withSituation)
            return nullptr;
        situationRun = &run;
        return new FakeSituation(&situationCalls);
    }
};

/// Writes a file, creating its folder.
inline void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed QVERIFY leaves only this helper: the calling test is marked as failed but runs on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

/// Removes an IC file. Windows refuses to delete a file that is still open, and the description
/// warmer's thread may be reading it a moment longer: waits for that.
inline void removeIcFile(const QString &path)
{
    bool removed = false;
    // QTRY_VERIFY may evaluate its condition more than once. The flag remembers a successful
    // removal, because a second QFile::remove of the same path would find no file and give false.
    QTRY_VERIFY(removed || (removed = QFile::remove(path)));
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
        // Whole numbers are written without a fraction: the values 1.0 to 6.0 read "1 2 3 4 5 6"
        // after the name.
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
        // Other interface ids are refused before the lookup, with *out already null.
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
        // The key follows the host's naming: "Scenelink" is stored as "Scenelink.dll|Scenelink".
        // The extension stays the caller's.
        extensions[module + ".dll|" + module] = extension;
    }
};

class FakeLog : public host::ILogObject {
public:
    QStringList lines;
    void LogInfo(const char *line) override { lines << QString::fromLocal8Bit(line); }
    // The "E " in front lets a test tell an error from an information line with the same text.
    void LogError(const char *line) override { lines << QStringLiteral("E ") + QString::fromLocal8Bit(line); }
};

/// Liveness fields whose counters the test writes.
class FakeRealTime : public host::IRealTimeObject {
public:
    // Parallel to names; a field's handle is its index in both.
    std::vector<uint32_t> counters;
    std::vector<std::string> names;
    int32_t CreateField(const char *name, int32_t, int32_t, uint8_t, int32_t *handle) override
    {
        names.emplace_back(name);
        // The same value the window tests write for a silent module, so a new field is not alive
        // until it is set.
        counters.push_back(0xFFFFFFFEu);
        *handle = int32_t(counters.size() - 1);
        return 0;
    }
    int32_t ReadField(int32_t handle, void *dest) override
    {
        // Copies the four bytes QueryField reports. at() throws for a handle that was not given
        // out, a negative one included, since the cast makes it huge.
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
        // Sets each field of that name; an unknown name changes nothing.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                counters[i] = value;
    }
};

#pragma once
// One host session for Scenelink with the engine stand-in behind the host's lookups: the host
// double answers what a test registers and forwards everything else to the engine library, as
// the launcher does with its providers.

#include "contracts/SharedFieldNames.h"
#include "platform/engine/TellurnEngine.h"
#include "scenelink/Bridge.h"
#include "scenelink/BridgeState.h"
#include "scenelink/Exports.h"
#include "tests/support/HostDouble.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace scenetest {

inline QString demoIc(const char *name)
{
    return QStringLiteral(ORVEX_SOURCE_DIR "/demo/project/IC/") + QLatin1String(name);
}

class EngineHost : public hostdouble::HostObjectDouble {
public:
    bool forwardToEngine = true;
    int32_t GetInterface(const char *interfaceId, const char *libraryOrClass,
                         const char *objectName, void **out) override
    {
        int32_t result = HostObjectDouble::GetInterface(interfaceId, libraryOrClass, objectName, out);
        if (out != nullptr && *out == nullptr && forwardToEngine) {
            *out = HostProvider_GetInterface(interfaceId, libraryOrClass, objectName);
            result = *out != nullptr ? 0 : -1;
        }
        return result;
    }
};

/// The engine library's journal for the whole test program (its loading time is short).
inline hostdouble::LogDouble &engineLog()
{
    static hostdouble::LogDouble log;
    return log;
}

inline void configureEngine()
{
    HostProvider_Configure("LoadingMs", "100", &engineLog());
    HostProvider_Configure(nullptr, nullptr, &engineLog());
}

inline QStringList engineCalls()
{
    const std::size_t n = TellurnEngine_CallLog(nullptr, 0);
    QByteArray text(int(n) + 1, '\0');
    TellurnEngine_CallLog(text.data(), std::size_t(text.size()));
    return QString::fromUtf8(text.constData()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct Session {
    EngineHost host;
    hostdouble::LogDouble log;
    hostdouble::RealTimeDouble realTime;
    uint32_t now = 5000;
    int32_t modelTime = 0;

    explicit Session(bool withEngine = true, std::set<std::string> refusedFields = {})
    {
        TellurnEngine_Reset();
        TellurnEngine_ClearCallLog();
        scenelink::resetBridge();
        host.forwardToEngine = withEngine;
        realTime.refused = std::move(refusedFields);
        Initialize(&host, &log, nullptr);
        Initialize_RT(nullptr, &realTime);
    }
    ~Session()
    {
        // The engine's thread ends first: no callback reaches a session that is gone.
        TellurnEngine_Reset();
        scenelink::resetBridge();
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    void setState(RunState state, const QString &icPath = {})
    {
        TORVEX_CM cm{};
        cm.mode = 1;
        cm.state = int32_t(state);
        const QByteArray path = icPath.toLocal8Bit();
        records::copyText(cm.icPath, sizeof cm.icPath, path.constData(), std::size_t(path.size()));
        realTime.write(sharedfields::kMainStruct.name, cm);
        realTime.write(sharedfields::kModelTime.name, modelTime);
    }
    uint32_t tick()
    {
        now += 100;
        Run(now);
        return now;
    }
    int32_t alive() const
    {
        int32_t value = 0;
        return realTime.read(aliveField(), value) ? value : INT32_MIN;
    }
    bool hasAlive() const { return !realTime.content(aliveField()).empty(); }
    static std::string aliveField() { return sharedfields::aliveFieldName(sharedfields::kScenelinkModule); }
    /// Ticks until the engine's loaded event has been handled.
    bool tickUntilLoaded()
    {
        QElapsedTimer timer;
        timer.start();
        while (!scenelink::bridge().engineLoaded.load()) {
            if (timer.elapsed() > 15000)
                return false;
            tick();
            QTest::qWait(10);
        }
        return true;
    }
    /// init with the IC until loaded, then pause: the usual road to a loaded scene.
    bool load(const QString &icPath)
    {
        setState(RunState::Init, icPath);
        tick();
        if (!tickUntilLoaded())
            return false;
        setState(RunState::Pause, icPath);
        tick();
        return true;
    }
    int countCalls(const QString &line) const { return int(engineCalls().count(line)); }
};

/// Writes an IC file into a temporary folder.
inline QString writeIc(QTemporaryDir &dir, const char *name, const QByteArray &xml)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(xml);
    return path;
}

} // namespace scenetest

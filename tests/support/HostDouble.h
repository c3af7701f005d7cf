#pragma once
// An in-process host for driving any plug-in's entry points in a test: a host object whose
// interface lookups answer from a registry the test fills, a log object that records every line,
// and the launcher's own real-time object (same field semantics), with a way to refuse fields.
//
//   HostDouble h;
//   h.host.registerExtension("Scenelink", &fakeExtension);
//   Initialize(&h.host, &h.log, nullptr); Initialize_RT(nullptr, &h.realTime);

#include "contracts/HostInterface.h"
#include "platform/launcher/SharedFields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace hostdouble {

struct LogLine {
    bool error = false;
    QByteArray bytes; ///< as the plug-in handed it over (local 8-bit code page)
    QString text() const { return QString::fromLocal8Bit(bytes); }
};

class LogDouble : public host::ILogObject {
public:
    void LogInfo(const char *line) override { add(false, line); }
    void LogError(const char *line) override { add(true, line); }

    std::vector<LogLine> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    /// Every line's text, with "E " in front of error lines.
    QStringList texts() const
    {
        QStringList out;
        for (const LogLine &l : lines())
            out.append((l.error ? QStringLiteral("E ") : QString()) + l.text());
        return out;
    }
    bool contains(const QString &text) const { return texts().contains(text); }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    void add(bool error, const char *line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(LogLine{error, QByteArray(line ? line : "")});
    }
    mutable std::mutex m_mutex;
    std::vector<LogLine> m_lines;
};

class RealTimeDouble : public launcher::SharedFields {
public:
    /// Names whose CreateField fails (handle -1), as a host out of fields would.
    std::set<std::string> refused;

    int32_t CreateField(const char *name, int32_t kind, int32_t size, uint8_t flag,
                        int32_t *handle) override
    {
        if (name && refused.count(name)) {
            if (handle)
                *handle = -1;
            return -1;
        }
        return SharedFields::CreateField(name, kind, size, flag, handle);
    }

    template <class T>
    bool write(const std::string &name, const T &value)
    {
        return setContent(name, &value, static_cast<int32_t>(sizeof(T)));
    }
    /// The field's value; false when it has fewer bytes than T.
    template <class T>
    bool read(const std::string &name, T &value) const
    {
        const std::vector<char> c = content(name);
        if (c.size() < sizeof(T))
            return false;
        std::memcpy(&value, c.data(), sizeof(T));
        return true;
    }
};

class HostObjectDouble : public host::IHostObject {
public:
    struct Call {
        std::string interfaceId, libraryOrClass, objectName;
    };

    /// Answers GetInterface(interfaceId, libraryOrClass, objectName); an empty objectName
    /// answers for any object name.
    void registerInterface(const std::string &interfaceId, const std::string &libraryOrClass,
                           const std::string &objectName, void *object)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_registry[std::make_tuple(interfaceId, libraryOrClass, objectName)] = object;
    }
    /// "TypeLib.ORVEX.Extensions" of module X, as ORVEX asks for it ("X.dll", "X").
    void registerExtension(const std::string &moduleName, host::IOrvexExtension *extension)
    {
        registerInterface(host::kExtensionInterfaceId, moduleName + ".dll", moduleName, extension);
    }

    int32_t GetInterface(const char *interfaceId, const char *libraryOrClass, const char *objectName,
                         void **out) override
    {
        const std::string iid = interfaceId ? interfaceId : "";
        const std::string lib = libraryOrClass ? libraryOrClass : "";
        const std::string name = objectName ? objectName : "";
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(Call{iid, lib, name});
        void *found = nullptr;
        auto it = m_registry.find(std::make_tuple(iid, lib, name));
        if (it == m_registry.end())
            it = m_registry.find(std::make_tuple(iid, lib, std::string()));
        if (it != m_registry.end())
            found = it->second;
        if (out)
            *out = found;
        return found ? 0 : -1;
    }

    void NotifyGuiEnded() override
    {
        guiEndedCount.fetch_add(1);
        if (onGuiEnded)
            onGuiEnded();
    }

    std::vector<Call> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

    std::atomic<int> guiEndedCount{0};
    std::function<void()> onGuiEnded; ///< set before the plug-in may call it

private:
    mutable std::mutex m_mutex;
    std::map<std::tuple<std::string, std::string, std::string>, void *> m_registry;
    std::vector<Call> m_calls;
};

/// The three objects a plug-in receives, ready to hand over.
struct HostDouble {
    HostObjectDouble host;
    LogDouble log;
    RealTimeDouble realTime;
};

} // namespace hostdouble

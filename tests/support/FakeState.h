#pragma once
// The shared state as a test hands it to the models: plain values, no main structure, no host. Each
// test builds its own, so nothing is left over from the one before.

#include "config/ModuleSettings.h"
#include "state/ModuleConfig.h"
#include "state/StatePort.h"

class FakeState : public StatePort {
public:
    RunState state() const override { return m_state; }
    void setState(RunState state) override { m_state = state; }
    void setMode(int32_t mode) override { m_mode = mode; }
    int32_t mode() const { return m_mode; }

    QString icPath() const override { return m_icPath; }
    bool setIcPath(const QString &path) override
    {
        if (!icPathFits(path))
            return false;
        m_icPath = path;
        return true;
    }
    void clearIcPath() override { m_icPath.clear(); }

    int32_t currentModelTime() const override { return m_modelTime; }
    void setModelTime(int32_t ms) override { m_modelTime = ms; }
    void setDdTime(double seconds) override { m_ddTime = seconds; }
    double ddTime() const { return m_ddTime; }

    ModuleSettings &settings() override { return m_settings; }
    ModuleConfig &moduleConfig() override { return m_config; }

    host::IOrvexExtension *engine() const override { return m_engine; }
    host::IRealTimeObject *realTime() const override { return m_realTime; }
    host::IOrvexExtension *extension(const QString &) const override { return nullptr; }
    void setEngine(host::IOrvexExtension *engine) override { m_engine = engine; }
    void setRealTime(host::IRealTimeObject *realTime) { m_realTime = realTime; }

private:
    RunState m_state = RunState::Preinit;
    int32_t m_mode = 0;
    QString m_icPath;
    int32_t m_modelTime = 0;
    double m_ddTime = 0.0;
    ModuleSettings m_settings;
    ModuleConfig m_config;
    host::IOrvexExtension *m_engine = nullptr;
    host::IRealTimeObject *m_realTime = nullptr;
};

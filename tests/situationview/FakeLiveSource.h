#pragma once
// A live source the test drives: it reports packets and loads only while the window has it on,
// as the complex's does, and counts the catalogue fetches.

#include "situationview/LiveSource.h"

class FakeLiveSource : public situationview::LiveSource {
public:
    bool active = false;
    int catalogueFetches = 0;
    int state = 3;
    qint64 timeMs = 0;
    std::vector<TypeLib::MTM_Object> models;
    std::vector<TypeLib::RLI> targets;
    situationview::StationContext context;

    void setActive(bool on) override { active = on; }
    QString controlledObjectName() const override { return QStringLiteral("Главный_объект"); }
    int runState() const override { return state; }
    qint64 modelTimeMs() const override { return timeMs; }
    void catalogue(std::vector<TypeLib::MTM_Object> &m, std::vector<TypeLib::RLI> &t) override
    {
        ++catalogueFetches;
        m = models;
        t = targets;
    }
    situationview::StationContext stations() const override { return context; }

    /// One DD packet, when the window listens.
    void send(const C1_PEVM_DD::kpm_pack &packet)
    {
        if (active)
            emit ddPacket(packet);
    }
};

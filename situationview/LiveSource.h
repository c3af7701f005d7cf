#pragma once
// Where the situation window's live picture comes from: the controlled object's DD packets, the
// scene's catalogue, the model time and run state, and the radar stations of the current
// configuration. The window switches it on only while it is shown and live, so a closed window
// costs nothing; tests hand the window a double.

#include "contracts/ExchangeRecords.h"
#include "situation/SituationModel.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

class ComplexPort;
class ComplexSettingsStore;
class RunController;
class StatePort;

namespace situationview {

/// The radar stations of the current configuration and where their places are kept.
struct StationContext {
    QString configuration;
    /// Name and address of each station as the complex settings list it (no position yet).
    QVector<situation::StationPlace> stations;
    /// The station places file beside the complex settings file.
    QString placesPath;
};

/// The current configuration's radar stations from the complex settings document.
StationContext stationContext(const ComplexSettingsStore &store, const QString &configuration);

class LiveSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// On: packets and loads are reported; off: nothing is (no connection stays open upstream).
    virtual void setActive(bool active) = 0;
    virtual QString controlledObjectName() const = 0;
    /// The main structure's run state (0 preinit … 4 closed).
    virtual int runState() const = 0;
    virtual qint64 modelTimeMs() const = 0;
    /// A copy of the scene's catalogue as it is now (empty before a load).
    virtual void catalogue(std::vector<TypeLib::MTM_Object> &models, std::vector<TypeLib::RLI> &targets) = 0;
    virtual StationContext stations() const = 0;

signals:
    void ddPacket(const C1_PEVM_DD::kpm_pack &packet);
    /// A new IC is loaded: a new scene, a new catalogue.
    void loadCompleted();
};

/// The live source of the running complex: its DD packets and loads, the engine's catalogue
/// through its extension, the shared state's time and run state.
class ComplexLiveSource : public LiveSource {
    Q_OBJECT
public:
    ComplexLiveSource(ComplexPort &complex, RunController &run, StatePort &state,
                      std::function<StationContext()> stations, QObject *parent = nullptr);

    void setActive(bool active) override;
    QString controlledObjectName() const override;
    int runState() const override;
    qint64 modelTimeMs() const override;
    void catalogue(std::vector<TypeLib::MTM_Object> &models, std::vector<TypeLib::RLI> &targets) override;
    StationContext stations() const override { return m_stations ? m_stations() : StationContext(); }

private:
    ComplexPort &m_complex;
    RunController &m_run;
    StatePort &m_state;
    std::function<StationContext()> m_stations;
    QMetaObject::Connection m_packets;
    QMetaObject::Connection m_loads;
};

} // namespace situationview

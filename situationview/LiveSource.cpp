/*
 * Feeds a view with the running complex's data by relaying two upstream signals and answering
 * queries straight from the ports. Packets and completed loads are pushed, but only between
 * setActive(true) and setActive(false); the object name, run state, model time and catalogue are
 * read at each call and work whether or not the source is active. The ports are held by reference,
 * so they must outlive the source. stationContext is separate from the class and turns the
 * settings' connection rows into a station list.
 */
#include "situationview/LiveSource.h"

#include "config/ComplexSettingsStore.h"
#include "model/ComplexPort.h"
#include "model/RunController.h"
#include "protocols/SceneData.h"
#include "situation/StationPlaces.h"
#include "state/StatePort.h"

namespace situationview {

StationContext stationContext(const ComplexSettingsStore &store, const QString &configuration)
{
    StationContext context;
    context.configuration = configuration;
    context.placesPath = situation::StationPlaces::pathBeside(store.filePath());
    const QString &rls = ComplexSettingsStore::kRlsProtocol;
    const int count = store.protocolConnectionCount(configuration, rls);
    // A row with only a name or only an address is kept; the order of the settings is preserved.
    for (int n = 0; n < count; ++n) {
        const QDomElement element = store.protocolConnection(configuration, rls, n);
        situation::StationPlace station;
        station.name = ComplexSettingsStore::attributeOrEmpty(element, QStringLiteral("Name"));
        station.address = ComplexSettingsStore::attributeOrEmpty(element, QStringLiteral("IP"));
        // A row the connections window appended for an unknown station has neither yet.
        if (station.name.isEmpty() && station.address.isEmpty())
            continue;
        context.stations.append(station);
    }
    return context;
}

ComplexLiveSource::ComplexLiveSource(ComplexPort &complex, RunController &run, StatePort &state,
                                     std::function<StationContext()> stations, QObject *parent)
    : LiveSource(parent), m_complex(complex), m_run(run), m_state(state), m_stations(std::move(stations))
{
}

void ComplexLiveSource::setActive(bool active)
{
    // Dropping the old connections first makes a repeated setActive(true) harmless: without it
    // each packet would be relayed twice. Disconnecting a connection that was never made does
    // nothing.
    disconnect(m_packets);
    disconnect(m_loads);
    if (!active)
        return;
    m_packets = connect(&m_complex, &ComplexPort::ddPacket, this, &LiveSource::ddPacket);
    m_loads = connect(&m_run, &RunController::loadCompleted, this, &LiveSource::loadCompleted);
}

QString ComplexLiveSource::controlledObjectName() const
{
    return m_complex.controlledObjectName();
}

int ComplexLiveSource::runState() const
{
    return int(m_state.state());
}

qint64 ComplexLiveSource::modelTimeMs() const
{
    return m_state.currentModelTime();
}

void ComplexLiveSource::catalogue(std::vector<TypeLib::MTM_Object> &models, std::vector<TypeLib::RLI> &targets)
{
    // Built anew for each call, so it works on the engine the state port returns now.
    scenedata::ExtensionSceneSource source(m_state.engine());
    source.mtmObjects(&models);
    source.rliStructs(&targets);
}

} // namespace situationview

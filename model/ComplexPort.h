#pragma once
// What the run controller asks of the complex's connections and hears from them. The complex model
// (the RLS server, the agents' connections and the DD exchange of the current configuration)
// implements it; the controller's tests replace it with a double. Widget-free.

#include "contracts/ExchangeRecords.h"
#include "model/GlobalDiagnosticState.h"

#include <QObject>
#include <QString>
#include <QStringList>

/// The 1 s diagnosis of the connections: the two protocol indicators and whether every
/// connection the complex needs is healthy, with the operator's texts for them.
struct ConnectionsDiagnosis {
    ConnectionsDiagnosis(bool isHealthy = true, GlobalDiagnosticState rlsLight = GlobalDiagnosticState::Inactive,
                         GlobalDiagnosticState ddLight = GlobalDiagnosticState::Inactive)
        : healthy(isHealthy), rls(rlsLight), dd(ddLight)
    {
    }

    bool healthy = true;
    GlobalDiagnosticState rls = GlobalDiagnosticState::Inactive;
    GlobalDiagnosticState dd = GlobalDiagnosticState::Inactive;
    /// One line per connection in error: its row and its last error (none when healthy).
    QStringList faults;
    /// One line per thing that works, but not as it should (a yellow DD light).
    QStringList warnings;
    /// The DD light's tooltip: the partner's row and why the light is as it is.
    QString ddHint;
};

class ComplexPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // ---- read
    /// The DD partner's controlled object of the current configuration (empty without DD).
    virtual QString controlledObjectName() const = 0;
    /// The combined answer of all connected radar stations, computed from their typed states.
    virtual C1_IC::IC generalStationState() const = 0;
    virtual ConnectionsDiagnosis diagnose() const = 0;
    /// Number of DD connections of the current configuration (0 or 1).
    virtual int ddConnectionCount() const = 0;
    /// A connected synchronisation target whose last copy did not succeed.
    virtual bool hasUnsynchronisedTarget() const = 0;
    /// A checksum step runs: the agents' connections are not rebuilt and the synchronisation
    /// controls are left alone meanwhile.
    virtual bool verificationRunning() const = 0;

    // ---- act
    /// Every station back to the "new station" mask (a new IC, a Load).
    virtual void resetStationPanels() = 0;
    virtual void stopAllPrograms() = 0;
    /// Stops every remote program and starts them again with the current IC, without blocking.
    virtual void restartAllPrograms() = 0;
    virtual void powerOffAllComputers() = 0;
    /// Checks the project for changes against one synchronisation target (-1: all).
    virtual void startChangeCheck(int row) = 0;
    /// (Re)starts the DD exchange with the current configuration's DD connection; nothing without one.
    virtual void startDdExchange() = 0;
    virtual void startDdSend() = 0;
    virtual void stopDdSend() = 0;
    /// The combined station answer for the DD partner's status datagram.
    virtual void sendStationState(const C1_IC::IC &combined) = 0;
    /// The scene took (true) or refused (false) the controlled object's state from a DD packet.
    virtual void ddObjectFed(bool accepted) = 0;
    /// Builds the scene data packet from the engine's catalogue and sends it to every station.
    virtual void sendSceneToAllStations() = 0;
    /// The Load goes on (loadMayContinue) when the next synchronisation ends with every copy done;
    /// a failed or cancelled copy, the end of that synchronisation, or false drop it.
    virtual void continueLoadAfterSynchronisation(bool on) = 0;

signals:
    /// A station, its answer or its light changed: the combined answer may differ.
    void stationsChanged();
    /// One DD datagram (the DD light is already green when this arrives).
    void ddPacket(const C1_PEVM_DD::kpm_pack &packet);
    /// The synchronisation a Load waited for (continueLoadAfterSynchronisation) ended without a
    /// failure: the Load goes on.
    void loadMayContinue();
    /// The synchronisation a Load waited for ended without letting it go on: the Load ends here;
    /// reason: what failed, computer by computer.
    void loadDropped(const QString &reason);
    /// A synchronisation holds Load, project and IC off (true) or gives them back (false).
    void controlsHeld(bool held);
    /// A station answered IC_Got = 0 too often and is dropped; the socket closes after the receivers
    /// of this signal return (the operator's message is shown first).
    void stationDropped(const QString &address, int unconfirmedAnswers);
    /// The RLS server could not listen at `port` (reason in the system's words); it listens at
    /// listeningPort instead, 0 when nowhere. The stations configured for that port cannot connect.
    void rlsListenFailed(quint16 port, const QString &reason, quint16 listeningPort);
};

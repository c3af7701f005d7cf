/*
 * Stands in for the connected complex behind ComplexPort, so that code using the port can be
 * tested without sockets or programs. An act only leaves its name in one shared list, and a read
 * hands back a public field, so the state stays as the test assigned it. Starting and stopping the
 * DD sending and asking for the delayed load also switch a flag the test can read.
 */
#pragma once
// A double of the complex's connections: records every act, answers reads from values the test
// sets, and lets the test emit the complex's signals. Widget-free.

#include "model/ComplexPort.h"

#include <QList>
#include <QStringList>

class FakeComplex : public ComplexPort {
public:
    using ComplexPort::ComplexPort;

    // The acts share one list, so a test can check the order between different acts as well as
    // their number.
    QStringList calls; ///< every act, in order ("startChangeCheck(-1)" with its argument)
    QString objectName = QStringLiteral("Главный_объект");
    C1_IC::IC stationState = C1_IC::unknownState();
    ConnectionsDiagnosis diagnosis{true, GlobalDiagnosticState::Inactive, GlobalDiagnosticState::Inactive};
    int ddCount = 0;
    bool unsynchronised = false;
    bool verifying = false;
    bool loadWaitsForSynchronisation = false; ///< continueLoadAfterSynchronisation
    bool sending = false; ///< the status datagrams to the DD partner are on
    QList<C1_IC::IC> sentStationStates;

    QString controlledObjectName() const override { return objectName; }
    C1_IC::IC generalStationState() const override { return stationState; }
    ConnectionsDiagnosis diagnose() const override { return diagnosis; }
    int ddConnectionCount() const override { return ddCount; }
    bool hasUnsynchronisedTarget() const override { return unsynchronised; }
    bool verificationRunning() const override { return verifying; }

    void resetStationPanels() override { calls << QStringLiteral("resetStationPanels"); }
    void stopAllPrograms() override { calls << QStringLiteral("stopAllPrograms"); }
    void restartAllPrograms() override { calls << QStringLiteral("restartAllPrograms"); }
    void powerOffAllComputers() override { calls << QStringLiteral("powerOffAllComputers"); }
    // The row becomes part of the entry: row 2 is recorded as "startChangeCheck(2)".
    void startChangeCheck(int row) override { calls << QStringLiteral("startChangeCheck(%1)").arg(row); }
    void startDdExchange() override { calls << QStringLiteral("startDdExchange"); }
    void startDdSend() override
    {
        calls << QStringLiteral("startDdSend");
        sending = true;
    }
    void stopDdSend() override
    {
        calls << QStringLiteral("stopDdSend");
        sending = false;
    }
    void sendStationState(const C1_IC::IC &combined) override
    {
        calls << QStringLiteral("sendStationState");
        // Filled together with calls, so the n-th state here belongs to the n-th
        // "sendStationState" entry.
        sentStationStates << combined;
    }
    void ddObjectFed(bool accepted) override
    {
        calls << QStringLiteral("ddObjectFed(%1)").arg(accepted ? QStringLiteral("true") : QStringLiteral("false"));
    }
    void sendSceneToAllStations() override { calls << QStringLiteral("sendSceneToAllStations"); }
    // Leaves no entry in calls; a test sees it only through the flag, which holds the last value
    // given.
    void continueLoadAfterSynchronisation(bool on) override { loadWaitsForSynchronisation = on; }

    // Compares whole entries: after startChangeCheck(2), count("startChangeCheck") is 0 and
    // count("startChangeCheck(2)") is 1.
    int count(const QString &call) const { return calls.count(call); }
};

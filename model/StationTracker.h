#pragma once
// The radar stations as the RLS server reports them: one row per station address, its link and
// its answer flags, the combined answer of all connected stations and the health of the RLS side.
// A station seen for the first time joins the server's broadcast list and gets a row.

#include "contracts/ExchangeRecords.h"
#include "model/ComplexRows.h"
#include "model/GlobalDiagnosticState.h"

#include <QList>
#include <QObject>

#include <functional>

class QTcpSocket;
class RLS_Server;
class StatePort;

class StationTracker : public QObject {
    Q_OBJECT

public:
    /// newRow: the row of a station seen for the first time, before its address is filled in (the
    /// model records the station in the complex settings there).
    StationTracker(RLS_Server *server, const StatePort &state, std::function<StationRow()> newRow,
                   QObject *parent = nullptr);

    const QList<StationRow> &rows() const { return m_rows; }
    void setText(int row, StationRow::Field field, const QString &text);
    /// Removes a row whose station has gone (its link is in error); false, and nothing changes,
    /// for a row whose station is still there.
    bool removeGoneRow(int row);
    /// Every station back to the "new station" flags.
    void resetPanels();

    /// The combined answer of the connected stations: IC_Got when every one has taken the data,
    /// IC_Izl when one radiates, IC_NM / IC_AO when one reports them.
    C1_IC::IC combinedState() const;
    /// Inactive without stations; Error when one has failed or reports IC_NM or IC_AO; else Ok.
    GlobalDiagnosticState health() const;

signals:
    void rowAppended(int row);
    void rowChanged(int row);
    void rowRemoved(int row);
    /// A station, its light or its answer changed: the combined answer may differ.
    void changed();
    /// A station seen for the first time joined while the run is paused or running.
    void joinedDuringRun(QTcpSocket *socket);

private:
    void stationConnected(QTcpSocket *socket);
    void stationStateChanged(QTcpSocket *socket, bool connected);
    void stationAnswered(C1_IC::IC &answer, QTcpSocket *socket);
    /// The row of a station: by its socket, else by its address; -1 when it has none.
    int rowOf(const QTcpSocket *socket) const;

    RLS_Server *m_server;
    const StatePort &m_state;
    std::function<StationRow()> m_newRow;
    QList<StationRow> m_rows;
};

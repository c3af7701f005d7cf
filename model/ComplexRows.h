#pragma once
// The rows of the complex's three tables as the model keeps them: the values as the operator sees
// and edits them (written to the complex settings only when applied) and the live state of each row.

#include "synchro/SynchroFiles.h"
#include "config/PortCheck.h"
#include "model/ConnectionStates.h"
#include "synchro/SynchroStatus.h"

#include <QPointer>
#include <QString>
#include <QTcpSocket>

/// The three tables of a configuration.
enum class ComplexTable : int {
    Agents = 0,   ///< remote computers with their control agents ("Внешние соединения")
    Stations = 1, ///< radar stations ("Протокол РЛС")
    Dd = 2,       ///< the DD partner ("Протокол ДД")
};

/// One remote computer.
struct AgentRow {
    enum Field { Name = 0, Ip, Port, Exec, FieldCount };

    QString name;
    QString ip;
    QString port;
    QString exec;        ///< command line of the program its agent starts
    QString appliedName; ///< the name as last applied

    LinkState pc = LinkState::NotConnected;     ///< its agent's connection
    LinkState module = LinkState::NotConnected; ///< its program (Connected: running)
    QString programStatus; ///< the agent's last word on its program when not running ("crashed", ...)
    /// The command line last sent to start its program: the agent reports the program by it, also
    /// after a new IC has changed the command the row would send now.
    QString startedCommand;
    QString problem;       ///< why its values cannot be used (the light shows the error), empty when fine
    SynchroStatus copied = SynchroStatus::NotStarted;
    SynchroStatus checked = SynchroStatus::NotStarted;
    SynchroFileLists files; ///< the project files of the last scan, copy or checksum step

    QString text(Field field) const;
    void setText(Field field, const QString &text);
    /// The operator's values of an earlier copy of this row back (and the refusal of a value with
    /// its light); the live state stays.
    void takeValuesOf(const AgentRow &earlier);
};

/// One radar station. Stations are added when they connect; the values of a new one come from its
/// connection, not from the complex settings.
struct StationRow {
    enum Field { Id = 0, Ip, Port, FieldCount };

    QString id; ///< the IC ID of its last answer
    QString ip;
    QString port;
    LinkState link = LinkState::NotConnected;
    int mask = 0; ///< its answer flags (stationmask), kDisconnected once it has gone
    QPointer<QTcpSocket> socket; ///< while connected: the address is gone once it closes

    QString text(Field field) const;
    void setText(Field field, const QString &text);
};

/// The DD partner.
struct DdRow {
    enum Field { Name = 0, Ip, Port1, Port2, Interval, ObjectName, FieldCount };

    QString name;
    QString ip;
    QString port1;      ///< local receive port
    QString port2;      ///< send port
    QString interval;   ///< send interval, ms (the operator may type a decimal comma)
    QString objectName; ///< the scene object it drives
    LinkState light = LinkState::NotConnected;
    QString problem; ///< why its values cannot be used (the light shows the error), empty when fine

    QString text(Field field) const;
    void setText(Field field, const QString &text);
    /// As AgentRow::takeValuesOf.
    void takeValuesOf(const DdRow &earlier);
};

/// What the DD exchange is started with, read from a DD row.
struct DdSettings {
    QString ip;
    quint16 receivePort = 0;
    quint16 sendPort = 0;
    double interval = 0.0;
    /// Empty when the row's ports can be used; else what is wrong (the ports are then 0).
    QString problem;

    static DdSettings of(const DdRow &row);
};

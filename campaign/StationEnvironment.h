#pragma once
// What a campaign is checked against, read from a station's folder: its ORVEX.conf (the IC folder
// name, the remembered project) and its ComplexSettings.xml (the configurations and their DD
// controlled objects). Also the ports the station's current configuration uses, for the scripts
// that start the programs around ORVEX.

#include "campaign/CampaignFile.h"

#include <QString>
#include <QStringList>

namespace campaign {

/// project: the campaign's project folder (empty: the one ORVEX.conf remembers). False with a
/// reason when the station's files cannot be read.
bool stationEnvironment(const QString &stationDir, const QString &project, Environment &out, QString &error);

/// The ports of the configuration ORVEX starts with: the one ORVEX.conf's "ComplexSection" names,
/// the first one when it names none or an unknown one. 0 where the station has no usable port.
struct StationPorts {
    QString configuration;
    quint16 rls = 0;       ///< ORVEX.conf's "RLSport": ORVEX's server for the stations
    quint16 agent = 0;     ///< the configuration's first computer: its control agent's port
    quint16 ddReceive = 0; ///< the first DD connection's Port1: ORVEX receives, the partner sends there
    quint16 ddSend = 0;    ///< its Port2: ORVEX's status datagrams go there, the partner listens
    QStringList notes;     ///< ports the files give that are no port 1…65535 (left at 0)
};

/// False with a reason when the station's files cannot be read or give no configuration.
bool stationPorts(const QString &stationDir, StationPorts &out, QString &error);

} // namespace campaign

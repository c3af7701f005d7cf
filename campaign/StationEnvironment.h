#pragma once
// What a campaign is checked against, read from a station's folder: its ORVEX.conf (the IC folder
// name, the remembered project) and its ComplexSettings.xml (the configurations and their DD
// controlled objects).

#include "campaign/CampaignFile.h"

namespace campaign {

/// project: the campaign's project folder (empty: the one ORVEX.conf remembers). False with a
/// reason when the station's files cannot be read.
bool stationEnvironment(const QString &stationDir, const QString &project, Environment &out, QString &error);

} // namespace campaign

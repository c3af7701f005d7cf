#pragma once
// A campaign run by ORVEX itself when the station is started for one (ORVEX_CAMPAIGN names the
// file): the file is checked against the station, every question takes its default answer and
// every message goes to the journal, the driver runs the campaign, and at its end the main window
// closes, which stops the complex. The exit status for the caller is written beside the results.

#include <QString>

class MainWindow;

namespace campaign {

/// The environment's campaign settings; file empty: no campaign.
struct SessionSettings {
    QString file;        ///< ORVEX_CAMPAIGN
    QString resultsRoot; ///< ORVEX_CAMPAIGN_RESULTS (default: ../campaigns)
    QString journal;     ///< ORVEX_CAMPAIGN_JOURNAL: the host's log file
    QString stationLog;  ///< ORVEX_CAMPAIGN_STATION_LOG: the station's last-packet log
    QString ddPartner;   ///< ORVEX_CAMPAIGN_DDPARTNER
    QString ddArguments; ///< ORVEX_CAMPAIGN_DD_ARGS, split as a command line
    QString statusFile;  ///< ORVEX_CAMPAIGN_STATUS: gets the exit status and the results folder
    int loadTimeoutS = 120; ///< ORVEX_CAMPAIGN_LOAD_TIMEOUT
    static SessionSettings fromEnvironment();
};

/// Starts the campaign over the main window when the settings name one. Returns whether it did.
bool startCampaignSession(MainWindow *window, const SessionSettings &settings);

} // namespace campaign

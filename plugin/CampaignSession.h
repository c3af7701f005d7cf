#pragma once
// A campaign run by ORVEX itself: when the station is started for one (ORVEX_CAMPAIGN names the
// file), or when a running station finds a request for one in its folder (scripts/campaign
// --attach). The file is checked against the station, every question takes its default answer and
// every message goes to the journal while it runs, the driver runs the campaign, and the exit
// status for the caller is written to a status file. A station started for a campaign closes its
// main window at the end, which stops the complex; an attached one goes on as it was.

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
    QString progressFile; ///< the step lines go there too (an attached campaign's terminal reads it)
    int loadTimeoutS = 120; ///< ORVEX_CAMPAIGN_LOAD_TIMEOUT
    bool closeAtEnd = true; ///< false: attached, the complex goes on after the campaign
    static SessionSettings fromEnvironment();
    /// A request file's "key=value" lines (file, results, journal, stationLog, ddPartner, ddArgs,
    /// status, progress, loadTimeout); false when it names no campaign file.
    static bool fromRequest(const QByteArray &text, SessionSettings &out);
};

/// Starts the campaign over the main window when the settings name one. Returns whether it did.
bool startCampaignSession(MainWindow *window, const SessionSettings &settings);
/// Looks for requestPath once a second; a request found is taken (the file removed) and run as an
/// attached campaign, one at a time. While a campaign runs, "campaign.request.stop" in the
/// station's folder (holding an exit status) stops it as Ctrl+C would.
void watchCampaignRequests(MainWindow *window, const QString &requestPath);

} // namespace campaign

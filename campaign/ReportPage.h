#pragma once
// The campaign's report for a person: one self-contained HTML page (charts inlined as PNG). Its
// header says what ran where (build, commit, host, the campaign file itself, the wall-clock total,
// the exit status); then the table of runs and, per run, every check with its bound, worst value,
// margin and first violation, the run's ground track, a chart of every limited parameter, the run's
// step lines and links to its raw files. Charts and tracks are painted on images, so no window
// system is needed beyond Qt's offscreen platform for the fonts.

#include "campaign/Results.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <QVector>

namespace campaign {

/// How a chart's value axis is chosen: the values' own spread, with each bound drawn in it
/// unless taking it in would squash the curve flat (a bound far away is drawn at the edge and
/// named there).
struct ChartRange {
    double lo = 0;
    double hi = 1;
    bool minimumShown = true; ///< false: the limit's minimum lies below the chart
    bool maximumShown = true; ///< false: the limit's maximum lies above the chart
};
ChartRange chartRange(const Series &series, const LimitOutcome &outcome);

/// A chart of one parameter's values: axis titles with the unit, a legend, the limits (lines),
/// the limit's start (dashed), the samples outside shaded, the worst point marked, and for a
/// reference limit the reference with its tolerance band.
QImage renderLimitChart(const QString &title, const Series &series, const LimitOutcome &outcome,
                        const QSize &size = QSize(820, 300));

/// A run's ground track: the positions its archives recorded (the DD archive's controlled object,
/// every object of Plotter's archive) over the whole run, seen from above with the situation
/// view's own drawing, and each broken limit marked on its object's track where it was broken (its
/// first violation and the start of each later excursion). The first picture frames everything;
/// an object that is marked or controlled and comes out too small there to see its track (the scene
/// far from where it flew) gets a close-up of its own. notes: what could not be drawn and why (an
/// archive that cannot be read, a run without any position); no picture when nothing was drawn.
struct GroundTrack {
    struct Picture {
        QImage image;
        QString title;   ///< "Ground track", "Ground track, close-up of …"
        QString caption;
    };
    QVector<Picture> pictures;
    QStringList notes;
};
GroundTrack renderGroundTrack(const QStringList &archives, const RunResult &run, const QSize &size = QSize(820, 560));

/// The archives a run's folder holds, the DD archives first (the driver names them "dd-…",
/// "plotter-…").
QStringList runArchives(const CampaignResult &result, const RunResult &run);

QByteArray reportHtml(const CampaignResult &result);

} // namespace campaign

#pragma once
// The campaign's report for a person: one self-contained HTML page (charts inlined as PNG). Its
// header says what ran where (build, commit, host, the campaign file itself, the wall-clock total,
// the exit status); then the table of runs and, per run, every check with its bound, worst value,
// margin and first violation, a chart of every limited parameter, the run's step lines and links
// to its raw files. Charts are painted on images, so no window system is needed beyond Qt's
// offscreen platform for the fonts.

#include "campaign/Results.h"

#include <QByteArray>
#include <QImage>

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

QByteArray reportHtml(const CampaignResult &result);

} // namespace campaign

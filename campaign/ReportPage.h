#pragma once
// The campaign's report for a person: one self-contained HTML page (charts inlined as PNG) with the
// table of runs and their verdicts, and per run a chart of every limited parameter with its limits
// drawn as lines. Charts are painted on images, so no window system is needed beyond Qt's
// offscreen platform for the fonts.

#include "campaign/Results.h"

#include <QByteArray>
#include <QImage>

namespace campaign {

/// A chart of one parameter's values with its limits (lines) and the limit's start (dashed).
QImage renderLimitChart(const QString &title, const Series &series, const Limit &limit, const QSize &size = QSize(760, 260));

QByteArray reportHtml(const CampaignResult &result);

} // namespace campaign

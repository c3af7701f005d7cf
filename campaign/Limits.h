#pragma once
// A limit checked over the values a run recorded: the worst sample (the one with the least room to
// its bounds) and when it came. A sample that is not a number breaks every limit; a limit with no
// sample in its time window fails, since nothing shows it held.

#include "campaign/CampaignFile.h"

#include <QVector>

#include <limits>

namespace campaign {

/// One parameter's values over a run; seconds count from the run's first recorded sample.
struct Series {
    QVector<double> seconds;
    QVector<double> values;
};

struct LimitResult {
    bool passed = false;
    bool noData = true;  ///< no sample at or after the limit's start
    double worst = std::numeric_limits<double>::quiet_NaN();
    double worstAt = 0;  ///< seconds
    int violations = 0;  ///< samples outside the bounds
    double firstViolationAt = -1;
    double firstViolationSeconds = 0; ///< how long the first violation lasted
    /// The bound nearest the worst sample, and the room left to it there (negative: by how much
    /// it was broken); marginPercent is that room as a percentage of the bound's magnitude.
    double bound = std::numeric_limits<double>::quiet_NaN();
    double margin = std::numeric_limits<double>::quiet_NaN();
    double marginPercent = std::numeric_limits<double>::quiet_NaN();
    QString unit;     ///< the archive's unit of the parameter, may be empty
    Series reference; ///< a reference limit: the reference's values on the run's times
};

LimitResult evaluateLimit(const Limit &limit, const Series &series);

} // namespace campaign

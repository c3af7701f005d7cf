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
};

LimitResult evaluateLimit(const Limit &limit, const Series &series);

} // namespace campaign

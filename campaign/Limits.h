#pragma once
// A limit checked over the values a run recorded: the worst sample (the one with the least room to
// its bounds) and when it came, the first violation and how long it lasted, the room left. A
// sample that is not a number breaks every limit; a limit with no sample in its time window fails,
// since nothing shows it held. A limit against a reference recording compares each sample with the
// reference at the same model time (linear between the reference's lines; samples outside the
// reference's time span are not compared): its worst value and bound are deviations from the
// reference (the largest deviation is the worst).

#include "campaign/CampaignFile.h"

#include <QVector>

#include <limits>

namespace campaign {

/// One parameter's values over a run; seconds count from the run's first recorded sample, whose
/// model time is startSeconds. unit: the archive's, may be empty.
struct Series {
    QVector<double> seconds;
    QVector<double> values;
    QString unit;
    double startSeconds = 0;
};

struct LimitResult {
    bool passed = false;
    bool noData = true;  ///< no sample at or after the limit's start
    double worst = std::numeric_limits<double>::quiet_NaN();
    double worstAt = 0;  ///< seconds
    int violations = 0;  ///< samples outside the bounds
    double firstViolationAt = -1;
    /// How long the first violation lasted: to the first sample back within the bounds, or to the
    /// last sample when none came back.
    double firstViolationSeconds = 0;
    /// The bound nearest the worst sample, and the room left to it there (negative: by how much
    /// it was broken); marginPercent is that room as a percentage of the bound's magnitude.
    double bound = std::numeric_limits<double>::quiet_NaN();
    double margin = std::numeric_limits<double>::quiet_NaN();
    double marginPercent = std::numeric_limits<double>::quiet_NaN();
    QString unit;     ///< the archive's unit of the parameter, may be empty
    Series reference; ///< a reference limit: the reference's values on the run's times
};

/// A reference limit reads its recording (the same object and parameter) first.
LimitResult evaluateLimit(const Limit &limit, const Series &series);
/// The same with the reference's values given (used only for a reference limit).
LimitResult evaluateLimit(const Limit &limit, const Series &series, const Series &reference);

} // namespace campaign

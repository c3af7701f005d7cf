#include "campaign/Limits.h"

#include <algorithm>
#include <cmath>

namespace campaign {

namespace {
/// How far a value is inside its bounds (negative: outside); -inf for a value that is not a number.
double room(const Limit &limit, double v)
{
    if (!std::isfinite(v))
        return -std::numeric_limits<double>::infinity();
    double r = std::numeric_limits<double>::infinity();
    if (limit.minimum)
        r = std::min(r, v - *limit.minimum);
    if (limit.maximum)
        r = std::min(r, *limit.maximum - v);
    return r;
}
} // namespace

LimitResult evaluateLimit(const Limit &limit, const Series &series)
{
    LimitResult result;
    double least = std::numeric_limits<double>::infinity();
    const int n = std::min(series.seconds.size(), series.values.size());
    for (int i = 0; i < n; ++i) {
        const double t = series.seconds.at(i);
        if (t < limit.fromSeconds)
            continue;
        const double v = series.values.at(i);
        const double r = room(limit, v);
        if (result.noData || r < least) {
            least = r;
            result.worst = v;
            result.worstAt = t;
        }
        result.noData = false;
        if (r < 0) {
            if (result.violations == 0)
                result.firstViolationAt = t;
            ++result.violations;
        }
    }
    result.passed = !result.noData && result.violations == 0;
    return result;
}

} // namespace campaign

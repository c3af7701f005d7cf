/*
 * Measures recorded samples against a limit and sums them up as the worst sample, the first
 * violation and the remaining margin. Both kinds of limit are reduced to one number per sample,
 * the room left to the bound, which is negative outside it. Plain bounds get it from room, a
 * reference limit from the tolerance minus the deviation found through referenceAt. The loop in
 * evaluateLimit then treats both alike.
 */
#include "campaign/Limits.h"

#include "campaign/ArchiveSeries.h"

#include <algorithm>
#include <cmath>

namespace campaign {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

/// How far a value is inside its bounds (negative: outside); -inf for a value that is not a number.
/// bound: the bound that room is taken to.
double room(const Limit &limit, double v, double &bound)
{
    // With a single bound, that bound is reported even for a sample that is not a number. With
    // two, none is nearer to such a sample, so it stays NaN.
    bound = limit.minimum && !limit.maximum ? *limit.minimum : limit.maximum && !limit.minimum ? *limit.maximum : kNaN;
    if (!std::isfinite(v))
        return -kInfinity;
    double r = kInfinity;
    if (limit.minimum && v - *limit.minimum < r) {
        r = v - *limit.minimum;
        bound = *limit.minimum;
    }
    // Takes over just when strictly nearer. For 7 within 0 to 10 the rooms are 7 and 3, giving 3
    // and bound 10; for 12 the result is -2.
    if (limit.maximum && *limit.maximum - v < r) {
        r = *limit.maximum - v;
        bound = *limit.maximum;
    }
    return r;
}

/// The reference's value at a model time (seconds), linear between its lines; false outside its
/// time span. A model time that stood still (pause) takes the last line recorded at it.
bool referenceAt(const Series &reference, double modelSeconds, double &value)
{
    const int n = std::min(reference.seconds.size(), reference.values.size());
    if (n == 0)
        return false;
    // The reference's seconds count from its own first sample, so model time is shifted to that
    // origin. They must be in ascending order for the search below.
    const double t = modelSeconds - reference.startSeconds;
    // Half a millisecond of slack: the archives print whole milliseconds.
    constexpr double kSlack = 0.0005;
    if (t < reference.seconds.first() - kSlack || t > reference.seconds.at(n - 1) + kSlack)
        return false;
    const auto end = reference.seconds.cbegin() + n;
    const int after = int(std::upper_bound(reference.seconds.cbegin(), end, t) - reference.seconds.cbegin());
    // Reached when the time lies before the first line but within the slack.
    if (after == 0) {
        value = reference.values.first();
        return true;
    }
    const int before = after - 1;
    if (after == n || std::abs(reference.seconds.at(before) - t) < 1e-9) {
        value = reference.values.at(before);
        return true;
    }
    const double t0 = reference.seconds.at(before), t1 = reference.seconds.at(after);
    const double v0 = reference.values.at(before), v1 = reference.values.at(after);
    // upper_bound makes t1 greater than t, so the divisor is positive. Between 10 at 2 s and 20 at
    // 4 s, time 2.5 gives 12.5.
    value = v0 + (v1 - v0) * (t - t0) / (t1 - t0);
    return true;
}

} // namespace

LimitResult evaluateLimit(const Limit &limit, const Series &series)
{
    if (!limit.reference)
        return evaluateLimit(limit, series, Series());
    return evaluateLimit(limit, series, readSeries(limit.reference->archivePath, limit.parameter));
}

LimitResult evaluateLimit(const Limit &limit, const Series &series, const Series &reference)
{
    LimitResult result;
    result.unit = series.unit.isEmpty() ? reference.unit : series.unit;
    double least = kInfinity;
    bool inFirstViolation = false;
    const int n = std::min(series.seconds.size(), series.values.size());
    for (int i = 0; i < n; ++i) {
        const double t = series.seconds.at(i);
        double v = series.values.at(i);
        double r = 0, bound = kNaN;
        if (limit.reference) {
            double expected = 0;
            if (!referenceAt(reference, series.startSeconds + t, expected))
                continue;
            result.reference.seconds.append(t);
            result.reference.values.append(expected);
            // From here v is the deviation, so worst is one as well. With tolerance 2 and a
            // deviation of -3 the room is -1 and the bound -2, signed like the deviation.
            v -= expected; // the deviation
            const double tolerance = limit.reference->tolerance;
            r = std::isfinite(v) ? tolerance - std::abs(v) : -kInfinity;
            bound = std::isfinite(v) ? std::copysign(tolerance, v) : kNaN;
        } else {
            r = room(limit, v, bound);
        }
        // Comes after the reference values are stored, so they also cover the time before the
        // limit holds.
        if (t < limit.fromSeconds)
            continue;
        // The first counted sample is taken whatever its room. Afterwards a strict comparison
        // keeps the earliest of equally bad samples.
        if (result.noData || r < least) {
            least = r;
            result.worst = v;
            result.worstAt = t;
            result.bound = bound;
        }
        result.noData = false;
        // A sample exactly on its bound has room 0 and passes.
        if (r < 0) {
            if (result.violations == 0) {
                result.firstViolationAt = t;
                inFirstViolation = true;
            }
            ++result.violations;
        } else if (inFirstViolation) {
            inFirstViolation = false;
            // Samples outside at 1 s and 2 s and inside at 3 s give a first violation at 1 s that
            // lasted 2 s. Later violations add to the count but leave this length alone.
            result.firstViolationSeconds = t - result.firstViolationAt;
        }
        if (inFirstViolation)
            result.firstViolationSeconds = t - result.firstViolationAt;
    }
    result.passed = !result.noData && result.violations == 0;
    if (!result.noData && std::isfinite(least)) {
        result.margin = least;
        // A bound of zero has no percentage. Room 10 to a bound of 100 gives 10 percent.
        if (result.bound != 0 && std::isfinite(result.bound))
            result.marginPercent = 100.0 * least / std::abs(result.bound);
    }
    return result;
}

} // namespace campaign

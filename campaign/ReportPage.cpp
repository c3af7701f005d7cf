/*
 * Turns a finished campaign into one HTML page with its pictures embedded as base64 PNGs.
 * reportHtml writes the facts, the table of runs and then a section per run, for which it calls
 * checksTable, renderGroundTrack, renderLimitChart and rawFiles. excursions finds the spans
 * outside a limit for both the charts and the marks on the ground track, so the two agree on where
 * an excursion begins. Helpers that return HTML are inserted as they are, while plain text has to
 * pass through esc first.
 */
#include "campaign/ReportPage.h"

#include "situation/SituationPainter.h"
#include "situation/SituationReplay.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

namespace campaign {

namespace {

const QColor kValues(0x1f, 0x5f, 0xbf);
// Several translucent fills below repeat these three components as numbers, as the tolerance band
// does with those of kReference. A change of colour has to be made there too.
const QColor kLimit(0xb3, 0x26, 0x1e);
const QColor kReference(0x2e, 0x7d, 0x32);
const QColor kText(0x33, 0x33, 0x33);
const QColor kMuted(0x66, 0x66, 0x66);

// Also escapes double quotes, so the result can stand inside the double-quoted attributes used
// below.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

QString num(double v)
{
    return QString::number(v, 'g', 8);
}

// Puts text into the page without escaping it, so a caller has to pass ready HTML or fixed words.
// verdict selects the colour alone.
QString badge(const QString &verdict, const QString &text)
{
    return QStringLiteral("<span class=\"verdict\" style=\"background:%1\">%2</span>").arg(verdictColour(verdict), text);
}

QString verdictCell(Verdict v)
{
    return badge(verdictName(v), verdictName(v).toUpper());
}

QString checkCell(bool passed)
{
    return passed ? badge(QStringLiteral("pass"), QStringLiteral("PASS")) : badge(QStringLiteral("fail"), QStringLiteral("FAIL"));
}

QString durationText(double seconds)
{
    if (seconds < 60)
        return QString::number(seconds, 'f', 1) + QStringLiteral(" s");
    const qint64 whole = qint64(seconds);
    // Whole minutes are taken off the unrounded value to keep the tenth: 125.5 gives whole = 125
    // and rest = 125.5 - 120, shown as "2 min 5.5 s". From an hour on the fraction is dropped, so
    // 3725.4 reads "1 h 2 min 5 s".
    const double rest = seconds - double(whole / 60 * 60);
    if (whole < 3600)
        return QStringLiteral("%1 min %2 s").arg(whole / 60).arg(rest, 0, 'f', 1);
    return QStringLiteral("%1 h %2 min %3 s").arg(whole / 3600).arg(whole % 3600 / 60).arg(whole % 60);
}

/// Round values (1, 2 or 5 times a power of ten apart) from lo to hi, about `count` of them.
QVector<double> niceTicks(double lo, double hi, int count)
{
    QVector<double> ticks;
    const double raw = (hi - lo) / std::max(1, count);
    // Written as a negated comparison so that NaN is refused along with an empty or reversed
    // range. Such a range gets no ticks.
    if (!(raw > 0) || !std::isfinite(raw))
        return ticks;
    // The step is the smallest of 1, 2, 5 or 10 times this power that is not below the raw
    // distance. From 0 to 12 with count 5 the raw distance is 2.4 and the power 1, so the step is
    // 5 and the ticks are 0, 5 and 10.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    // The small allowance keeps the last tick when repeated adding overshoots hi by a rounding
    // error. For the same reason a sum that should be zero is set to 0.0, or its label would read
    // like 1e-17.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step)
        ticks.append(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    return ticks;
}

QByteArray pngBase64(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The image writer needs an open device; the buffer then grows bytes, which it refers to, as
    // the PNG is written.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64();
}

/// The reference's value at time t (straight between its samples); NaN outside its times.
double referenceAt(const Series &reference, double t)
{
    const int n = std::min(reference.seconds.size(), reference.values.size());
    // Unlike a plain clamp, a time before the first or after the last sample gives NaN, which
    // callers test with isfinite to leave the reference out.
    if (n == 0 || t < reference.seconds.first() || t > reference.seconds.at(n - 1))
        return std::numeric_limits<double>::quiet_NaN();
    const auto end = reference.seconds.begin() + n;
    const auto it = std::lower_bound(reference.seconds.begin(), end, t);
    const int i = int(it - reference.seconds.begin());
    // The evaluation stores the reference on the run's own sample times, so a compared sample
    // finds its exact time here and needs no interpolation.
    if (i < n && reference.seconds.at(i) == t)
        return reference.values.at(i);
    if (i == 0)
        return reference.values.first();
    const double t0 = reference.seconds.at(i - 1), t1 = reference.seconds.at(i);
    const double v0 = reference.values.at(i - 1), v1 = reference.values.at(i);
    // Two samples at the same time would divide by zero; the later one's value is used instead.
    return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
}

/// Whether a sample breaks the limit (as the evaluation counts it: a value that is not a number
/// breaks every limit).
bool outside(const LimitOutcome &o, double t, double v)
{
    // Samples before the limit holds count as inside, so an excursion can start no earlier than
    // fromSeconds.
    if (t < o.limit.fromSeconds)
        return false;
    if (!std::isfinite(v))
        return true;
    if ((o.limit.minimum && v < *o.limit.minimum) || (o.limit.maximum && v > *o.limit.maximum))
        return true;
    if (o.limit.reference) {
        const double r = referenceAt(o.result.reference, t);
        // Strictly greater: a deviation equal to the tolerance is still inside, just as zero room
        // is no violation in the evaluation.
        if (std::isfinite(r) && std::fabs(v - r) > o.limit.reference->tolerance)
            return true;
    }
    return false;
}

// Both ends are in seconds of the run's series. They are equal when the excursion is a lone sample
// with nothing after it.
struct Interval {
    double from = 0;
    double to = 0;
};

/// The spans of time the samples were outside: from the first sample outside to the next one
/// inside (or the last one outside).
QVector<Interval> excursions(const Series &series, const LimitOutcome &o)
{
    QVector<Interval> spans;
    const int n = std::min(series.seconds.size(), series.values.size());
    // Tells whether the last span is still growing. Samples outside at 1 s and 2 s and inside at 3
    // s give one span from 1 to 3, and an excursion still open at the end stops at its last
    // outside sample.
    bool open = false;
    for (int i = 0; i < n; ++i) {
        const double t = series.seconds.at(i);
        const bool out = outside(o, t, series.values.at(i));
        if (out && !open) {
            spans.append({t, t});
            open = true;
        } else if (out) {
            spans.last().to = t;
        } else if (open) {
            spans.last().to = t;
            open = false;
        }
    }
    return spans;
}

} // namespace

ChartRange chartRange(const Series &series, const LimitOutcome &outcome)
{
    const Limit &limit = outcome.limit;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    // Skips values that are not finite, as a single infinity would make the range useless. If
    // nothing is taken, lo stays infinite, and that is how missing data is recognised below.
    const auto take = [&](double v) {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    for (double v : series.values)
        take(v);
    if (limit.reference)
        for (double v : outcome.result.reference.values) {
            // Both edges of the tolerance band count as data, so the band fits into the chart
            // whole.
            take(v - limit.reference->tolerance);
            take(v + limit.reference->tolerance);
        }
    ChartRange range;
    const bool haveData = std::isfinite(lo);
    QVector<double> bounds;
    for (const auto &b : {limit.minimum, limit.maximum})
        if (b && std::isfinite(*b))
            bounds << *b;
    // With no values the bounds alone set the range, and without bounds it becomes 0 to 1, so that
    // the axes can still be drawn.
    if (!haveData) {
        for (double b : bounds)
            take(b);
        if (!std::isfinite(lo)) {
            lo = 0;
            hi = 1;
        }
    } else {
        const double span = hi - lo;
        // A curve flat as it is loses nothing to a wide range; one that varies keeps at least a
        // quarter of the height. A bound the values cross always lies within their spread.
        const auto fits = [&](double a, double b) {
            const double newLo = std::min(a, b), newHi = std::max(a, b);
            // For values from 10 to 20, a range of 10 to 30 is accepted because 10 is at least a
            // quarter of 20. Stretched to 100 the quarter would be 22.5, and the curve would be
            // squeezed too flat.
            return span <= 0 || span >= 0.25 * (newHi - newLo);
        };
        double chosenLo = lo, chosenHi = hi;
        const std::optional<double> &mn = limit.minimum, &mx = limit.maximum;
        const bool bothFit = mn && mx && fits(std::min(lo, *mn), std::max(hi, *mx));
        // Both bounds are tried together first, since showing the two is worth more than showing
        // the nearer one.
        if (bothFit) {
            chosenLo = std::min(lo, *mn);
            chosenHi = std::max(hi, *mx);
        } else {
            // One bound at most: the nearer one first.
            const double dMin = mn ? std::max(0.0, lo - *mn) : std::numeric_limits<double>::infinity();
            // The distance from the data to the bound: 0 when the values already reach it,
            // infinite when there is no such bound, so that a missing one cannot be the nearer.
            const double dMax = mx ? std::max(0.0, *mx - hi) : std::numeric_limits<double>::infinity();
            // Values from 10 to 20 with bounds 0 and 100 fail together. The minimum is nearer (10
            // against 80), and 0 to 20 leaves the curve half the height, so the range takes in the
            // minimum and leaves the maximum out.
            if (mn && dMin <= dMax && fits(std::min(lo, *mn), hi)) {
                chosenLo = std::min(lo, *mn);
            } else if (mx && fits(lo, std::max(hi, *mx))) {
                chosenHi = std::max(hi, *mx);
            } else if (mn && fits(std::min(lo, *mn), hi)) {
                // Reached when the minimum is the farther bound and the maximum was absent or did
                // not fit.
                chosenLo = std::min(lo, *mn);
            }
        }
        lo = chosenLo;
        hi = chosenHi;
    }
    // A range without height would make the chart's scale divide by zero. A flat 100 is widened by
    // 5 percent to 95 to 105, and a flat 0 by the least step of 1 to -1 to 1.
    if (hi - lo < 1e-12 * std::max(1.0, std::fabs(hi)) || hi - lo < 1e-300) {
        const double half = std::max(std::fabs(hi) * 0.05, 1.0);
        lo -= half;
        hi += half;
    }
    // A margin of 8 percent on both sides keeps the curve and bound lines off the frame: 95 to 105
    // becomes 94.2 to 105.8.
    const double pad = (hi - lo) * 0.08;
    range.lo = lo - pad;
    range.hi = hi + pad;
    // Compared with the padded range, so a bound that was not chosen still counts as shown if it
    // falls into the margin. An absent bound counts as shown too, which means there is nothing to
    // announce at the edge.
    range.minimumShown = !limit.minimum || (*limit.minimum >= range.lo && *limit.minimum <= range.hi);
    range.maximumShown = !limit.maximum || (*limit.maximum >= range.lo && *limit.maximum <= range.hi);
    return range;
}

QImage renderLimitChart(const QString &title, const Series &series, const LimitOutcome &outcome, const QSize &size)
{
    const Limit &limit = outcome.limit;
    const LimitResult &result = outcome.result;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The left margin of 84 pixels holds the value labels and the upright axis title, the top 48
    // the title and legend, the bottom 46 the time labels and their title. The image has to be
    // larger than 104 by 94 pixels for a plot to remain.
    const QRectF plot(84, 48, size.width() - 104, size.height() - 94);

    double t0 = 0, t1 = 1;
    bool any = false;
    const int n = std::min(series.seconds.size(), series.values.size());
    for (int i = 0; i < n; ++i) {
        const double t = series.seconds.at(i);
        t0 = any ? std::min(t0, t) : t;
        t1 = any ? std::max(t1, t) : t;
        any = any || std::isfinite(series.values.at(i));
    }
    // A single sample, or none, has no width in time; one second is given so that the scale below
    // does not divide by zero.
    if (t1 - t0 < 1e-9)
        t1 = t0 + 1;
    // Room for the marks on the last sample.
    t1 += (t1 - t0) * 0.015;
    const ChartRange range = chartRange(series, outcome);
    const double lo = range.lo, hi = range.hi;
    const auto x = [&](double t) { return plot.left() + (t - t0) / (t1 - t0) * plot.width(); };
    // Pixels grow downwards, so values are measured up from the bottom edge. chartRange returns hi
    // above lo, which keeps the divisor positive.
    const auto y = [&](double v) { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); };
    const QString unit = result.unit;

    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    QFont bold = font;
    bold.setBold(true);
    bold.setPixelSize(13);
    p.setFont(bold);
    p.setPen(kText);
    p.drawText(QRectF(plot.left(), 2, plot.width(), 20), Qt::AlignLeft | Qt::AlignVCenter, title);
    // Back to the plain font, since the tick labels, axis titles and legend that follow use
    // whatever the painter has set.
    p.setFont(font);

    // Grid and ticks.
    for (double v : niceTicks(lo, hi, 5)) {
        p.setPen(QColor(0xe2, 0xe2, 0xe2));
        p.drawLine(QPointF(plot.left(), y(v)), QPointF(plot.right(), y(v)));
        p.setPen(kMuted);
        // Right-aligned, ending 6 pixels before the plot and centred on the grid line: the box
        // starts 8 pixels above it and is 16 high.
        p.drawText(QRectF(0, y(v) - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'g', 7));
    }
    for (double t : niceTicks(t0, t1, 8)) {
        p.setPen(QColor(0xe2, 0xe2, 0xe2));
        p.drawLine(QPointF(x(t), plot.top()), QPointF(x(t), plot.bottom()));
        p.setPen(kMuted);
        p.drawText(QRectF(x(t) - 40, plot.bottom() + 4, 80, 16), Qt::AlignCenter, QString::number(t, 'g', 7));
    }
    // Axis titles.
    p.setPen(kText);
    p.drawText(QRectF(plot.left(), plot.bottom() + 22, plot.width(), 18), Qt::AlignCenter, QStringLiteral("time of the run, s"));
    const QString yTitle = limit.parameter.parameter + (unit.isEmpty() ? QString() : QStringLiteral(", ") + unit);
    // The upright title is drawn by moving the origin to the middle of the left edge and turning
    // it by 90 degrees. The saved state has to come back afterwards, or everything that follows
    // would be drawn turned as well.
    p.save();
    p.translate(14, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-plot.height() / 2, -8, plot.height(), 16), Qt::AlignCenter, yTitle);
    p.restore();

    p.save();
    // Marks up to the matching restore are cut off at the frame, so bands or lines reaching past
    // the range cannot cover the labels.
    p.setClipRect(plot);
    // Before the limit holds: greyed.
    if (limit.fromSeconds > t0)
        p.fillRect(QRectF(QPointF(plot.left(), plot.top()), QPointF(x(std::min(limit.fromSeconds, t1)), plot.bottom())), QColor(0, 0, 0, 14));
    // The excursions: every span the samples were outside.
    const QVector<Interval> spans = excursions(series, outcome);
    for (const Interval &s : spans) {
        // At least 2 pixels wide: an excursion of one sample may have no length at all, and a
        // short one in a long run would vanish.
        const double left = x(s.from), right = std::max(x(s.to), left + 2.0);
        p.fillRect(QRectF(QPointF(left, plot.top()), QPointF(right, plot.bottom())), QColor(0xb3, 0x26, 0x1e, 46));
    }
    // The reference and its tolerance band.
    const int rn = std::min(result.reference.seconds.size(), result.reference.values.size());
    QPainterPath line;
    if (limit.reference && rn > 0) {
        const double tol = limit.reference->tolerance;
        // The band is one closed polygon: along the upper edge forwards, then back along the lower
        // edge. Appending the lower points in forward order would make the outline cross itself.
        QVector<QPointF> upper, lower;
        for (int i = 0; i < rn; ++i) {
            const double t = result.reference.seconds.at(i), v = result.reference.values.at(i);
            if (!std::isfinite(v))
                continue;
            upper << QPointF(x(t), y(v + tol));
            lower << QPointF(x(t), y(v - tol));
            // The first finite point opens the path. Values that are not finite are skipped, so
            // the line runs straight across them.
            if (line.elementCount() == 0)
                line.moveTo(x(t), y(v));
            else
                line.lineTo(x(t), y(v));
        }
        if (!upper.isEmpty()) {
            QPolygonF polygon(upper);
            for (int i = lower.size() - 1; i >= 0; --i)
                polygon << lower.at(i);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x2e, 0x7d, 0x32, 40));
            p.drawPolygon(polygon);
            p.setBrush(Qt::NoBrush);
        }
    }
    // The values; a sample that is not a number breaks the line.
    QPainterPath path;
    bool started = false;
    for (int i = 0; i < n; ++i) {
        const double v = series.values.at(i);
        if (!std::isfinite(v)) {
            started = false;
            continue;
        }
        // After a gap the path starts anew with moveTo, so the missing stretch stays empty instead
        // of being bridged by a line that suggests values.
        const QPointF pt(x(series.seconds.at(i)), y(v));
        if (started)
            path.lineTo(pt);
        else
            path.moveTo(pt);
        started = true;
    }
    p.setPen(QPen(kValues, 1.6));
    p.drawPath(path);
    // The reference over the values: a run that repeats its reference would hide it otherwise.
    p.setPen(QPen(kReference, 1.6, Qt::DashLine));
    p.drawPath(line);
    // The bounds: in the chart where they fit, else at its edge with their value.
    const double boundFrom = x(std::max(t0, limit.fromSeconds));
    // Pairs each bound with its edge, so the loop below handles both alike. The entries refer to
    // the limit's own optionals, which outlive the array.
    const struct {
        const std::optional<double> &bound;
        bool shown;
        bool below;
        const char *name;
    } bounds[] = {{limit.minimum, range.minimumShown, true, "min"}, {limit.maximum, range.maximumShown, false, "max"}};
    for (const auto &b : bounds) {
        if (!b.bound)
            continue;
        if (b.shown) {
            p.setPen(QPen(kLimit, 1.6));
            p.drawLine(QPointF(boundFrom, y(*b.bound)), QPointF(plot.right(), y(*b.bound)));
        } else {
            // One pixel inside the frame, as the clipping and the frame drawn later would
            // otherwise hide the dotted line.
            const double edge = b.below ? plot.bottom() - 1 : plot.top() + 1;
            p.setPen(QPen(kLimit, 2, Qt::DotLine));
            p.drawLine(QPointF(boundFrom, edge), QPointF(plot.right(), edge));
            p.setPen(kLimit);
            // At the left, where the worst point's label (kept inside the plot) is least often.
            p.drawText(QRectF(boundFrom + 4, b.below ? edge - 18 : edge + 2, 296, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("%1 %2 %3 the chart").arg(QLatin1String(b.name), valueText(*b.bound, unit),
                                                               b.below ? QStringLiteral("below") : QStringLiteral("above")));
        }
    }
    if (limit.fromSeconds > t0) {
        p.setPen(QPen(QColor(0x88, 0x88, 0x88), 1, Qt::DashLine));
        p.drawLine(QPointF(x(limit.fromSeconds), plot.top()), QPointF(x(limit.fromSeconds), plot.bottom()));
    }
    // The worst point.
    // A reference limit's worst is a deviation: its mark sits on the sample it was seen at.
    double worstValue = result.worst;
    // Finds the recorded value for the deviation by its time. worstAt was copied from a sample of
    // the series, so the small tolerance is enough. If no sample matches, the value stays NaN and
    // no mark is drawn.
    if (limit.reference) {
        worstValue = std::numeric_limits<double>::quiet_NaN();
        for (int i = 0; i < n; ++i)
            if (std::fabs(series.seconds.at(i) - result.worstAt) < 1e-9) {
                worstValue = series.values.at(i);
                break;
            }
    }
    // A worst sample that is not a number has no height in the chart, so both its mark and its
    // legend entry are left out; the table still reports it.
    const bool worstShown = !result.noData && std::isfinite(result.worst) && std::isfinite(worstValue);
    if (worstShown) {
        const QPointF w(x(result.worstAt), y(worstValue));
        p.setPen(QPen(kLimit, 2));
        // The fill tells the result at a glance: white inside for a limit that held, red for one
        // that was broken.
        p.setBrush(result.passed ? QColor(Qt::white) : QColor(0xb3, 0x26, 0x1e, 90));
        p.drawEllipse(w, 5, 5);
        p.setBrush(Qt::NoBrush);
        const QString label = QStringLiteral("%1 %2 at %3 s")
                                  .arg(limit.reference ? QStringLiteral("largest deviation") : QStringLiteral("worst"),
                                       valueText(result.worst, unit), QString::number(result.worstAt, 'f', 2));
        const QFontMetricsF fm(font);
        const double width = fm.horizontalAdvance(label) + 8;
        double lx = w.x() + 8;
        // The label stands to the upper right of the mark. It moves to the left when it would
        // cross the right edge, and below the mark when it would touch the top.
        if (lx + width > plot.right())
            lx = w.x() - 8 - width;
        double ly = w.y() - 20;
        if (ly < plot.top() + 2)
            ly = w.y() + 6;
        const QRectF box(lx, ly, width, 16);
        // A nearly opaque white ground keeps the label readable over curves, bands and grid lines.
        p.fillRect(box, QColor(255, 255, 255, 220));
        p.setPen(kLimit);
        p.drawText(box, Qt::AlignCenter, label);
    }
    if (!any) {
        p.setPen(QColor(0x99, 0x99, 0x99));
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("no value recorded"));
    }
    // Ends the clipping: the frame lies on its border and the legend outside it, so both have to
    // be drawn after this.
    p.restore();
    p.setPen(QColor(0x99, 0x99, 0x99));
    p.drawRect(plot);

    // The legend, under the title: what each mark is.
    struct Entry {
        // One legend item. kind selects how its swatch is painted, so a new kind also needs a case
        // in the switch below.
        QString text;
        QColor colour;
        enum { Line, Dash, Fill, Dot } kind;
    };
    // The curve's entry is unconditional; the others are added under the conditions that decide
    // whether their marks belong to this chart.
    QVector<Entry> legend{{limit.parameter.label(), kValues, Entry::Line}};
    if (limit.minimum || limit.maximum)
        legend.append({QStringLiteral("limit ") + boundText(limit), kLimit, Entry::Line});
    if (limit.reference)
        legend.append({QStringLiteral("reference ±%1").arg(valueText(limit.reference->tolerance, unit)), kReference, Entry::Dash});
    if (!spans.isEmpty())
        legend.append({QStringLiteral("outside the limit"), QColor(0xb3, 0x26, 0x1e, 90), Entry::Fill});
    if (worstShown)
        legend.append({QStringLiteral("worst"), kLimit, Entry::Dot});
    if (limit.fromSeconds > t0)
        legend.append({QStringLiteral("limit holds from %1 s").arg(num(limit.fromSeconds)), QColor(0x88, 0x88, 0x88), Entry::Dash});
    const QFontMetricsF fm(font);
    double lx = plot.left();
    const double ly = 26;
    for (const Entry &e : legend) {
        // An 18 by 12 pixel swatch, with its text 4 pixels to the right.
        const QRectF swatch(lx, ly + 2, 18, 12);
        switch (e.kind) {
        case Entry::Line:
            p.setPen(QPen(e.colour, 2));
            p.drawLine(QPointF(swatch.left(), swatch.center().y()), QPointF(swatch.right(), swatch.center().y()));
            break;
        case Entry::Dash:
            p.setPen(QPen(e.colour, 1.6, Qt::DashLine));
            p.drawLine(QPointF(swatch.left(), swatch.center().y()), QPointF(swatch.right(), swatch.center().y()));
            break;
        case Entry::Fill:
            p.fillRect(swatch, e.colour);
            break;
        case Entry::Dot:
            p.setPen(QPen(e.colour, 2));
            p.drawEllipse(swatch.center(), 4, 4);
            break;
        }
        p.setPen(kText);
        const double w = fm.horizontalAdvance(e.text);
        p.drawText(QRectF(swatch.right() + 4, ly, w + 4, 16), Qt::AlignLeft | Qt::AlignVCenter, e.text);
        // Entries run on in a single row, each starting 18 pixels after the text before it. There
        // is no wrapping, so long labels need a wide image.
        lx = swatch.right() + 4 + w + 18;
    }
    return image;
}

QStringList runArchives(const CampaignResult &result, const RunResult &run)
{
    // The order of the list carries meaning: DD archives come before Plotter's, and
    // renderGroundTrack gives an object's track to the first archive that has it. A result without
    // a folder was not saved and has no archives to look for.
    QStringList paths;
    if (result.folder.isEmpty())
        return paths;
    const QDir dir(QDir(result.folder).filePath(run.folder));
    for (const QString &pattern : {QStringLiteral("dd-*.csv"), QStringLiteral("plotter-*.csv")})
        for (const QFileInfo &f : dir.entryInfoList({pattern}, QDir::Files, QDir::Name))
            paths.append(f.absoluteFilePath());
    return paths;
}

GroundTrack renderGroundTrack(const QStringList &archives, const RunResult &run, const QSize &size)
{
    GroundTrack out;
    QVector<situation::SituationReplay> replays;
    // Starts from the run's duration and grows to the longest archive, so that the track length
    // set below covers whichever is longer.
    double spanMs = run.durationSeconds * 1000;
    for (const QString &path : archives) {
        situation::SituationReplay replay;
        // An archive that cannot be read becomes a note in the report, and the pictures are drawn
        // from the others.
        if (!replay.open(path)) {
            out.notes.append(QStringLiteral("%1 cannot be read: %2").arg(QFileInfo(path).fileName(), replay.error()));
            continue;
        }
        if (!replay.isEmpty())
            spanMs = std::max(spanMs, double(replay.endMs() - replay.startMs()));
        replays.append(replay);
    }

    situation::SituationModel model;
    // The whole run behind every object, a second to spare for the rounding of the minutes.
    model.setTrackMinutes((spanMs + 1000) / 60000.0);
    // Plotter samples the controlled object too; the DD archive has it at the partner's rate, so
    // the one from the DD archive is drawn and the other left out (one track per name).
    QSet<QString> taken;
    qint64 lastMs = 0;
    int drawn = 0;
    for (const situation::SituationReplay &replay : replays) {
        // Names from this archive are gathered apart and join taken at its end. Checking against
        // taken therefore skips objects of earlier archives, not further tracks of the same one.
        QSet<QString> here;
        for (const situation::SituationReplay::Track &track : replay.tracks()) {
            if (taken.contains(track.name) || track.timesMs.isEmpty())
                continue;
            here.insert(track.name);
            // Times and points are paired by index, so the shorter list sets the count. Headings
            // and speeds may be shorter still and are then filled with kUnknown.
            const int n = std::min(track.timesMs.size(), track.points.size());
            for (int i = 0; i < n; ++i) {
                model.place(track.name, track.kind, track.points.at(i), track.timesMs.at(i),
                            track.headingsDeg.value(i, situation::kUnknown), track.speeds.value(i, situation::kUnknown));
                // Ends as the newest time among the placed samples and becomes the model time
                // below, so the picture shows the end of the run.
                lastMs = std::max(lastMs, track.timesMs.at(i));
            }
            ++drawn;
        }
        taken.unite(here);
    }
    // With nothing placed there is no scene to fit a view to. The note tells apart a missing
    // archive, an unreadable one and one without positions.
    if (model.objects().empty()) {
        out.notes.append(archives.isEmpty()   ? QStringLiteral("No ground track: the run recorded no position (its folder holds no archive).")
                         : replays.isEmpty() ? QStringLiteral("No ground track: none of the run's archives could be read.")
                                             : QStringLiteral("No ground track: the run's archives hold no position."));
        return out;
    }
    model.setModelTime(lastMs);
    model.setRunState(3); // what the archives recorded: the run

    situation::PaintOptions options;
    QStringList marked, unplaced;
    for (const LimitOutcome &o : run.limits) {
        // Limits without a violation have nothing to mark. The second test also passes over a
        // first violation time still at its initial -1.
        if (o.result.violations <= 0 || o.result.firstViolationAt < 0)
            continue;
        const QString text = o.limit.id.isEmpty() ? o.limit.parameter.parameter : o.limit.id + QLatin1Char(' ') + o.limit.parameter.parameter;
        // A mark needs a track to sit on. Limits on objects without one are collected and named in
        // a note, so a violation is not dropped silently.
        if (!taken.contains(o.limit.parameter.object)) {
            unplaced.append(text);
            continue;
        }
        // The limit's seconds count from its series' first sample; the tracks keep model time.
        const Series series = run.recorded.value(o.limit.parameter.key());
        // Adds the series' start to get model time and rounds to milliseconds: a start of 100 s
        // and a violation at 12.34 s give 112340.
        const auto modelMs = [&](double seconds) { return qint64(std::llround((series.startSeconds + seconds) * 1000)); };
        options.marks.append({o.limit.parameter.object, modelMs(o.result.firstViolationAt), text});
        // Every later excursion too, up to a handful: a limit broken all along would bury the track.
        constexpr int kLaterExcursions = 9;
        // Counts excursions after the first, which already has its mark. The strict comparison
        // below skips it, and with nine later ones a limit gets at most ten marks.
        int later = 0;
        for (const Interval &span : excursions(series, o))
            if (span.from > o.result.firstViolationAt && later++ < kLaterExcursions)
                options.marks.append({o.limit.parameter.object, modelMs(span.from), text});
        marked.append(QStringLiteral("%1 at %2 s").arg(text, QString::number(o.result.firstViolationAt, 'f', 2)));
    }
    if (!unplaced.isEmpty())
        out.notes.append(QStringLiteral("Not marked on the ground track (their object has no recorded position): %1.")
                             .arg(unplaced.join(QStringLiteral(", "))));

    // The painter spreads the building of long tracks and of new names over a window's frames; a
    // picture drawn once is drawn again until a frame leaves nothing for the next one.
    const auto paint = [&](const situation::ViewTransform &view) {
        constexpr int kMostFrames = 64;
        QImage image, previous;
        // Runs until two frames in a row are equal or 64 have been drawn. The test frame < 2 is
        // what lets it start: at first both images are null and therefore equal.
        for (int frame = 0; frame < kMostFrames && (frame < 2 || image != previous); ++frame) {
            previous = image;
            image = QImage(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            // Lives inside the loop body, so painting has ended before the image is compared or
            // copied in the next round.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            situation::paintSituation(p, model, view, options);
        }
        return image;
    };
    // Computed before the close-ups, because its scale decides which of them are worth drawing.
    const situation::ViewTransform whole = situation::fitAll(model, size);
    QString caption = QStringLiteral("Ground track over %1 of model time, north up: %2 object%3")
                          .arg(durationText(spanMs / 1000.0), QString::number(drawn), drawn == 1 ? QString() : QStringLiteral("s"));
    if (marked.isEmpty())
        caption += QStringLiteral("; no violation to mark.");
    else
        caption += QStringLiteral("; marked where a limit was first broken (and where each later excursion began): %1.")
                       .arg(marked.join(QStringLiteral(", ")));
    out.pictures.append({paint(whole), QStringLiteral("Ground track"), caption});

    // A track that shrinks to a few pixels in the whole picture gets a frame of its own.
    QVector<int> close;
    const int controlled = model.controlledIndex();
    // The controlled object goes first, followed by the objects of the marks without repeats. The
    // order counts, as the number of close-ups is limited.
    if (controlled >= 0)
        close.append(controlled);
    for (const situation::TrackMark &m : options.marks) {
        const int i = model.indexOf(m.objectName);
        if (i >= 0 && !close.contains(i))
            close.append(i);
    }
    constexpr double kTooSmall = 10; // the whole picture's metres per pixel over the close-up's
    constexpr int kCloseUps = 3;
    int closeUps = 0;
    for (int i : close) {
        const situation::ViewTransform view = situation::fitAll(model, size, i);
        // At 500 metres per pixel for the whole scene and 20 for the close-up, the track is 25
        // times smaller there and gets its own picture. At 100 metres the factor is 5, below
        // kTooSmall, and it is skipped.
        if (whole.metresPerPixel < kTooSmall * view.metresPerPixel)
            continue;
        // Counts just the tracks that passed the size test, so skipped ones use up no place; the
        // fourth that qualifies ends the loop.
        if (closeUps++ == kCloseUps)
            break;
        const QString name = model.objects()[std::size_t(i)].name;
        out.pictures.append({paint(view), QStringLiteral("Ground track, close-up of ") + name,
                             QStringLiteral("Close-up of %1's track: in the picture of the whole scene it is %2 times smaller.")
                                 .arg(name, QString::number(whole.metresPerPixel / view.metresPerPixel, 'f', 0))});
    }
    return out;
}

namespace {

QString describeFile(const QString &name)
{
    // The hyphen matters: "ddpartner.log" does not start with "dd-" and reaches its own case
    // further down. A name without a description gives an empty string, which rawFiles leaves out.
    if (name.startsWith(QLatin1String("dd-")))
        return QStringLiteral("DD archive");
    if (name.startsWith(QLatin1String("plotter-")))
        return QStringLiteral("Plotter's archive");
    if (name == QLatin1String("journal.log"))
        return QStringLiteral("the journal's lines of the run");
    if (name == QLatin1String("station-last-packet.txt"))
        return QStringLiteral("the station's record of its last packet");
    if (name == QLatin1String("sent-to-stations.bin"))
        return QStringLiteral("the last packet sent to the stations");
    if (name == QLatin1String("ddpartner.log"))
        return QStringLiteral("the DD partner's output");
    return QString();
}

QString sizeText(qint64 bytes)
{
    // Changes unit at ten of the next one, so that the whole-number division keeps at least two
    // digits: 10239 stays in bytes, while 15000 reads "14 KiB".
    if (bytes < 10 * 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 10 * 1024 * 1024)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
}

QString checksTable(const RunResult &r)
{
    QString h = QStringLiteral("<table class=\"checks\"><tr><th>Requirement</th><th>Check</th><th>Bound</th><th>Worst</th><th>At</th>"
                               "<th>Margin</th><th>First violation</th><th>Result</th></tr>\n");
    for (const LimitOutcome &o : r.limits) {
        const LimitResult &lr = o.result;
        const QString dash = QStringLiteral("—");
        // Cells without a value keep the dash, so the row has all its columns even when nothing
        // was recorded.
        QString worst = dash, at = dash, margin = dash, first = dash;
        if (!lr.noData) {
            worst = valueText(lr.worst, lr.unit);
            const double deviation = referenceDeviation(o);
            // Added when there is a finite deviation to show; the worst value itself stays in
            // front of it.
            if (std::isfinite(deviation))
                worst += QStringLiteral(", %1 from the reference").arg(valueText(deviation, lr.unit));
            at = QString::number(lr.worstAt, 'f', 2) + QStringLiteral(" s");
            // A worst sample that is not a number leaves the margin without a value. The
            // percentage has its own test, since a bound of zero has a margin but no percentage.
            if (std::isfinite(lr.margin)) {
                margin = valueText(lr.margin, lr.unit);
                if (std::isfinite(lr.marginPercent))
                    margin += QStringLiteral(" (%1 %)").arg(QString::number(lr.marginPercent, 'f', 1));
            }
            if (lr.violations > 0)
                first = QStringLiteral("at %1 s, %2; %3 samples outside")
                            .arg(QString::number(lr.firstViolationAt, 'f', 2),
                                 lr.firstViolationSeconds > 0 ? QStringLiteral("lasted %1 s").arg(QString::number(lr.firstViolationSeconds, 'f', 2))
                                                              : QStringLiteral("one sample"),
                                 QString::number(lr.violations));
        }
        QString bound = boundText(o.limit);
        if (o.limit.reference)
            bound = esc(bound) + QStringLiteral("<br><span class=\"muted path\">%1</span>").arg(esc(o.limit.reference->archivePath));
        else
            bound = esc(bound);
        const QString verdict = lr.noData ? checkCell(false) + QStringLiteral(" no value recorded") : checkCell(lr.passed);
        // The nine values go into one arg call and are replaced in a single pass. Chained calls
        // would take a "%1" inside an id or a label for the next placeholder.
        h += QStringLiteral("<tr%1><td>%2</td><td>%3</td><td>%4</td><td class=\"num\">%5</td><td class=\"num\">%6</td>"
                            "<td class=\"num\">%7</td><td>%8</td><td>%9</td></tr>\n")
                 .arg(lr.passed ? QString() : QStringLiteral(" class=\"fail\""), esc(o.limit.id), esc(o.limit.parameter.label()), bound,
                      esc(worst), esc(at), esc(margin), esc(first), verdict);
    }
    // Expectations share the table with the limits. Their detail spans five columns, which with
    // id, text and result makes up the eight of the heading.
    for (const ExpectationOutcome &e : r.expectations)
        h += QStringLiteral("<tr%1><td>%2</td><td>expect %3</td><td colspan=\"5\">%4</td><td>%5</td></tr>\n")
                 .arg(e.passed ? QString() : QStringLiteral(" class=\"fail\""), esc(e.id), esc(e.what), esc(e.detail), checkCell(e.passed));
    h += QStringLiteral("</table>\n");
    return h;
}

QString rawFiles(const CampaignResult &result, const RunResult &r)
{
    if (result.folder.isEmpty())
        return QString();
    const QFileInfoList files = QDir(QDir(result.folder).filePath(r.folder)).entryInfoList(QDir::Files, QDir::Name);
    // A saved campaign whose run left no files says so, while an unsaved one gets no section at
    // all.
    if (files.isEmpty())
        return QStringLiteral("<p class=\"muted\">No raw files in <code>%1/</code>.</p>\n").arg(esc(r.folder));
    QString h = QStringLiteral("<p>Raw files in <code>%1/</code>:</p><ul class=\"files\">\n").arg(esc(r.folder));
    for (const QFileInfo &f : files) {
        const QString what = describeFile(f.fileName());
        // Links start at the run's folder and are relative to the page, so they keep working when
        // the whole results folder is moved.
        h += QStringLiteral("<li><a href=\"%1\">%2</a> <span class=\"muted\">%3%4</span></li>\n")
                 .arg(linkPath({r.folder, f.fileName()}), esc(f.fileName()), what.isEmpty() ? QString() : esc(what) + QStringLiteral(", "),
                      sizeText(f.size()));
    }
    h += QStringLiteral("</ul>\n");
    return h;
}

} // namespace

QByteArray reportHtml(const CampaignResult &result)
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>Campaign %1</title>\n").arg(esc(result.name));
    h += QStringLiteral(
        "<style>body{font-family:sans-serif;margin:24px;color:#222;max-width:1100px}"
        "table{border-collapse:collapse;margin:8px 0 16px}td,th{border:1px solid #ccc;padding:4px 8px;text-align:left;vertical-align:top}"
        "th{background:#f2f2f2}td.num{text-align:right;white-space:nowrap}tr.fail td{background:#fdecea}"
        ".facts th{background:none;border:none;padding:2px 12px 2px 0;font-weight:normal;color:#666}.facts td{border:none;padding:2px 0}"
        ".verdict{color:#fff;border-radius:3px;padding:1px 6px;font-weight:bold;font-size:90%}"
        ".note{border-left:4px solid #9a6700;background:#fff8e1;padding:6px 10px}"
        "h2{margin-top:32px;border-bottom:1px solid #ddd}.muted{color:#666}img{display:block;margin:6px 0 14px;max-width:100%}"
        "pre{background:#f7f7f7;padding:8px;overflow:auto;font-size:90%}summary{cursor:pointer;color:#1f5fbf}"
        "ul.files{margin-top:0}.path{word-break:break-all;font-size:85%}"
        "figure{margin:6px 0 14px}figure img{margin:0;border:1px solid #ddd}figcaption{color:#666;font-size:90%}</style>\n</head><body>\n");
    const VerdictCounts counts(result);
    const int passed = counts.passed, failed = counts.failed, errors = counts.errors, interrupted = counts.interrupted;
    // The heading follows the exit status, so the page and the status shown to the caller cannot
    // disagree: 0 is PASS and other values read NOT PASSED.
    const int status = result.exitStatus();
    h += QStringLiteral("<h1>Campaign %1 %2</h1>\n").arg(esc(result.name), status == 0 ? badge(QStringLiteral("pass"), QStringLiteral("PASS"))
                                                                                         : badge(QStringLiteral("fail"), QStringLiteral("NOT PASSED")));
    // In seconds; 0 when either time is not valid, as the difference would mean nothing.
    const double wall = result.start.isValid() && result.end.isValid() ? result.start.msecsTo(result.end) / 1000.0 : 0;
    h += QStringLiteral("<table class=\"facts\">\n");
    // The second argument is inserted as HTML so that it can carry tags, which leaves the escaping
    // to the caller.
    const auto fact = [&h](const QString &name, const QString &html) {
        h += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(name, html);
    };
    fact(QStringLiteral("Runs"), QStringLiteral("%1 passed, %2 failed, %3 errors, %4 interrupted")
                                     .arg(QString::number(passed), QString::number(failed), QString::number(errors), QString::number(interrupted)));
    fact(QStringLiteral("Exit status"), QStringLiteral("%1 (%2)").arg(QString::number(status), esc(exitStatusText(status))));
    // Why the campaign stopped short, and how many runs it never came to: the runs' table lists
    // only those that began.
    if (!result.interrupted.isEmpty())
        fact(QStringLiteral("Stopped"), esc(result.interrupted));
    fact(QStringLiteral("Started"), esc(result.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    fact(QStringLiteral("Ended"), esc(result.end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    fact(QStringLiteral("Wall-clock total"), durationText(wall));
    fact(QStringLiteral("Build"), esc(result.build.isEmpty() ? QStringLiteral("unknown") : result.build));
    fact(QStringLiteral("Commit"), result.commit.isEmpty() ? QStringLiteral("unknown") : QStringLiteral("<code>%1</code>").arg(esc(result.commit)));
    fact(QStringLiteral("Host"), esc(result.host.isEmpty() ? QStringLiteral("unknown") : result.host));
    fact(QStringLiteral("Campaign file"), QStringLiteral("<code>%1</code>").arg(esc(result.file)));
    h += QStringLiteral("</table>\n");
    // The results folder sits in the campaigns' folder, beside the index of them all.
    h += QStringLiteral("<p><a href=\"../index.html\">Every campaign run here</a></p>\n");
    if (!result.fileText.isEmpty()) {
        const QString text = QString::fromUtf8(result.fileText);
        // Counts the line breaks and adds one for a last line without its own: "a\\nb" and
        // "a\\nb\\n" both count as 2 lines.
        h += QStringLiteral("<details><summary>The campaign file as it ran (%1 lines)</summary><pre>%2</pre></details>\n")
                 .arg(QString::number(text.count(QLatin1Char('\n')) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1)), esc(text));
    }

    h += QStringLiteral("<h2>Runs</h2>\n<table><tr><th>Run</th><th>IC</th><th>Configuration</th><th>Mode</th><th>Start</th><th>Load</th>"
                        "<th>Ran</th><th>Checks</th><th>Verdict</th></tr>\n");
    for (const RunResult &r : result.runs) {
        // Adds up the limits and expectations that passed; a bool counts as 0 or 1. Compared with
        // the number of both, this gives the "2 of 3 held" of the table.
        int held = 0;
        for (const LimitOutcome &o : r.limits)
            held += o.result.passed;
        for (const ExpectationOutcome &e : r.expectations)
            held += e.passed;
        const int checks = int(r.limits.size() + r.expectations.size());
        h += QStringLiteral("<tr%1><td><a href=\"#%2\">%3</a></td><td>%4</td><td>%5</td><td>%6</td><td>%7</td><td class=\"num\">%8 s</td>"
                            "<td class=\"num\">%9 s</td><td>%10</td><td>%11</td></tr>\n")
                 .arg(r.verdict() == Verdict::Pass ? QString() : QStringLiteral(" class=\"fail\""), linkPath({r.folder}), esc(r.name),
                      esc(r.ic), esc(r.configuration), r.mode == RunMode::Human ? QStringLiteral("human's") : QStringLiteral("protocol's"),
                      r.start.toString(QStringLiteral("HH:mm:ss")), QString::number(r.loadSeconds, 'f', 1),
                      QString::number(r.durationSeconds, 'f', 1), QStringLiteral("%1 of %2 held").arg(held).arg(checks),
                      verdictCell(r.verdict()));
    }
    h += QStringLiteral("</table>\n");

    for (const RunResult &r : result.runs) {
        // The run's folder serves as the anchor for the link in the table above, so two runs
        // sharing a folder would share an anchor.
        h += QStringLiteral("<h2 id=\"%1\">%2 %3</h2>\n").arg(esc(r.folder), esc(r.name), verdictCell(r.verdict()));
        QString facts = QStringLiteral("IC <b>%1</b>, configuration <b>%2</b>, %3 mode; started %4; loaded in %5 s; ran %6 s of %7 s")
                            .arg(esc(r.ic), esc(r.configuration), r.mode == RunMode::Human ? QStringLiteral("human's") : QStringLiteral("protocol's"),
                                 r.start.toString(QStringLiteral("HH:mm:ss")), QString::number(r.loadSeconds, 'f', 1),
                                 QString::number(r.durationSeconds, 'f', 1), num(r.plannedSeconds));
        if (!r.retries.isEmpty())
            facts += QStringLiteral("; started again %1 times after errors of the stand").arg(r.retries.size());
        h += QStringLiteral("<p>%1</p>\n").arg(facts);
        if (!r.error.isEmpty())
            h += QStringLiteral("<p class=\"note\"><b>Could not run:</b> %1</p>\n").arg(esc(r.error));
        if (!r.interrupted.isEmpty())
            h += QStringLiteral("<p class=\"note\"><b>Interrupted:</b> %1. The checks cover what was recorded until then.</p>\n")
                     .arg(esc(r.interrupted));
        for (const QString &why : r.retries)
            h += QStringLiteral("<p class=\"note\"><b>Started again after:</b> %1</p>\n").arg(esc(why));
        if (!r.interfered.isEmpty())
            h += QStringLiteral("<p class=\"note\"><b>The operator changed the run:</b> %1</p>\n").arg(esc(r.interfered));
        // A run that has neither limits nor expectations gets no table rather than a bare heading
        // row.
        if (!r.limits.isEmpty() || !r.expectations.isEmpty())
            h += checksTable(r);
        // Built for every listed run, also failed or interrupted ones. Without usable positions it
        // returns notes and no pictures.
        const GroundTrack track = renderGroundTrack(runArchives(result, r), r);
        for (const QString &note : track.notes)
            h += QStringLiteral("<p class=\"muted\">%1</p>\n").arg(esc(note));
        // The image data goes into the page itself, so the pictures need no files beside it.
        for (const GroundTrack::Picture &picture : track.pictures)
            h += QStringLiteral("<figure><img class=\"track\" alt=\"%1\" src=\"data:image/png;base64,%2\"><figcaption>%3</figcaption></figure>\n")
                     .arg(esc(picture.title), QString::fromLatin1(pngBase64(picture.image)), esc(picture.caption));
        for (const LimitOutcome &o : r.limits) {
            // The same key that renderGroundTrack uses to find a limit's series among the recorded
            // values.
            const QString key = o.limit.parameter.key();
            // Nothing recorded: the table says so, an empty chart would add nothing.
            if (r.recorded.value(key).seconds.isEmpty())
                continue;
            const QString title = (o.limit.id.isEmpty() ? QString() : o.limit.id + QStringLiteral(": ")) + limitText(o.limit)
                                  + (o.result.passed ? QStringLiteral(" — PASS") : QStringLiteral(" — FAIL"));
            const QImage chart = renderLimitChart(title, r.recorded.value(key), o);
            h += QStringLiteral("<img alt=\"%1\" src=\"data:image/png;base64,%2\">\n").arg(esc(title), QString::fromLatin1(pngBase64(chart)));
        }
        // Folded away by default, as the progress of a long run would push the next run far down
        // the page.
        if (!r.progress.isEmpty())
            h += QStringLiteral("<details><summary>Progress (%1 lines)</summary><pre>%2</pre></details>\n")
                     .arg(QString::number(r.progress.size()), esc(r.progress.join(QLatin1Char('\n'))));
        h += rawFiles(result, r);
    }
    h += QStringLiteral("</body></html>\n");
    // The bytes have to be UTF-8, as the meta tag at the top declares.
    return h.toUtf8();
}

} // namespace campaign

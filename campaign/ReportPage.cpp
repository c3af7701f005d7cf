#include "campaign/ReportPage.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

namespace campaign {

namespace {

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

QString verdictCell(Verdict v)
{
    const char *colour = v == Verdict::Pass ? "#1b7f3b" : v == Verdict::Fail ? "#b3261e" : "#9a6700";
    return QStringLiteral("<span class=\"verdict\" style=\"background:%1\">%2</span>")
        .arg(QLatin1String(colour), verdictName(v).toUpper());
}

QString boundsText(const Limit &limit)
{
    QStringList parts;
    if (limit.minimum)
        parts << QStringLiteral("min %1").arg(*limit.minimum);
    if (limit.maximum)
        parts << QStringLiteral("max %1").arg(*limit.maximum);
    if (limit.fromSeconds > 0)
        parts << QStringLiteral("from %1 s").arg(limit.fromSeconds);
    return parts.join(QStringLiteral(", "));
}

/// Round values (1, 2 or 5 times a power of ten apart) from lo to hi, about `count` of them.
QVector<double> niceTicks(double lo, double hi, int count)
{
    QVector<double> ticks;
    const double raw = (hi - lo) / std::max(1, count);
    if (!(raw > 0) || !std::isfinite(raw))
        return ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step)
        ticks.append(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    return ticks;
}

QByteArray pngBase64(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64();
}

} // namespace

QImage renderLimitChart(const QString &title, const Series &series, const Limit &limit, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plot(64, 30, size.width() - 84, size.height() - 64);

    // The axes span every finite value and every bound, so a limit line is always in view.
    double t0 = 0, t1 = 1;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    bool any = false;
    const int n = std::min(series.seconds.size(), series.values.size());
    for (int i = 0; i < n; ++i) {
        const double v = series.values.at(i);
        if (!std::isfinite(v))
            continue;
        const double t = series.seconds.at(i);
        t0 = any ? std::min(t0, t) : t;
        t1 = any ? std::max(t1, t) : t;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        any = true;
    }
    for (const auto &bound : {limit.minimum, limit.maximum})
        if (bound) {
            lo = std::min(lo, *bound);
            hi = std::max(hi, *bound);
        }
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = 0;
        hi = 1;
    }
    if (hi - lo < 1e-9) {
        lo -= 1;
        hi += 1;
    }
    const double pad = (hi - lo) * 0.08;
    lo -= pad;
    hi += pad;
    if (t1 - t0 < 1e-9)
        t1 = t0 + 1;
    const auto x = [&](double t) { return plot.left() + (t - t0) / (t1 - t0) * plot.width(); };
    const auto y = [&](double v) { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); };

    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.drawText(QRectF(plot.left(), 4, plot.width(), 22), Qt::AlignLeft | Qt::AlignVCenter, title);
    for (double v : niceTicks(lo, hi, 5)) {
        p.setPen(QColor(0xdd, 0xdd, 0xdd));
        p.drawLine(QPointF(plot.left(), y(v)), QPointF(plot.right(), y(v)));
        p.setPen(QColor(0x55, 0x55, 0x55));
        p.drawText(QRectF(0, y(v) - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'g', 7));
    }
    p.setPen(QColor(0x55, 0x55, 0x55));
    for (double t : niceTicks(t0, t1, 6))
        p.drawText(QRectF(x(t) - 40, plot.bottom() + 4, 80, 16), Qt::AlignCenter, QString::number(t, 'g', 7) + QStringLiteral(" s"));
    p.drawRect(plot);

    p.setClipRect(plot);
    QPainterPath path;
    bool started = false;
    for (int i = 0; i < n; ++i) {
        const double v = series.values.at(i);
        if (!std::isfinite(v)) {
            started = false;
            continue;
        }
        const QPointF pt(x(series.seconds.at(i)), y(v));
        if (started)
            path.lineTo(pt);
        else
            path.moveTo(pt);
        started = true;
    }
    p.setPen(QPen(QColor(0x1f, 0x5f, 0xbf), 1.6));
    p.drawPath(path);
    p.setPen(QPen(QColor(0xb3, 0x26, 0x1e), 1.4));
    for (const auto &bound : {limit.minimum, limit.maximum})
        if (bound)
            p.drawLine(QPointF(x(std::max(t0, limit.fromSeconds)), y(*bound)), QPointF(plot.right(), y(*bound)));
    if (limit.fromSeconds > t0) {
        p.setPen(QPen(QColor(0x88, 0x88, 0x88), 1, Qt::DashLine));
        p.drawLine(QPointF(x(limit.fromSeconds), plot.top()), QPointF(x(limit.fromSeconds), plot.bottom()));
    }
    if (!any) {
        p.setPen(QColor(0x99, 0x99, 0x99));
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("no value recorded"));
    }
    return image;
}

QByteArray reportHtml(const CampaignResult &result)
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>Campaign %1</title>\n").arg(esc(result.name));
    h += QStringLiteral(
        "<style>body{font-family:sans-serif;margin:24px;color:#222;max-width:1000px}"
        "table{border-collapse:collapse;margin:8px 0 16px}td,th{border:1px solid #ccc;padding:4px 8px;text-align:left;vertical-align:top}"
        "th{background:#f2f2f2}.verdict{color:#fff;border-radius:3px;padding:1px 6px;font-weight:bold;font-size:90%}"
        "h2{margin-top:32px;border-bottom:1px solid #ddd}.muted{color:#666}img{display:block;margin:6px 0 14px}</style>\n</head><body>\n");
    int passed = 0, failed = 0, errors = 0;
    for (const RunResult &r : result.runs) {
        const Verdict v = r.verdict();
        (v == Verdict::Pass ? passed : v == Verdict::Fail ? failed : errors)++;
    }
    h += QStringLiteral("<h1>Campaign %1</h1>\n<p class=\"muted\">%2 · %3 to %4 · %5 passed, %6 failed, %7 errors</p>\n")
             .arg(esc(result.name), esc(result.file), result.start.toString(Qt::ISODate), result.end.toString(Qt::ISODate),
                  QString::number(passed), QString::number(failed), QString::number(errors));
    h += QStringLiteral("<table><tr><th>Run</th><th>IC</th><th>Configuration</th><th>Mode</th><th>Start</th><th>Duration</th><th>Verdict</th></tr>\n");
    for (const RunResult &r : result.runs)
        h += QStringLiteral("<tr><td><a href=\"#%1\">%2</a></td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7 s</td><td>%8</td></tr>\n")
                 .arg(esc(r.folder), esc(r.name), esc(r.ic), esc(r.configuration),
                      r.mode == RunMode::Human ? QStringLiteral("human's") : QStringLiteral("protocol's"),
                      r.start.toString(QStringLiteral("HH:mm:ss")), QString::number(r.durationSeconds, 'f', 1),
                      verdictCell(r.verdict()));
    h += QStringLiteral("</table>\n");

    for (const RunResult &r : result.runs) {
        h += QStringLiteral("<h2 id=\"%1\">%2 %3</h2>\n").arg(esc(r.folder), esc(r.name), verdictCell(r.verdict()));
        if (!r.error.isEmpty())
            h += QStringLiteral("<p><b>Could not run:</b> %1</p>\n").arg(esc(r.error));
        if (!r.limits.isEmpty() || !r.expectations.isEmpty()) {
            h += QStringLiteral("<table><tr><th>Check</th><th>Limit</th><th>Worst</th><th>At</th><th>Result</th></tr>\n");
            for (const LimitOutcome &o : r.limits)
                h += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>\n")
                         .arg(esc(o.limit.parameter.label()), esc(boundsText(o.limit)),
                              o.result.noData ? QStringLiteral("—") : QString::number(o.result.worst, 'g', 8),
                              o.result.noData ? QStringLiteral("—") : QString::number(o.result.worstAt, 'f', 2) + QStringLiteral(" s"),
                              o.result.passed ? QStringLiteral("held")
                                              : o.result.noData ? QStringLiteral("no value recorded")
                                                                : QStringLiteral("%1 samples outside").arg(o.result.violations));
            for (const ExpectationOutcome &e : r.expectations)
                h += QStringLiteral("<tr><td>%1</td><td>expected</td><td colspan=\"2\">%2</td><td>%3</td></tr>\n")
                         .arg(esc(e.what), esc(e.detail), e.passed ? QStringLiteral("held") : QStringLiteral("not met"));
            h += QStringLiteral("</table>\n");
        }
        for (const LimitOutcome &o : r.limits) {
            const QString key = o.limit.parameter.key();
            const QImage chart = renderLimitChart(o.limit.parameter.label() + QStringLiteral(" (") + boundsText(o.limit) + QLatin1Char(')'),
                                                  r.recorded.value(key), o.limit);
            h += QStringLiteral("<img alt=\"%1\" src=\"data:image/png;base64,%2\">\n")
                     .arg(esc(o.limit.parameter.label()), QString::fromLatin1(pngBase64(chart)));
        }
        h += QStringLiteral("<p class=\"muted\">Archives, journal lines and the station's last packet: folder <code>%1/</code></p>\n").arg(esc(r.folder));
    }
    h += QStringLiteral("</body></html>\n");
    return h.toUtf8();
}

} // namespace campaign

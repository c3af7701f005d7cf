#include "viewer/ChartModel.h"

#include "viewer/ChartLines.h"

#include "common/Journal.h"
#include "contracts/ExchangeRecords.h"

#include <QDateTime>
#include <QPen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <exception>
#include <limits>

using namespace QtCharts;
using namespace viewer;

namespace {
int toInt(double v)
{
    // Values beyond int's range (or not numbers) would make the conversion undefined.
    if (!(v > -2.0e9))
        return -2000000000;
    if (!(v < 2.0e9))
        return 2000000000;
    return int(v);
}
} // namespace

QColor ChartModel::seriesColour(int position)
{
    static const Qt::GlobalColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::darkGreen,
                                              Qt::darkYellow, Qt::magenta, Qt::gray, Qt::cyan};
    return QColor(colours[qBound(0, position, 7)]);
}

ChartModel::ChartModel(CatalogueRef catalogue, ParameterPairs pairs, Mode mode, std::shared_ptr<ViewerFeed> feed,
                       QGraphicsItem *parent)
    : QChart(parent), m_catalogue(std::move(catalogue)), m_pairs(std::move(pairs)), m_feed(std::move(feed)),
      m_archive(mode == Mode::Archive)
{
    // The date is fixed when the chart is made, so a run across midnight keeps one time line. The
    // time axis labels its values in the machine's own zone, so the day starts at local midnight:
    // the axis then shows the model time of day, as the table does, in whatever zone it runs.
    m_dayStart = QDateTime(QDate::currentDate(), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    setAnimationOptions(QChart::NoAnimation);

    m_axisX = new QDateTimeAxis(this);
    m_axisX->setFormat(QStringLiteral("hh:mm:ss"));
    // The range and the series are the date-time axis'; its labels and grid are drawn by the
    // category axis below, which can say "-00:00:01.500".
    m_axisX->setLabelsVisible(false);
    m_axisX->setGridLineVisible(false);
    m_axisX->setLineVisible(false);
    addAxis(m_axisX, Qt::AlignBottom);
    m_timeLabels = new QCategoryAxis(this);
    m_timeLabels->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    addAxis(m_timeLabels, Qt::AlignBottom);
    const qint64 start = m_archive ? 0 : m_feed->currentTime.load();
    m_axisX->setRange(QDateTime::fromMSecsSinceEpoch(xOf(0)), QDateTime::fromMSecsSinceEpoch(xOf(start) + m_lead));
    relabelTime();

    {
        std::lock_guard<std::mutex> locker(*m_catalogue.lock);
        const Catalogue &objects = *m_catalogue.objects;
        for (int k = 0; k < m_pairs.size(); ++k) {
            const ParameterPair pair = m_pairs[k];
            ParameterDescriptor d;
            QString objectName;
            if (pair.first >= 0 && pair.first < objects.size()) {
                objectName = objects[pair.first].name;
                if (pair.second >= 0 && pair.second < objects[pair.first].descriptors.size())
                    d = objects[pair.first].descriptors[pair.second];
            }
            const QColor colour = seriesColour(k);
            auto *series = new QLineSeries(this);
            // OpenGL series draw nothing offscreen (and this one holds no points to draw).
            series->setUseOpenGL(false);
            series->setColor(colour);
            series->setName(d.name + QStringLiteral(", ") + objectName);
            addSeries(series);
            auto *axis = new QValueAxis(this);
            axis->setRange(d.minimum, d.maximum);
            axis->setTitleText(d.id + QStringLiteral(", ") + objectName);
            axis->setTickCount(10);
            axis->setLinePen(QPen(QBrush(colour), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // Eight sets of grid lines at different heights would only clutter the plot: the first
            // value axis draws the grid.
            axis->setGridLineVisible(k == 0);
            addAxis(axis, Qt::AlignLeft);
            series->attachAxis(axis);
            series->attachAxis(m_axisX);
            m_series.append(series);
            m_valueAxes.append(axis);
            connect(axis, &QValueAxis::rangeChanged, this, [this] {
                if (m_lines)
                    m_lines->update();
            });
        }
    }
    // Made after the series, so the lines stack over the series' own (empty) items.
    m_lines = new ChartLines(this);
    const int n = m_pairs.size();
    m_history.resize(n);
    m_drawn.resize(n);
    m_firstValuePending = QVector<bool>(n, true);
    m_axisMin = QVector<int>(n, 0);
    m_axisMax = QVector<int>(n, 0);
    m_pendingValues.resize(n);
    m_drawnColumns.resize(n);

    // A range set from outside the tick (zoom, scroll) or a new plot size: the next tick draws
    // in any case.
    connect(m_axisX, &QDateTimeAxis::rangeChanged, this, [this] {
        relabelTime();
        if (!m_settingAxis) {
            m_drawnUpper = -1;
            refeed();
        }
    });
    connect(this, &QChart::plotAreaChanged, this, [this](const QRectF &area) {
        m_lines->setArea(area);
        m_drawnUpper = -1;
        for (DrawnColumn &c : m_drawnColumns)
            c.valid = false;
        refeed();
    });

    m_timer = new QTimer(this);
    if (m_archive) {
        connect(m_timer, &QTimer::timeout, this, [this] {
            if (m_feed->shouldClose(m_feed->variant.viewArchiveClose))
                emit signalCloseWindow();
        });
    } else {
        connect(m_timer, &QTimer::timeout, this, &ChartModel::liveTick);
    }
    m_timer->start(m_tickInterval);
}

ChartModel::~ChartModel()
{
    delete m_timer;
    journal::info(tr("Вызван деструктор ChartModel"));
}

QString ChartModel::timeLabel(qint64 ms, bool withMilliseconds)
{
    const bool negative = ms < 0;
    const quint64 a = negative ? quint64(0) - quint64(ms) : quint64(ms);
    QString text = QStringLiteral("%1%2:%3:%4")
                       .arg(negative ? QStringLiteral("-") : QString())
                       .arg(a / 3600000, 2, 10, QLatin1Char('0'))
                       .arg((a % 3600000) / 60000, 2, 10, QLatin1Char('0'))
                       .arg((a % 60000) / 1000, 2, 10, QLatin1Char('0'));
    if (withMilliseconds || a % 1000 != 0)
        text += QStringLiteral(".%1").arg(a % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

void ChartModel::relabelTime()
{
    const qint64 x0 = m_axisX->min().toMSecsSinceEpoch();
    const qint64 x1 = m_axisX->max().toMSecsSinceEpoch();
    // Round times, about six of them over the range.
    static const qint64 kSteps[] = {100,     200,     500,     1000,    2000,     5000,     10000,    15000,
                                    30000,   60000,   120000,  300000,  600000,   900000,   1800000,  3600000,
                                    7200000, 10800000, 21600000, 43200000, 86400000};
    qint64 step = kSteps[std::size(kSteps) - 1];
    for (qint64 s : kSteps) {
        if ((x1 - x0) / s <= 6) {
            step = s;
            break;
        }
    }
    for (const QString &label : m_timeLabels->categoriesLabels())
        m_timeLabels->remove(label);
    m_timeLabels->setRange(double(x0), double(x1));
    m_timeLabels->setStartValue(double(x0) - 1);
    const qint64 t0 = x0 - m_dayStart;
    const qint64 t1 = x1 - m_dayStart;
    // The first round time at or after the range's start, for times before zero too.
    qint64 t = t0 >= 0 ? (t0 + step - 1) / step * step : -(-t0 / step) * step;
    for (int n = 0; t <= t1 && n < 64; t += step, ++n)
        m_timeLabels->append(timeLabel(t, step < 1000), double(xOf(t)));
}

QPair<qint64, qint64> ChartModel::windowFor(qint64 ms) const
{
    const qint64 upper = xOf(ms) + m_lead;
    return {upper - m_window, upper};
}

void ChartModel::setTimeWindow(qint64 ms)
{
    const auto w = windowFor(ms);
    m_settingAxis = true;
    m_axisX->setRange(QDateTime::fromMSecsSinceEpoch(w.first), QDateTime::fromMSecsSinceEpoch(w.second));
    m_settingAxis = false;
}

void ChartModel::applyAxis(int k)
{
    m_valueAxes[k]->setRange(m_axisMin[k], m_axisMax[k]);
}

int ChartModel::RangeRule::grow(double x, AxisState &axis) const
{
    if (!std::isfinite(x))
        return 0;
    if (axis.firstValuePending) {
        if (x > -1 && x < 1) {
            axis.min = -10;
            axis.max = 10;
        } else {
            double margin = firstMargin * std::fabs(x);
            if (firstRange == FirstRange::Logarithmic)
                margin = std::fabs(x) / (std::log(std::fabs(x) + 1) / std::log(1.2) + 1);
            axis.max = toInt(x + margin);
            axis.min = toInt(x - margin);
        }
        axis.firstValuePending = false;
        return kFirst;
    }
    int changed = 0;
    const double c = (double(axis.max) - double(axis.min)) * growMargin;
    if (x <= axis.min + c) {
        axis.min = toInt(std::floor(x - c));
        changed |= kMin;
    }
    if (x >= axis.max - c) {
        axis.max = toInt(std::ceil(x + c));
        changed |= kMax;
    }
    return changed;
}

void ChartModel::rescale(int k, double x, bool apply)
{
    if (k < 0 || k >= m_series.size())
        return;
    AxisState axis{m_axisMin[k], m_axisMax[k], m_firstValuePending[k]};
    const int changed = rangeRule().grow(x, axis);
    m_axisMin[k] = axis.min;
    m_axisMax[k] = axis.max;
    m_firstValuePending[k] = axis.firstValuePending;
    if (!apply || changed == 0)
        return;
    if (changed & RangeRule::kFirst) {
        applyAxis(k);
        return;
    }
    if (changed & RangeRule::kMin)
        m_valueAxes[k]->setMin(m_axisMin[k]);
    if (changed & RangeRule::kMax)
        m_valueAxes[k]->setMax(m_axisMax[k]);
}

ChartModel::RangeRule ChartModel::rangeRule() const
{
    return RangeRule{m_firstMargin, m_growMargin, m_feed->variant.firstRange};
}

bool ChartModel::appendPoint(int k, qint64 x, double value)
{
    // A value that is no finite number has no place on a line. The same point again (a pause:
    // time and samples stand still) draws nothing new and would only pile up at one x.
    if (k < 0 || k >= m_history.size() || !std::isfinite(value))
        return false;
    QVector<QPointF> &h = m_history[k];
    const QPointF p(double(x), value);
    if (!h.isEmpty() && h.constLast().x() == p.x() && h.constLast().y() == p.y())
        return false;
    h.append(p);
    return true;
}

namespace {
/// At most two points per pixel column, its lowest and its highest, in their order.
void decimate(const QPointF *begin, const QPointF *end, double x0, double x1, int columns, QVector<QPointF> &out)
{
    out.clear();
    const qsizetype n = end - begin;
    if (n <= 2 * columns) {
        out.reserve(int(n));
        for (const QPointF *p = begin; p < end; ++p)
            out.append(*p);
        return;
    }
    out.reserve(2 * columns + 4);
    const double width = (x1 - x0) / columns;
    const QPointF *p = begin;
    while (p < end) {
        const double bucket = std::floor((p->x() - x0) / width);
        const double limit = x0 + (bucket + 1) * width;
        const QPointF *lo = p;
        const QPointF *hi = p;
        const QPointF *first = p;
        for (; p < end && p->x() < limit; ++p) {
            if (p->y() < lo->y())
                lo = p;
            if (p->y() > hi->y())
                hi = p;
        }
        if (p == first)
            ++p;
        const QPointF *a = lo < hi ? lo : hi;
        const QPointF *b = lo < hi ? hi : lo;
        out.append(*a);
        if (b != a)
            out.append(*b);
    }
}
} // namespace

void ChartModel::refeed()
{
    const double x0 = double(m_axisX->min().toMSecsSinceEpoch());
    const double x1 = double(m_axisX->max().toMSecsSinceEpoch());
    const int columns = qMax(100, int(plotArea().width()));
    for (int k = 0; k < m_series.size(); ++k) {
        const QVector<QPointF> &h = m_history[k];
        auto less = [](const QPointF &p, double x) { return p.x() < x; };
        const QPointF *begin = std::lower_bound(h.constBegin(), h.constEnd(), x0, less);
        const QPointF *end = std::lower_bound(begin, h.constEnd(), x1, less);
        // One point beyond each end lets the line run to the edges.
        if (begin != h.constBegin())
            --begin;
        if (end != h.constEnd())
            ++end;
        decimate(begin, end, x0, x1 > x0 ? x1 : x0 + 1, columns, m_drawn[k]);
    }
    m_lines->update();
}

void ChartModel::liveTick()
{
    if (m_feed->shouldClose(m_feed->variant.viewLiveClose)) {
        emit signalCloseWindow();
        return;
    }
    if (m_frozen) {
        bufferTick();
        return;
    }
    if (m_feed->variant.chartDrawsOnlyInRun && (!m_feed->runState || m_feed->runState() != int(RunState::Run)))
        return;
    draw();
}

void ChartModel::bufferTick()
{
    const qint64 now = m_feed->currentTime.load();
    std::lock_guard<std::mutex> locker(*m_catalogue.lock);
    const Catalogue &objects = *m_catalogue.objects;
    if (objects.isEmpty() || objects.first().values.isEmpty() || objects.first().values.first().isEmpty())
        return;
    m_pendingTimes.append(xOf(now));
    // A series without a value buffers a gap, so every list stays aligned with the times.
    bool stopped = false;
    for (int k = 0; k < m_pairs.size(); ++k) {
        double v = std::numeric_limits<double>::quiet_NaN();
        if (!stopped && !valueAt(objects, m_pairs[k], -1, v))
            stopped = true;
        m_pendingValues[k].append(stopped ? std::numeric_limits<double>::quiet_NaN() : v);
    }
}

bool ChartModel::showsChange(int k, const QPointF &p)
{
    // Against what the screen shows of series k: a point in a new pixel column, or one more than
    // half a pixel beyond its column's drawn values, is a visible change.
    const QRectF area = plotArea();
    if (area.width() < 1 || area.height() < 1)
        return true;
    const double column = std::floor((p.x() - double(m_dayStart)) * area.width() / m_window);
    const double halfPixel = 0.5 * (double(m_axisMax[k]) - double(m_axisMin[k])) / area.height();
    DrawnColumn &c = m_drawnColumns[k];
    if (!c.valid || column != c.column) {
        c = {true, column, p.y(), p.y()};
        return true;
    }
    if (p.y() < c.low - halfPixel || p.y() > c.high + halfPixel) {
        c.low = std::min(c.low, p.y());
        c.high = std::max(c.high, p.y());
        return true;
    }
    return m_drawnUpper < 0;
}

void ChartModel::draw()
{
    try {
        setAnimationOptions(QChart::NoAnimation);
        const qint64 now = m_feed->currentTime.load();
        const qint64 x = xOf(now);
        // A tick whose picture would not differ by a pixel from the drawn one draws nothing: on a
        // long scale the time axis moves a pixel only every few ticks, and each redraw of the
        // series costs in proportion to their points.
        const QRectF area = plotArea();
        const qint64 upper = windowFor(now).second;
        bool visible = m_drawnUpper < 0 || m_drawnWindow != m_window || area.width() < 1
                       || std::fabs(double(upper - m_drawnUpper)) * area.width() / m_window >= 1.0;
        for (int k = 0; k < m_pairs.size(); ++k) {
            const int axisMin = m_axisMin[k];
            const int axisMax = m_axisMax[k];
            const bool first = m_firstValuePending[k];
            for (int i = 0; i < m_pendingTimes.size() && i < m_pendingValues[k].size(); ++i) {
                const double v = m_pendingValues[k][i];
                if (std::isnan(v))
                    continue;
                rescale(k, v, false);
                if (appendPoint(k, m_pendingTimes[i], v))
                    visible = showsChange(k, m_history[k].constLast()) || visible;
            }
            double v = 0;
            bool has = false;
            {
                std::lock_guard<std::mutex> locker(*m_catalogue.lock);
                has = valueAt(*m_catalogue.objects, m_pairs[k], -1, v);
            }
            // An object not sampled yet adds no point.
            if (has) {
                rescale(k, v, false);
                if (appendPoint(k, x, v))
                    visible = showsChange(k, m_history[k].constLast()) || visible;
            }
            visible = visible || first != m_firstValuePending[k] || axisMin != m_axisMin[k] || axisMax != m_axisMax[k];
        }
        m_pendingTimes.clear();
        for (QVector<double> &p : m_pendingValues)
            p.clear();
        if (!visible)
            return;
        setTimeWindow(now);
        for (int k = 0; k < m_pairs.size(); ++k)
            if (!m_firstValuePending[k])
                applyAxis(k);
        refeed();
        m_drawnUpper = upper;
        m_drawnWindow = m_window;
    } catch (const std::exception &e) {
        journal::error(tr("Вызвалось исключение в drawLine(): ") + QString::fromLocal8Bit(e.what()));
    }
}

qint64 ChartModel::lastArchiveTime(bool *found) const
{
    *found = false;
    if (m_pairs.isEmpty())
        return 0;
    std::lock_guard<std::mutex> locker(*m_catalogue.lock);
    const Catalogue &objects = *m_catalogue.objects;
    const int o = m_pairs.first().first;
    if (o < 0 || o >= objects.size() || objects[o].times.isEmpty())
        return 0;
    *found = true;
    return objects[o].times.last();
}

std::function<ChartModel::ArchiveFill(const Catalogue &)> ChartModel::archiveFiller() const
{
    ArchiveFill start;
    start.history = m_history;
    for (int k = 0; k < m_pairs.size(); ++k)
        start.axes.append({m_axisMin[k], m_axisMax[k], m_firstValuePending[k]});
    const ParameterPairs pairs = m_pairs;
    const qint64 dayStart = m_dayStart;
    const RangeRule rule = rangeRule();
    return [start, pairs, dayStart, rule](const Catalogue &objects) {
        ArchiveFill fill = start;
        if (!pairs.isEmpty()) {
            const int o = pairs.first().first;
            if (o >= 0 && o < objects.size() && !objects[o].times.isEmpty()) {
                fill.found = true;
                fill.last = objects[o].times.last();
            }
        }
        for (int k = 0; k < pairs.size(); ++k) {
            const ParameterPair pair = pairs[k];
            if (pair.first < 0 || pair.first >= objects.size())
                continue;
            const SceneObjectRecord &object = objects[pair.first];
            if (pair.second < 0 || pair.second >= object.values.size())
                continue;
            const QVector<double> &values = object.values[pair.second];
            const int n = qMin(object.times.size(), values.size());
            QVector<QPointF> &h = fill.history[k];
            h.reserve(h.size() + n);
            AxisState &axis = fill.axes[k];
            const qint64 *times = object.times.constData();
            const double *v = values.constData();
            // A value inside the band where the axis does not grow skips the rule (which would
            // change nothing); the same point twice is kept once, as appendPoint() does.
            double low = 0;
            double high = 0;
            auto band = [&] {
                const double c = (double(axis.max) - double(axis.min)) * rule.growMargin;
                low = axis.min + c;
                high = axis.max - c;
            };
            band();
            for (int j = 0; j < n; ++j) {
                const double y = v[j];
                if (!std::isfinite(y))
                    continue;
                const double x = double(dayStart + times[j]);
                if (h.isEmpty() || h.constLast().x() != x || h.constLast().y() != y)
                    h.append(QPointF(x, y));
                if (!axis.firstValuePending && y > low && y < high)
                    continue;
                rule.grow(y, axis);
                band();
            }
        }
        return fill;
    };
}

void ChartModel::takeArchive(ArchiveFill fill)
{
    if (fill.found)
        setTimeWindow(fill.last);
    for (int k = 0; k < m_pairs.size() && k < fill.axes.size(); ++k) {
        m_history[k] = std::move(fill.history[k]);
        m_axisMin[k] = fill.axes[k].min;
        m_axisMax[k] = fill.axes[k].max;
        m_firstValuePending[k] = fill.axes[k].firstValuePending;
        if (!m_firstValuePending[k])
            applyAxis(k);
    }
    refeed();
    emit signalSetTextToStatusbar(tr("Загружено!"));
}

void ChartModel::slotArchiveLoaded()
{
    const auto fill = archiveFiller();
    ArchiveFill made;
    {
        std::lock_guard<std::mutex> locker(*m_catalogue.lock);
        made = fill(*m_catalogue.objects);
    }
    takeArchive(std::move(made));
}

void ChartModel::slotSetNewDifAxisX(int newAxis)
{
    m_window = qBound(1, newAxis, 999) * 60000;
    if (!m_archive)
        return;
    // Before the data are loaded there is no last time: the axis stays as it is.
    bool found = false;
    const qint64 last = lastArchiveTime(&found);
    if (found) {
        setTimeWindow(last);
        refeed();
    }
}

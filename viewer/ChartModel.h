#pragma once
// The chart of the chosen parameters: one line and one value axis per pair over a shared time
// axis. Every point is kept in the model; only the visible range, cut down to a few points per
// pixel column, is drawn (by ChartLines, over the plot area), so a tick costs the same after five
// minutes and after eight hours. The line series hold no points: they give the lines their pens
// and the legend its names.

#include "viewer/CatalogueRef.h"
#include "viewer/ViewerFeed.h"

#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <functional>
#include <memory>

class QTimer;
class ChartLines;

class ChartModel : public QtCharts::QChart {
    Q_OBJECT
public:
    ChartModel(viewer::CatalogueRef catalogue, viewer::ParameterPairs pairs, viewer::Mode mode,
               std::shared_ptr<viewer::ViewerFeed> feed, QGraphicsItem *parent = nullptr);
    ~ChartModel() override;

    /// Colours by position in the chosen list.
    static QColor seriesColour(int position);

    /// x value of a model time: ms since the epoch of that local time of day on the chart's date.
    qint64 xOf(qint64 ms) const { return m_dayStart + ms; }
    /// A model time as the time axis labels it: "hh:mm:ss", "-" before a time before zero, and
    /// ".zzz" when asked or when it is not a whole second ("-00:00:01.500"). Hours go past 24.
    static QString timeLabel(qint64 ms, bool withMilliseconds = false);
    /// The time axis' ends for a model time (upper end lead beyond it).
    QPair<qint64, qint64> windowFor(qint64 ms) const;

    /// Rescales series k with value x (integers; the range only grows). With apply false only the
    /// range is computed; a batch of points then sets the axis once.
    void rescale(int k, double x, bool apply = true);
    int axisMin(int k) const { return m_axisMin[k]; }
    int axisMax(int k) const { return m_axisMax[k]; }

    void setFrozen(bool frozen) { m_frozen = frozen; }
    bool frozen() const { return m_frozen; }
    int window() const { return m_window; }

    int seriesCount() const { return m_series.size(); }
    /// Series k's pen, name and legend marker; it holds no points (drawnPoints() are drawn).
    QtCharts::QLineSeries *lineSeries(int k) const { return m_series[k]; }
    /// What series k draws: the visible part of its history, at most two points per pixel column.
    const QVector<QPointF> &drawnPoints(int k) const { return m_drawn[k]; }
    /// The item that paints the lines.
    ChartLines *lines() const { return m_lines; }
    QtCharts::QValueAxis *valueAxis(int k) const { return m_valueAxes[k]; }
    QtCharts::QDateTimeAxis *timeAxis() const { return m_axisX; }
    /// The labels under the time axis, at round times of its range (timeLabel()).
    QtCharts::QCategoryAxis *timeLabels() const { return m_timeLabels; }
    /// Every point series k holds (x, value), in order.
    const QVector<QPointF> &history(int k) const { return m_history[k]; }
    int pendingCount() const { return m_pendingTimes.size(); }

    /// A value axis' range as it grows with the values (integers; the range only grows).
    struct AxisState {
        int min = 0;
        int max = 0;
        bool firstValuePending = true;
    };
    /// How a range opens around the first value and grows with the next ones.
    struct RangeRule {
        static constexpr int kFirst = 1;
        static constexpr int kMin = 2;
        static constexpr int kMax = 4;
        double firstMargin;
        double growMargin;
        viewer::FirstRange firstRange;
        /// Grows axis for value x; which ends changed (kFirst, kMin, kMax), 0 for none.
        int grow(double x, AxisState &axis) const;
    };
    /// What an archive gives the series: their histories and value-axis ranges, and the last
    /// time of the first chosen object (found false: none).
    struct ArchiveFill {
        QVector<QVector<QPointF>> history;
        QVector<AxisState> axes;
        bool found = false;
        qint64 last = 0;
    };
    /// A function that makes the fill of an archive's objects on any thread, from copies of what
    /// it needs (the chart's state now, its pairs and rule); takeArchive() shows it.
    std::function<ArchiveFill(const viewer::Catalogue &)> archiveFiller() const;
    /// Shows a fill made by archiveFiller() (GUI thread): the time axis at its last time.
    void takeArchive(ArchiveFill fill);

    /// One live tick (the 300 ms timer calls it).
    void liveTick();
    /// Appends points to series k's history without drawing (benchmarks and archive filling);
    /// false when the point was not kept (not finite, or the same as the last one).
    bool appendPoint(int k, qint64 x, double value);
    /// Makes the drawn points from the visible part of the histories, at most two points (the
    /// lowest and the highest) per pixel column, and has them painted.
    void refeed();

public slots:
    void slotSetNewDifAxisX(int newAxis);
    void slotArchiveLoaded();

signals:
    void signalSetTextToStatusbar(QString str);
    void signalCloseWindow();

private:
    /// Labels the time axis' range anew (a date-time axis would show a time before zero as the
    /// evening before).
    void relabelTime();
    void draw();
    /// Whether point p, just added to series k, changes the drawn picture (and records it).
    bool showsChange(int k, const QPointF &p);
    void bufferTick();
    void setTimeWindow(qint64 ms);
    void applyAxis(int k);
    RangeRule rangeRule() const;
    qint64 lastArchiveTime(bool *found) const;

    viewer::CatalogueRef m_catalogue;
    viewer::ParameterPairs m_pairs;
    std::shared_ptr<viewer::ViewerFeed> m_feed;
    bool m_archive;

    QtCharts::QDateTimeAxis *m_axisX = nullptr;
    QtCharts::QCategoryAxis *m_timeLabels = nullptr;
    QVector<QtCharts::QLineSeries *> m_series;
    QVector<QtCharts::QValueAxis *> m_valueAxes;
    QVector<QVector<QPointF>> m_history;
    QVector<QVector<QPointF>> m_drawn;
    ChartLines *m_lines = nullptr;
    QVector<bool> m_firstValuePending;
    QVector<int> m_axisMin;
    QVector<int> m_axisMax;
    QVector<qint64> m_pendingTimes;
    QVector<QVector<double>> m_pendingValues;
    /// What the last drawn tick showed: the time axis' upper end and scale (-1: nothing drawn),
    /// and per series the pixel column of its newest point with the values drawn in it.
    struct DrawnColumn {
        bool valid = false;
        double column = 0;
        double low = 0;
        double high = 0;
    };
    qint64 m_drawnUpper = -1;
    int m_drawnWindow = 0;
    QVector<DrawnColumn> m_drawnColumns;
    bool m_frozen = false;
    bool m_settingAxis = false;

    int m_tickInterval = 300;
    double m_firstMargin = 0.2;
    double m_growMargin = 0.1;
    int m_lead = 10000;
    int m_window = 60000;
    qint64 m_dayStart = 0;
    QTimer *m_timer = nullptr;
};

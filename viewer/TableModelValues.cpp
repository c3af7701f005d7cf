/*
 * Turns chosen object/parameter pairs into a Qt table that grows over time. In live mode a 300 ms
 * timer samples the catalogue under its lock and appends one row; in archive mode the same timer
 * only checks whether to close, and rows arrive in bulk through slotArchiveLoaded(), or through
 * archiveFiller() followed by takeArchive(). Values are copied into m_times and m_values, so
 * data() reads them without the catalogue lock. The two arrays must grow together, m_pairs.size()
 * values for each time.
 */
#include "viewer/TableModelValues.h"

#include "common/Journal.h"
#include "contracts/ExchangeRecords.h"

#include <QTimer>

#include <cmath>
#include <limits>

using namespace viewer;

TableModelValues::TableModelValues(CatalogueRef catalogue, ParameterPairs pairs, Mode mode,
                                   std::shared_ptr<ViewerFeed> feed, QObject *parent)
    : QAbstractTableModel(parent), m_catalogue(std::move(catalogue)), m_pairs(std::move(pairs)), m_mode(mode),
      m_feed(std::move(feed))
{
    m_header.append(tr("Время"));
    {
        std::lock_guard<std::mutex> locker(*m_catalogue.lock);
        const Catalogue &objects = *m_catalogue.objects;
        for (const ParameterPair &pair : m_pairs) {
            // A pair outside the catalogue still adds an empty title: columnCount() is the
            // header's size, and column k + 1 must belong to pair k.
            QString title;
            if (pair.first >= 0 && pair.first < objects.size()
                && pair.second >= 0 && pair.second < objects[pair.first].descriptors.size()) {
                const SceneObjectRecord &o = objects[pair.first];
                const ParameterDescriptor &d = o.descriptors[pair.second];
                title = o.name + QStringLiteral(", \n") + d.name + QStringLiteral(", ") + d.unit;
            }
            m_header.append(title);
        }
    }
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this,
            m_mode == Mode::Live ? &TableModelValues::timerDeal : &TableModelValues::timerDealArchive);
    m_timer->start(300);
}

TableModelValues::~TableModelValues()
{
    // Ends the timeouts before the members its slots use are destroyed; left to QObject, the child
    // timer would go only after them.
    delete m_timer;
    journal::info(tr("Вызван деструктор TableModelValues (структура со значениями параметров удалена)"));
}

int TableModelValues::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_times.size();
}

int TableModelValues::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_header.size();
}

QVariant TableModelValues::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    if (row < 0 || row >= m_times.size() || column < 0 || column >= m_header.size())
        return QVariant();
    if (column == 0)
        return timeOfDay(m_times[row]);
    // Column 0 is the time, hence the - 1. With 3 pairs, row 2, column 1 reads m_values[2 * 3 +
    // 0], the first value of the third row.
    const double v = m_values[row * m_pairs.size() + column - 1];
    return std::isnan(v) ? QVariant() : QVariant(v);
}

QVariant TableModelValues::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < m_header.size() ? QVariant(m_header[section]) : QVariant();
}

bool TableModelValues::isTimeOfDay(qint64 ms)
{
    const qint64 h = ms / 3600000;
    const qint64 m = (ms % 3600000) / 60000;
    const qint64 s = (ms % 60000) / 1000;
    // The upper bound is exclusive: 86399999 gives h = 23 and passes, 86400000 gives h = 24 and
    // fails. Division truncates toward zero, so a negative time is refused from -1000 down, where
    // s, m or h turns negative.
    return h >= 0 && m >= 0 && s >= 0 && h < 24;
}

QString TableModelValues::timeOfDay(qint64 ms)
{
    if (!isTimeOfDay(ms))
        return QString();
    const qint64 h = ms / 3600000;
    const qint64 m = (ms % 3600000) / 60000;
    const qint64 s = (ms % 60000) / 1000;
    return QStringLiteral("%1:%2:%3").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

// With a view attached, the caller must wrap this in beginInsertRows() and endInsertRows(), as
// timerDeal() does.
void TableModelValues::appendRow(qint64 time, const double *values)
{
    m_times.append(time);
    for (int k = 0; k < m_pairs.size(); ++k)
        m_values.append(values[k]);
}

namespace {
/// An object not sampled yet shows an empty cell (NaN).
double cellValue(const Catalogue &objects, const ParameterPair &pair, int i)
{
    double v = std::numeric_limits<double>::quiet_NaN();
    valueAt(objects, pair, i, v);
    return v;
}
} // namespace

void TableModelValues::timerDeal()
{
    // Tested before the run state, so the window can close while the feed is not running.
    if (m_feed->shouldClose(m_feed->variant.viewLiveClose)) {
        emit signalCloseWindow();
        return;
    }
    // Calling an empty std::function would throw, and first() below needs at least one pair.
    if (!m_feed->runState || m_feed->runState() != int(RunState::Run) || m_pairs.isEmpty())
        return;
    QVector<double> row(m_pairs.size());
    qint64 t = 0;
    {
        std::lock_guard<std::mutex> locker(*m_catalogue.lock);
        const Catalogue &objects = *m_catalogue.objects;
        // The first pair's object alone supplies the row's time; values of other objects are put
        // in the same row without comparing their times.
        const int o = m_pairs.first().first;
        if (o < 0 || o >= objects.size() || objects[o].times.isEmpty())
            return;
        t = objects[o].times.last();
        if (!isTimeOfDay(t))
            return;
        for (int k = 0; k < m_pairs.size(); ++k)
            row[k] = cellValue(objects, m_pairs[k], -1);
    }
    // The lock is already released here, so the view's reaction to the insertion does not hold up
    // other users of the catalogue. The old size is the new row's index: the first row is inserted
    // as 0..0.
    const int n = m_times.size();
    beginInsertRows(QModelIndex(), n, n);
    appendRow(t, row.constData());
    endInsertRows();
    // Must follow endInsertRows(), since the receiver selects rowCount() - 1.
    emit signalSelectLastRow();
}

void TableModelValues::timerDealArchive()
{
    if (m_feed->shouldClose(m_feed->variant.viewArchiveClose))
        emit signalCloseWindow();
}

std::function<TableModelValues::ArchiveRows(const Catalogue &)> TableModelValues::archiveFiller() const
{
    // The function captures this copy and not the model, so it does not depend on the model's
    // lifetime. It takes no lock; its caller must keep the catalogue from changing meanwhile.
    const ParameterPairs pairs = m_pairs;
    return [pairs](const Catalogue &objects) {
        ArchiveRows rows;
        if (pairs.isEmpty())
            return rows;
        const int o = pairs.first().first;
        if (o < 0 || o >= objects.size())
            return rows;
        rows.valid = true;
        const QVector<qint64> &times = objects[o].times;
        // Checked without making the text: an archive has millions of rows.
        int n = 0;
        // Rows end at the first time that is no time of day, even if later ones are: 0, 1000,
        // 86400000, 2000 gives n = 2.
        while (n < times.size() && isTimeOfDay(times[n]))
            ++n;
        rows.times = times.mid(0, n);
        rows.values.resize(n * pairs.size());
        double *out = rows.values.data();
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < pairs.size(); ++k)
                *out++ = cellValue(objects, pairs[k], i);
        return rows;
    };
}

void TableModelValues::takeArchive(ArchiveRows rows)
{
    if (rows.valid) {
        beginResetModel();
        if (m_times.isEmpty()) {
            m_times = std::move(rows.times);
            m_values = std::move(rows.values);
        } else {
            m_times += rows.times;
            m_values += rows.values;
        }
        endResetModel();
    }
    emit signalSetTextToStatusbar(tr("Загружено!"));
    journal::info(tr("Архив загружен"));
}

void TableModelValues::slotArchiveLoaded()
{
    const auto fill = archiveFiller();
    ArchiveRows rows;
    {
        // Held only while the rows are built; takeArchive() then resets the model and emits its
        // signals without the lock.
        std::lock_guard<std::mutex> locker(*m_catalogue.lock);
        rows = fill(*m_catalogue.objects);
    }
    takeArchive(std::move(rows));
}

/*
 * Serves one table of parameters in two kinds: the unchosen parameters of the current object, or
 * the chosen ones of all objects. refreshRows() collects index pairs from the shared marks, and
 * data() looks up their texts in the catalogue at each call. toggleParameter() changes only a
 * mark, so the rows stay as they were until the next refreshRows(). The catalogue's mutex guards
 * catalogue and marks, and signals are emitted after it is released.
 */
#include "viewer/TableModel.h"

#include <QCoreApplication>

namespace viewer {

namespace {
QString header(int column)
{
    // The macro only marks the titles for translation; translate() looks them up at each call, so
    // they follow the translator installed at that time.
    static const char *const titles[] = {
        QT_TRANSLATE_NOOP("TableModel", "Объект"),    QT_TRANSLATE_NOOP("TableModel", "Переменная"),
        QT_TRANSLATE_NOOP("TableModel", "Название"),  QT_TRANSLATE_NOOP("TableModel", "Описание"),
        QT_TRANSLATE_NOOP("TableModel", "Ед. изм."),  QT_TRANSLATE_NOOP("TableModel", "Мин. знач."),
        QT_TRANSLATE_NOOP("TableModel", "Макс. знач."),
    };
    return column >= 0 && column < 7 ? QCoreApplication::translate("TableModel", titles[column]) : QString();
}
} // namespace

TableModel::TableModel(Kind kind, Selection *selection, bool minMaxColumns, QObject *parent)
    : QAbstractTableModel(parent), m_kind(kind), m_selection(selection), m_minMax(minMaxColumns)
{
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    // The last two columns, minimum and maximum, exist only when asked for at construction.
    return parent.isValid() ? 0 : (m_minMax ? 7 : 5);
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
        return QVariant();
    if (index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const ParameterPair pair = m_rows[index.row()];
    std::lock_guard<std::mutex> locker(*m_selection->catalogue.lock);
    const Catalogue &objects = *m_selection->catalogue.objects;
    // The pair was stored by an earlier refreshRows(), and the catalogue may have changed since,
    // so both indexes are checked again under the lock.
    if (pair.first < 0 || pair.first >= objects.size())
        return QVariant();
    const SceneObjectRecord &o = objects[pair.first];
    if (pair.second < 0 || pair.second >= o.descriptors.size())
        return QVariant();
    const ParameterDescriptor &d = o.descriptors[pair.second];
    switch (index.column()) {
    case 0: return o.name;
    case 1: return d.id;
    case 2: return d.name;
    case 3: return d.description;
    case 4: return d.unit;
    case 5: return m_minMax ? QVariant(d.minimum) : QVariant();
    case 6: return m_minMax ? QVariant(d.maximum) : QVariant();
    default: return QVariant();
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Rows are numbered from 1: section 0 shows 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    // With five columns, sections 5 and 6 get no title although header() knows them.
    return section < columnCount() ? header(section) : QVariant();
}

void TableModel::refreshRows()
{
    // The new rows are gathered in locals under the lock and put in place after it is released.
    ParameterPairs rows;
    int chosen = 0;
    bool empty = false;
    {
        std::lock_guard<std::mutex> locker(*m_selection->catalogue.lock);
        // Must come before the marks are read, so that they match the catalogue's present shape.
        m_selection->fitMarks();
        const Catalogue &objects = *m_selection->catalogue.objects;
        empty = objects.isEmpty();
        if (!empty) {
            // An index left over from a larger catalogue falls back to the first object: 3 with
            // only two objects becomes 0.
            if (m_currentObject < 0 || m_currentObject >= objects.size())
                m_currentObject = 0;
            if (m_kind == Kind::Catalogue) {
                for (int p = 0; p < objects[m_currentObject].descriptors.size(); ++p)
                    if (m_selection->mark(m_currentObject, p) == 0)
                        rows.append({m_currentObject, p});
            } else {
                // Chosen rows are ordered by object and then parameter, not by the order of
                // choosing.
                for (int o = 0; o < objects.size(); ++o)
                    for (int p = 0; p < objects[o].descriptors.size(); ++p)
                        if (m_selection->mark(o, p) == 1)
                            rows.append({o, p});
            }
            chosen = m_selection->chosenCount();
        }
    }
    // The mutex is free by now, because views answer these signals by calling data(), which locks
    // it. The rows are swapped between the two signals, as Qt's layout change protocol expects.
    emit layoutAboutToBeChanged();
    m_rows = rows;
    m_chosenCount = chosen;
    if (empty)
        m_currentObject = 0;
    emit layoutChanged();
    if (empty)
        emit signalSetCurIdxInListView(0);
    emit signalCheckBtnOK(chosen);
}

bool TableModel::toggleParameter(int row)
{
    // Returns true only when a mark changed.
    if (row < 0 || row >= m_rows.size())
        return false;
    const ParameterPair pair = m_rows[row];
    bool refused = false;
    {
        std::lock_guard<std::mutex> locker(*m_selection->catalogue.lock);
        m_selection->fitMarks();
        // The row may point to an object or parameter that is gone after the refit; nothing
        // changes then.
        if (pair.first >= m_selection->marks.size() || pair.second >= m_selection->marks[pair.first].size())
            return false;
        // Taken after fitMarks(), whose resizing could leave an earlier reference dangling.
        int &mark = m_selection->marks[pair.first][pair.second];
        // Removing a choice comes before the limit check, so it works even when the limit is
        // reached.
        if (mark == 1) {
            mark = 0;
            return true;
        }
        if (m_selection->chosenCount() < maxChosenParameters) {
            mark = 1;
            return true;
        }
        // Only remembered here; the message goes out after the lock is released, so a directly
        // connected slot can take it.
        refused = true;
    }
    if (refused)
        emit signalShowMessageStatusBar(
            QCoreApplication::translate("TableModel", "Параметр не добавлен! Можно выбирать не более 8 параметров!"));
    return false;
}

void TableModel::slotGetObjectIndex(int iCurrentIndexOfObject)
{
    // Stored unchecked, since refreshRows() brings an index outside the catalogue back to 0.
    m_currentObject = iCurrentIndexOfObject;
    refreshRows();
}

} // namespace viewer

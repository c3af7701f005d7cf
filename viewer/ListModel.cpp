/*
 * Keeps the selection marks in step with the catalogue and lists the object names. The model
 * stores no names: each call reads the catalogue under its mutex, while the Selection methods take
 * no lock themselves and rely on the caller.
 */
#include "viewer/ListModel.h"

#include <algorithm>

namespace viewer {

void Selection::fitMarks()
{
    const Catalogue &objects = *catalogue.objects;
    // New marks start at 0 and old ones stay by position: growing from 3 to 5 parameters keeps
    // marks 0 to 2 and adds two zeros.
    marks.resize(objects.size());
    for (int o = 0; o < objects.size(); ++o)
        marks[o].resize(objects[o].descriptors.size());
}

int Selection::chosenCount() const
{
    int n = 0;
    for (const QVector<int> &m : marks)
        n += int(std::count(m.begin(), m.end(), 1));
    return n;
}

int Selection::mark(int object, int parameter) const
{
    // An index outside the marks counts as not chosen.
    if (object < 0 || object >= marks.size() || parameter < 0 || parameter >= marks[object].size())
        return 0;
    return marks[object][parameter];
}

ListModel::ListModel(Selection *selection, QObject *parent) : QAbstractListModel(parent), m_selection(selection)
{
    std::lock_guard<std::mutex> locker(*m_selection->catalogue.lock);
    m_selection->fitMarks();
}

int ListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    std::lock_guard<std::mutex> locker(*m_selection->catalogue.lock);
    return m_selection->catalogue.objects->size();
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    std::lock_guard<std::mutex> locker(*m_selection->catalogue.lock);
    const Catalogue &objects = *m_selection->catalogue.objects;
    if (index.row() < 0 || index.row() >= objects.size())
        return QVariant();
    return objects[index.row()].name;
}

void ListModel::refresh()
{
    // Emitted without the lock: attached views may call rowCount() or data() at once, and these
    // take the same non-recursive mutex.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

} // namespace viewer

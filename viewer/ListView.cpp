/*
 * Reports the row whenever a valid item becomes current, after QListView has handled the change.
 */
#include "viewer/ListView.h"

namespace viewer {

void ListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    if (current.isValid()) {
        // The signal takes a non-const reference, so it needs a named variable.
        int row = current.row();
        emit signalCurrentRowChanged(row);
    }
}

} // namespace viewer

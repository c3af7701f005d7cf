/*
 * A list view that announces its current row, whether the mouse, keyboard or code moved it.
 */
#pragma once

#include <QListView>

namespace viewer {

class ListView : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;

signals:
    void signalCurrentRowChanged(int &currentIndexOfObject);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
};

} // namespace viewer

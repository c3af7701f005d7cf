#pragma once
// The object list of the selection window and the selection marks it shares with both table models.

#include "viewer/CatalogueRef.h"

#include <QAbstractListModel>

namespace viewer {

/// The catalogue and the marks of one selection window (marks: 1 = chosen).
struct Selection {
    CatalogueRef catalogue;
    SelectionMarks marks;
    const char *codec = nullptr;

    /// Sizes the marks to the catalogue's shape, keeping marks that still fit (lock held).
    void fitMarks();
    int chosenCount() const;
    int mark(int object, int parameter) const;
};

class ListModel : public QAbstractListModel {
    Q_OBJECT
public:
    ListModel(Selection *selection, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    /// A layout refresh after the catalogue changed.
    void refresh();

signals:
    void signalSetCurIdxInListView(int idx);

private:
    Selection *m_selection;
};

} // namespace viewer

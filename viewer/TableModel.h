#pragma once
// The catalogue of one object's free parameters, or the chosen parameters of all objects.

#include "viewer/ListModel.h"

#include <QAbstractTableModel>

namespace viewer {

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Catalogue, Chosen };
    static constexpr int maxChosenParameters = 8;

    TableModel(Kind kind, Selection *selection, bool minMaxColumns, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void refreshRows();
    /// Chooses or unchooses the parameter of row; false when nothing changed.
    bool toggleParameter(int row);
    ParameterPairs rows() const { return m_rows; }
    int chosenCount() const { return m_chosenCount; }
    int currentObject() const { return m_currentObject; }

public slots:
    void slotGetObjectIndex(int iCurrentIndexOfObject);

signals:
    void signalCheckBtnOK(int countOfRows);
    void signalSetCurIdxInListView(int idx);
    void signalShowMessageStatusBar(QString msg);

private:
    Kind m_kind;
    Selection *m_selection;
    bool m_minMax;
    ParameterPairs m_rows;
    int m_chosenCount = 0;
    int m_currentObject = 0;
};

} // namespace viewer

#pragma once
// The table of the chosen parameters over time: one row per moment, the time of day first. Rows
// are kept as a time and one double per chosen pair, so a row costs 8 + 8 * pairs bytes.

#include "viewer/CatalogueRef.h"
#include "viewer/ViewerFeed.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

class TableModelValues : public QAbstractTableModel {
    Q_OBJECT
public:
    TableModelValues(viewer::CatalogueRef catalogue, viewer::ParameterPairs pairs, viewer::Mode mode,
                     std::shared_ptr<viewer::ViewerFeed> feed, QObject *parent = nullptr);
    ~TableModelValues() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// "hh:mm:ss" of a model time, or a null string when it is no time of day.
    static QString timeOfDay(qint64 ms);
    /// Whether timeOfDay(ms) is a time (no text made).
    static bool isTimeOfDay(qint64 ms);
    /// Appends one row (values: one per chosen pair; NaN shows an empty cell). No signal.
    void appendRow(qint64 time, const double *values);

    /// An archive's rows: a time and one value per chosen pair each (valid false: the pairs name
    /// no object, the table stays as it is).
    struct ArchiveRows {
        bool valid = false;
        QVector<qint64> times;
        QVector<double> values;
    };
    /// A function that makes the rows of an archive's objects on any thread, from a copy of the
    /// chosen pairs; takeArchive() shows them.
    std::function<ArchiveRows(const viewer::Catalogue &)> archiveFiller() const;
    /// Shows rows made by archiveFiller() (GUI thread).
    void takeArchive(ArchiveRows rows);

public slots:
    void slotArchiveLoaded();
    void timerDeal();
    void timerDealArchive();

signals:
    void signalSelectLastRow();
    void signalSetTextToStatusbar(QString str);
    void signalCloseWindow();

private:
    viewer::CatalogueRef m_catalogue;
    viewer::ParameterPairs m_pairs;
    viewer::Mode m_mode;
    std::shared_ptr<viewer::ViewerFeed> m_feed;
    QStringList m_header;
    QVector<qint64> m_times;
    QVector<double> m_values;   // row-major, m_pairs.size() per row
    QTimer *m_timer = nullptr;
};

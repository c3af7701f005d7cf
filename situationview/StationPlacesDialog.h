#pragma once
// "Станции…": where the operator places the current configuration's radar stations and how far
// each sees. The rows are the stations the complex settings list; their places are kept in the
// station places file beside the complex settings. A save that fails says why and keeps the edits.

#include "situationview/LiveSource.h"

#include <QDialog>

class QTableWidget;

namespace situationview {

/// One station of the complex settings with its place, when it has one.
struct StationRow {
    situation::StationPlace place;
    bool placed = false;
};

/// The configuration's stations (by name, else by address) with the places the file gives them.
QVector<StationRow> stationRows(const StationContext &context, const QVector<situation::StationPlace> &places);
/// The placed ones, as the view draws them.
QVector<situation::StationPlace> placedStations(const QVector<StationRow> &rows);
/// The configuration's placed stations as the file holds them now; a file that cannot be read
/// gives none, with its reason in error (when given).
QVector<situation::StationPlace> loadPlacedStations(const StationContext &context, QString *error = nullptr);

class StationPlacesDialog : public QDialog {
    Q_OBJECT
public:
    StationPlacesDialog(const StationContext &context, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    /// The stations as last saved (what the view draws now).
    QVector<situation::StationPlace> saved() const { return m_saved; }

    /// Checks every row and writes the file; false, with the operator told why, when a value is no
    /// number or out of range, or when the file cannot be read or written. The edits stay.
    bool save();

    enum Column { Name = 0, Address, Latitude, Longitude, Height, Range, ColumnCount };

private:
    StationContext m_context;
    QTableWidget *m_table = nullptr;
    QVector<situation::StationPlace> m_saved;
};

} // namespace situationview

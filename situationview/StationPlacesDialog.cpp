/*
 * Provides the table in which an operator gives each radar station a position and a range, along
 * with the helpers that join the configured stations to the places stored in a file. Both the
 * dialog and loadPlacedStations() build their rows through stationRows(), so they match stations
 * in the same way. Saving checks the whole table first, then reads the file again, merges the
 * edits into it and writes it back. Ranges are kilometres in the table and metres in the records,
 * so they are converted once in each direction.
 */
#include "situationview/StationPlacesDialog.h"

#include "common/OperatorDialogs.h"
#include "situation/StationPlaces.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace situationview {

namespace {

// The result points into places, so it is valid only while that vector lives unchanged. The first
// match wins when there are duplicates. A named station is never matched by its address, even when
// no stored place carries its name.
const situation::StationPlace *findPlace(const QVector<situation::StationPlace> &places,
                                         const situation::StationPlace &station)
{
    for (const situation::StationPlace &place : places)
        if (!station.name.isEmpty() && place.name == station.name)
            return &place;
    // A station without a name of its own is known by its address.
    for (const situation::StationPlace &place : places)
        if (station.name.isEmpty() && place.name.isEmpty() && place.address == station.address)
            return &place;
    return nullptr;
}

// The six fixed decimals guarantee a point in the text, so the pattern can strip only fractional
// zeros: 55.750000 becomes 55.75, and 120.000000 becomes 120 and not 12.
QString numberText(double value)
{
    return QString::number(value, 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

/// A number as the operator types it: a decimal comma is a point.
bool parseNumber(const QString &text, double *value)
{
    // The text is copied because replace() works in place. Text holding both separators fails:
    // "1,234.5" turns into "1.234.5", which is no number.
    bool ok = false;
    *value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    return ok && std::isfinite(*value);
}

struct Limit {
    int column;
    double low;
    double high;
};
// Ranges in kilometres: a station sees tens to hundreds of them.
constexpr double kMetresPerKm = 1000.0;
// Bounds are inclusive and in the units shown in the table, so Range is compared in kilometres
// before it is converted. The order here decides which bad cell of a row is reported first.
constexpr Limit kLimits[] = {
    {StationPlacesDialog::Latitude, -90, 90},
    {StationPlacesDialog::Longitude, -180, 180},
    {StationPlacesDialog::Height, -500, 20000},
    {StationPlacesDialog::Range, 0, 5000},
};

} // namespace

// Gives one row per station of the context, in the context's order. Name and address come from the
// context; only position and range are taken from the stored place, so a stored entry with no
// matching station yields no row.
QVector<StationRow> stationRows(const StationContext &context, const QVector<situation::StationPlace> &places)
{
    QVector<StationRow> rows;
    for (const situation::StationPlace &station : context.stations) {
        StationRow row;
        row.place = station;
        if (const situation::StationPlace *place = findPlace(places, station)) {
            row.place.position = place->position;
            row.place.rangeM = place->rangeM;
            row.placed = true;
        }
        rows.append(row);
    }
    return rows;
}

QVector<situation::StationPlace> placedStations(const QVector<StationRow> &rows)
{
    QVector<situation::StationPlace> placed;
    for (const StationRow &row : rows)
        if (row.placed)
            placed.append(row.place);
    return placed;
}

QVector<situation::StationPlace> loadPlacedStations(const StationContext &context, QString *error)
{
    situation::StationPlaces file;
    if (context.placesPath.isEmpty() || !file.load(context.placesPath)) {
        if (error)
            *error = file.error();
        return {};
    }
    return placedStations(stationRows(context, file.places(context.configuration)));
}

StationPlacesDialog::StationPlacesDialog(const StationContext &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("StationPlacesDialog"));
    setWindowTitle(tr("Станции"));
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(tr("Конфигурация «%1». Широта и долгота в градусах, высота в метрах, "
                               "дальность в километрах; станция без места не показывается.")
                                .arg(context.configuration),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("stationTable"));
    m_table->setHorizontalHeaderLabels({tr("Станция"), tr("Адрес"), tr("Широта, °"), tr("Долгота, °"),
                                        tr("Высота, м"), tr("Дальность, км")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    layout->addWidget(m_table);

    QString readError;
    situation::StationPlaces file;
    // A failed read does not stop the dialog from opening, because the rows come from the context.
    // The reason is kept until the window can show it.
    if (!file.load(context.placesPath))
        readError = file.error();
    const QVector<StationRow> rows = stationRows(context, file.places(context.configuration));
    m_saved = placedStations(rows);
    m_table->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const StationRow &row = rows[r];
        // The cells must stay in the order of the Column enum, since the index is used directly as
        // the table column.
        const QString cells[ColumnCount] = {
            row.place.name,
            row.place.address,
            row.placed ? numberText(row.place.position.latitudeDeg) : QString(),
            row.placed ? numberText(row.place.position.longitudeDeg) : QString(),
            row.placed ? numberText(row.place.position.heightM) : QString(),
            row.placed ? numberText(row.place.rangeM / kMetresPerKm) : QString(),
        };
        for (int c = 0; c < ColumnCount; ++c) {
            // Every cell gets an item, even an empty one, because save() dereferences item()
            // without a null check. The table takes ownership of it.
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == Name || c == Address)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable); // the complex settings own them
            m_table->setItem(r, c, item);
        }
    }
    m_table->resizeColumnsToContents();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(tr("Сохранить"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    // The dialog closes only after a successful save; otherwise it stays open with the edits.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 320);

    // The queued call runs from the event loop after the constructor has returned, so the text is
    // captured by value. Passing this as the context drops the call if the dialog is destroyed
    // first.
    if (!readError.isEmpty()) {
        // Shown once the dialog is up; a save would replace the file the operator may want back.
        QMetaObject::invokeMethod(this, [this, readError] {
            ui::dialogs().message(QMessageBox::Warning, this, tr("Станции"), readError);
        }, Qt::QueuedConnection);
    }
}

bool StationPlacesDialog::save()
{
    const QString title = tr("Станции");
    QVector<StationRow> rows;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        StationRow row;
        row.place.name = m_table->item(r, Name)->text();
        row.place.address = m_table->item(r, Address)->text();
        const QString station = row.place.name.isEmpty() ? row.place.address : row.place.name;
        double values[ColumnCount] = {};
        int filled = 0;
        // Cells holding only spaces count as empty.
        for (int c = Latitude; c < ColumnCount; ++c)
            if (!m_table->item(r, c)->text().trimmed().isEmpty())
                ++filled;
        // All four empty: the station has no place (it is not drawn); any one given needs them all.
        if (filled != 0) {
            // An empty cell fails parseNumber(), so this loop also rejects a row that is only
            // partly filled. With latitude 55 and the rest blank, the longitude cell is selected
            // and reported.
            for (const Limit &limit : kLimits) {
                const QString text = m_table->item(r, limit.column)->text();
                double &value = values[limit.column];
                if (!parseNumber(text, &value) || value < limit.low || value > limit.high) {
                    m_table->setCurrentCell(r, limit.column);
                    ui::dialogs().message(
                        QMessageBox::Warning, this, title,
                        tr("Станция %1: «%2» — не число от %3 до %4 (%5).")
                            .arg(station, text, QString::number(limit.low), QString::number(limit.high),
                                 m_table->horizontalHeaderItem(limit.column)->text()));
                    return false;
                }
            }
            row.placed = true;
            row.place.position = {values[Latitude], values[Longitude], values[Height]};
            // An entry of 250 km is stored as 250000 m.
            row.place.rangeM = values[Range] * kMetresPerKm;
        }
        rows.append(row);
    }

    // The other configurations' places, and the places of stations the complex settings no longer
    // list, stay in the file as they were.
    situation::StationPlaces file;
    // The file is read afresh so that the merge starts from its present content. Stopping on a
    // failed read keeps a file that could not be read from being overwritten.
    if (!file.load(m_context.placesPath)) {
        ui::dialogs().message(QMessageBox::Warning, this, title,
                              tr("%1\nФайл не перезаписан, правка не сохранена.").arg(file.error()));
        return false;
    }
    QVector<situation::StationPlace> places = placedStations(rows);
    // An old place is carried over only when no row matches it. A row whose four cells were
    // cleared still matches, so its old place is dropped and not brought back. The pointer from
    // findPlace() refers to a temporary vector and is only compared with null.
    for (const situation::StationPlace &old : file.places(m_context.configuration)) {
        bool listed = false;
        for (const StationRow &row : rows)
            listed = listed || findPlace({old}, row.place) != nullptr;
        if (!listed)
            places.append(old);
    }
    file.setPlaces(m_context.configuration, places);
    if (!file.save(m_context.placesPath)) {
        // The reason names the file; the edits stay in the table for another try.
        ui::dialogs().message(QMessageBox::Critical, this, title,
                              tr("%1\nПравка осталась в окне.").arg(file.error()));
        return false;
    }
    // Updated only after the write succeeded, so saved() never reports edits that failed to reach
    // the file.
    m_saved = placedStations(rows);
    return true;
}

} // namespace situationview

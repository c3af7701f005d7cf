#pragma once
// Where the operator placed the radar stations and how far each sees: a file of its own beside
// the complex settings ("SituationStations.xml"), per configuration, each station by the name and
// address it has in the complex settings. The complex settings file stays as it is.

#include "situation/SituationModel.h"

#include <QString>
#include <QVector>

namespace situation {

class StationPlaces {
public:
    /// The file beside the complex settings file complexSettingsPath.
    static QString pathBeside(const QString &complexSettingsPath);

    /// Reads the file; a missing file is an empty one (true). False with the reason in error()
    /// for a file that cannot be read or parsed; the places then stay empty.
    bool load(const QString &path);
    /// Writes the whole file through a temporary beside it; false with the system's reason in
    /// error(), the old file whole.
    bool save(const QString &path) const;

    QVector<StationPlace> places(const QString &configuration) const;
    void setPlaces(const QString &configuration, const QVector<StationPlace> &places);

    QString error() const { return m_error; }

private:
    struct Section {
        QString configuration;
        QVector<StationPlace> places;
    };
    QVector<Section> m_sections;
    mutable QString m_error;
};

} // namespace situation

#pragma once
// What the viewing code knows about one parameter and one scene object: the decoded forms the
// feed, the archive and the views share. The byte layouts of the shared-memory fields they are
// read from are in contracts/PlotterFields.h.

#include <QString>
#include <QVector>

#include <cstdint>

namespace viewer {

/// One parameter's description. Texts are decoded; Plotter's come from 32-byte fields and are
/// therefore at most 31 bytes in their 8-bit form.
struct ParameterDescriptor {
    QString id;
    QString name;
    QString type;
    QString description;
    QString unit;
    double minimum = 0.0;
    double maximum = 0.0;

    /// A slot that no archive line filled.
    bool isEmpty() const { return id.isEmpty() && name.isEmpty(); }
};

/// One scene object with its descriptors and the samples taken since the last archive write
/// (live) or the whole loaded archive (archive mode). values[j] belongs to descriptors[j].
struct SceneObjectRecord {
    QString name;            // decoded, for display and the archive
    QByteArray fieldName;    // 8-bit name the object's 60-byte field is created with
    QVector<ParameterDescriptor> descriptors;
    QVector<QVector<double>> values;
    QVector<qint64> times;   // model time of each sample, ms
    int32_t fieldHandle = -1;

    /// Empty lists, one per descriptor.
    void resetLists()
    {
        times.clear();
        values = QVector<QVector<double>>(descriptors.size());
    }
};

using Catalogue = QVector<SceneObjectRecord>;

} // namespace viewer

#pragma once
// Small catalogues and feeds for the viewer's tests.

#include "contracts/ExchangeRecords.h"
#include "viewer/ViewerFeed.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace fixtures {

inline viewer::ParameterDescriptor descriptor(const QString &id, const QString &name, const QString &unit,
                                              double min, double max)
{
    return viewer::ParameterDescriptor{id, name, QStringLiteral("double"), name + QStringLiteral(" объекта"), unit,
                                       min, max};
}

/// The seven parameters the archive reader places by id.
inline QVector<viewer::ParameterDescriptor> sevenDescriptors()
{
    return {descriptor("Lat", "Широта", "град", -90, 90),     descriptor("Lon", "Долгота", "град", -180, 180),
            descriptor("Alt", "Высота", "м", 0, 10000),       descriptor("v", "Скорость", "м/с", 0, 300),
            descriptor("Yaw", "Курс", "град", -180, 180),     descriptor("Pitch", "Тангаж", "град", -90, 90),
            descriptor("Roll", "Крен", "град", -180, 180)};
}

inline viewer::SceneObjectRecord object(const QString &name)
{
    viewer::SceneObjectRecord o;
    o.name = name;
    o.fieldName = name.toLocal8Bit();
    o.descriptors = sevenDescriptors();
    o.resetLists();
    return o;
}

/// A Plotter feed with the named objects, in the given run state.
inline std::shared_ptr<viewer::ViewerFeed> plotterFeed(const QStringList &names, RunState state = RunState::Run)
{
    auto feed = std::make_shared<viewer::ViewerFeed>(viewer::plotterVariant());
    for (const QString &n : names)
        feed->objects.append(object(n));
    feed->lastState.store(int(state));
    return feed;
}

/// One sample for every object: value j of object i is base + 10 i + j.
inline void addSample(viewer::ViewerFeed &feed, qint64 t, double base)
{
    std::lock_guard<std::mutex> locker(feed.lock);
    for (int i = 0; i < feed.objects.size(); ++i) {
        viewer::SceneObjectRecord &o = feed.objects[i];
        o.times.append(t);
        for (int j = 0; j < o.values.size(); ++j)
            o.values[j].append(base + 10 * i + j);
    }
}

/// Makes a working folder ".../ORVEX" current, so "../ORVEX/Archive" and "Archive" are one folder.
struct ArchiveFolder {
    QTemporaryDir root;
    QString previous = QDir::currentPath();
    /// The process works in root/<workName>; archives belong in root/ORVEX/Archive.
    explicit ArchiveFolder(const QString &workName = QStringLiteral("ORVEX"))
    {
        QDir(root.path()).mkpath(workName);
        QDir::setCurrent(root.path() + QLatin1Char('/') + workName);
    }
    ~ArchiveFolder() { QDir::setCurrent(previous); }
    QString archiveDir() const { return root.path() + QStringLiteral("/ORVEX/Archive"); }
    QStringList files() const { return QDir(archiveDir()).entryList({QStringLiteral("*.csv")}, QDir::Files); }
};

} // namespace fixtures

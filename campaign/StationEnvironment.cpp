#include "campaign/StationEnvironment.h"

#include "campaign/ArchiveSeries.h"
#include "config/ModuleSettings.h"
#include "config/ComplexSettingsStore.h"

#include <QDir>
#include <QFileInfo>

namespace campaign {

bool stationEnvironment(const QString &stationDir, const QString &project, Environment &out, QString &error)
{
    const QDir station(stationDir);
    ModuleSettings settings(station.filePath(QString::fromLatin1(ModuleSettings::kDefaultFileName)));
    if (!settings.read()) {
        error = QStringLiteral("%1 cannot be read").arg(settings.filePath());
        return false;
    }
    QString projectDir = project;
    if (projectDir.isEmpty())
        projectDir = settings.projectDir.isEmpty() ? QString() : QDir::cleanPath(station.absoluteFilePath(settings.projectDir));
    if (projectDir.isEmpty()) {
        error = QStringLiteral("no project folder: give \"project\" in the campaign (%1 remembers none)").arg(settings.filePath());
        return false;
    }
    out = Environment();
    out.icFolder = QDir(projectDir).filePath(settings.initCondDir.isEmpty() ? QStringLiteral("IC") : settings.initCondDir);
    if (!QFileInfo(out.icFolder).isDir()) {
        error = QStringLiteral("the project's IC folder %1 does not exist").arg(out.icFolder);
        return false;
    }
    ComplexSettingsStore store(station.filePath(ComplexSettingsStore::kFileName));
    if (!QFileInfo(store.filePath()).isFile()) {
        error = QStringLiteral("%1 does not exist").arg(store.filePath());
        return false;
    }
    store.loadComplexSettings();
    const QStringList sections = store.sectionNames();
    if (sections.isEmpty()) {
        error = QStringLiteral("%1 has no configuration").arg(store.filePath());
        return false;
    }
    for (const QString &name : sections) {
        QString controlled;
        if (store.protocolConnectionCount(name, ComplexSettingsStore::kDdProtocol) > 0) {
            controlled = ComplexSettingsStore::attributeOrEmpty(
                store.protocolConnection(name, ComplexSettingsStore::kDdProtocol, 0), QStringLiteral("ControlledObjectName"));
            if (controlled.isEmpty())
                controlled = QStringLiteral("?"); // a DD connection without a controlled object name
        }
        out.configurations.insert(name, controlled);
    }
    out.ddParameters = ddParameterIds();
    out.plotterParameters = plotterParameterIds();
    out.checkDdArchive = &checkDdArchive;
    return true;
}

} // namespace campaign

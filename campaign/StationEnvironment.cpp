/*
 * Gathers from a station's folder what a campaign is checked against, and which ports its starting
 * configuration uses. Both entry points read the module settings first and the complex settings
 * second, and stop at the first one that fails with a reason in error. stationEnvironment then
 * fills the IC folder, one entry per configuration and the parameter ids, while stationPorts
 * narrows down to a single configuration. An unusable port is not a failure: it becomes 0 plus a
 * note, and the call still returns true.
 */
#include "campaign/StationEnvironment.h"

#include "campaign/ArchiveSeries.h"
#include "config/ModuleSettings.h"
#include "config/PortCheck.h"
#include "config/ComplexSettingsStore.h"

#include <QDir>
#include <QFileInfo>


namespace campaign {

namespace {

bool readSettings(const QDir &station, ModuleSettings &settings, QString &error)
{
    settings.setFilePath(station.filePath(QString::fromLatin1(ModuleSettings::kDefaultFileName)));
    if (settings.read())
        return true;
    error = QStringLiteral("%1 cannot be read").arg(settings.filePath());
    return false;
}

// A missing file is an error here: loading would write the default one into the station.
bool readConfigurations(ComplexSettingsStore &store, QString &error)
{
    if (!QFileInfo(store.filePath()).isFile()) {
        error = QStringLiteral("%1 does not exist").arg(store.filePath());
        return false;
    }
    // The load's outcome is read from loadProblem(), so that has to be asked before the section
    // names are used.
    store.loadComplexSettings();
    if (!store.loadProblem().isEmpty()) {
        error = QStringLiteral("%1 cannot be read: %2").arg(store.filePath(), store.loadProblem());
        return false;
    }
    // stationPorts takes an element of the section names without testing for an empty list, so a
    // store without sections has to be refused here.
    if (store.sectionNames().isEmpty()) {
        error = QStringLiteral("%1 has no configuration").arg(store.filePath());
        return false;
    }
    return true;
}

// The attribute's port; 0 and a note when it is no port.
quint16 portOf(const QDomElement &element, const QString &attribute, const QString &what, QStringList &notes)
{
    const QString text = ComplexSettingsStore::attributeOrEmpty(element, attribute);
    quint16 port = 0;
    if (portcheck::parse(text, &port))
        return port;
    notes.append(QStringLiteral("%1 %2 \"%3\" is no port 1…65535").arg(what, attribute, text));
    return 0;
}

} // namespace

bool stationEnvironment(const QString &stationDir, const QString &project, Environment &out, QString &error)
{
    const QDir station(stationDir);
    ModuleSettings settings;
    if (!readSettings(station, settings, error))
        return false;
    QString projectDir = project;
    // A project given by the campaign wins and is used as it stands. The remembered one is
    // resolved against the station: "../proj" in /data/st becomes /data/proj, and an absolute path
    // stays as it is. The empty test matters, since an empty name would otherwise resolve to the
    // station folder itself and the error below would not be reached.
    if (projectDir.isEmpty())
        projectDir = settings.projectDir.isEmpty() ? QString() : QDir::cleanPath(station.absoluteFilePath(settings.projectDir));
    if (projectDir.isEmpty()) {
        error = QStringLiteral("no project folder: give \"project\" in the campaign (%1 remembers none)").arg(settings.filePath());
        return false;
    }
    // From here on a failure leaves out partly filled (icFolder is already set when the folder
    // turns out missing), so callers may use it only after true.
    out = Environment();
    out.icFolder = QDir(projectDir).filePath(settings.initCondDir.isEmpty() ? QStringLiteral("IC") : settings.initCondDir);
    if (!QFileInfo(out.icFolder).isDir()) {
        error = QStringLiteral("the project's IC folder %1 does not exist").arg(out.icFolder);
        return false;
    }
    ComplexSettingsStore store(station.filePath(ComplexSettingsStore::kFileName));
    if (!readConfigurations(store, error))
        return false;
    for (const QString &name : store.sectionNames()) {
        QString controlled;
        // Only the first DD connection counts. An empty value stands for a configuration without
        // any, which is why a connection that lacks the name needs a different mark.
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
    // The archive checks are handed over as function pointers; neither is called here.
    out.checkDdArchive = &checkDdArchive;
    out.checkReference = &checkReferenceArchive;
    return true;
}

bool stationPorts(const QString &stationDir, StationPorts &out, QString &error)
{
    const QDir station(stationDir);
    ModuleSettings settings;
    if (!readSettings(station, settings, error))
        return false;
    ComplexSettingsStore store(station.filePath(ComplexSettingsStore::kFileName));
    if (!readConfigurations(store, error))
        return false;
    // Reset only after both files were read, so a failed call leaves the caller's value as it was.
    out = StationPorts();
    out.rls = settings.rlsPort;
    if (out.rls == 0)
        out.notes.append(QStringLiteral("%1 gives no RLS port 1…65535").arg(settings.filePath()));
    const QStringList names = store.sectionNames();
    // at() needs a valid index: readConfigurations has already ruled out an empty list, and
    // startSection chooses within it.
    out.configuration = names.at(ComplexSettingsStore::startSection(names, settings.complexSection));
    const QString where = QStringLiteral("%1: configuration \"%2\":").arg(store.filePath(), out.configuration);
    // A configuration without external connections keeps agent at 0 and adds no note; notes are
    // for ports that are given but unusable.
    if (store.externalConnectionCount(out.configuration) > 0)
        out.agent = portOf(store.externalConnection(out.configuration, 0), QStringLiteral("Port1"),
                           where + QStringLiteral(" the first computer's"), out.notes);
    if (store.protocolConnectionCount(out.configuration, ComplexSettingsStore::kDdProtocol) > 0) {
        const QDomElement dd = store.protocolConnection(out.configuration, ComplexSettingsStore::kDdProtocol, 0);
        const QString what = where + QStringLiteral(" the DD connection's");
        // Both ports are parsed before either is judged, so each bad one gets its own note. With
        // Port1 5000 and Port2 70000, only Port2 is noted, yet both end up 0.
        out.ddReceive = portOf(dd, QStringLiteral("Port1"), what, out.notes);
        out.ddSend = portOf(dd, QStringLiteral("Port2"), what, out.notes);
        // ORVEX refuses the exchange when either port is unusable: then there is none to join.
        if (out.ddReceive == 0 || out.ddSend == 0)
            out.ddReceive = out.ddSend = 0;
    }
    return true;
}

} // namespace campaign

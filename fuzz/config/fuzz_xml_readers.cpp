// The readers of the complex's XML files on arbitrary text, one target for all of them: each is a
// short walk over the document the guarded loader gives, so they share the loader's coverage and
// one run's time. The first byte picks the reader ('0' + index in kReaders) and, past the readers'
// count, the edits the editors make; the rest is the file.
//   ORVEX.conf's values, the IC description (the streaming reader, checked against the same rule
//   over the DOM), ComplexSettings.xml as the model's configurations read it, the launcher file as
//   the launcher and ORVEX read it, the IC file as the scene editor opens, edits and saves it (a
//   saved file opens again, in the editor and in the engine), and the engine's own IC reader.

#include "common/GuardedXml.h"
#include "config/ComplexSettingsStore.h"
#include "config/IcDescription.h"
#include "config/ModuleSettings.h"
#include "contracts/LauncherDocument.h"
#include "fuzz/FuzzSupport.h"
#include "model/ComplexConfiguration.h"
#include "platform/engine/IcScene.h"
#include "platform/launcher/LauncherConfig.h"
#include "scenelink/SceneDocument.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <set>
#include <string>

using fuzzsupport::require;

namespace {

bool parses(const QByteArray &text)
{
    QDomDocument doc;
    return xmlguard::parse(text, doc);
}

void moduleSettings(const QByteArray &text, unsigned)
{
    ModuleSettings settings(QStringLiteral("/fuzz/no-such-folder/ORVEX.conf"));
    const bool parsed = settings.readText(text);
    require(parsed == parses(text), "ORVEX.conf parses as the loader parses it");
    require(settings.loadTimeoutSeconds >= ModuleSettings::kMinLoadTimeoutSeconds && settings.loadTimeoutSeconds <= ModuleSettings::kMaxLoadTimeoutSeconds,
        "the load time-out is in range");
    require(ModuleSettings::invalidInitSk(settings.initSk).isEmpty(), "Init_SK is read valid",
        ModuleSettings::invalidInitSk(settings.initSk));
    if (!parsed)
        require(settings.settingsConfName.isEmpty() && settings.rlsPort == 0 && !settings.timeManager,
            "a broken file gives the defaults");
    settings.vistorProgramPath();
}

QString lineEnds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

/// The IC description rule over the DOM: the first "Description" child of a root's "Pipeline"
/// whose first "PipelineID" child reads as 0 or is absent. Qt's DOM keeps a text's CR where XML
/// (and the streaming reader) make every line end one LF.
QString domDescription(const QDomDocument &doc)
{
    const QDomElement root = doc.documentElement();
    for (QDomElement p = root.firstChildElement(QStringLiteral("Pipeline")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("Pipeline")))
        for (QDomElement d = p.firstChildElement(QStringLiteral("Description")); !d.isNull();
             d = d.nextSiblingElement(QStringLiteral("Description")))
            if (d.firstChildElement(QStringLiteral("PipelineID")).text().toInt() == 0)
                return d.text().isEmpty() ? IcDescription::emptyText() : lineEnds(d.text());
    return IcDescription::invalidText();
}

void icDescription(const QByteArray &text, unsigned)
{
    const QString description = IcDescription::describe(text);
    require(!description.isEmpty(), "a description is never blank");
    QDomDocument doc;
    if (xmlguard::parse(text, doc))
        require(description == domDescription(doc), "the streaming reader finds what the DOM holds", description);
}

/// ComplexSettings.xml as the model's process-wide store reads it: from the working folder.
void complexSettings(const QByteArray &text, unsigned edits)
{
    static QTemporaryDir folder;
    require(folder.isValid(), "a folder for ComplexSettings.xml");
    QFile file(folder.filePath(ComplexSettingsStore::kFileName));
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size(),
        "the file is written");
    file.close();

    // Nothing is saved: the settings only stand beside the configuration.
    static ModuleSettings settings;
    ComplexConfiguration configuration(settings);
    // Back at once: the fuzzer's own paths (corpus, crash files) may be relative.
    const QString workingFolder = QDir::currentPath();
    require(QDir::setCurrent(folder.path()), "into the file's folder");
    configuration.load();
    QDir::setCurrent(workingFolder);

    QDomDocument doc;
    const bool readable
        = xmlguard::parse(text, doc) && doc.documentElement().tagName() == QLatin1String("ComplexSettings");
    require(configuration.loadProblem().isEmpty() == readable, "a file is refused exactly when unreadable",
        configuration.loadProblem());
    const ComplexSettingsStore &store = ComplexSettingsStore::instance();
    for (int i = 0; i < configuration.names().size() && i < 8; ++i) {
        configuration.select(i);
        const QString section = configuration.current();
        require(configuration.agents().size() == store.externalConnectionCount(section), "a row per computer");
        require(configuration.dd().size() == store.protocolConnectionCount(section, ComplexSettingsStore::kDdProtocol),
            "a row per DD connection");
        // The operator's edits, in memory only: the file is not saved.
        if (edits & 1)
            configuration.appendAgent();
        if (edits & 2)
            configuration.appendDd();
        if (edits & 4)
            configuration.newStation(i);
        configuration.writeNetFolderName(QStringLiteral("Projects"));
        configuration.writeRows();
    }
    if (edits & 8)
        configuration.removeCurrent();
}

void launcherFile(const QByteArray &text, unsigned)
{
    const launcher::LauncherConfig config
        = launcher::parseLauncherConfig(text, "/fuzz/launcher/launcher.xml", "/fuzz/bin");
    QDomDocument doc;
    if (!xmlguard::parse(text, doc)) {
        require(config.modules.empty() && config.providers.empty() && !config.problems.empty(),
            "a broken file loads nothing and says so");
        return;
    }
    // ORVEX reads the same modules from the same document.
    std::set<std::string> listed;
    for (const QDomElement &e : launcherdoc::moduleElements(doc))
        listed.insert(launcherdoc::moduleName(e).toLocal8Bit().toStdString());
    std::set<std::string> loaded;
    for (const launcher::ModuleEntry &m : config.modules) {
        require(!m.name.empty() && m.name != launcherdoc::kRealTimeModule,
            "a loaded module has a name and is no host service");
        require(loaded.insert(m.name).second, "a module is loaded once");
        require(listed.count(m.name) == 1, "a loaded module is one ORVEX lists");
        require(!m.libraryPath.empty(), "a module has a library");
    }
    for (const launcher::ProviderEntry &p : config.providers)
        require(!p.libraryPath.empty(), "a provider has a library");
}

/// How deep elements nest below node.
int depth(const QDomNode &node)
{
    int deepest = 0;
    for (QDomNode c = node.firstChild(); !c.isNull(); c = c.nextSibling())
        if (c.isElement())
            deepest = std::max(deepest, 1 + depth(c));
    return deepest;
}

void sceneFile(const QByteArray &text, unsigned edits)
{
    QDomDocument doc;
    if (!xmlguard::parse(text, doc))
        return;
    scenedoc::prepareForEditing(doc);
    scenedoc::timeOfDay(doc);
    scenedoc::firstText(doc, QStringLiteral("IsWireframeEnabled"));
    scenedoc::environmentEnabledText(doc);
    // The window's edits.
    if (edits & 1)
        scenedoc::setTimeOfDay(doc, int(edits * 7 % 48));
    if (edits & 2)
        scenedoc::setSwitch(doc, QStringLiteral("IsWireframeEnabled"), (edits & 4) ? 2 : 0);
    if (edits & 8)
        scenedoc::setEnvironmentEnabled(doc, (edits & 16) ? 2 : 0);
    for (const QString &name : {QStringLiteral("scene.xml"), QStringLiteral("scene.ic")}) {
        const QByteArray saved = scenedoc::saveBytes(doc, name);
        QDomDocument again;
        QString why;
        if (!xmlguard::parse(saved, again, &why)) {
            // Opening and saving move items into their owners, which can nest a file at the
            // loader's depth limit past it: then nothing opens the saved file again. Known; any
            // other reason is a fault.
            QDomDocument unguarded;
            require(
                unguarded.setContent(saved) && depth(unguarded) > xmlguard::kMaxDepth, "a saved file opens again", why);
            continue;
        }
        tellurn::engine::IcScene scene;
        require(tellurn::engine::parseIcScene(saved, scene, &why), "the engine reads a saved file", why);
    }
}

void engineIc(const QByteArray &text, unsigned)
{
    tellurn::engine::IcScene scene;
    QString why;
    const bool read = tellurn::engine::parseIcScene(text, scene, &why);
    require(read == parses(text), "the engine reads what the loader parses");
    require(read || !why.isEmpty(), "a refused file says why");
    QSet<QString> names;
    for (const tellurn::engine::IcSceneObject &o : scene.objects) {
        require(!o.name.isEmpty() && !names.contains(o.name), "scene objects are named once");
        names.insert(o.name);
    }
}

using Reader = void (*)(const QByteArray &text, unsigned edits);
const Reader kReaders[] = {moduleSettings, icDescription, complexSettings, launcherFile, sceneFile, engineIc};
constexpr unsigned kReaderCount = sizeof kReaders / sizeof kReaders[0];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned pick = uint8_t(data[0] - '0');
    kReaders[pick % kReaderCount](fuzzsupport::bytes(data + 1, size - 1), pick / kReaderCount);
    return 0;
}

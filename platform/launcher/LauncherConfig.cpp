/*
 * Turns the launcher's XML configuration into ordered lists of library paths for modules and
 * providers. Reading and parsing are separate steps: readLauncherConfig fetches the bytes under a
 * size limit, and parseLauncherConfig works on text alone. Failures do not throw or stop the
 * caller; they become lines in problems, beside whatever entries could still be used. Paths come
 * out already resolved, either against the program's folder or against that of the configuration
 * file.
 */
#include "platform/launcher/LauncherConfig.h"

#include "common/GuardedXml.h"
#include "contracts/LauncherDocument.h"
#include "platform/launcher/LibraryLoader.h"

#include <QDomDocument>
#include <QDomNamedNodeMap>

#include <fstream>
#include <iterator>
#include <set>

namespace launcher {
namespace {

std::string local8(const QString &s)
{
    return s.toLocal8Bit().toStdString();
}

std::string folderOf(const std::string &path)
{
    // Splits at the last separator of either kind: "conf/run.xml" gives "conf". A bare file name
    // gives an empty string, which resolvePath takes as "leave the path as it is".
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

/// Reads the file without Qt's I/O objects: the launcher's main thread must not become Qt's
/// main thread before ORVEX creates its application on its GUI thread.
bool readBounded(const std::string &path, QByteArray &out, std::string &problem)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "cannot open the configuration file " + path;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure, so a negative size must be refused before it reaches resize.
    if (size < 0 || size > xmlguard::kMaxFileBytes) {
        problem = "configuration file too large: " + path;
        return false;
    }
    in.seekg(0, std::ios::beg);
    out.resize(int(size));
    in.read(out.data(), size);
    if (in.gcount() != size) {
        problem = "cannot read the configuration file " + path;
        return false;
    }
    return true;
}

} // namespace

LauncherConfig readLauncherConfig(const std::string &configPath, const std::string &programDir)
{
    QByteArray bytes;
    std::string problem;
    if (!readBounded(configPath, bytes, problem)) {
        LauncherConfig config;
        config.problems.push_back(problem);
        return config;
    }
    return parseLauncherConfig(bytes, configPath, programDir);
}

LauncherConfig parseLauncherConfig(const QByteArray &text, const std::string &configPath, const std::string &programDir)
{
    LauncherConfig config;
    QDomDocument doc;
    QString why;
    if (!xmlguard::parse(text, doc, &why)) {
        config.problems.push_back("malformed configuration file " + configPath + ": " + local8(why));
        return config;
    }
    const std::string configDir = folderOf(configPath);

    std::set<std::string> seen;
    for (const QDomElement &e : launcherdoc::moduleElements(doc)) {
        const std::string name = local8(launcherdoc::moduleName(e));
        if (name.empty() || name == launcherdoc::kRealTimeModule)
            continue;
        // The first entry wins, and a repeat is dropped together with its Library attribute: A, B,
        // A loads A and B and adds one problem line.
        if (!seen.insert(name).second) {
            config.problems.push_back("module " + name + " is listed more than once; loaded once");
            continue;
        }
        // Even a bare Library value is a path against the configuration's folder here, unlike for
        // a Provider below.
        const QString library = e.attribute(QStringLiteral("Library"));
        config.modules.push_back(ModuleEntry{
            name, library.isEmpty() ? resolvePath(programDir, libraryFileName(name))
                                    : resolvePath(configDir, local8(library))});
    }

    const QDomElement root = doc.documentElement();
    for (QDomElement p = root.firstChildElement(QStringLiteral("Provider")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("Provider"))) {
        const std::string library = local8(p.attribute(QStringLiteral("Library")));
        if (library.empty()) {
            config.problems.push_back("a Provider element without a Library attribute is ignored");
            continue;
        }
        ProviderEntry provider;
        // A separator decides the meaning: on Linux "render" becomes librender.so in programDir,
        // while "./render.so" is taken from the configuration's folder.
        const bool isPath = library.find_first_of("/\\") != std::string::npos;
        provider.libraryPath = isPath ? resolvePath(configDir, library)
                                      : resolvePath(programDir, libraryFileName(library));
        // QDomNamedNodeMap promises no order, so users of these pairs must look them up by name.
        const QDomNamedNodeMap attributes = p.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr a = attributes.item(i).toAttr();
            provider.attributes.emplace_back(local8(a.name()), local8(a.value()));
        }
        config.providers.push_back(std::move(provider));
    }
    return config;
}

} // namespace launcher

#pragma once
// The launcher's configuration file: which modules to load (the "ModuleName" of every top-level
// "Load" element and of its child elements, in document order; "RealTime" is the host's own
// service) and which provider libraries serve interfaces by class id ("Provider" elements).

#include <string>
#include <utility>
#include <vector>

class QByteArray;

namespace launcher {

struct ModuleEntry {
    std::string name;
    std::string libraryPath;
};

struct ProviderEntry {
    std::string libraryPath;
    std::vector<std::pair<std::string, std::string>> attributes; ///< every attribute, Library included
};

struct LauncherConfig {
    std::vector<ModuleEntry> modules;
    std::vector<ProviderEntry> providers;
    std::vector<std::string> problems; ///< what was wrong with the file, one line each
};

/// Reads the file at configPath. Module libraries are libraryFileName(ModuleName) in programDir unless a
/// "Library" attribute names another path (relative paths against the file's folder). A missing
/// or malformed file gives an empty configuration and a problem line.
LauncherConfig readLauncherConfig(const std::string &configPath, const std::string &programDir);
/// The same from the file's text; configPath names it in the problems and anchors relative paths.
LauncherConfig parseLauncherConfig(const QByteArray &text, const std::string &configPath, const std::string &programDir);

} // namespace launcher

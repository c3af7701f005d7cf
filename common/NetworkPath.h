#pragma once
// Network folders are written "//host/share/rest". Windows opens such a path as the share itself
// (the UNC path \\host\share\rest); elsewhere the shares are mounted under one root folder
// (<root>/host/share/rest) and the path is mapped there. A root named on Windows (a folder where
// the shares are mirrored) maps there too. Every piece of code that opens a "//" path goes through
// resolve(); the system's own calls take its result through winnames::nativeLongPath().

#include <QString>

namespace netpath {

/// Environment variable that names the root folder of the mounted shares.
constexpr const char *kRootVariable = "ORVEX_SHARES_ROOT";
/// Root used when neither the variable nor setShareRoot() names one (none on Windows).
constexpr const char *kDefaultRoot = "/mnt";

/// True for "//host/..." and "\\host\..." texts.
bool isNetworkPath(const QString &path);

/// The root in use: setShareRoot()'s value, else the environment variable, else kDefaultRoot.
QString shareRoot();
/// Sets the root (from the module settings); an empty text returns to the environment/default.
void setShareRoot(const QString &root);

/// The local path to open for `path`. Not a network path: returned unchanged. Else "." and ".."
/// are folded and the path is <root>/host/share/rest, or, without a root (Windows), the share's own
/// "//host/share/rest" (separators as "/", which Qt opens as the UNC path). A path without a host
/// or a share, or one whose ".." parts would leave the share, gives an empty text, which every
/// file call refuses.
QString resolve(const QString &path);

/// The UNC text of a network path: "\\host\share\rest" for "//host/share/rest" (as written,
/// nothing folded); empty for a text that is no network path.
QString uncPath(const QString &path);

/// The network folder a network path lies in: "//host/share" of "//host/share/rest" (separators
/// as "/"); empty for a text without a host and a share. That folder is a mounted share (or the
/// share itself on Windows): it is never created, only looked for.
QString shareOf(const QString &path);

} // namespace netpath

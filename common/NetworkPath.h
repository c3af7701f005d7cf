#pragma once
// Network folders are written "//host/share/rest". Windows opens such a path as it is; elsewhere the
// shares are mounted under one root folder (<root>/host/share/rest) and the path is mapped there.
// Every piece of code that opens a "//" path goes through resolve().

#include <QString>

namespace netpath {

/// Environment variable that names the root folder of the mounted shares.
constexpr const char *kRootVariable = "ORVEX_SHARES_ROOT";
/// Root used when neither the variable nor setShareRoot() names one.
constexpr const char *kDefaultRoot = "/mnt";

/// True for "//host/..." and "\\host\..." texts.
bool isNetworkPath(const QString &path);

/// The root in use: setShareRoot()'s value, else the environment variable, else kDefaultRoot.
QString shareRoot();
/// Sets the root (from the module settings); an empty text returns to the environment/default.
void setShareRoot(const QString &root);

/// The local path to open for `path`. Not a network path: returned unchanged. On Windows: returned
/// unchanged. Elsewhere: <root>/host/share/rest with "." and ".." folded; a path without a host or a
/// share, or one whose ".." parts would leave the root, gives an empty text, which every file call
/// refuses.
QString resolve(const QString &path);

/// The network folder a network path lies in: "//host/share" of "//host/share/rest" (separators
/// as "/"); empty for a text without a host and a share. That folder is a mounted share (or the
/// share itself on Windows): it is never created, only looked for.
QString shareOf(const QString &path);

} // namespace netpath

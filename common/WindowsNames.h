#pragma once
// The names and paths Windows refuses, in one place. The synchronisation applies the rules on every
// platform (its copies land on Windows shares, also when they are sent from Linux); the archive
// writer and the campaign results apply them where the files are written locally, which is where
// Windows is the local system (`localRulesApply()`).

#include <QString>
#include <QStringList>

namespace winnames {

enum class Refusal {
    None,
    Empty,              // "" (two separators in a row)
    ReservedCharacter,  // one of : * ? < > | " (and \ inside a name)
    ControlCharacter,   // a character below 32
    TrailingDotOrSpace, // "name." or "name "
    ReservedDeviceName, // CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension
    TooLong,            // more than 255 characters in one name
};

struct NameCheck {
    Refusal refusal = Refusal::None;
    QChar character; // the refused character, for ReservedCharacter and ControlCharacter
    bool ok() const { return refusal == Refusal::None; }
};

/// Whether Windows takes `name` (one file or folder name, no separators) and, if not, why.
NameCheck checkName(const QString &name);

/// The first refused name of a relative path ("/" or "\" between names) and why; an empty
/// `name` with an ok() check when every name is taken. "." and ".." are left to the caller.
struct PathCheck {
    QString name;
    NameCheck check;
    bool ok() const { return check.ok(); }
};
PathCheck checkRelativePath(const QString &relativePath);

/// Why Windows refuses the name, as the operator reads it (translated).
QString reasonText(const NameCheck &check);
/// "Имя «name» недопустимо в Windows: reason" (translated), for the journal and the operator.
QString refusalText(const PathCheck &check);

/// `name` made acceptable: refused characters and control characters become "_", trailing dots
/// and spaces become "_", a device name gets "_" in front, an empty name becomes "_", a name over
/// 255 characters is cut. A name Windows takes comes back unchanged.
QString safeName(const QString &name);

/// Two texts that Windows takes for the same name (letter case ignored).
bool sameIgnoringCase(const QString &a, const QString &b);
/// The key under which names that differ only in letter case meet.
QString caseKey(const QString &path);

/// Paths of this many characters or more need the long-path form for the plain Windows calls
/// (MAX_PATH, 260 with its terminating NUL; folders: 248, which leaves room for an 8.3 name).
constexpr int kMaxPath = 260;
constexpr int kMaxFolderPath = 248;

/// The Windows text of an absolute path for the system's own calls: backslashes, and for a path
/// that would reach the limit the "\\?\" form ("\\?\C:\..." or "\\?\UNC\host\share\..."). The
/// long form skips the system's folding, so "." and ".." are folded here first.
QString nativeLongPath(const QString &absolutePath);

/// True where the local file system is Windows' (the archives and results are written there).
bool localRulesApply();

} // namespace winnames

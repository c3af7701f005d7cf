/*
 * Checks names and paths against the Windows naming rules, and builds replacement names,
 * comparison keys and long paths. checkRelativePath() hands the parts to checkName() and keeps the
 * first refusal with its name, which refusalText() and reasonText() turn into the operator's text.
 * It all works on text without touching the disk or keeping state, and the rules are the same on
 * every platform; localRulesApply() only tells whether this build is for Windows.
 */
#include "common/WindowsNames.h"

#include <QCoreApplication>
#include <QDir>

namespace winnames {
namespace {

// Compared with QString::size(), which counts UTF-16 units: a character outside the basic plane
// counts as two.
constexpr int kMaxName = 255;

bool isDeviceName(const QString &name)
{
    // The system takes the part before the first dot, with trailing spaces dropped: "con.txt" and
    // "NUL .log" are devices as well. COM and LPT with the superscript digits count too.
    QString stem = name.left(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    stem = stem.toUpper();
    static const char *const plain[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char *device : plain) {
        if (stem == QLatin1String(device))
            return true;
    }
    // Exactly four characters, so "com1.txt" is a device but "COM0" and "COM10" are not.
    if (stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))) {
        const QChar digit = stem.at(3);
        return (digit >= QLatin1Char('1') && digit <= QLatin1Char('9')) || digit == QChar(0x00B9)
            || digit == QChar(0x00B2) || digit == QChar(0x00B3);
    }
    return false;
}

bool isReservedCharacter(QChar c)
{
    switch (c.unicode()) {
    case ':': case '*': case '?': case '<': case '>': case '|': case '"': case '\\': case '/':
        return true;
    default:
        return false;
    }
}

} // namespace

NameCheck checkName(const QString &name)
{
    NameCheck check;
    if (name.isEmpty()) {
        check.refusal = Refusal::Empty;
        return check;
    }
    for (const QChar c : name) {
        if (c.unicode() < 32) {
            check.refusal = Refusal::ControlCharacter;
            check.character = c;
            return check;
        }
        if (isReservedCharacter(c)) {
            check.refusal = Refusal::ReservedCharacter;
            check.character = c;
            return check;
        }
    }
    // Must come before the next test, which would refuse both for their trailing dot.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return check; // folder references, not names
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        check.refusal = Refusal::TrailingDotOrSpace;
    else if (isDeviceName(name))
        check.refusal = Refusal::ReservedDeviceName;
    else if (name.size() > kMaxName)
        check.refusal = Refusal::TooLong;
    return check;
}

PathCheck checkRelativePath(const QString &relativePath)
{
    QString path = relativePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A leading or a trailing separator belongs to the joint with the folder around it.
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    PathCheck out;
    // Only one separator was taken off each end, so "a//b" and "//a" still yield an empty part and
    // are refused, as is an empty path.
    const QStringList names = path.split(QLatin1Char('/'));
    for (const QString &name : names) {
        const NameCheck check = checkName(name);
        if (!check.ok()) {
            out.name = name;
            out.check = check;
            return out;
        }
    }
    return out;
}

QString reasonText(const NameCheck &check)
{
    switch (check.refusal) {
    case Refusal::None:
        return QString();
    case Refusal::Empty:
        return QCoreApplication::translate("WindowsNames", "пустое имя");
    case Refusal::ReservedCharacter:
        return QCoreApplication::translate("WindowsNames", "символ «%1» в имени не допускается").arg(check.character);
    case Refusal::ControlCharacter:
        // Given as a number, since the character itself cannot be shown: a tab gives 9.
        return QCoreApplication::translate("WindowsNames", "управляющий символ с кодом %1 в имени")
            .arg(check.character.unicode());
    case Refusal::TrailingDotOrSpace:
        return QCoreApplication::translate("WindowsNames", "имя оканчивается точкой или пробелом");
    case Refusal::ReservedDeviceName:
        return QCoreApplication::translate("WindowsNames", "имя зарезервировано для устройства");
    case Refusal::TooLong:
        return QCoreApplication::translate("WindowsNames", "имя длиннее 255 символов");
    }
    return QString();
}

QString refusalText(const PathCheck &check)
{
    QString shown = check.name;
    // A control character would break the journal's line.
    for (QChar &c : shown) {
        if (c.unicode() < 32)
            c = QChar(0xFFFD);
    }
    // Both values go into one arg() call: with two calls in a row, a "%2" inside the name would be
    // filled in by the second.
    return QCoreApplication::translate("WindowsNames", "Имя «%1» недопустимо в Windows: %2").arg(shown, reasonText(check.check));
}

// Different names can end up the same ("a:b" and "a?b" both give "a_b"), so a caller that needs
// distinct names must check for that.
QString safeName(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("_");
    QString out = name;
    for (QChar &c : out) {
        if (c.unicode() < 32 || isReservedCharacter(c))
            c = QLatin1Char('_');
    }
    // Cut before the trailing characters are replaced, because the cut can leave a dot or a space
    // at the end.
    if (out.size() > kMaxName)
        out.truncate(kMaxName);
    for (int i = out.size() - 1; i >= 0 && (out.at(i) == QLatin1Char('.') || out.at(i) == QLatin1Char(' ')); --i)
        out[i] = QLatin1Char('_');
    // "con.txt" becomes "_con.txt", which is no device; the prefix can make 256 characters, hence
    // the last cut.
    if (isDeviceName(out))
        out.prepend(QLatin1Char('_'));
    return out.left(kMaxName);
}

bool sameIgnoringCase(const QString &a, const QString &b)
{
    return caseKey(a) == caseKey(b);
}

QString caseKey(const QString &path)
{
    // Only case and separators are evened out: "Data\a.txt" and "data/A.TXT" match, "a//b" and
    // "a/b" do not.
    QString key = path.toUpper();
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key;
}

QString nativeLongPath(const QString &absolutePath)
{
    // Spelled out rather than QDir::toNativeSeparators(): the text is Windows' on every platform.
    const auto backslashed = [](QString text) { return text.replace(QLatin1Char('/'), QLatin1Char('\\')); };
    QString path = absolutePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1String("//?/")) || path.startsWith(QLatin1String("//./")))
        return backslashed(path);
    const bool unc = path.startsWith(QLatin1String("//"));
    // Folded here because Windows takes a "\\?\" path literally, without resolving ".." or "/".
    // The leading "//" is set aside, as cleanPath() may reduce it to one slash.
    const QString folded = QDir::cleanPath(unc ? path.mid(2) : path);
    if (unc) {
        const QString native = QLatin1String("\\\\") + backslashed(folded);
        // mid(2) drops the two leading backslashes: "\\host\share\x" becomes
        // "\\?\UNC\host\share\x". The length is measured without the prefix.
        return native.size() < kMaxFolderPath ? native : QLatin1String("\\\\?\\UNC\\") + native.mid(2);
    }
    const QString native = backslashed(folded);
    return native.size() < kMaxFolderPath ? native : QLatin1String("\\\\?\\") + native;
}

bool localRulesApply()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

} // namespace winnames

/*
 * Loads settings from an XML file into plain members and writes single values back. read() and
 * readText() parse a document and hand it to take(), which resets the object and picks up the
 * root's known children. The save methods change the member first, then have rewriteFile() parse
 * the file afresh, edit that document and replace the file, so elements unknown to this class
 * survive a save. A failed write therefore leaves the new value in memory only. Bad numbers from
 * the file are mostly journalled and replaced by a default, whereas saveInitSk() refuses them.
 */
#include "config/ModuleSettings.h"

#include "common/AtomicWrite.h"
#include "common/GuardedXml.h"
#include "common/Journal.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <functional>

namespace {

// Element names shared by take() and the save methods, so that reading and writing cannot drift
// apart. The comparison is case-sensitive.
const QString kSettingsConfName = QStringLiteral("SettingsConfName");
const QString kSettingsConfDir = QStringLiteral("SettingsConfDir");
const QString kRlsPort = QStringLiteral("RLSport");
const QString kLanguage = QStringLiteral("Language");
const QString kInitCondDir = QStringLiteral("InitCondDir");
const QString kProjectDir = QStringLiteral("ProjectDir");
const QString kComplexSection = QStringLiteral("ComplexSection");
const QString kVistorExe = QStringLiteral("VistorExe");
const QString kVistorExeName = QStringLiteral("VistorExeName");
const QString kTimeManager = QStringLiteral("TimeManager");
const QString kInitSk = QStringLiteral("Init_SK");
const QString kLoadTimeout = QStringLiteral("LoadTimeout");

/// A number of "Init_SK": absent or empty reads as 0; anything else must be a finite number
/// (the C locale's "nan", "inf" and overflowing "1e999" are not), else a journal line and 0.
double parseNumber(const QString &text, const QString &what)
{
    if (text.trimmed().isEmpty())
        return 0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok && std::isfinite(value))
        return value;
    journal::error(QStringLiteral("ORVEX.conf: значение %1 \"%2\" не является конечным числом, взято 0")
                       .arg(what, text));
    return 0;
}

// A missing element arrives here as a null one, whose attributes read as empty text, so the point
// becomes 0, 0, 0 without a journal line. A bad x of "TP" is journalled as "Init_SK/TP/x".
C1_MTM::Point parsePoint(const QDomElement &element)
{
    const QString tag = element.tagName();
    const auto coordinate = [&](const char *name) {
        const QString attribute = QLatin1String(name);
        return parseNumber(element.attribute(attribute), QStringLiteral("Init_SK/%1/%2").arg(tag, attribute));
    };
    return C1_MTM::Point{coordinate("x"), coordinate("y"), coordinate("z")};
}

/// The shortest text that reads back as the same double: full precision without noise digits, so
/// the radians stored give back the degrees the operator typed.
QString numberText(double v)
{
    // 0.1 is written as "0.1", not "0.10000000000000001".
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QDomElement pointElement(QDomDocument &doc, const QString &tag, const C1_MTM::Point &p)
{
    QDomElement e = doc.createElement(tag);
    e.setAttribute(QStringLiteral("x"), numberText(p.x));
    e.setAttribute(QStringLiteral("y"), numberText(p.y));
    e.setAttribute(QStringLiteral("z"), numberText(p.z));
    return e;
}

QDomElement textElement(QDomDocument &doc, const QString &tag, const QString &text)
{
    QDomElement e = doc.createElement(tag);
    e.appendChild(doc.createTextNode(text));
    return e;
}

/// Parses the file, lets change() edit the document and puts the result in place atomically. A
/// missing or unparsable file is left untouched: rewriting it from an empty document would wipe
/// the operator's settings.
SettingsWrite rewriteFile(const QString &path, int indent, const std::function<void(QDomDocument &)> &change)
{
    // ok starts as false, so every early return below is a failure and needs only its reason.
    SettingsWrite result;
    if (!QFileInfo::exists(path)) {
        result.reason = ModuleSettings::tr("файл %1 не найден").arg(QFileInfo(path).absoluteFilePath());
        return result;
    }
    QDomDocument doc;
    QString error;
    if (!xmlguard::load(path, doc, &error) || doc.documentElement().isNull()) {
        result.reason = ModuleSettings::tr("файл %1 не читается: %2").arg(QFileInfo(path).absoluteFilePath(), error);
        return result;
    }
    // The edit touches only the parsed copy; the file itself changes in the replacement that
    // follows. change() is called before this function returns, so callers may capture their
    // locals by reference.
    change(doc);
    if (!atomicwrite::replaceFile(path, doc.toByteArray(indent), &error)) {
        result.reason = ModuleSettings::tr("файл %1 не записывается: %2").arg(QFileInfo(path).absoluteFilePath(), error);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

ModuleSettings::ModuleSettings(const QString &filePath) : m_filePath(filePath) {}

bool ModuleSettings::read(QDomDocument *launcherDocument)
{
    QDomDocument doc;
    const bool ok = xmlguard::load(m_filePath, doc);
    // Runs after a failed load too, so that values from an earlier read do not outlive a file that
    // has gone missing or broken.
    take(doc);
    if (launcherDocument) {
        // Cleared first, so an empty settingsConfName does not leave an earlier document in place.
        // The result of this second load is not reported: ok speaks for m_filePath alone.
        launcherDocument->clear();
        if (!settingsConfName.isEmpty())
            xmlguard::load(settingsConfName, *launcherDocument);
    }
    return ok;
}

bool ModuleSettings::readText(const QByteArray &text)
{
    QDomDocument doc;
    const bool ok = xmlguard::parse(text, doc);
    take(doc);
    return ok;
}

// The reset assigns a newly built object, so a field added later is covered by its own
// initialiser; only the path is carried over.
void ModuleSettings::take(const QDomDocument &doc)
{
    *this = ModuleSettings(m_filePath);
    const QDomElement root = doc.documentElement();
    // Only direct children of the root count, and unknown tags are skipped. When a tag occurs
    // twice, the later one wins.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        const QString text = e.text();
        if (tag == kSettingsConfName)
            settingsConfName = text;
        else if (tag == kSettingsConfDir)
            settingsConfDir = text;
        else if (tag == kRlsPort)
            rlsPort = text.toUShort(); // out of range or no number: 0
        else if (tag == kLanguage)
            language = text;
        else if (tag == kInitCondDir)
            initCondDir = text;
        else if (tag == kProjectDir)
            projectDir = text;
        else if (tag == kComplexSection)
            complexSection = text;
        else if (tag == kVistorExe)
            vistorExe = text + QLatin1Char('\\');
        else if (tag == kVistorExeName)
            vistorExeName = text;
        else if (tag == kTimeManager)
            timeManager = text == QLatin1String("True");
        else if (tag == kInitSk)
            initSk = parseInitSk(e);
        else if (tag == kLoadTimeout)
            loadTimeoutSeconds = parseLoadTimeout(text);
    }
}

C1_MTM::Init_SK ModuleSettings::parseInitSk(const QDomElement &element)
{
    C1_MTM::Init_SK r{};
    r.TSt = parsePoint(element.firstChildElement(QStringLiteral("TSt")));
    r.TP = parsePoint(element.firstChildElement(QStringLiteral("TP")));
    r.Pel = parseNumber(element.firstChildElement(QStringLiteral("Pel")).text(), QStringLiteral("Init_SK/Pel"));
    // The flag is a yes/no: a wider number would be cut to 8 bits and sent as something else.
    const QString flag = element.firstChildElement(QStringLiteral("flag_Pel")).text();
    bool ok = false;
    const uint value = flag.trimmed().toUInt(&ok);
    // Tested before ok because toUInt() also fails on empty text, and an absent flag is no error
    // worth a journal line.
    if (flag.trimmed().isEmpty()) {
        r.flag_Pel = 0;
    } else if (ok && value <= 1) {
        r.flag_Pel = static_cast<uint8_t>(value);
    } else {
        journal::error(QStringLiteral("ORVEX.conf: значение Init_SK/flag_Pel \"%1\" не 0 и не 1, взято 0").arg(flag));
        r.flag_Pel = 0;
    }
    return r;
}

// Applies the limits of parseInitSk(), but reports the first bad value instead of replacing it
// with 0.
QString ModuleSettings::invalidInitSk(const C1_MTM::Init_SK &record)
{
    const double values[] = {record.TSt.x, record.TSt.y, record.TSt.z, record.TP.x, record.TP.y, record.TP.z, record.Pel};
    for (double v : values) {
        if (!std::isfinite(v))
            return tr("значение %1 не является конечным числом").arg(QString::number(v));
    }
    if (record.flag_Pel > 1)
        return tr("флаг пеленга %1 не 0 и не 1").arg(unsigned(record.flag_Pel));
    return QString();
}

double ModuleSettings::parseLoadTimeout(const QString &text)
{
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    // Both limits are included: "1" and "86400" are taken, "0.5" gives 60. take() calls this only
    // for an element that exists, so an absent one keeps the default silently while an empty one
    // is journalled.
    if (ok && std::isfinite(seconds) && seconds >= kMinLoadTimeoutSeconds && seconds <= kMaxLoadTimeoutSeconds)
        return seconds;
    journal::error(QStringLiteral("ORVEX.conf: значение LoadTimeout \"%1\" вне [%2, %3] с, взято %4 с")
                       .arg(text, QString::number(kMinLoadTimeoutSeconds), QString::number(kMaxLoadTimeoutSeconds),
                            QString::number(kDefaultLoadTimeoutSeconds)));
    return kDefaultLoadTimeoutSeconds;
}

// A stored "C:\Vis" is held as "C:\Vis\", becomes "C:/Vis/", loses the slash and is joined as
// "C:/Vis/" plus the name. An empty element is held as a lone backslash, which strips down to
// nothing and leaves the bare name, as an absent one does.
QString ModuleSettings::vistorProgramPath() const
{
    QString dir = vistorExe;
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    if (dir.isEmpty())
        return vistorExeName;
    return dir + QLatin1Char('/') + vistorExeName;
}

// Edits every root child with this tag. With replaceNode, an element that was empty gains a text
// node; without it, setNodeValue() on the null first child does nothing. If the tag is absent the
// file is still rewritten, and the result can be ok.
SettingsWrite ModuleSettings::rewriteText(const QString &tag, const QString &value, bool replaceNode)
{
    return rewriteFile(m_filePath, 2, [&](QDomDocument &doc) {
        const QDomElement root = doc.documentElement();
        for (QDomElement e = root.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag)) {
            if (replaceNode) {
                e.removeChild(e.firstChild());
                e.appendChild(doc.createTextNode(value));
            } else {
                // Only an existing text changes: an element without text stays empty.
                e.firstChild().setNodeValue(value);
            }
        }
    });
}

SettingsWrite ModuleSettings::saveLanguage(const QString &code)
{
    language = code;
    return rewriteText(kLanguage, code, false);
}

SettingsWrite ModuleSettings::saveProjectDir(const QString &dir)
{
    projectDir = dir;
    // An empty element stands for no project, so the first choice has no text node to change and
    // needs one made.
    return rewriteText(kProjectDir, dir, true);
}

SettingsWrite ModuleSettings::saveComplexSection(const QString &section)
{
    complexSection = section;
    return rewriteText(kComplexSection, section, true);
}

SettingsWrite ModuleSettings::saveInitSk(const C1_MTM::Init_SK &record)
{
    // Checked before the member and the file are touched, so a refused record leaves both as they
    // were.
    const QString invalid = invalidInitSk(record);
    if (!invalid.isEmpty()) {
        journal::error(QStringLiteral("Init_SK не сохранён и не отправляется: ") + invalid);
        return SettingsWrite{false, invalid};
    }
    initSk = record;
    return rewriteFile(m_filePath, 1, [&](QDomDocument &doc) {
        QDomElement root = doc.documentElement();
        // Only the removal depends on an old element: unlike rewriteText(), this adds the element
        // to a file that lacks it.
        const QDomElement old = root.firstChildElement(kInitSk);
        if (!old.isNull())
            root.removeChild(old);
        QDomElement e = doc.createElement(kInitSk);
        e.appendChild(pointElement(doc, QStringLiteral("TSt"), record.TSt));
        e.appendChild(pointElement(doc, QStringLiteral("TP"), record.TP));
        e.appendChild(textElement(doc, QStringLiteral("Pel"), numberText(record.Pel)));
        e.appendChild(textElement(doc, QStringLiteral("flag_Pel"), QString::number(unsigned(record.flag_Pel))));
        // Placed last, it is also the one take() ends up with should another "Init_SK" remain,
        // since later duplicates win there.
        root.appendChild(e);
    });
}

qint64 ModuleSettings::archiveFreeSpaceBytes(const QString &filePath)
{
    // Read on its own: Plotter's archive follows it too, without ORVEX's other settings.
    QDomDocument doc;
    if (!xmlguard::load(filePath, doc))
        return 0;
    const QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("ArchiveFreeSpaceMB"));
    if (e.isNull())
        return 0;
    bool ok = false;
    const qint64 mb = e.text().trimmed().toLongLong(&ok);
    // The range is checked before multiplying, so the product cannot overflow: the maximum of 2^30
    // MB gives 2^50 bytes. 500 gives 524288000; "1.5", 0 and empty text are journalled.
    if (ok && mb > 0 && mb <= kMaxArchiveFreeSpaceMB)
        return mb * 1024 * 1024;
    journal::error(QStringLiteral("ORVEX.conf: значение ArchiveFreeSpaceMB \"%1\" вне 1…%2 МБ, взят порог по умолчанию")
                       .arg(e.text())
                       .arg(kMaxArchiveFreeSpaceMB));
    return 0;
}

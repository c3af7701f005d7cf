#include "config/ModuleSettings.h"

#include "common/AtomicWrite.h"
#include "common/GuardedXml.h"

#include <QLocale>

#include <functional>

namespace {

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

C1_MTM::Point parsePoint(const QDomElement &element)
{
    // QString::toDouble reads with the C locale and yields 0 for text that is no number.
    return C1_MTM::Point{element.attribute(QStringLiteral("x")).toDouble(),
                         element.attribute(QStringLiteral("y")).toDouble(),
                         element.attribute(QStringLiteral("z")).toDouble()};
}

QDomElement pointElement(QDomDocument &doc, const QString &tag, const C1_MTM::Point &p)
{
    // The shortest text that reads back as the same double: full precision without noise digits.
    const auto text = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    QDomElement e = doc.createElement(tag);
    e.setAttribute(QStringLiteral("x"), text(p.x));
    e.setAttribute(QStringLiteral("y"), text(p.y));
    e.setAttribute(QStringLiteral("z"), text(p.z));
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
bool rewriteFile(const QString &path, int indent, const std::function<void(QDomDocument &)> &change)
{
    QDomDocument doc;
    if (!xmlguard::load(path, doc) || doc.documentElement().isNull())
        return false;
    change(doc);
    return atomicwrite::replaceFile(path, doc.toByteArray(indent));
}

} // namespace

ModuleSettings::ModuleSettings(const QString &filePath) : m_filePath(filePath) {}

bool ModuleSettings::read(QDomDocument *launcherDocument)
{
    const QString path = m_filePath;
    *this = ModuleSettings(path);

    QDomDocument doc;
    const bool ok = xmlguard::load(m_filePath, doc);
    const QDomElement root = doc.documentElement();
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
    }

    if (launcherDocument) {
        launcherDocument->clear();
        if (!settingsConfName.isEmpty())
            xmlguard::load(settingsConfName, *launcherDocument);
    }
    return ok;
}

C1_MTM::Init_SK ModuleSettings::parseInitSk(const QDomElement &element)
{
    C1_MTM::Init_SK r{};
    r.TSt = parsePoint(element.firstChildElement(QStringLiteral("TSt")));
    r.TP = parsePoint(element.firstChildElement(QStringLiteral("TP")));
    r.Pel = element.firstChildElement(QStringLiteral("Pel")).text().toDouble();
    r.flag_Pel = static_cast<uint8_t>(element.firstChildElement(QStringLiteral("flag_Pel")).text().toUInt());
    return r;
}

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

bool ModuleSettings::rewriteText(const QString &tag, const QString &value, bool replaceNode)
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

bool ModuleSettings::saveLanguage(const QString &code)
{
    language = code;
    return rewriteText(kLanguage, code, false);
}

bool ModuleSettings::saveProjectDir(const QString &dir)
{
    projectDir = dir;
    return rewriteText(kProjectDir, dir, true);
}

bool ModuleSettings::saveComplexSection(const QString &section)
{
    complexSection = section;
    return rewriteText(kComplexSection, section, true);
}

bool ModuleSettings::saveInitSk(const C1_MTM::Init_SK &record)
{
    initSk = record;
    return rewriteFile(m_filePath, 1, [&](QDomDocument &doc) {
        QDomElement root = doc.documentElement();
        const QDomElement old = root.firstChildElement(kInitSk);
        if (!old.isNull())
            root.removeChild(old);
        QDomElement e = doc.createElement(kInitSk);
        e.appendChild(pointElement(doc, QStringLiteral("TSt"), record.TSt));
        e.appendChild(pointElement(doc, QStringLiteral("TP"), record.TP));
        e.appendChild(textElement(doc, QStringLiteral("Pel"), QString::number(record.Pel, 'g', 6)));
        e.appendChild(textElement(doc, QStringLiteral("flag_Pel"), QString::number(unsigned(record.flag_Pel))));
        root.appendChild(e);
    });
}

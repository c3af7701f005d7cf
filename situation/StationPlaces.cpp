/*
 * Keeps station positions and ranges in an XML file, grouped by configuration name. Loading checks
 * every station and accepts the file as a whole or not at all; saving writes all sections back, so
 * a file should be loaded before it is changed and saved, or the other configurations in it are
 * lost. Lookups and changes work on the sections in memory and touch no file.
 */
#include "situation/StationPlaces.h"

#include "common/AtomicWrite.h"
#include "common/GuardedXml.h"
#include "situation/SituationTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace situation {

namespace {

const QString kRoot = QStringLiteral("SituationStations");
const QString kConfiguration = QStringLiteral("Configuration");
const QString kStation = QStringLiteral("Station");

/// A finite number from the attribute, or false.
bool number(const QDomElement &e, const QString &name, double &value)
{
    bool ok = false;
    value = e.attribute(name).toDouble(&ok);
    return ok && std::isfinite(value);
}

QString numberText(double v)
{
    // The shortest text that reads back as the same double.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString StationPlaces::pathBeside(const QString &complexSettingsPath)
{
    // Only the directory of the given path is used; a relative path is resolved against the
    // current directory.
    return QFileInfo(complexSettingsPath).absoluteDir().filePath(QStringLiteral("SituationStations.xml"));
}

bool StationPlaces::load(const QString &path)
{
    m_sections.clear();
    m_error.clear();
    // No file means that nothing has been placed yet, so the list stays empty and no error is set.
    if (!QFileInfo::exists(path))
        return true;
    QDomDocument doc;
    QString why;
    if (!xmlguard::load(path, doc, &why)) {
        m_error = QCoreApplication::translate("situation", "Файл расстановки станций %1 не прочитан: %2").arg(QDir::toNativeSeparators(path), why);
        return false;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != kRoot) {
        m_error = QCoreApplication::translate("situation", "Файл расстановки станций %1 не прочитан: корневой элемент %2 вместо %3")
                      .arg(QDir::toNativeSeparators(path), root.tagName(), kRoot);
        return false;
    }
    // Sections are gathered apart from m_sections, so an error halfway through leaves the object
    // empty instead of partly filled.
    QVector<Section> sections;
    for (QDomElement c = root.firstChildElement(kConfiguration); !c.isNull(); c = c.nextSiblingElement(kConfiguration)) {
        Section section;
        section.configuration = c.attribute(QStringLiteral("name"));
        for (QDomElement s = c.firstChildElement(kStation); !s.isNull(); s = s.nextSiblingElement(kStation)) {
            StationPlace p;
            p.name = s.attribute(QStringLiteral("name"));
            p.address = s.attribute(QStringLiteral("address"));
            double height = 0;
            // Height is optional and counts as 0 when absent, but a height that is present and not
            // a number still refuses the file.
            const bool heightOk = !s.hasAttribute(QStringLiteral("height")) || number(s, QStringLiteral("height"), height);
            p.position.heightM = height;
            // The three numbers are parsed before their ranges are compared. Longitude may run to
            // 360 either way, so both 270 and -90 pass; a range of 0 is accepted, a negative one
            // is not.
            if (!number(s, QStringLiteral("latitude"), p.position.latitudeDeg)
                || !number(s, QStringLiteral("longitude"), p.position.longitudeDeg)
                || !number(s, QStringLiteral("range"), p.rangeM) || !heightOk || std::abs(p.position.latitudeDeg) > 90
                || std::abs(p.position.longitudeDeg) > 360 || p.rangeM < 0) {
                m_error = QCoreApplication::translate("situation", "Файл расстановки станций %1 не прочитан: у станции \"%2\" (строка %3) неверные координаты или дальность")
                              .arg(QDir::toNativeSeparators(path), p.name)
                              .arg(s.lineNumber());
                return false;
            }
            section.places.append(p);
        }
        sections.append(section);
    }
    m_sections = sections;
    return true;
}

bool StationPlaces::save(const QString &path) const
{
    // The error text is mutable so that this const method can clear it and report a failure.
    m_error.clear();
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(kRoot);
    doc.appendChild(root);
    for (const Section &section : m_sections) {
        QDomElement c = doc.createElement(kConfiguration);
        c.setAttribute(QStringLiteral("name"), section.configuration);
        for (const StationPlace &p : section.places) {
            QDomElement s = doc.createElement(kStation);
            s.setAttribute(QStringLiteral("name"), p.name);
            s.setAttribute(QStringLiteral("address"), p.address);
            s.setAttribute(QStringLiteral("latitude"), numberText(p.position.latitudeDeg));
            s.setAttribute(QStringLiteral("longitude"), numberText(p.position.longitudeDeg));
            // Height is written even when it is 0, though loading does not require it.
            s.setAttribute(QStringLiteral("height"), numberText(p.position.heightM));
            s.setAttribute(QStringLiteral("range"), numberText(p.rangeM));
            c.appendChild(s);
        }
        root.appendChild(c);
    }
    QString why;
    // The document is complete in memory before the file is touched; 2 is the indent of nested
    // elements.
    if (!atomicwrite::replaceFile(path, doc.toByteArray(2), &why)) {
        m_error = QCoreApplication::translate("situation", "Файл расстановки станций %1 не сохранен: %2").arg(QDir::toNativeSeparators(path), why);
        return false;
    }
    return true;
}

// Returns a copy of the first section with exactly this name, or an empty list if there is none.
// If a loaded file repeats a name, the later sections are not seen here.
QVector<StationPlace> StationPlaces::places(const QString &configuration) const
{
    for (const Section &s : m_sections)
        if (s.configuration == configuration)
            return s.places;
    return {};
}

// Replaces the configuration's whole list rather than merging into it, and adds a section if the
// name is new. An empty list keeps its section. Nothing reaches the disk until save is called.
void StationPlaces::setPlaces(const QString &configuration, const QVector<StationPlace> &places)
{
    for (Section &s : m_sections)
        if (s.configuration == configuration) {
            s.places = places;
            return;
        }
    m_sections.append(Section{configuration, places});
}

} // namespace situation

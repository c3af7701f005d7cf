#include "platform/engine/IcScene.h"

#include "common/GuardedXml.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSet>

#include <limits>

namespace tellurn::engine {
namespace {

double number(const QDomElement &e, double fallback = 0)
{
    if (e.isNull())
        return fallback;
    bool ok = false;
    const double v = e.text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : fallback;
}

bool flag(const QDomElement &e, bool fallback)
{
    if (e.isNull())
        return fallback;
    const QString t = e.text().trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("1");
}

/// Child element at a position, whatever its tag (the editor addresses these groups by position).
QDomElement childAt(const QDomElement &parent, int index)
{
    int i = 0;
    for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement(), ++i)
        if (i == index)
            return c;
    return {};
}

void readTriple(const QDomElement &group, double &a, double &b, double &c)
{
    a = number(childAt(group, 0));
    b = number(childAt(group, 1));
    c = number(childAt(group, 2));
}

QString reference(const QDomElement &e, const QString &tag)
{
    const QString ref = e.attribute(QStringLiteral("RefTo"));
    const QString prefix = tag + QStringLiteral("::");
    return ref.startsWith(prefix) ? ref.mid(prefix.size()) : QString();
}

IcCoordinates readCoordinates(const QDomElement &coordinates)
{
    IcCoordinates c;
    if (coordinates.isNull())
        return c;
    const double type = number(coordinates.firstChildElement(QStringLiteral("CoordinatesType")), 1);
    // NaN or beyond int (a hand-edited "1e20") has no int: the default, as for no number at all.
    c.type = type >= std::numeric_limits<int>::min() && type <= std::numeric_limits<int>::max() ? int(type)
                                                                                                 : 1;
    readTriple(coordinates.firstChildElement(QStringLiteral("CoordinatesSpherical")), c.latitude,
               c.longitude, c.altitude);
    readTriple(coordinates.firstChildElement(QStringLiteral("CoordinatesOther")), c.x, c.y, c.z);
    return c;
}

/// Items of a tag anywhere in the document, in document order; a repeated name counts once.
QVector<QDomElement> items(const QDomDocument &doc, const QString &tag)
{
    QVector<QDomElement> result;
    QSet<QString> seen;
    const QDomNodeList list = doc.elementsByTagName(tag);
    for (int i = 0; i < list.size(); ++i) {
        const QDomElement e = list.at(i).toElement();
        const QString name = e.attribute(QStringLiteral("ItemHeader"));
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        result.append(e);
    }
    return result;
}

QDomElement first(const QDomDocument &doc, const QString &tag)
{
    return doc.elementsByTagName(tag).at(0).toElement();
}

IcSceneObject readObject(const QDomElement &e, int index)
{
    IcSceneObject o;
    o.name = e.attribute(QStringLiteral("ItemHeader"));
    const double n = number(e.firstChildElement(QStringLiteral("Number")), index + 1);
    o.number = n >= 0 && n <= 65535 ? quint16(n) : quint16(index + 1);
    o.coordinates = readCoordinates(e.firstChildElement(QStringLiteral("Coordinates")));
    readTriple(e.firstChildElement(QStringLiteral("Orientation")), o.yaw, o.pitch, o.roll);
    const QDomElement lods = e.firstChildElement(QStringLiteral("Lods"));
    for (QDomElement lod = lods.firstChildElement(QStringLiteral("Lod")); !lod.isNull();
         lod = lod.nextSiblingElement(QStringLiteral("Lod")))
        o.lods.append(lod.firstChildElement(QStringLiteral("FileName")).text().trimmed());
    const QDomElement rli = e.firstChildElement(QStringLiteral("Rli"));
    if (!rli.isNull()) {
        o.rli.present = true;
        o.rli.x = number(rli.firstChildElement(QStringLiteral("X")));
        o.rli.y = number(rli.firstChildElement(QStringLiteral("Y")));
        o.rli.z = number(rli.firstChildElement(QStringLiteral("Z")));
        o.rli.radius = number(rli.firstChildElement(QStringLiteral("Radius")));
        o.rli.startTime = number(rli.firstChildElement(QStringLiteral("StartTime")));
        o.rli.endTime = number(rli.firstChildElement(QStringLiteral("EndTime")));
        o.rli.allIc = flag(rli.firstChildElement(QStringLiteral("AllIc")), false);
        const double imitator = number(rli.firstChildElement(QStringLiteral("ImitatorNum")));
        o.rli.imitatorNumber = imitator >= 0 && imitator <= 65535 ? quint16(imitator) : 0;
    }
    return o;
}

void readDocument(const QDomDocument &doc, IcScene &scene)
{
    scene = IcScene{};
    const QVector<QDomElement> objects = items(doc, QStringLiteral("SceneObject"));
    for (int i = 0; i < objects.size(); ++i)
        scene.objects.append(readObject(objects[i], i));
    for (const QDomElement &e : items(doc, QStringLiteral("Observer"))) {
        IcObserver o;
        o.name = e.attribute(QStringLiteral("ItemHeader"));
        o.coordinates = readCoordinates(e.firstChildElement(QStringLiteral("Coordinates")));
        readTriple(e.firstChildElement(QStringLiteral("Orientation")), o.yaw, o.pitch, o.roll);
        o.lookAt = reference(e.firstChildElement(QStringLiteral("LookAtTarget")),
                             QStringLiteral("SceneObject"));
        o.lookFrom = reference(e.firstChildElement(QStringLiteral("LookFromTarget")),
                               QStringLiteral("SceneObject"));
        scene.observers.append(o);
    }
    for (const QDomElement &e : items(doc, QStringLiteral("Channel"))) {
        IcChannel c;
        c.name = e.attribute(QStringLiteral("ItemHeader"));
        const QDomElement offset = e.firstChildElement(QStringLiteral("Offset"));
        readTriple(childAt(offset, 0), c.x, c.y, c.z);
        readTriple(childAt(offset, 1), c.yaw, c.pitch, c.roll);
        c.observer = reference(e.firstChildElement(QStringLiteral("Observer")),
                               QStringLiteral("Observer"));
        scene.channels.append(c);
    }
    const QDomElement environment = first(doc, QStringLiteral("Environment"));
    scene.environmentEnabled =
        flag(environment.firstChildElement(QStringLiteral("IsEnabled")), true);
    const QDomElement time = environment.firstChildElement(QStringLiteral("Time"));
    if (!time.isNull())
        scene.timeOfDay = float(number(childAt(time, 0)) + number(childAt(time, 1)) / 60.0);
    scene.wireframe = flag(first(doc, QStringLiteral("IsWireframeEnabled")), false);
    scene.observerInfo = flag(first(doc, QStringLiteral("IsFrameRateEnabled")), false);
    scene.xorProtocolActive = flag(first(doc, QStringLiteral("IsXorProtocolActive")), false);
}

} // namespace

bool parseIcScene(const QByteArray &data, IcScene &scene, QString *errorText)
{
    QDomDocument doc;
    if (!xmlguard::parse(data, doc, errorText))
        return false;
    readDocument(doc, scene);
    return true;
}

bool readIcScene(const QString &path, IcScene &scene, QString *errorText)
{
    QDomDocument doc;
    if (!xmlguard::load(path, doc, errorText))
        return false;
    readDocument(doc, scene);
    return true;
}

} // namespace tellurn::engine

/*
 * Builds the rows of the observer and look-target lists from the scene DOM and writes edits of one
 * chosen observer back into it. The rows are node handles collected once, so the lists show the
 * document's own elements and do not follow nodes added later. The edit slots work on the node
 * last passed to setSelectedObserver and do nothing while that is null, so the selection has to
 * arrive before a value does. A look target goes into the document first and then to the engine by
 * name.
 */
#include "scenelink/SceneListModel.h"

#include "scenelink/LiveScene.h"
#include "scenelink/SceneDocument.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QSet>

namespace {

// Two passes: the first gathers the names that references directly under a Channel point to, the
// second keeps the observers carrying one of them. A channel's "Observer::Main" puts "Main" in the
// set; the reference itself has no item name and drops out in the second pass.
QList<QDomNode> observerRows(const QDomDocument &doc)
{
    const QDomNodeList observers = doc.elementsByTagName(QStringLiteral("Observer"));
    QSet<QString> shown;
    for (int i = 0; i < observers.size(); ++i) {
        const QDomElement e = observers.at(i).toElement();
        if (e.parentNode().toElement().tagName() == QLatin1String("Channel"))
            shown.insert(scenedoc::referencedName(e, QStringLiteral("Observer")));
    }
    QList<QDomNode> rows;
    for (int i = 0; i < observers.size(); ++i) {
        const QString name = scenedoc::itemHeader(observers.at(i).toElement());
        // The empty test also covers references of another kind, which put an empty name into the
        // set.
        if (!name.isEmpty() && shown.contains(name))
            rows.append(observers.at(i));
    }
    return rows;
}

// The document is taken by value because createElement is not const; the copy shares its tree with
// the caller's, so the rows are the caller's own elements.
QList<QDomNode> sceneObjectRows(QDomDocument doc)
{
    // A detached "none" row: choosing it clears the look target.
    QDomElement none = doc.createElement(QStringLiteral("SceneObject"));
    none.setAttribute(scenedoc::kItemHeader, scenedoc::kNone);
    QList<QDomNode> rows{none};
    const QDomNodeList objects = doc.elementsByTagName(QStringLiteral("SceneObject"));
    for (int i = 0; i < objects.size(); ++i) {
        // References to scene objects have no item name; without this test they would stand in the
        // list as blank rows.
        if (!scenedoc::itemHeader(objects.at(i).toElement()).isEmpty())
            rows.append(objects.at(i));
    }
    return rows;
}

QByteArray local8(const QString &text)
{
    return text.toLocal8Bit();
}

} // namespace

SceneListModel::SceneListModel(const QDomDocument &document, Kind kind, QObject *parent)
    : SceneListModel(document, rowsOf(document, kind), parent)
{
}

SceneListModel::SceneListModel(const QDomDocument &document, QList<QDomNode> rows, QObject *parent)
    : QAbstractListModel(parent), m_document(document), m_rows(std::move(rows))
{
}

QList<QDomNode> SceneListModel::rowsOf(const QDomDocument &document, Kind kind)
{
    return kind == Kind::Observers ? observerRows(document) : sceneObjectRows(document);
}

int SceneListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant SceneListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0 || role != Qt::DisplayRole)
        return {};
    return scenedoc::itemHeader(nodeAt(index.row()).toElement());
}

QDomNode SceneListModel::nodeAt(int row) const
{
    // An invalid index has row -1 and gets a null node, which callers test instead of the range.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : QDomNode();
}

int SceneListModel::rowOf(const QString &name) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (scenedoc::itemHeader(m_rows.at(row).toElement()) == name)
            return row;
    }
    return -1;
}

QStringList SceneListModel::names() const
{
    QStringList result;
    for (const QDomNode &node : m_rows)
        result.append(scenedoc::itemHeader(node.toElement()));
    return result;
}

void SceneListModel::setSelectedObserver(const QDomNode &observer)
{
    m_observer = observer;
}

// index must be 0 to 2: it picks both the child to replace and its new tag, so the tables have to
// follow the order of the children in the file.
void SceneListModel::setPosition(int index, const QString &text)
{
    static const char *const kOther[3] = {"OtherX", "OtherY", "OtherZ"};
    static const char *const kSpherical[3] = {"Latitude", "Longitude", "Altitude"};
    if (m_observer.isNull())
        return;
    const QDomElement coordinates = m_observer.firstChildElement(QStringLiteral("Coordinates"));
    bool ok = false;
    const int type =
        coordinates.firstChildElement(QStringLiteral("CoordinatesType")).text().trimmed().toInt(&ok);
    // A missing, empty or non-numeric type leaves ok false and the document unchanged.
    if (!ok || (type != 0 && type != 1))
        return;
    if (type == 0)
        scenedoc::replaceChildAt(coordinates.firstChildElement(QStringLiteral("CoordinatesOther")),
                                 index, QLatin1String(kOther[index]), text);
    scenedoc::replaceChildAt(coordinates.firstChildElement(QStringLiteral("CoordinatesSpherical")),
                             index, QLatin1String(kSpherical[index]), text);
}

void SceneListModel::setOrientation(int index, const QString &text)
{
    static const char *const kTags[3] = {"Yaw", "Pitch", "Roll"};
    if (m_observer.isNull())
        return;
    scenedoc::replaceChildAt(m_observer.firstChildElement(QStringLiteral("Orientation")), index,
                             QLatin1String(kTags[index]), text);
}

void SceneListModel::setXobs(const QString &text) { setPosition(0, text); }
void SceneListModel::setYobs(const QString &text) { setPosition(1, text); }
void SceneListModel::setZobs(const QString &text) { setPosition(2, text); }
void SceneListModel::setYawObs(const QString &text) { setOrientation(0, text); }
void SceneListModel::setPitchObs(const QString &text) { setOrientation(1, text); }
void SceneListModel::setRollObs(const QString &text) { setOrientation(2, text); }

void SceneListModel::lookAtChangedDocument(const QString &object)
{
    setLookTarget(true, object);
}

void SceneListModel::lookFromChangedDocument(const QString &object)
{
    setLookTarget(false, object);
}

void SceneListModel::setLookTarget(bool at, const QString &object)
{
    // An empty text means the box shows no entry (a target the list does not know): that is no
    // choice of the operator, and the target in the file stays.
    if (m_observer.isNull() || object.isEmpty())
        return;
    const QString tag = at ? QStringLiteral("LookAtTarget") : QStringLiteral("LookFromTarget");
    const QByteArray observer = local8(scenedoc::itemHeader(m_observer.toElement()));
    QDomElement existing = m_observer.firstChildElement(tag);
    // "none" is not stored as a reference: the target element is taken out, and the engine is told
    // to detach even when there was no element to remove.
    if (object == scenedoc::kNone) {
        if (!existing.isNull())
            m_observer.removeChild(existing);
        if (at)
            scenelink::detachLookAt(observer.constData());
        else
            scenelink::detachLookFrom(observer.constData());
        return;
    }
    // Created by m_document so that it belongs to the observer's own tree. For "Tower" the
    // reference reads "SceneObject::Tower", the form referencedName takes apart again.
    QDomElement target = m_document.createElement(tag);
    target.setAttribute(scenedoc::kRefTo, QStringLiteral("SceneObject::") + object);
    if (existing.isNull())
        m_observer.appendChild(target);
    else
        m_observer.replaceChild(target, existing);
    const QByteArray name = local8(object);
    if (at)
        scenelink::attachLookAt(observer.constData(), name.constData());
    else
        scenelink::attachLookFrom(observer.constData(), name.constData());
}

/*
 * Turns a scene's DOM from a flat form, in which elements refer to each other by name, into a
 * nested one for editing, and back for saving. After load(), prepareForEditing() completes the
 * observers and moves referenced items to where they are referenced; the getters and setters then
 * work on that tree. save() gets its bytes from saveBytes(), which prunes and flattens a clone, so
 * the open document is left as it was. Setters replace whole elements instead of changing their
 * text, so a handle to a replaced element no longer points into the document.
 */
#include "scenelink/SceneDocument.h"

#include "common/AtomicWrite.h"
#include "common/GuardedXml.h"

#include <QCoreApplication>
#include <QDomNodeList>
#include <algorithm>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QTextStream>

#include <limits>

namespace scenedoc {

namespace {

// A snapshot: the DOM's own lists follow every move, and the passes below move elements.
QList<QDomElement> elements(const QDomDocument &doc, const QString &tag)
{
    QList<QDomElement> result;
    const QDomNodeList nodes = doc.elementsByTagName(tag);
    result.reserve(nodes.size());
    for (int i = 0; i < nodes.size(); ++i)
        result.append(nodes.at(i).toElement());
    return result;
}

QList<QDomElement> namedItems(const QDomDocument &doc, const QString &tag)
{
    QList<QDomElement> result = elements(doc, tag);
    // An element without a header, such as a bare reference, cannot be found by name and is left
    // out.
    result.erase(std::remove_if(result.begin(), result.end(),
                                [](const QDomElement &e) { return itemHeader(e).isEmpty(); }),
                 result.end());
    return result;
}

// The document is taken by value because creating nodes is not a const operation; the copy still
// refers to the same tree.
QDomElement textElement(QDomDocument doc, const QString &tag, const QString &text)
{
    QDomElement element = doc.createElement(tag);
    element.appendChild(doc.createTextNode(text));
    return element;
}

// A node counts as its own ancestor here, so callers also rule out moving an element into itself.
bool isAncestorOf(const QDomNode &ancestor, QDomNode node)
{
    for (; !node.isNull(); node = node.parentNode()) {
        if (node == ancestor)
            return true;
    }
    return false;
}

// The search starts at the parent, so the element's own tag does not count.
bool hasAncestorTagged(const QDomElement &element, const QString &tag)
{
    for (QDomNode node = element.parentNode(); !node.isNull(); node = node.parentNode()) {
        if (node.isElement() && node.toElement().tagName() == tag)
            return true;
    }
    return false;
}

bool inDocument(QDomNode node)
{
    for (; !node.isNull(); node = node.parentNode()) {
        if (node.isDocument())
            return true;
    }
    return false;
}

/// The node and its ancestors, the document first.
QList<QDomNode> pathFromTop(QDomNode node)
{
    QList<QDomNode> path;
    for (; !node.isNull(); node = node.parentNode())
        path.prepend(node);
    return path;
}

/// a comes before b in document order (both in the same document).
bool precedes(const QDomNode &a, const QDomNode &b)
{
    const QList<QDomNode> pa = pathFromTop(a);
    const QList<QDomNode> pb = pathFromTop(b);
    // Skips the shared part of both paths. The first differing nodes are siblings, so their order
    // decides: document, root, A, x and document, root, B part at index 2, and x comes first if B
    // is found among the siblings after A. Equal nodes do not precede each other.
    int i = 0;
    while (i < pa.size() && i < pb.size() && pa.at(i) == pb.at(i))
        ++i;
    if (i == pa.size())
        return i < pb.size(); // a is an ancestor of b
    if (i == pb.size())
        return false;
    for (QDomNode n = pa.at(i).nextSibling(); !n.isNull(); n = n.nextSibling()) {
        if (n == pb.at(i))
            return true;
    }
    return false;
}

/// The named items of one tag by name, taken once for a whole pass: looking each reference up in
/// the document itself walks every node for every reference. Items only move during a pass, so
/// the first item of a name in document order is found among that name's items as they are now.
class ItemsByName {
public:
    ItemsByName(const QDomDocument &doc, const QString &tag)
    {
        for (const QDomElement &e : elements(doc, tag)) {
            const QString name = itemHeader(e);
            if (!name.isEmpty())
                m_items[name].append(e);
        }
    }
    QDomElement first(const QString &name) const
    {
        const auto it = m_items.constFind(name);
        if (it == m_items.constEnd())
            return {};
        QDomElement best;
        for (const QDomElement &e : *it) {
            // Elements no longer in the document are passed over. Among duplicates the present
            // positions are compared, because the list keeps the order from before the pass began
            // moving items.
            if (inDocument(e) && (best.isNull() || precedes(e, best)))
                best = e;
        }
        return best;
    }

private:
    QHash<QString, QList<QDomElement>> m_items;
};

} // namespace

QString itemHeader(const QDomElement &element)
{
    return element.attribute(kItemHeader);
}

QString referencedName(const QDomElement &reference, const QString &prefix)
{
    const QString ref = reference.attribute(kRefTo);
    // With the prefix Window, "Window::Main" gives "Main". Another prefix, a missing attribute or
    // nothing after the colons gives an empty text, which callers take as no reference.
    const QString head = prefix + QStringLiteral("::");
    return ref.startsWith(head) ? ref.mid(head.size()) : QString();
}

QDomElement childElementAt(const QDomElement &parent, int index)
{
    if (parent.isNull() || index < 0)
        return {};
    QDomElement child = parent.firstChildElement();
    // Only elements are counted, not text or comments between them. An index past the last child
    // ends with a null element.
    for (int i = 0; i < index && !child.isNull(); ++i)
        child = child.nextSiblingElement();
    return child;
}

bool replaceChildAt(QDomElement parent, int index, const QString &tag, const QString &text)
{
    // A null parent, a negative index and an index past the end all show up here as a null
    // element.
    const QDomElement old = childElementAt(parent, index);
    if (old.isNull())
        return false;
    // The parent is a handle passed by value, so this changes the caller's tree. The old child
    // goes with its attributes and content, even if its tag differed from the new one.
    parent.replaceChild(textElement(parent.ownerDocument(), tag, text), old);
    return true;
}

QString childTextAt(const QDomElement &parent, int index)
{
    return childElementAt(parent, index).text();
}

bool load(const QString &path, QDomDocument &doc, QString *errorText)
{
    return xmlguard::load(path, doc, errorText);
}

// Meant to run once per loaded document, since prepareObservers() appends its elements without
// looking for earlier ones.
void prepareForEditing(QDomDocument &doc)
{
    prepareObservers(doc);
    // Windows take their channels before they are moved themselves, so a channel that several
    // windows name goes to the first of them in file order. A window then carries its channels
    // along into its pipeline.
    resolveReferences(doc, QStringLiteral("Window"), QStringLiteral("Channel"));
    resolveReferences(doc, QStringLiteral("Pipeline"), QStringLiteral("Window"));
    resolveReferences(doc, QStringLiteral("Scene"), QStringLiteral("SceneObject"));
}

void prepareObservers(QDomDocument &doc)
{
    for (QDomElement observer : namedItems(doc, QStringLiteral("Observer"))) {
        for (const QString &tag : {QStringLiteral("LookFrom"), QStringLiteral("LookAt")}) {
            QDomElement look = doc.createElement(tag);
            // Both look references start out naming no object.
            look.setAttribute(kRefTo, kNone);
            observer.appendChild(look);
        }
        // An observer without Coordinates still has its two look elements by now and only goes
        // without the extra group.
        QDomElement coordinates = observer.firstChildElement(QStringLiteral("Coordinates"));
        if (coordinates.isNull())
            continue;
        // The group is added whatever the coordinates type is; pruneCoordinates() takes it out of
        // the saved copy when the type is 1.
        QDomElement other = doc.createElement(QStringLiteral("CoordinatesOther"));
        for (const QString &tag :
             {QStringLiteral("OtherX"), QStringLiteral("OtherY"), QStringLiteral("OtherZ")})
            other.appendChild(textElement(doc, tag, QStringLiteral("0")));
        coordinates.appendChild(other);
    }
}

// Replaces references in the outer elements by the items they name: a child of a Window that
// refers to "Channel::C1" gives its place to the channel C1, which leaves its old position.
// References that match no item stay as they are.
void resolveReferences(QDomDocument &doc, const QString &outerTag, const QString &innerTag)
{
    const ItemsByName items(doc, innerTag);
    for (QDomElement outer : elements(doc, outerTag)) {
        QDomElement child = outer.firstChildElement();
        while (!child.isNull()) {
            // Read before any replacement, because a replaced child has no siblings left to go on
            // from.
            QDomElement next = child.nextSiblingElement();
            const QString name = referencedName(child, innerTag);
            if (!name.isEmpty()) {
                const QDomElement match = items.first(name);
                // An item already placed in an element of the outer tag stays where it is, so a
                // second reference to it is kept rather than robbing the first owner; and an
                // element never moves into its own descendant.
                if (!match.isNull() && !hasAncestorTagged(match, outerTag)
                    && !isAncestorOf(match, outer)) {
                    // The match is still in the tree at this point; replaceChild() takes it from
                    // its old parent, so it is moved and not copied.
                    outer.replaceChild(match, child);
                    next = match.nextSiblingElement();
                }
            }
            child = next;
        }
    }
}

QDomElement flatRoot(const QDomDocument &doc)
{
    // at(0) of an empty list is a null node, so a document without this element falls back to its
    // root element.
    const QDomElement settings =
        doc.elementsByTagName(QStringLiteral("VistorSettings")).at(0).toElement();
    return settings.isNull() ? doc.documentElement() : settings;
}

void pruneCoordinates(QDomDocument &doc)
{
    for (const QDomElement &observer : namedItems(doc, QStringLiteral("Observer"))) {
        QDomElement coordinates = observer.firstChildElement(QStringLiteral("Coordinates"));
        bool ok = false;
        // A missing Coordinates or type element yields an empty text, which fails the conversion
        // and skips the observer.
        const int type = coordinates.firstChildElement(QStringLiteral("CoordinatesType"))
                             .text()
                             .trimmed()
                             .toInt(&ok);
        // With an unreadable or different type there is no telling which group is unused, so both
        // stay.
        if (!ok || (type != 0 && type != 1))
            continue;
        // Type 0 keeps CoordinatesOther and drops CoordinatesSpherical; type 1 does the opposite.
        const QString unused =
            type == 0 ? QStringLiteral("CoordinatesSpherical") : QStringLiteral("CoordinatesOther");
        // Searched anew after each removal, so repeated groups of the unused kind all go.
        for (QDomElement group = coordinates.firstChildElement(unused); !group.isNull();
             group = coordinates.firstChildElement(unused))
            coordinates.removeChild(group);
    }
}

// Reverses the nesting of windows and channels. For window W holding channel C inside a pipeline,
// C leaves "Channel::C" behind in W, then W leaves "Window::W" behind in the pipeline. Both end up
// as children of the flat root, C ahead of W.
void flattenForXml(QDomDocument &doc)
{
    QDomElement root = flatRoot(doc);
    if (root.isNull())
        return;
    for (const QString &tag : {QStringLiteral("Channel"), QStringLiteral("Window")}) {
        for (QDomElement item : namedItems(doc, tag)) {
            // Items already in the flat root are flat; an ancestor of the root cannot move into it.
            if (item.parentNode() == root || isAncestorOf(item, root))
                continue;
            QDomElement reference = doc.createElement(tag);
            reference.setAttribute(kRefTo, tag + QStringLiteral("::") + itemHeader(item));
            // The reference has to take the place while the item still has its old parent; once
            // the item is appended to the root, that position is lost.
            item.parentNode().replaceChild(reference, item);
            root.appendChild(item);
        }
    }
}

QByteArray saveBytes(const QDomDocument &doc, const QString &fileName)
{
    // A deep clone: pruning and flattening must not reach the tree that is being edited.
    QDomDocument copy = doc.cloneNode(true).toDocument();
    pruneCoordinates(copy);
    // suffix() is the part after the last dot, so "scene.v2.xml" is flattened too. Other names get
    // the nested form.
    if (QFileInfo(fileName).suffix() == QLatin1String("xml"))
        flattenForXml(copy);
    QByteArray bytes;
    {
        // The inner scope ends the stream before the bytes are returned, and its destructor
        // flushes what it still buffers.
        QTextStream stream(&bytes);
        stream.setCodec("UTF-8");
        // The declaration is written from the stream's codec, so it always says what the bytes are.
        copy.save(stream, 1, QDomNode::EncodingFromTextStream);
    }
    return bytes;
}

bool save(const QDomDocument &doc, const QString &fileName, QString *errorText)
{
    const QByteArray bytes = saveBytes(doc, fileName);
    // A file the scene loader would refuse is not written: the old one stays readable. Only the
    // loader's own limits can refuse here, the document itself being well formed.
    QDomDocument check;
    QString refusal;
    // The checks run on the very bytes to be written, size first, so an oversized result is not
    // parsed. An empty refusal means passed, which is why a parse failure without a text gets one.
    if (bytes.size() > xmlguard::kMaxFileBytes)
        refusal = QStringLiteral("larger than %1 bytes").arg(xmlguard::kMaxFileBytes);
    else if (!xmlguard::parse(bytes, check, &refusal) && refusal.isEmpty())
        refusal = QStringLiteral("not well formed");
    if (!refusal.isEmpty()) {
        if (errorText)
            *errorText = QCoreApplication::translate("SceneDocument", "загрузчик сцены не прочтет такой файл (%1)")
                             .arg(refusal);
        return false;
    }
    return atomicwrite::replaceFile(fileName, bytes, errorText);
}

QString switchText(int checkState)
{
    if (checkState == 2)
        return QStringLiteral("true");
    if (checkState == 0)
        return QStringLiteral("false");
    // A partly checked box has no text, and the setters take the empty result as no change.
    return {};
}

bool switchFlag(int checkState, int16_t *on)
{
    // When the answer is false, the caller's value has not been written.
    if (checkState != 0 && checkState != 2)
        return false;
    *on = checkState == 2 ? int16_t(-1) : int16_t(0);
    return true;
}

void setSwitch(QDomDocument &doc, const QString &tag, int checkState)
{
    const QString text = switchText(checkState);
    if (text.isEmpty())
        return;
    // Replaces every element of this tag in the document. Looping over a snapshot keeps the new
    // elements out of the walk.
    for (QDomElement element : elements(doc, tag))
        element.parentNode().replaceChild(textElement(doc, tag, text), element);
}

void setEnvironmentEnabled(QDomDocument &doc, int checkState)
{
    setEnvironmentEnabled(doc, environmentsOf(doc), checkState);
}

// Only the IsEnabled child is exchanged, so the caller's Environment handles stay good for further
// calls. The document serves to create the new elements.
void setEnvironmentEnabled(QDomDocument &doc, const QList<QDomElement> &environments, int checkState)
{
    const QString text = switchText(checkState);
    if (text.isEmpty())
        return;
    const QString tag = QStringLiteral("IsEnabled");
    for (QDomElement environment : environments) {
        const QDomElement enabled = environment.firstChildElement(tag);
        // An environment without the element does not get one.
        if (!enabled.isNull())
            environment.replaceChild(textElement(doc, tag, text), enabled);
    }
}

QList<QDomElement> environmentsOf(const QDomDocument &doc)
{
    return elements(doc, QStringLiteral("Environment"));
}

namespace {
QDomElement firstTime(const QList<QDomElement> &environments)
{
    // value(0) of an empty list is a null element whose children are null as well, so callers need
    // no test for a document without environments.
    return environments.value(0).firstChildElement(QStringLiteral("Time"));
}

// Reads the first environment's time in half hours, the hour from child 0 and the minutes from
// child 1: 12 and 45 give 24 + 1 = 25. Missing or non-numeric text counts as 0.
int timeOfDay(const QList<QDomElement> &environments)
{
    const QDomElement time = firstTime(environments);
    // In 64 bits: a file's hour may be any int; the slider keeps its own range.
    const qint64 halfHours =
        qint64(childTextAt(time, 0).trimmed().toInt()) * 2 + childTextAt(time, 1).trimmed().toInt() / 30;
    // Clamped before narrowing: an hour of 2000000000 makes 4000000000 half hours, which becomes
    // 2147483647 instead of wrapping.
    return int(std::clamp<qint64>(halfHours, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString environmentEnabledText(const QList<QDomElement> &environments)
{
    return environments.value(0).firstChildElement(QStringLiteral("IsEnabled")).text();
}
} // namespace

void setTimeOfDay(QDomDocument &doc, int halfHours)
{
    setTimeOfDay(environmentsOf(doc), halfHours);
}

// Writes to the first environment only, by the same child positions timeOfDay() reads. A missing
// child is not created.
void setTimeOfDay(const QList<QDomElement> &environments, int halfHours)
{
    const QDomElement time = firstTime(environments);
    // 25 half hours become hour 12 and minute 30. Minutes between half hours do not survive a
    // round trip: 12:45 is read as 25 and written back as 12:30.
    replaceChildAt(time, 0, QStringLiteral("Hour"), QString::number(halfHours / 2));
    replaceChildAt(time, 1, QStringLiteral("Minute"), QString::number((halfHours % 2) * 30));
}

int timeOfDay(const QDomDocument &doc)
{
    return timeOfDay(environmentsOf(doc));
}

// Takes the first element of the tag in document order; with none, the text is empty.
QString firstText(const QDomDocument &doc, const QString &tag)
{
    return doc.elementsByTagName(tag).at(0).toElement().text();
}

QString environmentEnabledText(const QDomDocument &doc)
{
    return environmentEnabledText(environmentsOf(doc));
}

Switches switchesOf(const QDomDocument &doc)
{
    Switches s;
    s.frameRateText = firstText(doc, QStringLiteral("IsFrameRateEnabled"));
    s.wireframeText = firstText(doc, QStringLiteral("IsWireframeEnabled"));
    // Found once and used for both readings below. The result keeps the handles, which fit the
    // setters that take a list and spare them another walk of the document.
    s.environments = environmentsOf(doc);
    s.environmentText = environmentEnabledText(s.environments);
    s.timeOfDay = timeOfDay(s.environments);
    return s;
}

} // namespace scenedoc

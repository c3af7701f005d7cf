/*
 * Serves a Qt item view from a tree of DomTreeItem wrappers and writes edits of one remembered
 * channel into the DOM. An index carries its DomTreeItem as internal pointer, so index(),
 * parent(), rowCount() and nodeAt() work from that pointer, and an invalid index stands for the
 * hidden root item. setSelectedChannel() must come before the offset and observer slots, which do
 * nothing while the remembered node is null. The observer and wireframe slots also call the
 * engine; the offset slots change the document alone.
 */
#include "scenelink/DomModel.h"

#include "scenelink/DomTreeItem.h"
#include "contracts/EngineInterfaces.h"
#include "scenelink/LiveScene.h"
#include "scenelink/SceneDocument.h"

#include <QDomElement>

// Copying a QDomDocument shares its tree, so edits made through the model show in the caller's
// document too.
DomModel::DomModel(const QDomDocument &document, QObject *parent)
    : QAbstractItemModel(parent),
      m_document(document),
      // The root element: the node after the declaration in a file that has one, and the right
      // node too in a file without it.
      m_root(std::make_unique<DomTreeItem>(document.documentElement(), 0))
{
}

// Defined here because the header only forward-declares DomTreeItem, and unique_ptr needs the
// complete type to delete it.
DomModel::~DomModel() = default;

QModelIndex DomModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || !hasIndex(row, column, parent))
        return {};
    DomTreeItem *parentItem =
        parent.isValid() ? static_cast<DomTreeItem *>(parent.internalPointer()) : m_root.get();
    DomTreeItem *item = parentItem->child(row);
    return item ? createIndex(row, column, item) : QModelIndex();
}

QModelIndex DomModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    DomTreeItem *parentItem = static_cast<DomTreeItem *>(child.internalPointer())->parent();
    // The root item never gets an index of its own, so its direct children report an invalid
    // parent.
    if (parentItem == nullptr || parentItem == m_root.get())
        return {};
    // The row is the parent's own place among its siblings, not the row of the child that was
    // asked about.
    return createIndex(parentItem->row(), 0, parentItem);
}

int DomModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const DomTreeItem *item =
        parent.isValid() ? static_cast<DomTreeItem *>(parent.internalPointer()) : m_root.get();
    return item->childCount();
}

int DomModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant DomModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0 || role != Qt::DisplayRole)
        return {};
    return scenedoc::itemHeader(nodeAt(index).toElement());
}

QVariant DomModel::headerData(int, Qt::Orientation, int) const
{
    return {};
}

QDomNode DomModel::nodeAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<DomTreeItem *>(index.internalPointer())->node() : QDomNode();
}

void DomModel::setSelectedChannel(const QDomNode &channel)
{
    m_channel = channel;
}

void DomModel::setOffsetValue(int group, int index, const QString &text)
{
    // The first subscript picks the child element of Offset, the second the value inside it:
    // setPitch() passes (1, 1) and so replaces the second value of the second group with a Pitch
    // element.
    static const char *const kTags[2][3] = {{"X", "Y", "Z"}, {"Yaw", "Pitch", "Roll"}};
    if (m_channel.isNull())
        return;
    const QDomElement offset = m_channel.firstChildElement(QStringLiteral("Offset"));
    // Values are found by position, not by tag. A missing Offset or group gives a null element,
    // which replaceChildAt() turns down without a change.
    scenedoc::replaceChildAt(scenedoc::childElementAt(offset, group), index,
                             QLatin1String(kTags[group][index]), text);
}

void DomModel::setX(const QString &text) { setOffsetValue(0, 0, text); }
void DomModel::setY(const QString &text) { setOffsetValue(0, 1, text); }
void DomModel::setZ(const QString &text) { setOffsetValue(0, 2, text); }
void DomModel::setYaw(const QString &text) { setOffsetValue(1, 0, text); }
void DomModel::setPitch(const QString &text) { setOffsetValue(1, 1, text); }
void DomModel::setRoll(const QString &text) { setOffsetValue(1, 2, text); }

void DomModel::setObserverToChannel(const QString &observer)
{
    // An empty text comes from a box being cleared, not from a choice: it names no observer.
    if (m_channel.isNull() || observer.isEmpty())
        return;
    QDomElement reference = m_channel.firstChildElement(QStringLiteral("Observer"));
    // Without an Observer element neither the document nor the engine is changed, so the two stay
    // in step.
    if (reference.isNull())
        return;
    reference.setAttribute(scenedoc::kRefTo, QStringLiteral("Observer::") + observer);
    scenelink::attachObserverToChannel(
        scenedoc::itemHeader(m_channel.toElement()).toLocal8Bit().constData(),
        observer.toLocal8Bit().constData());
}

void DomModel::setWireframeMode(int checkState)
{
    int16_t on = 0;
    // A partly checked box (1) changes nothing; 2 gives -1 for the engine and 0 gives 0.
    if (!scenedoc::switchFlag(checkState, &on))
        return;
    scenelink::applyRenderFlag(tellurn::kRenderWireframe, on);
    scenedoc::setSwitch(m_document, QStringLiteral("IsWireframeEnabled"), checkState);
}

/*
 * Wraps DOM nodes as tree rows. child() and childCount() filter with the same isRowTag(), which
 * keeps row numbers and counts in agreement. A cached row stays as first found, so the row-tagged
 * children of a node must keep their order while its item lives.
 */
#include "scenelink/DomTreeItem.h"

#include <QDomElement>

DomTreeItem::DomTreeItem(const QDomNode &node, int row, DomTreeItem *parent)
    : m_node(node), m_row(row), m_parent(parent)
{
}

DomTreeItem::~DomTreeItem()
{
    qDeleteAll(m_children);
}

bool DomTreeItem::isRowTag(const QString &tag)
{
    return tag == QLatin1String("Pipeline") || tag == QLatin1String("Window")
           || tag == QLatin1String("Channel");
}

DomTreeItem *DomTreeItem::child(int row)
{
    if (row < 0)
        return nullptr;
    if (DomTreeItem *cached = m_children.value(row))
        return cached;
    int seen = 0;
    for (QDomElement e = m_node.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (!isRowTag(e.tagName()))
            continue;
        // Other elements do not use up a number: among Name, Window, Window, row 1 is the second
        // Window.
        if (seen == row) {
            auto *item = new DomTreeItem(e, row, this);
            m_children.insert(row, item);
            return item;
        }
        ++seen;
    }
    return nullptr;
}

int DomTreeItem::childCount() const
{
    int count = 0;
    for (QDomElement e = m_node.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (isRowTag(e.tagName()))
            ++count;
    }
    return count;
}

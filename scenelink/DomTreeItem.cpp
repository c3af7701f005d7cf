#include "scenelink/DomTreeItem.h"

#include <QDomElement>

DomTreeItem::DomTreeItem(const QDomNode &node, int row, DomTreeItem *parent)
    : node_(node), row_(row), parent_(parent)
{
}

DomTreeItem::~DomTreeItem()
{
    qDeleteAll(children_);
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
    if (DomTreeItem *cached = children_.value(row))
        return cached;
    int seen = 0;
    for (QDomElement e = node_.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (!isRowTag(e.tagName()))
            continue;
        if (seen == row) {
            auto *item = new DomTreeItem(e, row, this);
            children_.insert(row, item);
            return item;
        }
        ++seen;
    }
    return nullptr;
}

int DomTreeItem::childCount() const
{
    int count = 0;
    for (QDomElement e = node_.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (isRowTag(e.tagName()))
            ++count;
    }
    return count;
}

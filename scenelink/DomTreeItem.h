#pragma once
// One shown node of the channel tree. Child items are made on first use and freed with the item.

#include <QDomNode>
#include <QHash>

class DomTreeItem {
public:
    DomTreeItem(const QDomNode &node, int row, DomTreeItem *parent = nullptr);
    ~DomTreeItem();
    DomTreeItem(const DomTreeItem &) = delete;
    DomTreeItem &operator=(const DomTreeItem &) = delete;

    /// Tags that appear as rows of the tree: "Pipeline", "Window", "Channel".
    static bool isRowTag(const QString &tag);

    QDomNode node() const { return node_; }
    int row() const { return row_; }
    DomTreeItem *parent() const { return parent_; }
    /// Row number row among the row-tagged child elements; null when there are fewer.
    DomTreeItem *child(int row);
    int childCount() const;

private:
    QDomNode node_;
    int row_;
    DomTreeItem *parent_;
    QHash<int, DomTreeItem *> children_;
};

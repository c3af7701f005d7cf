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

    QDomNode node() const { return m_node; }
    int row() const { return m_row; }
    DomTreeItem *parent() const { return m_parent; }
    /// Row number row among the row-tagged child elements; null when there are fewer.
    DomTreeItem *child(int row);
    int childCount() const;

private:
    QDomNode m_node;
    int m_row;
    DomTreeItem *m_parent;
    QHash<int, DomTreeItem *> m_children;
};

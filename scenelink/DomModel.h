#pragma once
// The channel tree of the scene settings window: pipelines, windows and channels of the nested
// document, one column with each item's name. Edits of the selected channel go to the document
// and, where the engine has a counterpart, to the running engine.

#include <QAbstractItemModel>
#include <QDomDocument>
#include <QDomNode>

#include <memory>

class DomTreeItem;

class DomModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit DomModel(const QDomDocument &document, QObject *parent = nullptr);
    ~DomModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// No header: the base class would number the column.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    /// The DOM node of a row (null for an invalid index).
    QDomNode nodeAt(const QModelIndex &index) const;
    QDomNode selectedChannel() const { return m_channel; }

public slots:
    void setSelectedChannel(const QDomNode &channel);
    void setX(const QString &text);
    void setY(const QString &text);
    void setZ(const QString &text);
    void setYaw(const QString &text);
    void setPitch(const QString &text);
    void setRoll(const QString &text);
    void setObserverToChannel(const QString &observer);
    void setWireframeMode(int checkState);

private:
    /// group 0: position ("X", "Y", "Z"), group 1: orientation ("Yaw", "Pitch", "Roll").
    void setOffsetValue(int group, int index, const QString &text);

    QDomDocument m_document;
    std::unique_ptr<DomTreeItem> m_root;
    QDomNode m_channel;
};

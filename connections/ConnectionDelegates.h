#pragma once
// Cell editors of the connections window's tables: a white widget holding one line edit, with a
// regular-expression validator on the columns that need one. The three tables differ only in
// their column rules.

#include <QHash>
#include <QSet>
#include <QStyledItemDelegate>

class ColumnRulesDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static inline const QString kIpPattern = QStringLiteral("(\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})");
    /// 1…65535 only: a larger number cannot even be typed.
    static inline const QString kPortPattern =
        QStringLiteral("^([1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])$");
    static inline const QString kIntervalPattern = QStringLiteral("^([0-9]+|[0-9]*\\.[0-9]{1,5})$");

    /// editable: the columns that get an editor; patterns: validators of some of them.
    ColumnRulesDelegate(QSet<int> editable, QHash<int, QString> patterns, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override;

    /// The validator pattern of a column, empty when it has none.
    QString patternOf(int column) const { return m_patterns.value(column); }
    bool isEditable(int column) const { return m_editable.contains(column); }

private:
    QSet<int> m_editable;
    QHash<int, QString> m_patterns;
};

class ExternalDelegate : public ColumnRulesDelegate {
    Q_OBJECT
public:
    explicit ExternalDelegate(QObject *parent = nullptr);
};

class ProtRLSDelegate : public ColumnRulesDelegate {
    Q_OBJECT
public:
    explicit ProtRLSDelegate(QObject *parent = nullptr);
};

class ProtDDDelegate : public ColumnRulesDelegate {
    Q_OBJECT
public:
    explicit ProtDDDelegate(QObject *parent = nullptr);
};

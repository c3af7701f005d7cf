/*
 * Opens a one-line editor inside a table cell and carries the text between that editor and the
 * model. Two tables of rules fixed at construction, the editable columns and the patterns by
 * column, steer the shared base class; the derived constructors only supply those numbers. The
 * view calls createEditor first, then fills and places the widget, and calls setModelData on
 * commit. The fill and commit steps look the line edit up among the frame's children, so the frame
 * must keep holding one.
 */
#include "connections/ConnectionDelegates.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>

ColumnRulesDelegate::ColumnRulesDelegate(QSet<int> editable, QHash<int, QString> patterns, QObject *parent)
    : QStyledItemDelegate(parent), m_editable(std::move(editable)), m_patterns(std::move(patterns))
{
}

QWidget *ColumnRulesDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // A null editor makes the view open nothing, so the cell stays read-only even if its item
    // flags allow editing.
    if (!m_editable.contains(index.column()))
        return nullptr;
    auto *frame = new QWidget(parent);
    frame->setStyleSheet(QStringLiteral("background-color: white"));
    frame->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *edit = new QLineEdit(frame);
    edit->setObjectName(QStringLiteral("cellEdit"));
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const QString pattern = m_patterns.value(index.column());
    // The line edit owns the validator, so both go when the view destroys the editor.
    if (!pattern.isEmpty())
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    layout->addWidget(edit);
    // The view gives focus to the frame; without the proxy typed keys would not reach the line
    // edit.
    frame->setFocusProxy(edit);
    return frame;
}

void ColumnRulesDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = editor->findChild<QLineEdit *>())
        edit->setText(index.data(Qt::EditRole).toString());
}

void ColumnRulesDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *edit = editor->findChild<QLineEdit *>())
        model->setData(index, edit->text(), Qt::EditRole);
}

void ColumnRulesDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

ExternalDelegate::ExternalDelegate(QObject *parent)
    : ColumnRulesDelegate({0, 1, 2, 3, 4, 5, 6, 7}, {{5, kIpPattern}, {6, kPortPattern}}, parent)
{
}

ProtRLSDelegate::ProtRLSDelegate(QObject *parent)
    : ColumnRulesDelegate({2, 3, 4}, {{3, kIpPattern}, {4, kPortPattern}}, parent)
{
}

// Columns 1 and 6 take free text. Column 5 accepts "20", "12.5" or ".5", but "12." stays
// unfinished until a digit follows the point.
ProtDDDelegate::ProtDDDelegate(QObject *parent)
    : ColumnRulesDelegate({1, 2, 3, 4, 5, 6}, {{2, kIpPattern}, {3, kPortPattern}, {4, kPortPattern}, {5, kIntervalPattern}},
                          parent)
{
}

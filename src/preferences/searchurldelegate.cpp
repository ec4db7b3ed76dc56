/*
 * Edits and paints a table's cells: a line-edit editor refuses any text holding "|" or "^", and
 * even rows get a stripe under the default painting.
 */
#include "preferences/searchurldelegate.h"

#include "foundation/colors.h"

#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

QValidator *SearchUrlDelegate::entryValidator(QObject *parent)
{
    // The whole entry must match, so a text such as "a|b" is refused while an empty one passes.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^|^]*")), parent);
}

QColor SearchUrlDelegate::stripeColor()
{
    return Colors::DarkMode() ? QColor(0x333333) : QColor(0xF3F4F5);
}

QWidget *SearchUrlDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *field = qobject_cast<QLineEdit *>(editor))
        field->setValidator(entryValidator(field));
    return editor;
}

void SearchUrlDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    // Rows 0, 2, 4 get the stripe; filling first lets the default painting draw the text over it.
    if (index.row() % 2 == 0)
        painter->fillRect(option.rect, stripeColor());
    QStyledItemDelegate::paint(painter, option, index);
}

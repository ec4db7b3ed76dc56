#pragma once

#include <QStyledItemDelegate>

class QValidator;

// The cells of the search-URL table: every other row striped, and an in-place editor that
// refuses the two separators of the stored form, whether typed or pasted.
class SearchUrlDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Accepts any text without "|" and "^"; a paste that would bring one in is refused whole.
    static QValidator *entryValidator(QObject *parent);

    // The stripe of the rows 0, 2, 4, ... in the appearance shown now.
    static QColor stripeColor();

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

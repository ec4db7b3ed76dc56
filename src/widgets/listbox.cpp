/*
 * Turns a QTreeWidget into a flat list whose owner paints, sorts and handles menus, keys and drags
 * through std::function hooks. ListBoxDelegate sends each cell's painting through
 * CellBackgroundPaint and CellTextPaint and falls back to the style. The list allows drops only
 * between rows by clearing ItemIsDropEnabled on every inserted item. It keeps the selection on a
 * dragged row by remembering the item between its removal and its reinsertion. ListBoxRow
 * comparisons read row numbers from a cached map that each change of the rows marks stale.
 */
#include "widgets/listbox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <utility>

namespace {

// Paints each cell through the list's hooks: the background first, then the content, each by
// the hook when it answers true and by the style otherwise; a dotted line closes the cell.
class ListBoxDelegate : public QStyledItemDelegate
{
public:
    explicit ListBoxDelegate(ListBox *list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    bool paintBackground(QPainter *painter, const QStyleOptionViewItem &cell, int row,
                         int column) const;
    bool paintText(QPainter *painter, const QStyleOptionViewItem &cell, const QRect &textRect,
                   int row, int column) const;
    void drawDefaultText(QPainter *painter, const QStyleOptionViewItem &cell, const QRect &textRect,
                         const QString &text) const;

    ListBox *m_list;
};

// Runs a hook with the painter's origin at the cell's top-left and the cell as its clip.
template <typename Hook>
bool inCell(QPainter *painter, const QStyleOptionViewItem &option, Hook hook)
{
    // The hook gets a copy of the option whose rect starts at 0,0, matching the translated
    // painter; save and restore undo the translation and clip afterwards.
    QStyleOptionViewItem local = option;
    local.rect = QRect(QPoint(0, 0), option.rect.size());
    painter->save();
    painter->translate(option.rect.topLeft());
    painter->setClipRect(local.rect);
    const bool handled = hook(local);
    painter->restore();
    return handled;
}

bool ListBoxDelegate::paintBackground(QPainter *painter, const QStyleOptionViewItem &cell, int row,
                                      int column) const
{
    // An empty hook counts as not handled, so the style paints the background.
    if (!m_list->CellBackgroundPaint)
        return false;
    return inCell(painter, cell, [&](const QStyleOptionViewItem &local) {
        return m_list->CellBackgroundPaint(*painter, local, row, column);
    });
}

bool ListBoxDelegate::paintText(QPainter *painter, const QStyleOptionViewItem &cell,
                                const QRect &textRect, int row, int column) const
{
    if (!m_list->CellTextPaint)
        return false;
    const QFontMetrics metrics(cell.font);
    // Both values are relative to the cell. For example, a text rect starting at x 104 in a cell
    // starting at 100 gives x = 4. For a cell 20 high with ascent 12 and descent 4, the baseline
    // is (20 + 12 - 4) / 2 = 14.
    const int x = textRect.left() - cell.rect.left();
    const int y = (cell.rect.height() + metrics.ascent() - metrics.descent()) / 2;
    return inCell(painter, cell, [&](const QStyleOptionViewItem &local) {
        return m_list->CellTextPaint(*painter, local, row, column, x, y);
    });
}

void ListBoxDelegate::drawDefaultText(QPainter *painter, const QStyleOptionViewItem &cell,
                                      const QRect &textRect, const QString &text) const
{
    const bool selected = cell.state & QStyle::State_Selected;
    // Elided here because the text was taken out of the option before the style drew the item.
    const QString shown = cell.fontMetrics.elidedText(text, cell.textElideMode, textRect.width());
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textRect, int(cell.displayAlignment) | Qt::TextSingleLine, shown);
    painter->restore();
}

void ListBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    // The text is taken out of the filled option, so the style draws the background, icon and
    // focus but not the text; paintText or drawDefaultText draws it afterwards.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    cell.text.clear();
    const int row = index.row();
    const int column = index.column();
    // When the hook painted the background, the style gets no brush and no selected or hover
    // state, so it does not paint over the hook's work; drawDefaultText then uses the plain text
    // colour.
    if (paintBackground(painter, cell, row, column)) {
        cell.backgroundBrush = Qt::NoBrush;
        cell.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
    }
    // Without a widget in the option, the application's style is used.
    QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget);
    if (!paintText(painter, cell, textRect, row, column))
        drawDefaultText(painter, cell, textRect, text);
    painter->save();
    // Uses the original option's rect, in view coordinates, so the dotted line lies on the cell's
    // right edge.
    painter->setPen(QPen(option.palette.color(QPalette::Mid), 1, Qt::DotLine));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

} // namespace

ListBox::ListBox(QWidget *parent)
    : QTreeWidget(parent)
{
    // No columns until the owner adds them.
    setColumnCount(0);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    // Rows are only reordered: a drop between two rows, shown by the indicator. A row dropped
    // onto another would become its hidden child, and every pass over the rows would miss it.
    setDropIndicatorShown(true);
    setDragDropOverwriteMode(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    header()->setSectionsMovable(false);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(false);
    setItemDelegate(new ListBoxDelegate(this));
    connect(this, &QTreeWidget::itemSelectionChanged, this, &ListBox::Change);
    // Runs on each insert, so new rows and rows put back after a move both lose ItemIsDropEnabled.
    connect(model(), &QAbstractItemModel::rowsInserted, this, &ListBox::refuseDropsOntoRows);
    // Any change that can shift row numbers marks the sort numbering stale; sortingRowOf rebuilds
    // it at its next call.
    const auto forgetSortingRows = [this] { m_sortingRowsValid = false; };
    connect(model(), &QAbstractItemModel::rowsInserted, this, forgetSortingRows);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, forgetSortingRows);
    connect(model(), &QAbstractItemModel::rowsMoved, this, forgetSortingRows);
    connect(model(), &QAbstractItemModel::layoutAboutToBeChanged, this, forgetSortingRows);
    connect(model(), &QAbstractItemModel::layoutChanged, this, forgetSortingRows);
    connect(model(), &QAbstractItemModel::modelReset, this, forgetSortingRows);
}

void ListBox::refuseDropsOntoRows(const QModelIndex &parent, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        // Items under a parent are reached through the parent's item, top-level ones directly.
        QTreeWidgetItem *item =
            parent.isValid() ? itemFromIndex(parent)->child(row) : topLevelItem(row);
        if (item && item->flags().testFlag(Qt::ItemIsDropEnabled))
            item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
    }
}

// A dragged row is moved by taking it out and inserting it again. The view selects the next row
// as the selected one goes, so the selection would stay at the old index, on another track.
void ListBox::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    const int selected = selectedRow();
    // Only top-level rows are tracked; the list is flat.
    if (!parent.isValid() && selected >= start && selected <= end) {
        m_selectedRowTaken = topLevelItem(selected);
        // A row taken out for good must not come back selected as a new row at its address.
        QTimer::singleShot(0, this, [this] { m_selectedRowTaken = nullptr; });
    }
    QTreeWidget::rowsAboutToBeRemoved(parent, start, end);
}

void ListBox::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QTreeWidget::rowsInserted(parent, start, end);
    // The remembered item is cleared at each insert, so it is restored at most once, and only when
    // it is among the inserted rows.
    QTreeWidgetItem *taken = std::exchange(m_selectedRowTaken, nullptr);
    if (!taken || parent.isValid())
        return;
    const int row = indexOfTopLevelItem(taken);
    if (row >= start && row <= end)
        setCurrentItem(taken);
}

ListBox::~ListBox()
{
    // The model outlives this part of the object and still tells of its reset.
    disconnect(model(), nullptr, this, nullptr);
}

int ListBox::rowOf(const QTreeWidgetItem *item) const
{
    // Returns -1 for an item that is not a top-level row of this list.
    return item ? indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) : -1;
}

int ListBox::sortingRowOf(const QTreeWidgetItem *item) const
{
    // Built lazily: the first comparison of a sort numbers all rows in one pass, and later ones
    // are hash lookups. An unknown item gives -1.
    if (!m_sortingRowsValid) {
        m_sortingRows.clear();
        const int rows = topLevelItemCount();
        m_sortingRows.reserve(rows);
        for (int row = 0; row < rows; ++row)
            m_sortingRows.insert(topLevelItem(row), row);
        m_sortingRowsValid = true;
    }
    return m_sortingRows.value(item, -1);
}

int ListBox::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? -1 : rowOf(selected.first());
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex &index,
                                                              const QEvent *event) const
{
    // The base command is kept unless a row is selected and the event hits no row or would
    // deselect; then nothing changes.
    const QItemSelectionModel::SelectionFlags flags = QTreeWidget::selectionCommand(index, event);
    // Once a row is selected the user cannot end up with none.
    if (selectedRow() >= 0 && (!index.isValid() || flags.testFlag(QItemSelectionModel::Deselect)))
        return QItemSelectionModel::NoUpdate;
    return flags;
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    // A true answer stops the event before the tree's own key handling, such as arrow navigation.
    if (KeyDown && KeyDown(event)) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void ListBox::contextMenuEvent(QContextMenuEvent *event)
{
    if (!ConstructContextualMenu)
        return;
    QMenu menu(this);
    // The event position is in the widget's coordinates; the hook gets viewport coordinates, the
    // ones indexAt uses.
    const QPoint at = viewport()->mapFrom(this, event->pos());
    // An empty menu is not shown even when the hook answers true, and a dismissed menu returns no
    // action to pass on.
    if (!ConstructContextualMenu(&menu, at.x(), at.y()) || menu.isEmpty())
        return;
    QAction *chosen = menu.exec(event->globalPos());
    if (chosen && ContextualMenuAction)
        ContextualMenuAction(chosen);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handling runs first, so the selection is updated before DoubleClick is emitted.
    QTreeWidget::mouseDoubleClickEvent(event);
    Q_EMIT DoubleClick();
}

void ListBox::dragMoveEvent(QDragMoveEvent *event)
{
    // Only drags from within this list reach the hook. row is -1 over empty space, and location
    // starts as the current drop indicator position.
    if (DragOverRow && event->source() == this) {
        const QPoint at = event->position().toPoint();
        int row = indexAt(at).row();
        int parentRow = -1;
        int location = int(dropIndicatorPosition());
        if (DragOverRow(at.x(), at.y(), event->mimeData(), event->dropAction(), row, parentRow,
                        location)) {
            // Ignoring refuses the drop here and skips the tree's own handling.
            event->ignore();
            return;
        }
    }
    QTreeWidget::dragMoveEvent(event);
}

void ListBox::paintEvent(QPaintEvent *event)
{
    QTreeWidget::paintEvent(event);
    // The list has no frame, so the keyboard focus gets a mark of its own around the rows.
    if (!hasFocus())
        return;
    // Painted on the viewport after the rows, so the mark lies over them; the inset of 1 keeps the
    // 2-pixel pen inside the viewport.
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1));
}

void ListBox::focusInEvent(QFocusEvent *event)
{
    QTreeWidget::focusInEvent(event);
    // The viewport is repainted so the focus mark appears or goes.
    viewport()->update();
}

void ListBox::focusOutEvent(QFocusEvent *event)
{
    QTreeWidget::focusOutEvent(event);
    viewport()->update();
}

void ListBox::startDrag(Qt::DropActions supportedActions)
{
    // The hook gets -1 when no row is selected.
    if (DragRow)
        DragRow(selectedRow());
    QTreeWidget::startDrag(supportedActions);
}

bool ListBoxRow::operator<(const QTreeWidgetItem &other) const
{
    // Outside a ListBox the column is 0. Without a hook, or when the hook declines,
    // QTreeWidgetItem's own comparison decides.
    auto *list = qobject_cast<ListBox *>(treeWidget());
    const int column = list ? list->sortColumn() : 0;
    if (list && list->CompareRows) {
        int result = 0;
        if (list->CompareRows(list->sortingRowOf(this), list->sortingRowOf(&other), column, result))
            return result < 0;
    }
    return QTreeWidgetItem::operator<(other);
}

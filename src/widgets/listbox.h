#pragma once

#include <QHash>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>

class QMenu;
class QMimeData;
class QStyleOptionViewItem;

// A list box: a QTreeWidget used as a flat table whose owner answers the list's events.
// Events with a result are hooks (left empty, the list behaves as a plain QTreeWidget); the
// others are signals. Rows that sort through CompareRows are ListBoxRow items.
//
// The user can drag rows to another place between the rows (never onto one, never out of the
// list); files dragged in from outside go to DropObject once FileDrop::acceptFileDrop has named
// their types. A selection, once made, cannot be cleared by the user.
class ListBox : public QTreeWidget
{
    Q_OBJECT

public:
    explicit ListBox(QWidget *parent = nullptr);
    ~ListBox() override;

    // True when the hook painted the cell's background itself.
    std::function<bool(QPainter &g, const QStyleOptionViewItem &cell, int row, int column)>
        CellBackgroundPaint;
    // True when the hook painted the cell's content itself; x and y are where the text starts
    // (its left and its baseline, in the cell's coordinates).
    std::function<bool(QPainter &g, const QStyleOptionViewItem &cell, int row, int column, int x,
                       int y)>
        CellTextPaint;
    // True when the hook decided; result < 0, 0 or > 0 orders row1 before, with or after row2.
    std::function<bool(int row1, int row2, int column, int &result)> CompareRows;
    // True when the hook filled the menu, which is then shown.
    std::function<bool(QMenu *base, int x, int y)> ConstructContextualMenu;
    std::function<bool(QAction *hitItem)> ContextualMenuAction;
    // True when the hook handled the key.
    std::function<bool(QKeyEvent *key)> KeyDown;
    // True refuses the drop at that place.
    std::function<bool(int x, int y, const QMimeData *obj, Qt::DropAction action, int &row,
                       int &parentRow, int &location)>
        DragOverRow;
    // Asked before a row drag starts (Qt makes the drag item itself afterwards); the drag runs
    // whatever the answer.
    std::function<bool(int row)> DragRow;

    // The row index of an item (-1 for none).
    int rowOf(const QTreeWidgetItem *item) const;
    // The selected row, or -1.
    int selectedRow() const;

Q_SIGNALS:
    void Change();
    void DoubleClick();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

private:
    friend class ListBoxRow;

    void refuseDropsOntoRows(const QModelIndex &parent, int first, int last);

    // rowOf for the comparisons of a sort: a sort asks for two rows per comparison, and
    // rowOf searches the list. Rows are numbered once and again after any change of the rows.
    int sortingRowOf(const QTreeWidgetItem *item) const;

    mutable QHash<const QTreeWidgetItem *, int> m_sortingRows;
    mutable bool m_sortingRowsValid = false;
    // The selected row while it is moved: taken out, then put in again at once.
    QTreeWidgetItem *m_selectedRowTaken = nullptr;
};

// A row of a ListBox that sorts through the list's CompareRows hook, and by its text otherwise.
class ListBoxRow : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool operator<(const QTreeWidgetItem &other) const override;
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVector>

class QWidget;

// Places the child controls of one container (a window or any widget that holds controls) at
// their design rectangles and keeps each control's distances to the container edges it is locked
// to while the container is resized.
//
// The container has a design size: the size for which the design rectangles are given, in the
// container's own coordinates. When the container is resized to S, each control is placed by the
// difference between S and the design size, per axis:
//   - locked left and right: keeps its left, its width grows or shrinks with the container;
//   - locked right only:     keeps its width and its distance to the right edge (it moves);
//   - locked left only, or neither: keeps its left and width (the toolkit's default).
// Top and bottom work the same way vertically. A stretched control whose container shrinks by
// more than its design size gets the size zero.
//
// Usage:
//     auto *layout = new EdgeLayout(window, QSize(540, 230));   // resizes the window to it
//     layout->add(textArea, QRect(1, 2, 538, 182), Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge |
//                                                     Qt::BottomEdge);
//     layout->add(frame, QRect(159, 186, 223, 44), Qt::LeftEdge | Qt::BottomEdge);
//
// The layout follows the container's resize events; it belongs to the container (its QObject
// parent). Controls of a nested container get that container's own EdgeLayout, with rectangles
// in that container's coordinates. A control moved at run time goes through place(), so that its
// locks keep the new distances from then on.
//
// The design rectangles were measured with other fonts than the user's. A label, check box or
// button whose text needs more room than its rectangle grows instead of cutting the text, and a
// text field or combo box grows in height to hold its font's whole line (see fitTexts()), when
// the container is shown and whenever its window calls fitTexts() after setting a text. A window
// that fits its texts by its own rules turns the pass at showing off.
class EdgeLayout : public QObject
{
    Q_OBJECT

public:
    static constexpr Qt::Edges LeftTop = Qt::LeftEdge | Qt::TopEdge;
    static constexpr Qt::Edges AllEdges =
        Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;

    // Resizes the container to the design size.
    EdgeLayout(QWidget *container, const QSize &designSize);

    QWidget *container() const;
    QSize designSize() const { return m_designSize; }

    // Makes the control a child of the container (when it is not one) and places it at the
    // design rectangle, locked to the given edges.
    void add(QWidget *control, const QRect &designRect, Qt::Edges locks = LeftTop);

    // Holds a control that lives in a widget within the container (a tab's page): its design
    // rectangle is in the container's coordinates, and it is placed within its own parent.
    void addWithin(QWidget *control, const QRect &designRect, Qt::Edges locks = LeftTop);

    // Moves and sizes a control to a rectangle in the container's current coordinates; its
    // locks then keep the new distances. A control the layout does not hold is left alone.
    void place(QWidget *control, const QRect &rect);

    // The control's rectangle for the design size (an invalid rectangle for an unknown control).
    QRect designRect(const QWidget *control) const;

    // Places every control for the container's current size (runs on every resize by itself).
    void apply();

    // Grows each text control whose text does not fit: a single line in width (a right-aligned
    // one first to its left, into free room), a wrapped text in height, a text field or combo
    // box in height. Where the grown control would cover another one, the controls beyond it
    // move along and the container grows.
    void fitTexts();

    // Whether fitTexts() runs each time the container is shown (it does by default).
    void setFitTextsWhenShown(bool fit) { m_fitTextsWhenShown = fit; }

    // The room the control's text needs at the given width: the width of a single line, the
    // height of a wrapped text (the other extent as given). An invalid size for a control
    // without text.
    static QSize neededForText(const QWidget *control, QSize size);

    // The height a text field or combo box needs for its font's whole line, descenders
    // included; 0 for other controls.
    static int neededForLine(const QWidget *control);

    // The rule itself: where a control with this design rectangle and these locks stands in a
    // container of the given size.
    static QRect placed(const QRect &designRect, Qt::Edges locks, const QSize &designSize,
                        const QSize &size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item
    {
        QPointer<QWidget> control;
        QRect designRect;
        Qt::Edges locks;
    };

    void hold(QWidget *control, const QRect &designRect, Qt::Edges locks);
    Item *find(const QWidget *control);
    const Item *find(const QWidget *control) const;
    void placeItem(const Item &item) const;
    void fitItem(qsizetype index);
    void growHeight(qsizetype index, int more);
    bool isFree(const QWidget *control, const QRect &grown, const QRect &old) const;
    static int occupiedEnd(const Item &item);
    static bool isLeftNeighbour(const Item &other, const QWidget *control, const QRect &rect);
    int roomToTheLeft(const QWidget *control, const QRect &rect) const;
    void growToTheLeft(qsizetype index, int amount);
    void insertRoom(Qt::Orientation orientation, int at, int amount);
    void growContainer(QSize amount);
    void growControl(QWidget *control, QSize amount);

    QSize m_designSize;
    QVector<Item> m_items;
    bool m_fitTextsWhenShown = true;
};

#include "widgets/edgelayout.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace {

struct Span
{
    int start;
    int length;
};

// One axis of the rule: `grow` is how much larger the container is than its design size.
Span placedSpan(Span design, bool lockedStart, bool lockedEnd, int grow)
{
    if (lockedStart && lockedEnd)
        return {design.start, std::max(0, design.length + grow)};
    if (lockedEnd)
        return {design.start + grow, design.length};
    return design;
}

// The inverse: the design span of a control that stands at `current` now.
Span designSpan(Span current, bool lockedStart, bool lockedEnd, int grow)
{
    if (lockedStart && lockedEnd)
        return {current.start, current.length - grow};
    if (lockedEnd)
        return {current.start - grow, current.length};
    return current;
}

} // namespace

EdgeLayout::EdgeLayout(QWidget *container, const QSize &designSize)
    : QObject(container)
    , m_designSize(designSize)
{
    container->resize(designSize);
    container->installEventFilter(this);
}

QWidget *EdgeLayout::container() const
{
    return static_cast<QWidget *>(parent());
}

void EdgeLayout::add(QWidget *control, const QRect &designRect, Qt::Edges locks)
{
    if (control->parentWidget() != container())
        control->setParent(container());
    if (Item *item = find(control)) {
        item->designRect = designRect;
        item->locks = locks;
        placeItem(*item);
        return;
    }
    m_items.append({control, designRect, locks});
    placeItem(m_items.last());
}

void EdgeLayout::place(QWidget *control, const QRect &rect)
{
    Item *item = find(control);
    if (!item)
        return;
    const QSize size = container()->size();
    const Span x =
        designSpan({rect.x(), rect.width()}, item->locks.testFlag(Qt::LeftEdge),
                   item->locks.testFlag(Qt::RightEdge), size.width() - m_designSize.width());
    const Span y =
        designSpan({rect.y(), rect.height()}, item->locks.testFlag(Qt::TopEdge),
                   item->locks.testFlag(Qt::BottomEdge), size.height() - m_designSize.height());
    item->designRect = QRect(x.start, y.start, x.length, y.length);
    placeItem(*item);
}

QRect EdgeLayout::designRect(const QWidget *control) const
{
    const Item *item = find(control);
    return item ? item->designRect : QRect();
}

void EdgeLayout::apply()
{
    // Controls deleted by their owner drop out here.
    m_items.removeIf([](const Item &item) { return item.control.isNull(); });
    for (const Item &item : std::as_const(m_items))
        placeItem(item);
}

QRect EdgeLayout::placed(const QRect &designRect, Qt::Edges locks, const QSize &designSize,
                         const QSize &size)
{
    const Span x = placedSpan({designRect.x(), designRect.width()}, locks.testFlag(Qt::LeftEdge),
                              locks.testFlag(Qt::RightEdge), size.width() - designSize.width());
    const Span y = placedSpan({designRect.y(), designRect.height()}, locks.testFlag(Qt::TopEdge),
                              locks.testFlag(Qt::BottomEdge), size.height() - designSize.height());
    return QRect(x.start, y.start, x.length, y.length);
}

bool EdgeLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == container() && event->type() == QEvent::Resize)
        apply();
    return QObject::eventFilter(watched, event);
}

EdgeLayout::Item *EdgeLayout::find(const QWidget *control)
{
    for (Item &item : m_items) {
        if (item.control == control)
            return &item;
    }
    return nullptr;
}

const EdgeLayout::Item *EdgeLayout::find(const QWidget *control) const
{
    for (const Item &item : m_items) {
        if (item.control == control)
            return &item;
    }
    return nullptr;
}

void EdgeLayout::placeItem(const Item &item) const
{
    if (item.control)
        item.control->setGeometry(
            placed(item.designRect, item.locks, m_designSize, container()->size()));
}

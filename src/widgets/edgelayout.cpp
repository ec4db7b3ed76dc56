#include "widgets/edgelayout.h"

#include "widgets/buttontextfield.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QToolButton>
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

// The space kept between a grown text and the control beside it.
constexpr int kGap = 4;

int end(const QRect &rect, Qt::Orientation orientation)
{
    return orientation == Qt::Horizontal ? rect.x() + rect.width() : rect.y() + rect.height();
}

// A text control that the layout holds but that is hidden on purpose takes no room.
bool takesRoom(const QWidget *control)
{
    return control && !control->isHidden();
}

// The text of a caption as drawn: "&&" is one ampersand, a single one marks the mnemonic.
QString shownCaption(const QString &caption)
{
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        shown += caption.at(i);
    }
    return shown;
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
    hold(control, designRect, locks);
}

void EdgeLayout::addWithin(QWidget *control, const QRect &designRect, Qt::Edges locks)
{
    hold(control, designRect, locks);
}

// A control added again keeps one item, with the new rectangle and locks.
void EdgeLayout::hold(QWidget *control, const QRect &designRect, Qt::Edges locks)
{
    Item *item = find(control);
    if (item) {
        item->designRect = designRect;
        item->locks = locks;
    } else {
        item = &m_items.emplace_back(Item{control, designRect, locks});
    }
    placeItem(*item);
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

QSize EdgeLayout::neededForText(const QWidget *control, QSize size)
{
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return {};
        if (label->wordWrap())
            return QSize(size.width(), label->heightForWidth(size.width()));
        return QSize(label->sizeHint().width(), size.height());
    }
    const auto *button = qobject_cast<const QAbstractButton *>(control);
    if (!button || button->text().isEmpty() || qobject_cast<const QToolButton *>(button))
        return {};
    // A push button's size hint holds a style minimum beyond its text.
    if (qobject_cast<const QPushButton *>(button))
        return QSize(button->fontMetrics().horizontalAdvance(shownCaption(button->text())) +
                         button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button),
                     size.height());
    return QSize(button->sizeHint().width(), size.height());
}

int EdgeLayout::neededForLine(const QWidget *control)
{
    if (const auto *field = qobject_cast<const ButtonTextField *>(control))
        return field->neededHeight();
    // What the control keeps around the room its line is drawn in (clipped to it), centred.
    QRect room;
    if (const auto *edit = qobject_cast<const QLineEdit *>(control)) {
        QStyleOptionFrame frame;
        frame.initFrom(edit);
        frame.rect = edit->contentsRect();
        frame.lineWidth =
            edit->hasFrame()
                ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit)
                : 0;
        room = edit->style()
                   ->subElementRect(QStyle::SE_LineEditContents, &frame, edit)
                   .marginsRemoved(edit->textMargins());
    } else if (const auto *box = qobject_cast<const QComboBox *>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.frame = box->hasFrame();
        room = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                            QStyle::SC_ComboBoxEditField, box);
    } else {
        return 0;
    }
    return control->height() - room.height() + control->fontMetrics().height();
}

void EdgeLayout::fitTexts()
{
    m_items.removeIf([](const Item &item) { return item.control.isNull(); });
    // Growing one control moves others but never adds or removes an item.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        fitItem(i);
    apply();
}

void EdgeLayout::fitItem(qsizetype index)
{
    const QWidget *control = m_items[index].control;
    const QRect old = m_items[index].designRect;
    if (!takesRoom(control))
        return;
    if (const int line = neededForLine(control)) {
        growHeight(index, line - control->height());
        return;
    }
    const QSize needed = neededForText(control, old.size());
    if (!needed.isValid())
        return;
    const auto *label = qobject_cast<const QLabel *>(control);
    if (label && label->wordWrap()) {
        growHeight(index, needed.height() - old.height());
        return;
    }
    int more = needed.width() - old.width();
    if (more <= 0)
        return;
    // A right-aligned text keeps its right edge where it can.
    if (label && label->alignment().testFlag(Qt::AlignRight)) {
        const int taken = std::min(more, roomToTheLeft(control, old));
        growToTheLeft(index, taken);
        more -= taken;
    }
    const QRect now = m_items[index].designRect;
    const QRect grown = now.adjusted(0, 0, more, 0);
    if (more > 0 && isFree(control, grown, now))
        m_items[index].designRect = grown;
    else if (more > 0)
        insertRoom(Qt::Horizontal, end(now, Qt::Horizontal), more);
}

void EdgeLayout::growHeight(qsizetype index, int more)
{
    if (more <= 0)
        return;
    const QRect old = m_items[index].designRect;
    const QRect grown = old.adjusted(0, 0, 0, more);
    if (isFree(m_items[index].control, grown, old))
        m_items[index].designRect = grown;
    else
        insertRoom(Qt::Vertical, end(old, Qt::Vertical), more);
}

// Whether the grown rectangle stays within the design size and covers no control that the old
// one did not cover already (a frame behind it, a control placed over it by design).
bool EdgeLayout::isFree(const QWidget *control, const QRect &grown, const QRect &old) const
{
    if (!QRect(QPoint(0, 0), m_designSize).contains(grown))
        return false;
    for (const Item &other : m_items) {
        if (!takesRoom(other.control) || other.control == control ||
            other.control->parentWidget() != control->parentWidget())
            continue;
        const QRect spaced = other.designRect.adjusted(-kGap, -kGap, kGap, kGap);
        if (spaced.intersects(grown) && !spaced.intersects(old))
            return false;
        // A control placed closer than the gap by design is no control placed over it.
        if (other.designRect.intersects(grown) && !other.designRect.intersects(old))
            return false;
    }
    return true;
}

// Where a control's room ends: a single line of text that starts at the control's left ends
// where its text does, and leaves what lies beyond to a neighbour that needs it.
int EdgeLayout::occupiedEnd(const Item &item)
{
    const QRect r = item.designRect;
    const QSize needed = neededForText(item.control, r.size());
    const auto *label = qobject_cast<const QLabel *>(item.control);
    const bool textAtLeft =
        qobject_cast<const QCheckBox *>(item.control) ||
        qobject_cast<const QRadioButton *>(item.control) ||
        (label && !label->wordWrap() && label->alignment().testFlag(Qt::AlignLeft));
    if (!needed.isValid() || !textAtLeft)
        return end(r, Qt::Horizontal);
    return r.left() + std::min(needed.width(), r.width());
}

bool EdgeLayout::isLeftNeighbour(const Item &other, const QWidget *control, const QRect &rect)
{
    const QRect r = other.designRect;
    const bool sameRow = r.top() < end(rect, Qt::Vertical) && rect.top() < end(r, Qt::Vertical);
    return takesRoom(other.control) && other.control != control &&
           other.control->parentWidget() == control->parentWidget() && sameRow &&
           r.left() < rect.left();
}

// How far a control can grow to its left before it comes near the text or the edge of the next
// control of its row.
int EdgeLayout::roomToTheLeft(const QWidget *control, const QRect &rect) const
{
    int limit = 0;
    for (const Item &other : m_items) {
        if (isLeftNeighbour(other, control, rect))
            limit = std::max(limit, occupiedEnd(other) + kGap);
    }
    return std::max(0, rect.left() - limit);
}

// Grows the control to its left by the amount; a neighbour that reached into that room ends
// before it (its text ends sooner, see roomToTheLeft()).
void EdgeLayout::growToTheLeft(qsizetype index, int amount)
{
    const QWidget *control = m_items[index].control;
    const QRect rect = m_items[index].designRect;
    const int left = rect.left() - amount;
    for (Item &other : m_items) {
        if (isLeftNeighbour(other, control, rect) &&
            end(other.designRect, Qt::Horizontal) > left - kGap)
            other.designRect.setWidth(left - kGap - other.designRect.left());
    }
    m_items[index].designRect.setLeft(left);
}

// Opens a gap of the given amount at a line of the design: every edge at or beyond it moves by
// the amount, so that controls beyond it move and controls reaching it grow; the container grows
// by as much.
void EdgeLayout::insertRoom(Qt::Orientation orientation, int at, int amount)
{
    const bool across = orientation == Qt::Horizontal;
    for (Item &item : m_items) {
        QRect &r = item.designRect;
        const int start = across ? r.x() : r.y();
        const int startMoved = start >= at ? start + amount : start;
        const int endMoved =
            end(r, orientation) >= at ? end(r, orientation) + amount : end(r, orientation);
        if (across)
            r = QRect(startMoved, r.y(), endMoved - startMoved, r.height());
        else
            r = QRect(r.x(), startMoved, r.width(), endMoved - startMoved);
    }
    const QSize growth = across ? QSize(amount, 0) : QSize(0, amount);
    m_designSize += growth;
    growContainer(growth);
}

// A window grows itself; a container within another layout grows there; the content of a main
// window grows with the window.
void EdgeLayout::growContainer(QSize amount)
{
    QWidget *box = container();
    if (!box->isWindow()) {
        for (EdgeLayout *outer : box->parentWidget()->findChildren<EdgeLayout *>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            if (outer->find(box)) {
                outer->growControl(box, amount);
                return;
            }
        }
        box->resize(box->size() + amount);
    }
    QWidget *window = box->window();
    // Taken first: a larger minimum size resizes the window itself.
    const QSize grown = window->size() + amount;
    QSize minimum = window->minimumSize();
    QSize maximum = window->maximumSize();
    const bool fixed = minimum == maximum;
    if (minimum.width() > 0)
        minimum.rwidth() += amount.width();
    if (minimum.height() > 0)
        minimum.rheight() += amount.height();
    maximum = fixed ? minimum : maximum.expandedTo(minimum);
    window->setMinimumSize(minimum);
    window->setMaximumSize(maximum);
    window->resize(grown);
}

void EdgeLayout::growControl(QWidget *control, QSize amount)
{
    const Item *item = find(control);
    if (amount.width() > 0)
        insertRoom(Qt::Horizontal, end(item->designRect, Qt::Horizontal), amount.width());
    if (amount.height() > 0)
        insertRoom(Qt::Vertical, end(item->designRect, Qt::Vertical), amount.height());
    apply();
}

bool EdgeLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == container() && event->type() == QEvent::Resize)
        apply();
    // Shown with the user's fonts and the texts set so far.
    if (m_fitTextsWhenShown && watched == container() && event->type() == QEvent::Show)
        fitTexts();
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
    if (!item.control)
        return;
    QRect rect = placed(item.designRect, item.locks, m_designSize, container()->size());
    const QWidget *parent = item.control->parentWidget();
    if (parent && parent != container())
        rect.translate(-parent->mapTo(container(), QPoint(0, 0)));
    item.control->setGeometry(rect);
}

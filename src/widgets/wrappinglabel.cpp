/*
 * Draws and measures a plain-text label with one line-breaking routine, so the height
 * heightForWidth reports is the height paintEvent fills. layOut turns the text into QTextLayout
 * lines of a given width, breaking at word boundaries or anywhere inside a word wider than the
 * line. heightForWidth and paintEvent both call it with the width left once frameAndMargin has
 * taken the frame, the margin and the contents margins away.
 */
#include "widgets/wrappinglabel.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

QMargins WrappingLabel::frameAndMargin() const
{
    // The frame width and QLabel's margin apply on all four sides, on top of the contents margins;
    // a frame of 1, a margin of 2 and zero contents margins give 3 on each side.
    const int m = frameWidth() + margin();
    return contentsMargins() + QMargins(m, m, m, m);
}

qreal WrappingLabel::layOut(QTextLayout &layout, int width) const
{
    QString shown = text();
    // A line end of the text is a forced break, as a label shows it.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font());
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    // Each line takes the whole width and is placed directly below the one before, so the returned
    // sum is the height of all lines together.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

int WrappingLabel::heightForWidth(int width) const
{
    const QMargins around = frameAndMargin();
    QTextLayout layout(QString(), font(), const_cast<WrappingLabel *>(this));
    // At least 1, so that a width smaller than the margins still gives a positive line width. The
    // fractional line heights are rounded up: two lines of 15.6 give 31.2, reported as 32 plus the
    // margins.
    const qreal lines = layOut(layout, std::max(1, width - around.left() - around.right()));
    return int(std::ceil(lines)) + around.top() + around.bottom();
}

QSize WrappingLabel::minimumSizeHint() const
{
    const QMargins around = frameAndMargin();
    return QSize(fontMetrics().maxWidth() + around.left() + around.right(),
                 fontMetrics().height() + around.top() + around.bottom());
}

void WrappingLabel::paintEvent(QPaintEvent *event)
{
    // Only QFrame's painting runs here, which draws the frame; the text is drawn below rather than
    // by QLabel, so it breaks exactly as layOut measured it.
    QFrame::paintEvent(event);
    const QRect room = rect().marginsRemoved(frameAndMargin());
    QTextLayout layout(QString(), font(), this);
    const qreal height = layOut(layout, room.width());
    qreal top = room.top();
    // For a room 100 high holding text 40 high, AlignBottom starts the text 60 down, AlignVCenter
    // 30 down, and any other alignment at the top. A text taller than the room gets a negative
    // offset and starts above it.
    if (alignment() & Qt::AlignBottom)
        top += room.height() - height;
    else if (alignment() & Qt::AlignVCenter)
        top += (room.height() - height) / 2;
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(room.left(), top));
}

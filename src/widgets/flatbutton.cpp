#include "widgets/flatbutton.h"

#include "widgets/imagecontrol.h"

#include <QMouseEvent>
#include <QPainter>

FlatButton::FlatButton(QWidget *parent)
    : QWidget(parent)
{
    resize(22, 22);
    // Whatever lies beneath shows where the button does not paint.
    setAutoFillBackground(false);
}

void FlatButton::SetImage(const QImage &icon)
{
    mIcon = icon;
    update();
}

void FlatButton::enterEvent(QEnterEvent *)
{
    MouseOver = true;
    update();
}

void FlatButton::leaveEvent(QEvent *)
{
    MouseOver = false;
    update();
}

void FlatButton::mousePressEvent(QMouseEvent *event)
{
    // Taken, so that the release comes here; there is no pressed look.
    event->accept();
}

void FlatButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT Action();
}

void FlatButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (isEnabled() && MouseOver)
        painter.fillRect(rect(), m_mouseOverColor);
    if (mIcon.isNull()) {
        paintFocusMark(painter);
        return;
    }
    const QRectF target =
        ImageControl::fitRect(size(), ImageControl::ownSize(mIcon), m_displayStyle);
    if (target.size() != QSizeF(mIcon.size()))
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    painter.drawImage(target, mIcon, QRectF(mIcon.rect()));
    paintFocusMark(painter);
}

// The button has no frame of its own, so the keyboard focus would not show without this.
void FlatButton::paintFocusMark(QPainter &painter) const
{
    if (!hasFocus())
        return;
    painter.setOpacity(1.0);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

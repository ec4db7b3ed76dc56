/*
 * Paints the drop invitation: it fills with the window colour, then draws the drop icon at its own
 * size, then the hint lines below the centre, all placed by the static position helpers.
 */
#include "widgets/dropherepanel.h"

#include "foundation/appimages.h"
#include "foundation/colors.h"
#include "widgets/imagecontrol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

DropHerePanel::DropHerePanel(QWidget *parent)
    : QWidget(parent)
{
    // paintEvent fills every pixel, so Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QPoint DropHerePanel::centre(QSize panel)
{
    return QPoint(int(panel.width() * 0.5), int(panel.height() * 0.5));
}

QPointF DropHerePanel::iconTopLeft(QSize panel, QSize icon)
{
    const QPoint middle = centre(panel);
    // For a 400 × 300 panel and a 64 × 64 icon, the centre is (200, 150) and the top-left is (168,
    // 86).
    return QPointF(middle.x() - icon.width() * 0.5, middle.y() - icon.height());
}

QPointF DropHerePanel::hintTopLeft(QSize panel, qreal textWidth)
{
    const QPoint middle = centre(panel);
    // For the same panel and a hint 120 wide, the block starts at (140, 170).
    return QPointF(middle.x() - textWidth * 0.5, middle.y() + kHintTextSize);
}

QFont DropHerePanel::hintFont() const
{
    QFont font = this->font();
    font.setPixelSize(kHintTextSize);
    font.setBold(false);
    return font;
}

QStringList DropHerePanel::hintLines() const
{
    // The alternatives are tried in order, so "\r\n" splits as one break rather than two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return m_hintText.split(lineBreak);
}

qreal DropHerePanel::hintWidth() const
{
    const QFontMetricsF metrics(hintFont());
    qreal widest = 0;
    for (const QString &line : hintLines())
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

void DropHerePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Colors::WindowBackground());

    // A missing picture leaves only the background and the hint.
    const QImage icon = AppImages::imgDropIcon();
    if (!icon.isNull()) {
        const QSize own = ImageControl::ownSize(icon);
        painter.drawImage(QRectF(iconTopLeft(size(), own), QSizeF(own)), icon, QRectF(icon.rect()));
    }

    if (m_hintText.isEmpty())
        return;
    const QFont font = hintFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(QColor(0x808080));
    const QPointF topLeft = hintTopLeft(size(), hintWidth());
    // drawText takes a baseline, so the first line is lowered by the ascent to keep its top at
    // topLeft.
    qreal baseline = topLeft.y() + metrics.ascent();
    // Every line starts at the same left edge.
    for (const QString &line : hintLines()) {
        painter.drawText(QPointF(topLeft.x(), baseline), line);
        baseline += metrics.lineSpacing();
    }
}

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
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QPoint DropHerePanel::Centre(QSize panel)
{
    return QPoint(int(panel.width() * 0.5), int(panel.height() * 0.5));
}

QPointF DropHerePanel::IconTopLeft(QSize panel, QSize icon)
{
    const QPoint centre = Centre(panel);
    return QPointF(centre.x() - icon.width() * 0.5, centre.y() - icon.height());
}

QPointF DropHerePanel::HintTopLeft(QSize panel, qreal hintWidth)
{
    const QPoint centre = Centre(panel);
    return QPointF(centre.x() - hintWidth * 0.5, centre.y() + kHintTextSize);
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
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return m_hintText.split(lineBreak);
}

qreal DropHerePanel::HintWidth() const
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
        const QSize own = ImageControl::OwnSize(icon);
        painter.drawImage(QRectF(IconTopLeft(size(), own), QSizeF(own)), icon, QRectF(icon.rect()));
    }

    if (m_hintText.isEmpty())
        return;
    const QFont font = hintFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(QColor(0x808080));
    const QPointF topLeft = HintTopLeft(size(), HintWidth());
    qreal baseline = topLeft.y() + metrics.ascent();
    // Every line starts at the same left edge.
    for (const QString &line : hintLines()) {
        painter.drawText(QPointF(topLeft.x(), baseline), line);
        baseline += metrics.lineSpacing();
    }
}

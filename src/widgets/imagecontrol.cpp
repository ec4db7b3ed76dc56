/*
 * Draws one stored picture centred in the widget. paintEvent asks fitRect where the picture goes,
 * using ownSize for its size in points, and scales it into that rectangle; smoothing is turned on
 * only when the drawn size differs from the picture's pixel size.
 */
#include "widgets/imagecontrol.h"

#include <QPainter>

#include <cmath>

ImageControl::ImageControl(QWidget *parent)
    : QWidget(parent)
{
}

QRectF ImageControl::fitRect(QSizeF area, QSize picture, int displayStyle)
{
    const double W = area.width();
    const double H = area.height();
    const double w = picture.width();
    const double h = picture.height();
    double dw = w;
    double dh = h;
    // For example, an area of 100 x 50 and a picture of 200 x 100: h < w, so dw = 100 and dh =
    // trunc(100 * 50 / 200 * 100 / 50) = 50. A picture with a zero side keeps its own size.
    if (displayStyle == 1 && (w > W || h > H) && w > 0 && h > 0) {
        // Evaluated from left to right as written and truncated, so that the sizes come out
        // exactly as they always have (40 x 40 / 41 x 40 / 40 gives 39, not 39.02 rounded).
        if (h < w) {
            dw = std::trunc(W);
            dh = std::trunc(h * H / w * W / H);
        } else {
            dh = std::trunc(H);
            dw = std::trunc(w * W / h * H / W);
        }
    }
    return QRectF(W * 0.5 - dw * 0.5, H * 0.5 - dh * 0.5, dw, dh);
}

QSize ImageControl::ownSize(const QImage &picture)
{
    return picture.deviceIndependentSize().toSize();
}

void ImageControl::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QRectF target = fitRect(size(), ownSize(m_image), m_displayStyle);
    if (target.size() != QSizeF(m_image.size()))
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image, QRectF(m_image.rect()));
}

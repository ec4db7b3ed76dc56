#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

// Shows one picture centred in its area, at its own size or, with DisplayStyle 1, with its longer
// side fitted to the matching side of the control when it is larger than the control. Draws no
// background; mouse events go on to the owner.
class ImageControl : public QWidget
{
    Q_OBJECT

public:
    explicit ImageControl(QWidget *parent = nullptr);

    // Setting either only stores it; the next repaint shows it.
    QImage Image() const { return m_image; }
    void SetImage(const QImage &image) { m_image = image; }
    int DisplayStyle() const { return m_displayStyle; }
    void SetDisplayStyle(int style) { m_displayStyle = style; }

    // Where a picture of that pixel size is drawn in an area of that size, centred; with style 1
    // a picture larger than the area has its longer side fitted, the other side truncated.
    static QRectF fitRect(QSizeF area, QSize picture, int displayStyle);
    // A picture's own size in points (a picture made for high-density screens says so itself).
    static QSize ownSize(const QImage &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    int m_displayStyle = 0;
};

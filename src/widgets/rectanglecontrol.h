/*
 * Paints its whole area in the fill colour and, when BorderThickness is above zero, an outline of
 * that width in BorderColor on top. SetFillColor repaints at once; the two border fields are plain
 * fields that show only at the next paint.
 */
#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>

// A filled rectangle, the background of a group of controls.
class RectangleControl : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    QColor FillColor() const { return m_fillColor; }
    void SetFillColor(const QColor &color)
    {
        m_fillColor = color;
        update();
    }
    int BorderThickness = 0;
    QColor BorderColor = QColor(Qt::black);

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_fillColor);
        if (BorderThickness > 0) {
            painter.setPen(QPen(BorderColor, BorderThickness));
            // Shrunk by one pixel on the right and bottom so that the outline's last column and
            // row fall inside the widget rather than just past it.
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    QColor m_fillColor = QColor(0xE8E8E8);
};

#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class QPainter;

// A small borderless button that shows only an icon: a flat MouseOverColor background while the
// pointer is over it, the icon centred, half transparent while disabled. A release raises Action.
class FlatButton : public QWidget
{
    Q_OBJECT

public:
    explicit FlatButton(QWidget *parent = nullptr);

    QImage Image() const { return mIcon; }
    // Repaints.
    void SetImage(const QImage &icon);
    // 0: the icon at its own size; 1: an icon larger than the button is fitted (ImageControl).
    int DisplayStyle() const { return m_displayStyle; }
    void SetDisplayStyle(int style) { m_displayStyle = style; }
    QColor MouseOverColor() const { return m_mouseOverColor; }
    void SetMouseOverColor(const QColor &color) { m_mouseOverColor = color; }

    QSize sizeHint() const override { return QSize(22, 22); }

Q_SIGNALS:
    void Action();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void paintFocusMark(QPainter &painter) const;

    QImage mIcon;
    int m_displayStyle = 0;
    QColor m_mouseOverColor = QColor(0xC0C0C0);
    bool MouseOver = false;
};

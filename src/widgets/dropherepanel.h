#pragma once

#include <QPointF>
#include <QWidget>

// An opaque invitation to drop files: the window colour, the drop icon just above the centre and
// a grey hint below it. Accepting drops is the owner's business.
class DropHerePanel : public QWidget
{
    Q_OBJECT

public:
    // The hint's text size, which is also its distance below the centre line.
    static constexpr int kHintTextSize = 20;

    explicit DropHerePanel(QWidget *parent = nullptr);

    QString HintText() const { return m_hintText; }
    // Only stores it; the next repaint shows it.
    void SetHintText(const QString &text) { m_hintText = text; }

    // The centre of a panel of that size, truncated toward zero.
    static QPoint centre(QSize panel);
    // The icon sits centred with its bottom edge on the centre line.
    static QPointF iconTopLeft(QSize panel, QSize icon);
    // The hint block, as wide as its widest line, centred with its top 20 below the centre line.
    static QPointF hintTopLeft(QSize panel, qreal textWidth);
    // The widest line of the hint at the hint's size, in the panel's font.
    qreal hintWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont hintFont() const;
    QStringList hintLines() const;

    QString m_hintText;
};

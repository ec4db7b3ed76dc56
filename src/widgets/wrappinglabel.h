#pragma once

#include <QLabel>

class QTextLayout;

// A label of plain text in several lines that also breaks a word longer than a line (a long path
// without spaces) where it must, so that none of its text is cut at its right edge. It measures
// itself by the same rule.
class WrappingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit WrappingLabel(const QString &text, QWidget *parent = nullptr);

    int heightForWidth(int width) const override;
    // As narrow as the widest character: any word can be broken.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QMargins frameAndMargin() const;
    // Lays the text out in lines of `width`; returns the height of all lines.
    qreal layOut(QTextLayout &layout, int width) const;
};

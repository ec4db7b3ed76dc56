#pragma once

#include <QColor>
#include <QWidget>

// The status bar: one line of text, in an error colour when it reports a failure, over a
// progress fill of ProgressPercent of the bar's width, with optional lines at its left and right
// edges. Beyond the fill it is transparent.
//
// StatusText and ProgressPercent repaint the bar before their setters return, also when the
// value does not change. The other properties are plain values that show at the next paint.
// The tooltip (QWidget::setToolTip) shows as plain text, never as markup, in lines that wrap at
// its spaces.
class FooterControl : public QWidget
{
    Q_OBJECT

public:
    explicit FooterControl(QWidget *parent = nullptr);

    QString StatusText() const { return mStatusText; }
    void SetStatusText(const QString &text);

    int ProgressPercent() const { return mProgressPercent; }
    // Not clamped: the callers pass 0 to 100.
    void SetProgressPercent(int percent);

    bool StatusAsError = false;
    QColor TextColor = QColor(0x5A5A5A);
    QColor ErrorColor = QColor(0xF4, 0x00, 0x00);
    QColor ProgressColor = QColor(0x0F7FFE);
    bool LeftBorder = false;
    QColor LeftBorderColor = QColor(0x5A5A5A);
    bool RightBorder = true;
    QColor RightBorderColor = QColor(0x5A5A5A);

    // The text as the bar draws it at its current width: one line, shortened with an ellipsis
    // to fit within width - 6 pixels.
    QString visibleText() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString mStatusText;
    int mProgressPercent = 0;
};

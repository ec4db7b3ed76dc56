#include "widgets/footercontrol.h"

#include <QHelpEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

namespace {
constexpr int kTextLeft = 6;
constexpr int kBaselineAboveBottom = 7;
} // namespace

FooterControl::FooterControl(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void FooterControl::SetStatusText(const QString &text)
{
    mStatusText = text;
    repaint();
}

void FooterControl::SetProgressPercent(int percent)
{
    mProgressPercent = percent;
    repaint();
}

QString FooterControl::visibleText() const
{
    QString line = mStatusText;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return fontMetrics().elidedText(line, Qt::ElideRight, width() - kTextLeft);
}

bool FooterControl::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && !toolTip().isEmpty()) {
        // Status texts carry file names and error messages: data, not markup. As rich text the
        // tooltip wraps at spaces rather than growing past the screen; every space is kept.
        const auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(),
                           QStringLiteral("<p style='white-space:pre-wrap'>") +
                               toolTip().toHtmlEscaped() + QStringLiteral("</p>"),
                           this);
        return true;
    }
    return QWidget::event(event);
}

void FooterControl::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);

    // The fill may end inside a pixel: the product in integers, the division not.
    const qreal fillWidth = (w * mProgressPercent) / 100.0;
    if (fillWidth > 0) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillRect(QRectF(0, 0, fillWidth, h), ProgressColor);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    const QString text = visibleText();
    if (!text.isEmpty()) {
        painter.setPen(StatusAsError ? ErrorColor : TextColor);
        painter.drawText(QPointF(kTextLeft, h - kBaselineAboveBottom), text);
    }

    if (LeftBorder) {
        painter.setPen(LeftBorderColor);
        painter.drawLine(1, 0, 1, h);
    }
    if (RightBorder) {
        painter.setPen(RightBorderColor);
        painter.drawLine(w - 1, 0, w - 1, h);
    }
}

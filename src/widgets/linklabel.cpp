#include "widgets/linklabel.h"

#include "foundation/colors.h"
#include "foundation/desktopopener.h"

#include <QMouseEvent>
#include <QUrl>

LinkLabel::LinkLabel(QWidget *parent)
    : QLabel(parent)
{
}

LinkLabel::LinkLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
}

bool LinkLabel::isWebAddress(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme();
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void LinkLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    if (m_opened)
        return;
    // Once, when it opens: whatever the layout gave for underline and colour is replaced.
    m_opened = true;
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette palette = this->palette();
    QColor link = Colors::TextHyperlink();
    // The hyperlink blue is dark in both appearances; on a dark window it would vanish.
    if (palette.color(backgroundRole()).lightness() < 128)
        link = link.lighter(260);
    palette.setColor(QPalette::WindowText, link);
    setPalette(palette);
}

void LinkLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    setCursor(Qt::ArrowCursor);
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    // Opened on the press, before Clicked; the release does nothing more.
    event->accept();
    if (!m_navigationUrl.isEmpty() && isWebAddress(m_navigationUrl))
        DesktopOpener::open(QUrl(m_navigationUrl, QUrl::StrictMode));
    Q_EMIT Clicked();
}

#include "widgets/heldkeyfilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

HeldKeyFilter::HeldKeyFilter(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    // Key events go to the focused control, not to the window: only the application sees all.
    qApp->installEventFilter(this);
}

bool HeldKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (isInWindow(watched) && !takes(static_cast<const QKeyEvent *>(event)))
            return true;
        break;
    // Back in front, it starts anew: what was pressed before was pressed elsewhere since.
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        if (watched == m_window) {
            m_pressedHere.clear();
            m_released.clear();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool HeldKeyFilter::isInWindow(const QObject *watched) const
{
    return watched->isWidgetType() && static_cast<const QWidget *>(watched)->window() == m_window;
}

bool HeldKeyFilter::takes(const QKeyEvent *key)
{
    // A key the platform cannot name cannot be told apart: it passes.
    const int code = key->key();
    if (code == 0 || code == Qt::Key_unknown)
        return true;
    if (key->type() == QEvent::KeyRelease)
        m_released.insert(code, key->timestamp());
    else if (!isRepeat(key))
        m_pressedHere.insert(code);
    return m_pressedHere.contains(code);
}

// X11 repeats a held key as a release and a press of one and the same time. Qt marks them as
// repeats only where it finds the press already queued behind the release; on a busy machine it
// may not, and then their shared time is what tells them from a real release and press.
bool HeldKeyFilter::isRepeat(const QKeyEvent *press) const
{
    if (press->isAutoRepeat())
        return true;
    const auto released = m_released.constFind(press->key());
    return press->timestamp() != 0 && released != m_released.cend() &&
           *released == press->timestamp();
}

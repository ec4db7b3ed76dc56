#include "support/heldkey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QtTest>

#include <algorithm>

namespace {

QString textOf(Qt::Key key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r") : QString();
}

// An X server's time: milliseconds, never 0.
constexpr quint64 kServerTimeAtPress = 1000000;

} // namespace

HeldKey::HeldKey(Qt::Key key, int repeats, Repeats marks)
    : m_key(key)
    , m_left(repeats)
    , m_marks(marks)
{
    m_held.start();
    send(true, false, now());
    m_timer.setInterval(kRepeatMs);
    connect(&m_timer, &QTimer::timeout, this, &HeldKey::repeat);
    m_timer.start();
}

quint64 HeldKey::now()
{
    // Later than the time before, should the timer come back within the same millisecond.
    m_time = std::max(kServerTimeAtPress + quint64(m_held.elapsed()), m_time + 1);
    return m_time;
}

void HeldKey::repeat()
{
    const quint64 time = now();
    if (m_left-- > 0) {
        const bool marked = m_marks == Repeats::Marked;
        send(false, marked, time);
        send(true, marked, time);
        return;
    }
    m_timer.stop();
    send(false, false, time);
    m_up = true;
}

// As the platform hands a key on: to the control in focus, else to the active window.
void HeldKey::send(bool press, bool repeat, quint64 time)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        return;
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, m_key, Qt::NoModifier,
                    textOf(m_key), repeat);
    event.setTimestamp(time);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(target, &event);
}

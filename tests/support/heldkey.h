#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <Qt>

// A key held down as X11 reports one: a press, then, while it is held, a repeat every `kRepeatMs`
// (a release and a press of one and the same time) and a last release, each to the control in
// focus at that moment. The windows may change under it: the key goes on to whichever window has
// come to the front.
class HeldKey : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRepeatMs = 25;

    enum class Repeats {
        Marked,   // marked as repeats, as Qt marks them where it reads them in time
        Unmarked, // as a busy client reads them: a release and a press, only their time shared
    };
    Q_ENUM(Repeats)

    // Presses `key` now and holds it for `repeats` repeats; the release follows them.
    HeldKey(Qt::Key key, int repeats, Repeats marks = Repeats::Marked);

    // True once the key has been released.
    bool isUp() const { return m_up; }

private:
    void repeat();
    void send(bool press, bool repeat, quint64 time);
    quint64 now();

    Qt::Key m_key;
    int m_left;
    Repeats m_marks;
    bool m_up = false;
    quint64 m_time = 0;
    QElapsedTimer m_held;
    QTimer m_timer;
};

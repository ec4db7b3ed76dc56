#pragma once

#include <QHash>
#include <QObject>
#include <QSet>

class QKeyEvent;
class QWidget;

// Lets a window answer only the keys pressed while it is in front. A key held down since before
// it came to the front (on the window it replaced, say) goes on repeating into it; those repeats
// and that key's release go nowhere, so a key held a little long cannot press its default button
// unseen. A key pressed here works as ever, its repeats included.
class HeldKeyFilter : public QObject
{
    Q_OBJECT

public:
    // Watches the key events of `window` and its controls; a child of the window.
    explicit HeldKeyFilter(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isInWindow(const QObject *watched) const;
    bool takes(const QKeyEvent *key);
    bool isRepeat(const QKeyEvent *press) const;

    QWidget *m_window;
    // Pressed since the window last came to the front. Nothing is removed at a release, so that
    // an event that travels from a control up to its window is judged alike at every step.
    QSet<int> m_pressedHere;
    // The time of each key's last release.
    QHash<int, quint64> m_released;
};

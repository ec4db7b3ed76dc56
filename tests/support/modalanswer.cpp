#include "support/modalanswer.h"

#include <QApplication>
#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <QWidget>

namespace ModalAnswer {

namespace {

struct State
{
    QQueue<Action> actions;
    QPointer<QTimer> timer;
    // The dialog answered last, until it is no longer the visible modal dialog.
    QPointer<QWidget> answered;
};

State &state()
{
    static State instance;
    return instance;
}

void poll()
{
    State &s = state();
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible()) {
        s.answered = nullptr;
        return;
    }
    if (dialog == s.answered || s.actions.isEmpty())
        return;
    s.answered = dialog;
    const Action action = s.actions.dequeue();
    if (s.actions.isEmpty() && s.timer)
        s.timer->stop();
    action(dialog);
}

} // namespace

void whenShown(Action action)
{
    State &s = state();
    s.actions.enqueue(std::move(action));
    if (!s.timer) {
        // Owned by the application, so it goes before the application does.
        s.timer = new QTimer(QCoreApplication::instance());
        s.timer->setInterval(10);
        QObject::connect(s.timer, &QTimer::timeout, &poll);
    }
    s.answered = QApplication::activeModalWidget();
    s.timer->start();
}

bool pending()
{
    return !state().actions.isEmpty();
}

void cancel()
{
    State &s = state();
    s.actions.clear();
    if (s.timer)
        s.timer->stop();
}

} // namespace ModalAnswer

#include "support/modalanswer.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QQueue>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace ModalAnswer {

namespace {

constexpr int kPollMs = 10;

struct State
{
    QQueue<Action> actions;
    QPointer<QTimer> timer;
    // The dialog answered last, until it is no longer the visible modal dialog.
    QPointer<QWidget> answered;
    // The modal dialog that nothing has answered yet, and since when.
    QPointer<QWidget> waiting;
    QElapsedTimer waitingSince;
};

State &state()
{
    static State instance;
    return instance;
}

QString describe(const QWidget *dialog)
{
    return QStringLiteral("%1 '%2' (%3)")
        .arg(QString::fromLatin1(dialog->metaObject()->className()), dialog->objectName(),
             dialog->windowTitle());
}

// Fails the running test and ends the dialog's modal run, so that the test goes on.
void giveUp(QWidget *dialog)
{
    State &s = state();
    QString why;
    if (dialog->windowType() == Qt::Popup)
        why = QStringLiteral("nothing chose from the menu");
    else if (dialog == s.answered)
        why = QStringLiteral("it stayed open after its answer");
    else if (s.actions.isEmpty())
        why = QStringLiteral("no answer was set up for it");
    else
        why = QStringLiteral("it never became the active window");
    const QString message = QStringLiteral("Modal window %1 was still open after %2 ms: %3.")
                                .arg(describe(dialog))
                                .arg(kUnansweredLimitMs)
                                .arg(why);
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    s.waiting = nullptr;
    if (auto *box = qobject_cast<QDialog *>(dialog))
        box->reject();
    else
        dialog->close();
}

// Times a modal run that nothing answers; one that outlasts the limit is a hang.
void watch(QWidget *dialog)
{
    State &s = state();
    // Shown without a modal run of its own: the test goes on and deals with it.
    if (QThread::currentThread()->loopLevel() == 0) {
        s.waiting = nullptr;
        return;
    }
    if (s.waiting != dialog) {
        s.waiting = dialog;
        s.waitingSince.start();
        return;
    }
    if (s.waitingSince.hasExpired(kUnansweredLimitMs))
        giveUp(dialog);
}

bool isActive(QWidget *dialog)
{
    if (dialog->isActiveWindow())
        return true;
    // The offscreen platform does not activate a window shown again while it is still its focus
    // window (nothing took the focus while it was hidden); any other platform would.
    if (QGuiApplication::focusWindow() != dialog->windowHandle())
        return false;
    QApplication::setActiveWindow(dialog);
    return dialog->isActiveWindow();
}

void poll()
{
    State &s = state();
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible()) {
        s.answered = nullptr;
        // A menu run with exec() blocks like a dialog.
        QWidget *menu = QApplication::activePopupWidget();
        if (menu && menu->isVisible())
            watch(menu);
        else
            s.waiting = nullptr;
        return;
    }
    // Input sent before the dialog is the active window can go astray (focus, default button).
    if (dialog == s.answered || s.actions.isEmpty() || !isActive(dialog)) {
        watch(dialog);
        return;
    }
    s.answered = dialog;
    s.waiting = nullptr;
    const Action action = s.actions.dequeue();
    // A timer does not fire again while its own event runs; a new start gives it a new id, so
    // that it also answers (and watches) the dialogs that the action itself runs.
    s.timer->start();
    action(dialog);
}

void ensureTimer()
{
    State &s = state();
    if (!s.timer) {
        // Owned by the application, so it goes before the application does.
        s.timer = new QTimer(QCoreApplication::instance());
        s.timer->setInterval(kPollMs);
        QObject::connect(s.timer, &QTimer::timeout, &poll);
    }
    s.timer->start();
}

// Every widget test program that links this watches its modal runs from its first event-loop
// turn on, answered or not: a dialog nobody answers fails the test instead of hanging it.
void watchFromStart()
{
    // The application is still being built here: look at it once its event loop first turns.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (qobject_cast<QApplication *>(QCoreApplication::instance()))
                ensureTimer();
        },
        Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFromStart)

void whenShown(Action action)
{
    State &s = state();
    s.actions.enqueue(std::move(action));
    s.answered = QApplication::activeModalWidget();
    ensureTimer();
}

bool pending()
{
    return !state().actions.isEmpty();
}

void cancel()
{
    state().actions.clear();
}

} // namespace ModalAnswer

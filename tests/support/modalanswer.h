#pragma once

#include <functional>

class QWidget;

// Answers modal dialogs in tests. A modal run (QDialog::exec) does not return until the dialog
// is dismissed, so the answer has to be set up before the code that shows the dialog:
//
//     ModalAnswer::whenShown([](QWidget *dialog) {
//         auto *ok = dialog->findChild<QPushButton *>("btnOk");
//         QTest::mouseClick(ok, Qt::LeftButton);
//     });
//     const bool confirmed = WindowMsg::Show(..., &parentWindow);
//     QVERIFY(!ModalAnswer::pending()); // the dialog was shown and answered
//
// A timer, driven by the modal run's own event loop, polls QApplication::activeModalWidget();
// once a modal dialog is visible and the active window it runs the first waiting action once
// with that dialog. Actions queue up: each answers the next dialog, and a dialog that stays open
// after its action is not answered twice; an action set up while a modal dialog is visible waits
// for the next one. Nested dialogs work too (an action may show one). Call cancel() in a
// test's cleanup() so that an answer whose dialog never came cannot answer another test's one.
//
// The same timer watches every modal run of a widget test program, from its first event-loop
// turn on: a modal dialog that nothing answers for kUnansweredLimitMs (no action set up, not
// active, or still open after its action) fails the running test with a message naming it, and
// is rejected so that the test goes on instead of hanging. A menu run with exec() that stays open
// as long is closed the same way.
namespace ModalAnswer {

using Action = std::function<void(QWidget *dialog)>;

constexpr int kUnansweredLimitMs = 5000;

void whenShown(Action action);

// True while an action waits for its dialog.
bool pending();

// Drops every waiting action.
void cancel();

} // namespace ModalAnswer

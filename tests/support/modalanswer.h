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
// as soon as a modal dialog is visible it runs the first waiting action once with that dialog.
// Actions queue up: each answers the next dialog, and a dialog that stays open after its action
// is not answered twice; an action set up while a modal dialog is visible waits for the next
// one. Nested dialogs work too (an action may show one). Call cancel() in a
// test's cleanup() so that an answer whose dialog never came cannot answer another test's one.
namespace ModalAnswer {

using Action = std::function<void(QWidget *dialog)>;

void whenShown(Action action);

// True while an action waits for its dialog.
bool pending();

// Drops every waiting action.
void cancel();

} // namespace ModalAnswer

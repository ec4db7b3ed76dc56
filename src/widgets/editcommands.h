#pragma once

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

// The standard editing commands of the Edit menu.
enum class EditCommand { Undo, Cut, Copy, Paste, Delete, SelectAll };

// Carries the Edit menu's commands out on a control through the control's own functions. Never
// as a key: a key the control does not take goes on to the menu's shortcuts, and so to the same
// command again.
namespace EditCommands {

// Text that can be edited is cut, pasted, undone and deleted (Delete takes the selection only);
// read-only text is only copied and selected. A list selects all rows, as far as its selection
// mode lets it; a control without the command (a button, no control) is left alone. The
// program's own text fields carry it out as their user's edit.
void carryOut(QWidget *control, EditCommand command);

void onLineEdit(QLineEdit *edit, EditCommand command);
void onTextArea(QPlainTextEdit *area, EditCommand command);
void onTextArea(QTextEdit *area, EditCommand command);

} // namespace EditCommands

#include "widgets/editcommands.h"

#include "widgets/buttontextfield.h"
#include "widgets/mytextarea.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

namespace EditCommands {

namespace {

void deleteSelection(QLineEdit *edit)
{
    if (edit->hasSelectedText())
        edit->del();
}

// QPlainTextEdit and QTextEdit have the same functions but no common base that holds them.
template <typename Area>
void deleteSelection(Area *area)
{
    QTextCursor cursor = area->textCursor();
    cursor.removeSelectedText();
    area->setTextCursor(cursor);
}

// Text fields and text areas have the same editing functions under the same names, but for
// Delete.
template <typename Editor>
void onEditor(Editor *editor, EditCommand command)
{
    // Read-only text is only copied and selected, whatever the slots check themselves.
    const bool editable = !editor->isReadOnly();
    switch (command) {
    case EditCommand::Undo:
        if (editable)
            editor->undo();
        break;
    case EditCommand::Cut:
        if (editable)
            editor->cut();
        break;
    case EditCommand::Copy:
        editor->copy();
        break;
    case EditCommand::Paste:
        if (editable)
            editor->paste();
        break;
    case EditCommand::Delete:
        if (editable)
            deleteSelection(editor);
        break;
    case EditCommand::SelectAll:
        editor->selectAll();
        break;
    }
}

// The program's own text field or area whose inner text control this is, if any.
QWidget *ownFieldOf(const QWidget *control)
{
    for (QWidget *outer = control->parentWidget(); outer; outer = outer->parentWidget()) {
        const bool own =
            qobject_cast<ButtonTextField *>(outer) || qobject_cast<MyTextArea *>(outer);
        if (own && outer->focusProxy() == control)
            return outer;
    }
    return nullptr;
}

} // namespace

void onLineEdit(QLineEdit *edit, EditCommand command)
{
    onEditor(edit, command);
}

void onTextArea(QPlainTextEdit *area, EditCommand command)
{
    onEditor(area, command);
}

void onTextArea(QTextEdit *area, EditCommand command)
{
    onEditor(area, command);
}

void carryOut(QWidget *control, EditCommand command)
{
    if (!control)
        return;
    if (QWidget *own = ownFieldOf(control)) {
        if (auto *field = qobject_cast<ButtonTextField *>(own))
            field->carryOutEditCommand(command);
        else
            static_cast<MyTextArea *>(own)->carryOutEditCommand(command);
    } else if (auto *box = qobject_cast<QComboBox *>(control)) {
        if (box->lineEdit())
            onLineEdit(box->lineEdit(), command);
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        onLineEdit(edit, command);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(control)) {
        onTextArea(plain, command);
    } else if (auto *rich = qobject_cast<QTextEdit *>(control)) {
        onTextArea(rich, command);
    } else if (auto *view = qobject_cast<QAbstractItemView *>(control)) {
        if (command == EditCommand::SelectAll)
            view->selectAll();
    }
}

} // namespace EditCommands

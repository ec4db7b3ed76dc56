#pragma once

#include "foundation/texts.h"
#include "widgets/windowbase.h"

class EdgeLayout;
class QPushButton;
class QTextEdit;

// A resizable dialog in which the user edits one plain multi-line text. OK and Cancel only hide
// it, so the caller reads the text after the run and then closes the dialog:
//
//     WindowEditText *editor = sharedInstance<WindowEditText>();
//     editor->SetText(text);
//     if (editor->ShowModalWithin(parent))
//         text = editor->GetText();
//     editor->close();
//
// Typing and pasting stop at kTypingLimit characters; SetText keeps a longer text whole. The
// lines stand 1.1 apart, and misspelled words are underlined, with suggestions in the context
// menu.
class WindowEditText : public WindowBase
{
    Q_OBJECT

public:
    CORVELLA_TEXT(WindowEditText, kText_WindowCaption, "Edit Text")
    CORVELLA_TEXT(WindowEditText, kText_AddToDictionary, "Add to Dictionary")

    static constexpr int kTypingLimit = 10000;

    explicit WindowEditText(QWidget *parent = nullptr);

    void SetText(const QString &text);
    QString GetText() const;

    QTextEdit *TextArea1 = nullptr;
    QWidget *Rectangle1 = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnOk = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void btnOk_Action();
    void btnCancel_Action();

    EdgeLayout *m_layout = nullptr;
};

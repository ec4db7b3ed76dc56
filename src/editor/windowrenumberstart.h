#pragma once

#include "foundation/texts.h"
#include "widgets/windowbase.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The small sheet that asks for the first number before every track is renumbered. Each prompt
// is made for one question and ends when it closes:
//     const qint64 start = WindowRenumberStart::ShowPrompt(this);   // -1 when cancelled
class WindowRenumberStart : public WindowBase
{
    Q_OBJECT

public:
    CORVELLA_TEXT(WindowRenumberStart, kText_WindowTitle, "Track Numbering")
    CORVELLA_TEXT(WindowRenumberStart, lbHint_Text, "Re-number all tracks")
    CORVELLA_TEXT(WindowRenumberStart, lbStartWith_Text, "Start with")
    CORVELLA_TEXT(WindowRenumberStart, btnCancel_Caption, "Cancel")

    static constexpr qint64 kHighestStart = 999;

    explicit WindowRenumberStart(QWidget *parent = nullptr);

    // Runs a new prompt modally over the parent; the number after OK, -1 after Cancel, Escape or
    // the close box, 0 after OK on an empty field.
    static qint64 ShowPrompt(QWidget *parent);

    qint64 StartValue() const { return mStartValue; }
    // Stores the value and shows it in the field.
    void SetStartValue(qint64 value);

    QLineEdit *tbStartValue = nullptr;
    QPushButton *btnOk = nullptr;
    QLabel *lbStartWith = nullptr;
    QWidget *UpDownArrows1 = nullptr;
    QLabel *lbHint = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Layout();
    void CreateControls();
    void tbStartValue_TextChange();
    void btnOk_Action();
    void UpDownArrows1_Up();
    void UpDownArrows1_Down();
    void btnCancel_Action();

    // The field's number; 0 for an empty field.
    qint64 fieldValue() const;

    qint64 mStartValue = 0;
    bool m_answered = false;
};

#pragma once

#include "widgets/editcommands.h"

#include <QColor>
#include <QWidget>

class QAction;
class QMenu;
class QPlainTextEdit;

// A multi-line text area in a one-point frame of its own colour, with the edit context menu of
// ButtonTextField. Program code writes the text through TheTextArea().
class MyTextArea : public QWidget
{
    Q_OBJECT

public:
    // The most the user can type, paste or drop; text set by the program is never cut.
    static constexpr int kMaxLength = 10000;

    explicit MyTextArea(QWidget *parent = nullptr);

    QColor BackColor() const;
    void SetBackColor(const QColor &color);
    QColor BorderColor() const;
    void SetBorderColor(const QColor &color);
    bool Enabled() const;
    void SetEnabled(bool value);

    QPlainTextEdit *TheTextArea() const { return m_textArea; }
    QWidget *Rectangle1() const { return m_rectangle; }

    // The edit context menu: fills the menu (always to be shown) and carries out the chosen item.
    bool TheTextArea_ConstructContextualMenu(QMenu *menu) const;
    bool TheTextArea_ContextualMenuAction(const QAction *item);

    // An Edit menu command on the text area, as the user's edit (see EditCommands::carryOut).
    void carryOutEditCommand(EditCommand command);

    QSize sizeHint() const override { return QSize(256, 84); }

Q_SIGNALS:
    void ApplyToAll(const QString &value);
    void ClipboardAction(int action);
    // Only after a Paste from the context menu, with "".
    void KeyPressed(const QString &key);
    // Any change of the text, also by program code.
    void TextChange();
    // Only the user's own edits (typing, dropping, the context menu), never program code.
    void textEdited();
    // The keyboard focus left the text area.
    void LostFocus();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class MyTextAreaEditor;

    void TheTextArea_TextChange();
    void TheTextArea_ContentsChange(int position, int charsRemoved, int charsAdded);
    void showContextMenu(const QPoint &globalPos);
    bool enforceMaxLength();
    void setTextColor(const QColor &color);

    QWidget *m_rectangle = nullptr;
    QPlainTextEdit *m_textArea = nullptr;
    // Above zero while the text area handles the user's input.
    int m_userInputDepth = 0;
    // The last change of the document, for taking back what the user added beyond the limit.
    struct Change
    {
        int position = 0;
        int removed = 0;
        int added = 0;
    } m_lastChange;
};

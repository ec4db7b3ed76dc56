#pragma once

#include "widgets/editcommands.h"

#include <QColor>
#include <QImage>
#include <QWidget>

class QAction;
class QLineEdit;
class QMenu;

// One line of text entry that draws its own background and frame, can show a small icon button
// inside its right edge and offers its own edit context menu (Paste, Copy, Cut, Clear All, Apply
// to all chapters/files).
class ButtonTextField : public QWidget
{
    Q_OBJECT

public:
    // The codes of ClipboardAction, shared with MyTextArea.
    enum ClipboardActionCode : int {
        ClipboardCopy = 0,
        ClipboardCut = 1,
        ClipboardPaste = 2,
        ClipboardClearAll = 3
    };

    explicit ButtonTextField(QWidget *parent = nullptr);

    QString AllText() const;
    void SetAllText(const QString &text);
    QColor BackColor() const { return zBackColor; }
    void SetBackColor(const QColor &color) { zBackColor = color; }
    QColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(const QColor &color) { m_borderColor = color; }
    static QColor ButtonHighlightColor() { return QColor(0xB9DEFF); }
    QImage ButtonIcon() const { return m_buttonIcon; }
    void SetButtonIcon(const QImage &icon) { m_buttonIcon = icon; }
    bool Enabled() const;
    void SetEnabled(bool value);
    bool ReadOnly() const;
    void SetReadOnly(bool value);
    bool ShowButton() const { return zShowButton; }
    void SetShowButton(bool value);
    // A size of 0 or less stands for the platform's default and reads as 14.
    qint64 TextSize() const;
    void SetTextSize(qint64 size);

    // The height the field needs to show its font's whole line, descenders included.
    int neededHeight() const;

    QLineEdit *TextField1() const { return m_textField; }
    QWidget *cvButton() const { return m_cvButton; }
    QWidget *cvBackground() const { return m_cvBackground; }

    // The edit context menu of the text part: fills the menu (always to be shown) and carries out
    // the chosen item. A right click in the text part uses the same two.
    bool TextField1_ConstructContextualMenu(QMenu *menu) const;
    bool TextField1_ContextualMenuAction(const QAction *item);

    // An Edit menu command on the text part, as the user's edit (see EditCommands::carryOut).
    void carryOutEditCommand(EditCommand command);

    // Pastes the way the edit context menus do: one line, no blanks at the ends.
    static QString pasteableText(const QString &clipboardText);

    QSize sizeHint() const override { return QSize(300, 22); }

Q_SIGNALS:
    void ApplyToAll(const QString &text);
    void ButtonClicked();
    void ClipboardAction(int action);
    // Right click on the inline button while Enabled; a true answer shows the filled menu.
    bool ConstructContextMenu(QMenu *menu, qint64 x, qint64 y);
    bool ContextMenuAction(QAction *item);
    // A key released in the text part while Enabled and not ReadOnly; "" after a menu Paste.
    void KeyPressed(const QString &key);
    // Any change of the text, also by AllText.
    void TextChanged();
    // Only the user's own edits (typing, the edit context menu), never AllText.
    void textEdited(const QString &text);
    // The keyboard focus left the field.
    void LostFocus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ArrangeControls();
    int textHeight() const;
    void cvBackground_Paint();
    void cvButton_Paint();
    bool cvButton_MouseDown(QMouseEvent *event);
    void cvButton_MouseDrag(QMouseEvent *event);
    void cvButton_MouseUp(QMouseEvent *event);
    void cvButton_MouseEnter();
    void cvButton_MouseExit();
    void cvButton_ContextMenu(QContextMenuEvent *event);
    void TextField1_ContextMenu(QContextMenuEvent *event);
    void TextField1_KeyUp(QKeyEvent *event);

    QWidget *m_cvBackground = nullptr;
    QWidget *m_cvButton = nullptr;
    QLineEdit *m_textField = nullptr;

    QColor m_borderColor = QColor(Qt::black);
    bool ButtonDown = false;
    QImage m_buttonIcon;
    QColor zBackColor = QColor(0xFFFFFF);
    bool zHighlightButton = false;
    bool zShowButton = false;
    bool m_opened = false;
};

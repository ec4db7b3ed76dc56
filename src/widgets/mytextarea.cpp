#include "widgets/mytextarea.h"

#include "foundation/colors.h"
#include "foundation/stringresources.h"
#include "widgets/buttontextfield.h"
#include "widgets/controlextensions.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <algorithm>

namespace {

constexpr QRgb kEnabledText = 0x000000;
constexpr QRgb kDisabledText = 0x666666;

class UserInput
{
public:
    explicit UserInput(int &depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~UserInput() { --m_depth; }
    UserInput(const UserInput &) = delete;
    UserInput &operator=(const UserInput &) = delete;

private:
    int &m_depth;
};

} // namespace

// The inner text area: marks the user's own input, so that its edits can be told from the
// program's, and hands its context menu and focus loss to the frame.
class MyTextAreaEditor : public QPlainTextEdit
{
public:
    MyTextAreaEditor(MyTextArea *owner, QWidget *parent)
        : QPlainTextEdit(parent)
        , m_owner(owner)
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Undo may bring back a longer text the program had put here.
        if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        UserInput input(m_owner->m_userInputDepth);
        QPlainTextEdit::keyPressEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent *event) override
    {
        UserInput input(m_owner->m_userInputDepth);
        QPlainTextEdit::inputMethodEvent(event);
    }
    void dropEvent(QDropEvent *event) override
    {
        UserInput input(m_owner->m_userInputDepth);
        QPlainTextEdit::dropEvent(event);
    }
    void insertFromMimeData(const QMimeData *source) override
    {
        // Every paste and drop comes here. Qt 6.4 reads the first of the data's formats without
        // asking whether there is one, and a clipboard whose owner has quit offers data without
        // any: that is nothing to paste.
        if (!source || source->formats().isEmpty())
            return;
        QPlainTextEdit::insertFromMimeData(source);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        UserInput input(m_owner->m_userInputDepth);
        QPlainTextEdit::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        UserInput input(m_owner->m_userInputDepth);
        QPlainTextEdit::mouseReleaseEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        m_owner->showContextMenu(event->globalPos());
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        // Another window or the closing of this one counts as leaving the area, so that its
        // owner stores the text; a popup (our own context menu) does not.
        if (!ControlExtensions::focusLeftForAPopup(event->reason()))
            Q_EMIT m_owner->LostFocus();
    }

private:
    MyTextArea *m_owner;
};

MyTextArea::MyTextArea(QWidget *parent)
    : QWidget(parent)
{
    resize(256, 84);
    setFocusPolicy(Qt::NoFocus);

    m_rectangle = new QWidget(this);
    m_rectangle->setObjectName(QStringLiteral("Rectangle1"));
    m_rectangle->setAutoFillBackground(true);
    QPalette frame = m_rectangle->palette();
    frame.setColor(QPalette::Window, QColor(0xADADAD));
    m_rectangle->setPalette(frame);
    m_rectangle->setGeometry(-1, -1, 258, 86);

    auto *editor = new MyTextAreaEditor(this, m_rectangle);
    m_textArea = editor;
    m_textArea->setObjectName(QStringLiteral("TheTextArea"));
    m_textArea->setGeometry(2, 2, 254, 82);
    m_textArea->setFrameShape(QFrame::NoFrame);
    m_textArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_textArea->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_textArea->setTabChangesFocus(true);
    m_textArea->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_textArea->palette();
    palette.setColor(QPalette::Base, QColor(0xFFFFFF));
    palette.setColor(QPalette::Text, QColor(kEnabledText));
    ControlExtensions::hideSelectionWithoutFocus(palette);
    m_textArea->setPalette(palette);
    setFocusProxy(m_textArea);

    connect(m_textArea->document(), &QTextDocument::contentsChange, this,
            &MyTextArea::TheTextArea_ContentsChange);
    connect(m_textArea, &QPlainTextEdit::textChanged, this, &MyTextArea::TheTextArea_TextChange);
}

QColor MyTextArea::BackColor() const
{
    return m_textArea->palette().color(QPalette::Base);
}

void MyTextArea::SetBackColor(const QColor &color)
{
    QPalette palette = m_textArea->palette();
    palette.setColor(QPalette::Base, color);
    m_textArea->setPalette(palette);
    if (Enabled())
        setTextColor(QColor(kEnabledText));
}

QColor MyTextArea::BorderColor() const
{
    return m_rectangle->palette().color(QPalette::Window);
}

void MyTextArea::SetBorderColor(const QColor &color)
{
    QPalette palette = m_rectangle->palette();
    palette.setColor(QPalette::Window, color);
    m_rectangle->setPalette(palette);
}

bool MyTextArea::Enabled() const
{
    return m_textArea->isEnabledTo(this);
}

void MyTextArea::SetEnabled(bool value)
{
    m_textArea->setEnabled(value);
    setTextColor(QColor(value ? kEnabledText : kDisabledText));
    SetBorderColor(value ? Colors::ControlFrame() : Colors::ControlDisabled());
}

void MyTextArea::setTextColor(const QColor &color)
{
    QColor text = color;
    // Black text would vanish on a dark background (the dark appearance's TextBackground).
    if (text == QColor(kEnabledText) && BackColor().lightness() < 128)
        text = Colors::TextForeground();
    QPalette palette = m_textArea->palette();
    palette.setColor(QPalette::Text, text);
    ControlExtensions::hideSelectionWithoutFocus(palette);
    m_textArea->setPalette(palette);
}

void MyTextArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // One point of the rectangle's fill shows around the text area: that is the frame.
    m_rectangle->setGeometry(-1, -1, width() + 2, height() + 2);
    m_textArea->setGeometry(2, 2, width() - 2, height() - 2);
}

void MyTextArea::TheTextArea_TextChange()
{
    if (m_userInputDepth > 0 && enforceMaxLength())
        return; // the shortening reports the change
    Q_EMIT TextChange();
    if (m_userInputDepth > 0)
        Q_EMIT textEdited();
}

void MyTextArea::TheTextArea_ContentsChange(int position, int charsRemoved, int charsAdded)
{
    m_lastChange = {position, charsRemoved, charsAdded};
}

bool MyTextArea::enforceMaxLength()
{
    // Only what the user adds is limited: text the program puts here is a track's whole comment
    // and is written back as it stands, so cutting it would cut the track's comment.
    const int length = m_textArea->document()->characterCount() - 1;
    const int lengthBefore = length - m_lastChange.added + m_lastChange.removed;
    const int excess = length - std::max(kMaxLength, lengthBefore);
    if (excess <= 0 || m_lastChange.added <= 0)
        return false;
    // Take back the end of what was just put in (a change of the whole document may count its
    // closing paragraph separator as well).
    const int end = std::min(length, m_lastChange.position + m_lastChange.added);
    int start = std::max(m_lastChange.position, end - excess);
    if (start > m_lastChange.position &&
        m_textArea->document()->characterAt(start).isLowSurrogate())
        --start;
    QTextCursor cursor(m_textArea->document());
    cursor.joinPreviousEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    return true;
}

void MyTextArea::carryOutEditCommand(EditCommand command)
{
    // As for the keys: Undo may bring back a longer text the program had put here.
    if (command == EditCommand::Undo) {
        EditCommands::onTextArea(m_textArea, command);
        return;
    }
    UserInput input(m_userInputDepth);
    EditCommands::onTextArea(m_textArea, command);
}

void MyTextArea::showContextMenu(const QPoint &globalPos)
{
    QMenu menu(this);
    if (!TheTextArea_ConstructContextualMenu(&menu))
        return;
    TheTextArea_ContextualMenuAction(menu.exec(globalPos));
}

bool MyTextArea::TheTextArea_ConstructContextualMenu(QMenu *menu) const
{
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    const bool hasSelection = m_textArea->textCursor().hasSelection();
    const bool hasText = !m_textArea->document()->isEmpty();

    menu->addAction(StringResources::kText_Paste())
        ->setEnabled(clipboard && clipboard->hasText() && Enabled());
    menu->addAction(StringResources::kText_Copy())->setEnabled(hasSelection);
    menu->addAction(StringResources::kText_Cut())->setEnabled(hasSelection);
    menu->addAction(StringResources::kText_ClearAll())->setEnabled(hasText);
    menu->addSeparator();
    menu->addAction(StringResources::kText_ApplyAll())->setEnabled(hasText);
    return true;
}

bool MyTextArea::TheTextArea_ContextualMenuAction(const QAction *item)
{
    if (!item)
        return false;
    UserInput input(m_userInputDepth);
    QClipboard *clipboard = QGuiApplication::clipboard();
    QTextCursor cursor = m_textArea->textCursor();
    const QString text = item->text();
    if (text == StringResources::kText_Copy()) {
        // The selection's paragraph separators become line feeds on the clipboard.
        clipboard->setText(cursor.selection().toPlainText());
        Q_EMIT ClipboardAction(ButtonTextField::ClipboardCopy);
    } else if (text == StringResources::kText_Cut()) {
        clipboard->setText(cursor.selection().toPlainText());
        cursor.removeSelectedText();
        Q_EMIT ClipboardAction(ButtonTextField::ClipboardCut);
    } else if (text == StringResources::kText_Paste()) {
        cursor.insertText(ButtonTextField::pasteableText(clipboard->text()));
        m_textArea->setTextCursor(cursor);
        Q_EMIT ClipboardAction(ButtonTextField::ClipboardPaste);
        Q_EMIT KeyPressed(QString());
    } else if (text == StringResources::kText_ClearAll()) {
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        Q_EMIT ClipboardAction(ButtonTextField::ClipboardClearAll);
    } else if (text == StringResources::kText_ApplyAll()) {
        Q_EMIT ApplyToAll(m_textArea->toPlainText());
    }
    return false;
}

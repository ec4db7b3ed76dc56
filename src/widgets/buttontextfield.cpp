/*
 * A single-line text field with an optional clickable icon button at its right edge, built from
 * three children. A background canvas paints the fill and frame, a button canvas paints the icon
 * and tracks the press, and a frameless, transparent QLineEdit holds the text. One event filter on
 * all three routes paints, mouse, key, focus and context-menu events into the handler methods.
 * ArrangeControls recentres the line edit whenever the size, the button's visibility or the first
 * show changes. Edits, clicks and menu choices reach the owner only as signals.
 */
#include "widgets/buttontextfield.h"

#include "foundation/colors.h"
#include "foundation/stringresources.h"
#include "widgets/controlextensions.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace {
Q_LOGGING_CATEGORY(lcButtonTextField, "corvella.widgets.buttontextfield", QtWarningMsg)

constexpr int kButtonWidth = 20;

bool clipboardOffersText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // The clipboard may offer no MIME data at all, so null is checked before asking for text.
    return data && data->hasText();
}
} // namespace

ButtonTextField::ButtonTextField(QWidget *parent)
    : QWidget(parent)
{
    resize(300, 22);
    // The outer widget takes no focus itself; setFocusProxy below hands any focus request to the
    // line edit.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);

    m_cvBackground = new QWidget(this);
    m_cvBackground->setObjectName(QStringLiteral("cvBackground"));
    m_cvBackground->setGeometry(0, 0, 300, 22);
    m_cvBackground->setAttribute(Qt::WA_OpaquePaintEvent);
    m_cvBackground->setFocusPolicy(Qt::NoFocus);
    m_cvBackground->installEventFilter(this);

    m_cvButton = new QWidget(this);
    m_cvButton->setObjectName(QStringLiteral("cvButton"));
    m_cvButton->setGeometry(279, 1, kButtonWidth, 20);
    m_cvButton->setFocusPolicy(Qt::NoFocus);
    m_cvButton->installEventFilter(this);

    m_textField = new QLineEdit(this);
    m_textField->setObjectName(QStringLiteral("TextField1"));
    m_textField->setGeometry(1, 1, 278, 20);
    m_textField->setFrame(false);
    // No length limit: Qt's default of 32767 characters would cut a longer text put here.
    m_textField->setMaxLength(std::numeric_limits<int>::max());
    m_textField->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The background canvas shows through, so BackColor and the disabled look reach the text too.
    QPalette palette = m_textField->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Active, QPalette::Text, QColor(Qt::black));
    palette.setColor(QPalette::Inactive, QPalette::Text, QColor(Qt::black));
    ControlExtensions::hideSelectionWithoutFocus(palette);
    m_textField->setPalette(palette);
    m_textField->installEventFilter(this);
    setFocusProxy(m_textField);

    // The lambda drops the new text, because TextChanged carries no argument.
    connect(m_textField, &QLineEdit::textChanged, this, [this] { Q_EMIT TextChanged(); });
    connect(m_textField, &QLineEdit::textEdited, this, &ButtonTextField::textEdited);
}

QString ButtonTextField::AllText() const
{
    return m_textField->text();
}

void ButtonTextField::SetAllText(const QString &text)
{
    m_textField->setText(text);
}

bool ButtonTextField::Enabled() const
{
    // isEnabledTo(this) reports the line edit's own state relative to this widget, so a disabled
    // ancestor further up does not make this return false.
    return m_textField->isEnabledTo(this);
}

void ButtonTextField::SetEnabled(bool value)
{
    qCDebug(lcButtonTextField, " -> ButtonTextField ");
    m_textField->setEnabled(value);
    m_cvButton->setEnabled(value);
    // All three children are switched together, because the paint handlers read isEnabled() from
    // the canvases, not from the line edit.
    m_cvBackground->setEnabled(value);
}

bool ButtonTextField::ReadOnly() const
{
    return m_textField->isReadOnly();
}

void ButtonTextField::SetReadOnly(bool value)
{
    m_textField->setReadOnly(value);
    // The palette is rebuilt here, so hideSelectionWithoutFocus is called again to keep the
    // selection colours matched to the new text colour.
    const QColor text = value ? Colors::TextForegroundDisabled() : Colors::TextForeground();
    QPalette palette = m_textField->palette();
    palette.setColor(QPalette::Active, QPalette::Text, text);
    palette.setColor(QPalette::Inactive, QPalette::Text, text);
    ControlExtensions::hideSelectionWithoutFocus(palette);
    m_textField->setPalette(palette);
    m_cvBackground->update();
    m_cvButton->update();
}

void ButtonTextField::SetShowButton(bool value)
{
    zShowButton = value;
    ArrangeControls();
    update();
}

qint64 ButtonTextField::TextSize() const
{
    const int size = m_textField->font().pixelSize();
    // A font sized in points reports a pixel size of -1, so both that font and the default font
    // read as 14.
    return size > 0 ? size : 14;
}

void ButtonTextField::SetTextSize(qint64 size)
{
    if (size <= 0) {
        m_textField->setFont(QFont());
        return;
    }
    QFont font = m_textField->font();
    // Sizes above 4096 are clamped before the narrowing cast to int.
    font.setPixelSize(int(qMin<qint64>(size, 4096)));
    m_textField->setFont(font);
}

void ButtonTextField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The canvases keep their distances to the edges they are locked to.
    m_cvBackground->setGeometry(rect());
    // The button keeps a one-pixel inset from the right, top and bottom edges: at a width of 300
    // it sits at x = 279, which is where the constructor placed it.
    m_cvButton->setGeometry(width() - kButtonWidth - 1, 1, kButtonWidth, height() - 2);
    ArrangeControls();
}

void ButtonTextField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Arranging only on the first show lets the controls pick up the real size and font, and later
    // changes arrive through resizeEvent.
    if (!m_opened) {
        m_opened = true;
        ArrangeControls();
    }
}

void ButtonTextField::ArrangeControls()
{
    const int textHeight = this->textHeight();
    // The text is centred vertically: at height 22 with a text height of 18, top = int(4 * 0.5) =
    // 2.
    const int top = int((height() - textHeight) * 0.5);
    // At width 300 with the button shown, the text gets 300 - 20 - 4 = 276 pixels; without the
    // button it gets 296.
    const int textWidth = zShowButton ? width() - m_cvButton->width() - 4 : width() - 4;
    m_textField->setGeometry(2, top, textWidth, textHeight);
    m_cvButton->setVisible(zShowButton);
}

int ButtonTextField::textHeight() const
{
    // A larger font than the text size stands for needs its whole line, or descenders are cut.
    return std::max(int(TextSize() + 4), m_textField->fontMetrics().height());
}

int ButtonTextField::neededHeight() const
{
    // Within the one-point frame.
    return textHeight() + 2;
}

bool ButtonTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_cvBackground) {
        if (event->type() == QEvent::Paint) {
            cvBackground_Paint();
            // Returning true stops the canvas from running its own paint, so only this drawing
            // appears.
            return true;
        }
    } else if (watched == m_cvButton) {
        switch (event->type()) {
        case QEvent::Paint:
            cvButton_Paint();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Every press or double click is consumed, including a right press, and the context
            // menu still arrives as its own event.
            return cvButton_MouseDown(static_cast<QMouseEvent *>(event));
        case QEvent::MouseMove:
            cvButton_MouseDrag(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseButtonRelease:
            cvButton_MouseUp(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::Enter:
            cvButton_MouseEnter();
            // Enter and leave are only observed, so they fall through to the default handling
            // below.
            break;
        case QEvent::Leave:
            cvButton_MouseExit();
            break;
        case QEvent::ContextMenu:
            cvButton_ContextMenu(static_cast<QContextMenuEvent *>(event));
            return true;
        default:
            break;
        }
    } else if (watched == m_textField) {
        switch (event->type()) {
        case QEvent::ContextMenu:
            TextField1_ContextMenu(static_cast<QContextMenuEvent *>(event));
            return true;
        case QEvent::KeyRelease:
            TextField1_KeyUp(static_cast<QKeyEvent *>(event));
            // A key release is only observed; the line edit still gets it.
            break;
        case QEvent::FocusOut: {
            // Another window or the closing of this one counts as leaving the field, so that
            // its owner stores what it holds; a popup (our own context menu) does not.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (!ControlExtensions::focusLeftForAPopup(reason))
                Q_EMIT LostFocus();
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ButtonTextField::cvBackground_Paint()
{
    QPainter painter(m_cvBackground);
    // A read-only field looks disabled, so that it is not taken for an editable one; its text
    // colour alone does not tell them apart in the dark appearance.
    const bool editable = m_cvBackground->isEnabled() && !ReadOnly();
    const int w = m_cvBackground->width();
    const int h = m_cvBackground->height();
    painter.fillRect(0, 0, w, h, editable ? zBackColor : Colors::TextBackgoundDisabled());
    painter.setPen(editable ? m_borderColor : Colors::ControlDisabled());
    painter.setBrush(Qt::NoBrush);
    // The rectangle is one pixel short on each axis, so the one-pixel frame lies inside the
    // widget.
    painter.drawRect(0, 0, w - 1, h - 1);
}

void ButtonTextField::cvButton_Paint()
{
    QPainter painter(m_cvButton);
    const bool enabled = m_cvButton->isEnabled();
    // Drawing at half opacity greys both the fill and the icon of a disabled button.
    if (!enabled)
        painter.setOpacity(0.5);
    // Idle, the button shows the field's own background.
    QColor fill = ReadOnly() ? Colors::TextBackgoundDisabled() : zBackColor;
    if (zHighlightButton && enabled) {
        fill = ButtonHighlightColor();
        // 150 on the scale where 0 is opaque and 255 fully transparent.
        if (ButtonDown)
            fill.setAlpha(255 - 150);
    }
    const int w = m_cvButton->width();
    const int h = m_cvButton->height();
    painter.fillRect(1, 1, w - 2, h - 2, fill);
    if (!m_buttonIcon.isNull()) {
        // Its own size in points: a picture made for high-density screens says so itself.
        const QSizeF own = m_buttonIcon.deviceIndependentSize();
        painter.drawImage(
            QRectF((w - own.width()) * 0.5, (h - own.height()) * 0.5, own.width(), own.height()),
            m_buttonIcon, QRectF(m_buttonIcon.rect()));
    }
}

bool ButtonTextField::cvButton_MouseDown(QMouseEvent *event)
{
    // Whatever the press, it ends here: only a plain left press counts as a click.
    event->accept();
    if (!m_cvButton->isEnabled() || event->button() != Qt::LeftButton)
        return true;
    ButtonDown = true;
    m_cvButton->update();
    return true;
}

void ButtonTextField::cvButton_MouseDrag(QMouseEvent *event)
{
    // While a button is held the pointer's enter and exit are held back; follow it here.
    if (!ButtonDown)
        return;
    // The position is relative to the button canvas, so comparing it with its rect tells whether
    // the pointer is still over the button.
    const bool over = m_cvButton->rect().contains(event->position().toPoint());
    if (over != zHighlightButton) {
        zHighlightButton = over;
        m_cvButton->update();
    }
}

void ButtonTextField::cvButton_MouseUp(QMouseEvent *event)
{
    if (!ButtonDown || event->button() != Qt::LeftButton)
        return;
    ButtonDown = false;
    // A release outside the button clears the highlight and emits nothing, so dragging off the
    // button cancels the click.
    zHighlightButton = m_cvButton->rect().contains(event->position().toPoint());
    m_cvButton->update();
    if (zHighlightButton)
        Q_EMIT ButtonClicked();
}

void ButtonTextField::cvButton_MouseEnter()
{
    m_cvButton->setCursor(Qt::ArrowCursor);
    zHighlightButton = true;
    m_cvButton->update();
}

void ButtonTextField::cvButton_MouseExit()
{
    m_cvButton->setCursor(Qt::ArrowCursor);
    zHighlightButton = false;
    m_cvButton->update();
}

void ButtonTextField::cvButton_ContextMenu(QContextMenuEvent *event)
{
    if (!Enabled())
        return;
    QMenu menu(this);
    // The owner fills the menu and answers whether to show it; with no answer, or a false one,
    // nothing is shown.
    if (!Q_EMIT ConstructContextMenu(&menu, event->pos().x(), event->pos().y()))
        return;
    if (QAction *chosen = menu.exec(event->globalPos()))
        Q_EMIT ContextMenuAction(chosen);
}

void ButtonTextField::TextField1_ContextMenu(QContextMenuEvent *event)
{
    QMenu menu(this);
    if (!TextField1_ConstructContextualMenu(&menu))
        return;
    // exec returns null when the menu is dismissed, and the action handler ignores null.
    TextField1_ContextualMenuAction(menu.exec(event->globalPos()));
}

void ButtonTextField::TextField1_KeyUp(QKeyEvent *event)
{
    // Holding a key down repeats it, but it is released only once.
    if (event->isAutoRepeat() || !Enabled() || ReadOnly())
        return;
    // The text of the released key is passed, which is empty for keys such as arrows or modifiers.
    Q_EMIT KeyPressed(event->text());
}

bool ButtonTextField::TextField1_ConstructContextualMenu(QMenu *menu) const
{
    const bool readOnly = ReadOnly();
    const bool hasSelection = !m_textField->selectedText().isEmpty();
    const bool hasText = !m_textField->text().isEmpty();

    // Paste is enabled only when the clipboard offers text and the field is editable.
    menu->addAction(StringResources::kText_Paste())->setEnabled(clipboardOffersText() && !readOnly);
    menu->addAction(StringResources::kText_Copy())->setEnabled(hasSelection);
    menu->addAction(StringResources::kText_Cut())->setEnabled(hasSelection && !readOnly);
    menu->addAction(StringResources::kText_ClearAll())->setEnabled(hasText && !readOnly);
    if (!readOnly) {
        menu->addSeparator();
        // Apply to all appears only in an editable field and is enabled only when there is text to
        // apply.
        menu->addAction(StringResources::kText_ApplyAll())->setEnabled(hasText);
    }
    // The answer is always true, so the caller always shows the menu.
    return true;
}

bool ButtonTextField::TextField1_ContextualMenuAction(const QAction *item)
{
    if (!item)
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text = item->text();
    // Items are recognised by their text against the string resources, so two items with the same
    // text would run the same branch.
    if (text == StringResources::kText_Copy()) {
        clipboard->setText(m_textField->selectedText());
        Q_EMIT ClipboardAction(ClipboardCopy);
    } else if (text == StringResources::kText_Cut()) {
        clipboard->setText(m_textField->selectedText());
        m_textField->del();
        Q_EMIT ClipboardAction(ClipboardCut);
    } else if (text == StringResources::kText_Paste()) {
        // insert replaces any selection with the pasted text. Because no key is released, the
        // empty KeyPressed below tells the owner to take the edit.
        m_textField->insert(pasteableText(clipboard->text()));
        Q_EMIT ClipboardAction(ClipboardPaste);
        Q_EMIT KeyPressed(QString());
    } else if (text == StringResources::kText_ClearAll()) {
        // Through the selection, so that it is an edit of the user's like typing.
        m_textField->selectAll();
        // del removes the selected text, which here is the whole text.
        m_textField->del();
        Q_EMIT ClipboardAction(ClipboardClearAll);
    } else if (text == StringResources::kText_ApplyAll()) {
        Q_EMIT ApplyToAll(m_textField->text());
    }
    // Every item, handled or not, gives false.
    return false;
}

void ButtonTextField::carryOutEditCommand(EditCommand command)
{
    const QString before = m_textField->text();
    EditCommands::onLineEdit(m_textField, command);
    // The owner takes the user's edits when a key is released; a menu command releases none.
    if (m_textField->text() != before && Enabled() && !ReadOnly())
        Q_EMIT KeyPressed(QString());
}

QString ButtonTextField::pasteableText(const QString &clipboardText)
{
    QString text = clipboardText;
    // Line breaks are removed rather than replaced: " a\r\nb " becomes " ab " and then "ab" after
    // trimming.
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text.trimmed();
}

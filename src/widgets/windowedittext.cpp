#include "widgets/windowedittext.h"

#include "foundation/stringresources.h"
#include "widgets/controlextensions.h"
#include "widgets/edgelayout.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include <algorithm>

namespace {

constexpr QSize kDesignSize(540, 230);

// A plain text area that stops what the user types, pastes or drops at a number of characters.
// Text set by the program is never cut, and undo may bring back what was there before.
class LimitedTextArea : public QPlainTextEdit
{
public:
    LimitedTextArea(int limit, QWidget *parent)
        : QPlainTextEdit(parent)
        , m_limit(limit)
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        userInput([&] { QPlainTextEdit::keyPressEvent(event); });
    }

    void inputMethodEvent(QInputMethodEvent *event) override
    {
        userInput([&] { QPlainTextEdit::inputMethodEvent(event); });
    }

    void insertFromMimeData(const QMimeData *source) override
    {
        userInput([&] { QPlainTextEdit::insertFromMimeData(source); });
    }

private:
    template <typename Edit>
    void userInput(Edit &&edit)
    {
        if (m_inUserInput) { // a paste inside a key press
            edit();
            return;
        }
        m_inUserInput = true;
        const int before = length();
        edit();
        m_inUserInput = false;
        clipAddedBeyondLimit(before);
    }

    int length() const { return document()->characterCount() - 1; }

    // The input has just been inserted before the cursor; what it added past the limit goes.
    void clipAddedBeyondLimit(int lengthBefore)
    {
        const int allowed = std::max(m_limit, lengthBefore);
        const int excess = length() - allowed;
        if (excess <= 0)
            return;
        QTextCursor cursor = textCursor();
        const int end = cursor.position();
        int start = std::max(0, end - excess);
        if (start > 0 && document()->characterAt(start).isLowSurrogate())
            --start;
        cursor.joinPreviousEditBlock();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
    }

    int m_limit;
    bool m_inUserInput = false;
};

QFont textAreaFont()
{
    QFont font;
    // Lucida Sans is rarely installed off macOS; the others are near in look and metrics.
    font.setFamilies({QStringLiteral("Lucida Sans"), QStringLiteral("Lucida Sans Unicode"),
                      QStringLiteral("Lucida Grande"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(13);
    return font;
}

void setUpTextArea(QPlainTextEdit *area)
{
    area->setObjectName(QStringLiteral("TextArea1"));
    area->setFont(textAreaFont());
    area->setFrameShape(QFrame::NoFrame);
    area->setAttribute(Qt::WA_MacShowFocusRect, false);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    area->setTabChangesFocus(true);
    QPalette colours = area->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    ControlExtensions::hideSelectionWithoutFocus(colours);
    area->setPalette(colours);
}

QPushButton *makeButton(const QString &caption, const QString &name, QWidget *parent,
                        const QRect &rect)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Neither button is the default: Return belongs to the text area.
    button->setAutoDefault(false);
    button->setGeometry(rect);
    return button;
}

} // namespace

WindowEditText::WindowEditText(QWidget *parent)
    : WindowBase(parent)
{
    setWindowTitle(kText_WindowCaption());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    m_layout = new EdgeLayout(this, kDesignSize);
    setMinimumSize(280, 120);
    setMaximumSize(32000, 32000);

    TextArea1 = new LimitedTextArea(kTypingLimit, this);
    setUpTextArea(TextArea1);
    m_layout->add(TextArea1, QRect(1, 2, 538, 182), EdgeLayout::AllEdges);

    // The frame carries the two buttons, so that the pair stays centred as one piece.
    Rectangle1 = new QWidget(this);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    Rectangle1->setFocusPolicy(Qt::NoFocus);
    m_layout->add(Rectangle1, QRect(159, 186, 223, 44), Qt::LeftEdge | Qt::BottomEdge);
    btnCancel = makeButton(StringResources::kButtonText_Cancel(), QStringLiteral("btnCancel"),
                           Rectangle1, QRect(116, 11, 100, 20));
    btnOk = makeButton(QStringLiteral("OK"), QStringLiteral("btnOk"), Rectangle1,
                       QRect(9, 11, 100, 20));
    setCancelButton(btnCancel);

    setTabOrder(TextArea1, btnCancel);
    setTabOrder(btnCancel, btnOk);

    connect(btnOk, &QPushButton::clicked, this, &WindowEditText::btnOk_Action);
    connect(btnCancel, &QPushButton::clicked, this, &WindowEditText::btnCancel_Action);
}

void WindowEditText::SetText(const QString &text)
{
    TextArea1->setPlainText(text);
}

QString WindowEditText::GetText() const
{
    // toPlainText() would turn non-breaking spaces into plain ones.
    QString text = TextArea1->document()->toRawText();
    for (QChar &c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}

void WindowEditText::resizeEvent(QResizeEvent *event)
{
    WindowBase::resizeEvent(event);
    // The frame's top already follows its bottom lock (the layout ran first); centre it.
    const QRect frame = Rectangle1->geometry();
    const int left = static_cast<int>((width() - frame.width()) * 0.5);
    m_layout->place(Rectangle1, QRect(QPoint(left, frame.y()), frame.size()));
}

void WindowEditText::btnOk_Action()
{
    ReturnOk = true;
    hide();
}

void WindowEditText::btnCancel_Action()
{
    ReturnOk = false;
    hide();
}

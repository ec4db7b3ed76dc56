#include "widgets/windowedittext.h"

#include "foundation/stringresources.h"
#include "widgets/controlextensions.h"
#include "widgets/edgelayout.h"
#include "widgets/spellchecker.h"
#include "widgets/spellhighlighter.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>

#include <algorithm>
#include <memory>

namespace {

constexpr QSize kDesignSize(540, 230);
constexpr int kLineHeightPercent = 110;

// A plain text area that stops what the user types, pastes or drops at a number of characters,
// spaces its lines 1.1 apart and checks the spelling. Text set by the program is never cut, and
// undo may bring back what was there before.
class LimitedTextArea : public QTextEdit
{
public:
    LimitedTextArea(int limit, QWidget *parent)
        : QTextEdit(parent)
        , m_limit(limit)
    {
        setAcceptRichText(false);
        std::shared_ptr<SpellChecker> checker = SpellChecker::shared();
        if (checker->isAvailable())
            m_spelling = new SpellHighlighter(std::move(checker), document());
        applyLineSpacing();
    }

    // New paragraphs take the spacing from the one they are split from; a new text needs it anew.
    void applyLineSpacing()
    {
        QTextBlockFormat spacing;
        spacing.setLineHeight(kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
        QTextCursor cursor(document());
        cursor.select(QTextCursor::Document);
        // A look, not an edit the user could undo (a new text has an empty undo stack anyway).
        document()->setUndoRedoEnabled(false);
        cursor.mergeBlockFormat(spacing);
        document()->setUndoRedoEnabled(true);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
            QTextEdit::keyPressEvent(event);
            return;
        }
        userInput([&] { QTextEdit::keyPressEvent(event); });
    }

    void inputMethodEvent(QInputMethodEvent *event) override
    {
        userInput([&] { QTextEdit::inputMethodEvent(event); });
    }

    void insertFromMimeData(const QMimeData *source) override
    {
        // Through the cursor, so that pasted lines keep the spacing of the paragraph they join
        // (an inserted fragment brings paragraphs of its own).
        userInput([&] {
            if (!source->hasText())
                return;
            QTextCursor cursor = textCursor();
            // One step to undo, with what the limit takes back.
            cursor.beginEditBlock();
            cursor.insertText(source->text());
            cursor.endEditBlock();
            setTextCursor(cursor);
            ensureCursorVisible();
        });
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        std::unique_ptr<QMenu> menu(createStandardContextMenu());
        if (m_spelling)
            addSpellingItems(menu.get(), cursorForPosition(event->pos()).position());
        menu->exec(event->globalPos());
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

    // Above the standard items: the checker's suggestions for the misspelled word at the position,
    // then "Add to Dictionary".
    void addSpellingItems(QMenu *menu, int position)
    {
        const QTextCursor word = m_spelling->misspelledWordAt(position);
        if (word.isNull())
            return;
        QAction *first = menu->actions().value(0);
        const QString misspelled = word.selectedText();
        for (const QString &suggestion : m_spelling->checker().suggestions(misspelled)) {
            auto *item = new QAction(
                QString(suggestion).replace(QLatin1Char('&'), QStringLiteral("&&")), menu);
            connect(item, &QAction::triggered, this,
                    [this, word, suggestion] { replaceWord(word, suggestion); });
            menu->insertAction(first, item);
        }
        auto *add = new QAction(WindowEditText::kText_AddToDictionary(), menu);
        connect(add, &QAction::triggered, this, [this, misspelled] {
            m_spelling->checker().addToDictionary(misspelled);
            m_spelling->rehighlight();
        });
        menu->insertAction(first, add);
        menu->insertSeparator(first);
    }

    void replaceWord(QTextCursor word, const QString &replacement)
    {
        userInput([&] {
            word.beginEditBlock();
            word.insertText(replacement);
            word.endEditBlock();
            setTextCursor(word);
        });
    }

    int m_limit;
    bool m_inUserInput = false;
    SpellHighlighter *m_spelling = nullptr;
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

void setUpTextArea(QTextEdit *area)
{
    area->setObjectName(QStringLiteral("TextArea1"));
    area->setFont(textAreaFont());
    area->setFrameShape(QFrame::NoFrame);
    area->setAttribute(Qt::WA_MacShowFocusRect, false);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setLineWrapMode(QTextEdit::WidgetWidth);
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
    static_cast<LimitedTextArea *>(TextArea1)->applyLineSpacing();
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

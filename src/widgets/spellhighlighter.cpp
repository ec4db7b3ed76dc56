/*
 * Splits each text block into words with Qt's word boundary finder and asks the checker only about
 * those that have a letter and no digit. highlightBlock gives the unknown words a red spell-check
 * underline each time QSyntaxHighlighter runs it on a block. misspelledWordAt walks the same words
 * of one block and selects the unknown word under a document position.
 */
#include "widgets/spellhighlighter.h"

#include "widgets/spellchecker.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>

namespace {

struct Word
{
    int start = 0;
    int length = 0;
};

// A word to check: letters, perhaps with inner apostrophes; numbers and codes ("MP3") are left
// alone.
bool isCheckable(QStringView word)
{
    // "MP3" has a letter and a digit and "42" has no letter, so both are skipped; "word" is
    // checked.
    const bool hasLetter =
        std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
    const bool hasDigit =
        std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
    return hasLetter && !hasDigit;
}

template <typename Visit>
void forEachWord(const QString &text, Visit &&visit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    int start = 0;
    // start holds the previous boundary, so each pass sees the stretch between two boundaries.
    // Only a stretch that ends a word is kept: in "Hi there", the boundaries 2 and 8 end words
    // (0,2) and (3,5), while boundary 3 only ends the space.
    while (finder.toNextBoundary() >= 0) {
        const int end = finder.position();
        if (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem) {
            const Word word{start, end - start};
            if (isCheckable(QStringView(text).mid(word.start, word.length)))
                visit(word);
        }
        // Advances at every boundary, including those after spaces and punctuation, so the next
        // word starts at its first letter.
        start = end;
    }
}

} // namespace

SpellHighlighter::SpellHighlighter(std::shared_ptr<SpellChecker> checker, QTextDocument *document)
    : QSyntaxHighlighter(document)
    , m_checker(std::move(checker))
{
}

SpellHighlighter::~SpellHighlighter() = default;

void SpellHighlighter::highlightBlock(const QString &text)
{
    QTextCharFormat misspelled;
    misspelled.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    misspelled.setUnderlineColor(Qt::red);
    forEachWord(text, [&](const Word &word) {
        if (!m_checker->isCorrect(text.mid(word.start, word.length)))
            setFormat(word.start, word.length, misspelled);
    });
}

QTextCursor SpellHighlighter::misspelledWordAt(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    // A position outside the document finds no valid block and yields the null cursor.
    if (!block.isValid())
        return {};
    const QString text = block.text();
    // Converts the document position into an index within the block's text.
    const int offset = position - block.position();
    QTextCursor found;
    forEachWord(text, [&](const Word &word) {
        // The position just after a word still counts: that is where a click on its end lands.
        if (offset < word.start || offset > word.start + word.length || !found.isNull())
            return;
        if (m_checker->isCorrect(text.mid(word.start, word.length)))
            return;
        // Anchored at the word's start with the position at its end, so selectedText() returns the
        // word.
        found = QTextCursor(document());
        found.setPosition(block.position() + word.start);
        found.setPosition(block.position() + word.start + word.length, QTextCursor::KeepAnchor);
    });
    return found;
}

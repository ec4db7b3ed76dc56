#pragma once

#include <QSyntaxHighlighter>
#include <QTextCursor>

#include <memory>

class SpellChecker;

// Underlines the words of a document that its checker does not know, as the user types.
class SpellHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    SpellHighlighter(std::shared_ptr<SpellChecker> checker, QTextDocument *document);
    ~SpellHighlighter() override;

    SpellChecker &checker() const { return *m_checker; }
    // The misspelled word at the position, selected; a null cursor where there is none.
    QTextCursor misspelledWordAt(int position) const;

protected:
    void highlightBlock(const QString &text) override;

private:
    std::shared_ptr<SpellChecker> m_checker;
};

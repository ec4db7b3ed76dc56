#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QLocale;

// Checks words against a dictionary through Enchant, which hands them to the platform's own
// checker (Hunspell dictionaries on Linux). A checker without a dictionary, or a build without
// Enchant, finds every word correct and offers nothing.
class SpellChecker
{
public:
    // Takes the first of the languages ("de_DE", "en") that has a dictionary; logs one warning
    // when none has.
    explicit SpellChecker(const QStringList &languages);
    ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    // The program's checker, for the user's language with English as the fallback; made at the
    // first use, so that its warning is logged once.
    static std::shared_ptr<SpellChecker> shared();
    // Tests put their own checker in its place; nullptr makes the program's again.
    static void setShared(std::shared_ptr<SpellChecker> checker);

    // The user's language, then English.
    static QStringList languagesFor(const QLocale &locale);
    // Whether this build has Enchant at all.
    static bool isSupported();

    bool isAvailable() const;
    // The language of the dictionary in use; empty without one.
    QString language() const;
    bool isCorrect(const QString &word) const;
    QStringList suggestions(const QString &word) const;
    // Enchant keeps the word in the user's personal word list, which the platform's other
    // programs share.
    void addToDictionary(const QString &word);

private:
    struct Dictionary;
    std::unique_ptr<Dictionary> d;
};

/*
 * Implements SpellChecker in one of two ways, chosen at build time. With Enchant, a private
 * Dictionary owns the broker and the one dictionary the constructor found. Without Enchant, every
 * query answers as though no dictionary were present. The program's checker lives in one static
 * shared pointer, built from the locale's languages on the first call to shared() and replaceable
 * through setShared().
 */
#include "widgets/spellchecker.h"

#include "foundation/logging.h"

#include <QLocale>

#ifdef CORVELLA_HAVE_ENCHANT
#include <enchant.h>
#endif

namespace {
const QString kCategory = QStringLiteral("SpellChecker");

// A function-local static, created on first use; shared() and setShared() both read and write this
// one slot.
std::shared_ptr<SpellChecker> &sharedChecker()
{
    static std::shared_ptr<SpellChecker> checker;
    return checker;
}
} // namespace

#ifdef CORVELLA_HAVE_ENCHANT

struct SpellChecker::Dictionary
{
    EnchantBroker *broker = nullptr;
    EnchantDict *dict = nullptr;
    QString language;

    // Frees the dictionary before the broker that handed it out; either may be null when the
    // constructor found nothing.
    ~Dictionary()
    {
        if (dict)
            enchant_broker_free_dict(broker, dict);
        if (broker)
            enchant_broker_free(broker);
    }
};

SpellChecker::SpellChecker(const QStringList &languages)
    : d(std::make_unique<Dictionary>())
{
    // A null broker makes the loop break at once, so the warning below is logged and every check
    // passes.
    d->broker = enchant_broker_init();
    for (const QString &language : languages) {
        if (!d->broker)
            break;
        const QByteArray tag = language.toUtf8();
        // Languages without a dictionary are skipped rather than requested.
        if (!enchant_broker_dict_exists(d->broker, tag.constData()))
            continue;
        d->dict = enchant_broker_request_dict(d->broker, tag.constData());
        if (d->dict) {
            // Returning on the first success means the warning is reached only when no language
            // matched. For example, with {"de_AT", "en_US", "en"} and only English installed,
            // "de_AT" is skipped, "en_US" is taken, and language() returns "en_US".
            d->language = language;
            return;
        }
    }
    Logging::Warn(
        QStringLiteral("No spelling dictionary for %1: the text editor checks no spelling.")
            .arg(languages.join(QStringLiteral(", "))),
        kCategory);
}

bool SpellChecker::isSupported()
{
    return true;
}

bool SpellChecker::isAvailable() const
{
    return d->dict != nullptr;
}

QString SpellChecker::language() const
{
    return d->language;
}

bool SpellChecker::isCorrect(const QString &word) const
{
    // Without a dictionary, or for an empty word, the word counts as correct, so nothing gets
    // underlined.
    if (!d->dict || word.isEmpty())
        return true;
    const QByteArray utf8 = word.toUtf8();
    // Below zero is Enchant's own error: not the user's word's fault.
    return enchant_dict_check(d->dict, utf8.constData(), utf8.size()) <= 0;
}

QStringList SpellChecker::suggestions(const QString &word) const
{
    QStringList result;
    if (!d->dict || word.isEmpty())
        return result;
    const QByteArray utf8 = word.toUtf8();
    size_t count = 0;
    char **list = enchant_dict_suggest(d->dict, utf8.constData(), utf8.size(), &count);
    if (!list)
        return result;
    // Each suggestion is copied out of Enchant's UTF-8 list before that list is handed back to the
    // dictionary to be freed.
    for (size_t i = 0; i < count; ++i)
        result.append(QString::fromUtf8(list[i]));
    enchant_dict_free_string_list(d->dict, list);
    return result;
}

void SpellChecker::addToDictionary(const QString &word)
{
    if (!d->dict || word.isEmpty())
        return;
    const QByteArray utf8 = word.toUtf8();
    enchant_dict_add(d->dict, utf8.constData(), utf8.size());
}

#else // without Enchant

struct SpellChecker::Dictionary
{
};

// The languages are ignored, and each construction logs the warning; shared() keeps that to one
// warning.
SpellChecker::SpellChecker(const QStringList &)
    : d(std::make_unique<Dictionary>())
{
    Logging::Warn(QStringLiteral("Built without Enchant: the text editor checks no spelling."),
                  kCategory);
}

bool SpellChecker::isSupported()
{
    return false;
}

bool SpellChecker::isAvailable() const
{
    return false;
}

QString SpellChecker::language() const
{
    return {};
}

bool SpellChecker::isCorrect(const QString &) const
{
    return true;
}

QStringList SpellChecker::suggestions(const QString &) const
{
    return {};
}

void SpellChecker::addToDictionary(const QString &) {}

#endif

SpellChecker::~SpellChecker() = default;

std::shared_ptr<SpellChecker> SpellChecker::shared()
{
    // After setShared(nullptr), the next call builds a fresh checker from the current locale.
    if (!sharedChecker())
        sharedChecker() = std::make_shared<SpellChecker>(languagesFor(QLocale()));
    return sharedChecker();
}

void SpellChecker::setShared(std::shared_ptr<SpellChecker> checker)
{
    sharedChecker() = std::move(checker);
}

QStringList SpellChecker::languagesFor(const QLocale &locale)
{
    QStringList languages;
    // "C" is no language; Enchant falls back from "de_AT" to "de" by itself.
    if (locale.language() != QLocale::C)
        languages.append(locale.name());
    // English is appended without repeats. For example, "fr_FR" gives fr_FR, en_US, en; "en_US"
    // gives en_US, en; the C locale gives en_US, en.
    for (const QString &english : {QStringLiteral("en_US"), QStringLiteral("en")}) {
        if (!languages.contains(english))
            languages.append(english);
    }
    return languages;
}

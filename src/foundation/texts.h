#pragma once

#include <QHash>
#include <QString>

// Localized texts: every user-visible text is a named constant with an English default, looked
// up at each read by "Owner.kName" in the translation table of the requested language (the empty
// language means the user's own). A missing translation yields the default.
namespace Texts {

QString lookup(const char *key, const char *defaultText, const QString &language = {});

// The user's language as a two-letter code ("en", "de").
QString userLanguage();

// Translation tables come from the resources (":/translations/<language>.json", an object of
// key -> text). Tests may install a table of their own, or clear every table.
void installTable(const QString &language, const QHash<QString, QString> &table);
void clearTables();

} // namespace Texts

// Declares a localized text constant: `static QString Name(const QString &language = {})`.
// Used inside a class for its constants, or at namespace scope for a module's.
#define CORVELLA_TEXT(Owner, Name, Default)                                                        \
    static inline QString Name(const QString &language = {})                                       \
    {                                                                                              \
        return Texts::lookup(#Owner "." #Name, Default, language);                                 \
    }

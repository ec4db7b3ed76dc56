/*
 * Caches one translation table per language behind a single mutex, loading each from the resources
 * on its first lookup, and falls back to the default text for a key or a language it lacks. Tests
 * replace or drop cached tables through installTable and clearTables.
 */
#include "foundation/texts.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace Texts {

namespace {

struct Tables
{
    QMutex mutex;
    // language -> its table; an entry without a value marks a language with no resource.
    QHash<QString, std::optional<QHash<QString, QString>>> byLanguage;
};

Tables &tables()
{
    static Tables instance;
    return instance;
}

std::optional<QHash<QString, QString>> loadResource(const QString &language)
{
    QFile file(QStringLiteral(":/translations/%1.json").arg(language));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Text that is no JSON object gives an empty object, hence an empty table in which every key
    // falls back to its default.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    QHash<QString, QString> table;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        table.insert(it.key(), it.value().toString());
    return table;
}

} // namespace

QString userLanguage()
{
    const QStringList languages = QLocale().uiLanguages();
    const QString first = languages.isEmpty() ? QStringLiteral("en") : languages.first();
    // "de-DE" and "pt_BR" both reduce to their first part, "de" and "pt"; no languages at all
    // gives "en".
    return first.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
}

QString lookup(const char *key, const char *defaultText, const QString &language)
{
    const QString lang = language.isEmpty() ? userLanguage() : language;
    Tables &all = tables();
    QMutexLocker lock(&all.mutex);
    auto found = all.byLanguage.find(lang);
    if (found == all.byLanguage.end())
        found = all.byLanguage.insert(lang, loadResource(lang));
    if (found->has_value()) {
        const auto text = (*found)->constFind(QString::fromUtf8(key));
        if (text != (*found)->constEnd())
            return text.value();
    }
    return QString::fromUtf8(defaultText);
}

void installTable(const QString &language, const QHash<QString, QString> &table)
{
    Tables &all = tables();
    QMutexLocker lock(&all.mutex);
    all.byLanguage.insert(language, table);
}

void clearTables()
{
    Tables &all = tables();
    QMutexLocker lock(&all.mutex);
    all.byLanguage.clear();
}

} // namespace Texts

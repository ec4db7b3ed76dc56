/*
 * Text helpers: a leading-number parser, a positional formatter, file-name cleaning, case-aware
 * tests and random identifiers. FormatString collects the {N} or {N:format} placeholders with
 * PrepareListOfIdents and turns each argument into text by its QVariant type, with doubles and
 * dates using the format after the colon. It then puts all values in at once with filled(), so no
 * value is searched for placeholders.
 */
#include "foundation/stringutils.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace StringUtils {

Format2ArgumentCountException::Format2ArgumentCountException(qint64 argumentCount,
                                                             qint64 identCount)
    : RuntimeException(QStringLiteral("Number of arguments (%1) does not match number od idents "
                                      "(%2).")
                           .arg(argumentCount)
                           .arg(identCount))
{
}

double Val(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d*(?:\\.\\d+)?)"));
    const QString digits = number.match(text).captured(1);
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok ? value : 0.0;
}

// The non-greedy match keeps "{0} and {1}" as two placeholders. Each is keyed by what wholeNumber
// makes of the text after its brace, and holds its whole text, braces included.
Idents PrepareListOfIdents(const QString &pattern)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{.*?\\}"));
    Idents idents;
    auto matches = placeholder.globalMatch(pattern);
    while (matches.hasNext()) {
        const QString ident = matches.next().captured(0);
        const qint64 index = wholeNumber<qint64>(ident.mid(1));
        idents.insert(index, ident);
    }
    return idents;
}

// Everything after the first colon, with the closing brace dropped: "{0:hh:mm}" gives "hh:mm". No
// colon gives an empty format.
QString GetFormat(const QString &ident)
{
    const int colon = ident.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    QString format = ident.mid(colon + 1);
    if (format.endsWith(QLatin1Char('}')))
        format.chop(1);
    return format;
}

namespace {

// A number pattern of "0" (digit always shown), "#" (digit shown when significant), "." and ",".
QString formatNumberPattern(double value, const QString &pattern)
{
    if (pattern.isEmpty())
        return QString::number(value);
    // Traced for 1234.5 and "#,##0.00": at least one digit before the point, grouping, and exactly
    // two decimals, so "1234.50" becomes "1,234.50".
    const int point = pattern.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? pattern : pattern.left(point);
    const QString fractionPart = point < 0 ? QString() : pattern.mid(point + 1);
    const int minIntegerDigits = int(integerPart.count(QLatin1Char('0')));
    const int minDecimals = int(fractionPart.count(QLatin1Char('0')));
    const int maxDecimals = minDecimals + int(fractionPart.count(QLatin1Char('#')));
    const bool grouping = integerPart.contains(QLatin1Char(','));

    // Rounded once to the most decimals allowed, then surplus trailing zeros are chopped. So 2.5
    // with "0.##" gives "2.5", and 0.5 with "#.##" also loses its integer zero to give ".5".
    QString text = QString::number(std::fabs(value), 'f', maxDecimals);
    QString integerDigits = text.section(QLatin1Char('.'), 0, 0);
    QString decimals = text.section(QLatin1Char('.'), 1, 1);
    while (decimals.size() > minDecimals && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    if (integerDigits == QLatin1String("0") && minIntegerDigits == 0)
        integerDigits.clear();
    while (integerDigits.size() < minIntegerDigits)
        integerDigits.prepend(QLatin1Char('0'));
    if (grouping) {
        // Commas go every three digits from the right: "1234567" becomes "1,234,567", and "123"
        // gets none.
        for (qsizetype i = integerDigits.size() - 3; i > 0; i -= 3)
            integerDigits.insert(i, QLatin1Char(','));
    }
    QString result = integerDigits;
    if (!decimals.isEmpty())
        result += QLatin1Char('.') + decimals;
    // The sign shows only while a nonzero digit is left: -0.001 with "0.00" gives "0.00".
    if (value < 0 && result.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        result.prepend(QLatin1Char('-'));
    return result;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString argumentText(const QVariant &argument, const QString &ident)
{
    // Only Double and the date types read the ident's format. Float ignores it, Bool gives "True"
    // or "False", and QColor gives "#AARRGGBB".
    switch (argument.typeId()) {
    case QMetaType::QString:
        return argument.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(argument.toByteArray());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return argument.toString();
    case QMetaType::Float:
        return QString::number(argument.toFloat());
    case QMetaType::Double:
        return FormatDouble(argument, ident);
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QObjectStar:
        return FormatDate(argument, ident);
    case QMetaType::Bool:
        return argument.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QColor:
        return argument.value<QColor>().name(QColor::HexArgb);
    default:
        // An invalid QVariant gives empty text.
        return argument.isValid() ? argument.toString() : QString();
    }
}

// A placeholder's place in the pattern and its value.
struct Filling
{
    // Start index and length of the placeholder's text in the pattern, counted in UTF-16 units.
    qsizetype at;
    qsizetype length;
    QString value;
};

// The pattern with each filling put in place; of two that overlap, the earlier one wins.
QString filled(const QString &pattern, QList<Filling> fillings)
{
    // Sorted by start, the pattern is copied left to right in one pass. A filling that starts
    // before `from` lies inside one already put in and is dropped. For "a{0}b{1}", the fillings at
    // 1 and 5, each of length 3, give "a", the first value, "b", the second value.
    std::sort(fillings.begin(), fillings.end(),
              [](const Filling &a, const Filling &b) { return a.at < b.at; });
    QString text;
    qsizetype from = 0;
    for (const Filling &filling : std::as_const(fillings)) {
        if (filling.at < from)
            continue;
        text.append(QStringView(pattern).mid(from, filling.at - from)).append(filling.value);
        from = filling.at + filling.length;
    }
    return text.append(QStringView(pattern).mid(from));
}

} // namespace

QString FormatDouble(const QVariant &argument, const QString &ident)
{
    return formatNumberPattern(argument.toDouble(), GetFormat(ident));
}

QString FormatDate(const QVariant &argument, const QString &ident)
{
    // A QDate is read as the start of its day; any other type throws.
    QDateTime date;
    if (argument.typeId() == QMetaType::QDateTime)
        date = argument.toDateTime();
    else if (argument.typeId() == QMetaType::QDate)
        date = argument.toDate().startOfDay();
    else
        throw IllegalCastException(QStringLiteral("The argument is not a date."));

    static const QStringList months =
        QStringLiteral(
            "January,February,March,April,May,June,July,August,September,October,November,December")
            .split(QLatin1Char(','));
    static const QStringList days =
        QStringLiteral("Sunday,Monday,Tuesday,Wednesday,Thursday,Friday,Saturday")
            .split(QLatin1Char(','));

    const QDate day = date.date();
    const QTime time = date.time();
    const int dayOfWeek = day.dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7; here Sunday is 0
    QString result = GetFormat(ident);

    // Time and year fields are replaced before month and day names go in, so the "h" of "March" or
    // the "s" of "Tuesday" stays. A doubled letter pads to two digits: hour 9 gives "09" for hh
    // and "9" for h.
    if (ContainsB(result, QStringLiteral("hh")))
        result.replace(QStringLiteral("hh"), twoDigits(time.hour()));
    else if (Contains(result, QStringLiteral("h")))
        result.replace(QStringLiteral("h"), QString::number(time.hour()));
    // replace is case-sensitive, so lower-case "mm" gives minutes and upper-case "MM" is left for
    // the month.
    if (ContainsB(result, QStringLiteral("mm")))
        result.replace(QStringLiteral("mm"), twoDigits(time.minute()));
    else if (Contains(result, QStringLiteral("m")))
        result.replace(QStringLiteral("m"), QString::number(time.minute()));
    if (ContainsB(result, QStringLiteral("ss")))
        result.replace(QStringLiteral("ss"), twoDigits(time.second()));
    else if (ContainsB(result, QStringLiteral("s")))
        result.replace(QStringLiteral("s"), QString::number(time.second()));
    if (ContainsB(result, QStringLiteral("yyyy")))
        result.replace(QStringLiteral("yyyy"), QString::number(day.year()));
    else if (ContainsB(result, QStringLiteral("yy")))
        result.replace(QStringLiteral("yy"), QString::number(day.year()).right(2));
    // The lone "M" goes through ReplaceEx, which takes only an M standing as a word, so the M of
    // "March" or "May" put in above stays.
    if (ContainsB(result, QStringLiteral("MMM")))
        result.replace(QStringLiteral("MMM"), months.at(day.month() - 1));
    if (ContainsB(result, QStringLiteral("MM")))
        result.replace(QStringLiteral("MM"), twoDigits(day.month()));
    if (ContainsB(result, QStringLiteral("M")))
        result = ReplaceEx(result, QStringLiteral("M"), QString::number(day.month()));
    // The lone "d" likewise spares the d of "Monday" or "Wednesday".
    if (Contains(result, QStringLiteral("ddd")))
        result.replace(QStringLiteral("ddd"), days.at(dayOfWeek));
    if (Contains(result, QStringLiteral("dd")))
        result.replace(QStringLiteral("dd"), twoDigits(day.day()));
    if (Contains(result, QStringLiteral("d")))
        result = ReplaceEx(result, QStringLiteral("d"), QString::number(day.day()));
    return result;
}

QString FormatString(const QString &pattern, const QVariantList &arguments)
{
    const Idents idents = PrepareListOfIdents(pattern);
    const qint64 count = arguments.size();
    if (count != idents.size())
        throw Format2ArgumentCountException(count, idents.size());

    // Every placeholder is found in the pattern, never in a value filled in before: a folder
    // named "{1}" stays as it is.
    QList<Filling> fillings;
    for (qint64 i = 0; i < count; ++i) {
        const auto found = idents.constFind(i);
        if (found == idents.constEnd())
            throw KeyNotFoundException(QStringLiteral("No placeholder with the index %1.").arg(i));
        const QString &ident = found.value();
        const QString value = argumentText(arguments.at(i), ident);
        // Searched in the pattern, ignoring case, so only the first place holding this text is
        // filled.
        const qsizetype at = pattern.indexOf(ident, 0, Qt::CaseInsensitive);
        if (at >= 0)
            fillings.append({at, ident.size(), value});
    }
    return filled(pattern, fillings);
}

QString CreateSafeFilename(const QString &text, const QString &replacement)
{
    QString name = text;
    // ".config" with "_" gives "_config".
    if (name.startsWith(QLatin1Char('.')))
        name.replace(0, 1, replacement);
    for (const QChar c : QStringLiteral(":?/\\$\"<>*|"))
        name.replace(c, replacement);
    // Control characters (NUL among them) are no part of a file name anyone wants.
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : std::as_const(name)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            safe += replacement;
        else
            safe += c;
    }
    // The cut counts UTF-16 units, not bytes, and comes after every replacement.
    return safe.left(255);
}

bool Contains(const QString &text, const QString &part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

// Case-sensitive, unlike Contains; FormatDate needs this to tell "MM" from "mm".
bool ContainsB(const QString &text, const QString &part)
{
    return text.toUtf8().contains(part.toUtf8());
}

bool StartsWith(const QString &text, const QString &prefix)
{
    // Ignores case. An empty prefix always matches, and one longer than the text never does.
    return text.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

QString ReplaceEx(const QString &text, const QString &letter, const QString &replacement)
{
    // Replaces only the first such letter with a word boundary on each side: for month 3, "M/d"
    // gives "3/d" while "Mar" stays.
    const QRegularExpression standAlone(QStringLiteral("\\b([") + letter + QStringLiteral("])\\b"));
    const QRegularExpressionMatch match = standAlone.match(text);
    if (!match.hasMatch())
        return text;
    QString result = text;
    result.replace(match.capturedStart(0), match.capturedLength(0), replacement);
    return result;
}

QString NewGuid()
{
    quint8 bytes[16];
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes), 4);
    // Version nibble 4 and variant bits 10 give the random UUID layout. toHex yields lower-case
    // digits, grouped 8-4-4-4-12.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    const QString hex =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), 16).toHex());
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) +
           QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

} // namespace StringUtils

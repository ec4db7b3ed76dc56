#pragma once

#include "foundation/runtimeexception.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cmath>
#include <limits>

namespace StringUtils {

// Raised when a pattern's distinct placeholder indexes and the arguments differ in number.
class Format2ArgumentCountException : public RuntimeException
{
public:
    Format2ArgumentCountException(qint64 argumentCount, qint64 identCount);
};

// Index of a placeholder -> its whole text ("{2:dd.MM.yyyy}"). Each call builds its own table,
// so that formatting on a worker thread never sees another call's placeholders.
using Idents = QMap<qint64, QString>;

Idents PrepareListOfIdents(const QString &pattern);
QString GetFormat(const QString &ident);
QString FormatDouble(const QVariant &argument, const QString &ident);
QString FormatDate(const QVariant &argument, const QString &ident);
QString FormatString(const QString &pattern, const QVariantList &arguments);

inline QVariant toFormatArgument(const QString &value)
{
    return value;
}
inline QVariant toFormatArgument(const char *value)
{
    return QString::fromUtf8(value);
}
template <typename T>
QVariant toFormatArgument(const T &value)
{
    return QVariant::fromValue(value);
}

// Fills "{0}", "{1:00}", "{2:dd.MM.yyyy}" ... with the arguments, each where the pattern has it.
template <typename... Args>
QString Format2(const QString &pattern, const Args &...arguments)
{
    return FormatString(pattern, QVariantList{toFormatArgument(arguments)...});
}

QString CreateSafeFilename(const QString &text, const QString &replacement);
bool Contains(const QString &text, const QString &part);
bool ContainsB(const QString &text, const QString &part);
bool StartsWith(const QString &text, const QString &prefix);
QString ReplaceEx(const QString &text, const QString &letter, const QString &replacement);
QString NewGuid();

// The number at the start of a text, as a BASIC Val() reads it: leading blanks skipped, an
// optional sign, digits and a fraction; a text without a number gives 0.
double Val(const QString &text);

// The whole part of the number at the start of a text (Val), cut toward zero; 0, as for a text
// without a number, when T cannot hold it.
template <typename T>
T wholeNumber(const QString &text)
{
    const double whole = std::trunc(Val(text));
    // The largest value plus one is a power of two, which a double holds exactly.
    const bool fits = whole >= double(std::numeric_limits<T>::min()) &&
                      whole < double(std::numeric_limits<T>::max()) + 1.0;
    return fits ? static_cast<T>(whole) : T(0);
}

} // namespace StringUtils

#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The messages to our web services and their sending.
namespace Helpers {

// The application's identifier, the same in every message.
inline constexpr const char *kAppId = "7a2c9e31-5b6f-4d02-9c7e-e4b81f60a3d5";

// The usage and error-report message: six members, lines joined by the given break.
QString serviceMessageTemplate(QChar lineBreak);
// The update query's smaller message.
QString updateQueryTemplate();

// The text as the inside of a JSON string: quotes, backslashes and control characters escaped.
QString jsonEscaped(const QString &value);

// Fills the first occurrence of each placeholder in the template with its value, JSON-escaped.
// All are filled in one pass over the template, so a value is never read for placeholders.
QString fillTemplate(const QString &text, const QList<QPair<QString, QString>> &values);

// The name of the platform we run on: "MacOS" or "Linux".
QString GetPlatform();

// The service message carrying `report` (Base64 in "data"); obtains the installation identifier
// (made and saved on first use) and the distribution. Errors of those pass to the caller.
QString serviceMessage(const QString &report, const QString &appVersion, QChar lineBreak);

// Sends the JSON text to the service; returns at once, from any thread. The post itself starts
// on the main thread; its answer is never read. A failure to start it goes to the debug trace.
void PostJson2Service(const QString &url, const QString &json);

// Builds the usage message for one usage text and posts it; errors while the message is built
// pass to the caller, and then nothing is posted.
void PostUsageInfo(const QString &data, const QString &url, const QString &appVersion);

} // namespace Helpers

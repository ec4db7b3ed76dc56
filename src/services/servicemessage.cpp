/*
 * Builds the JSON texts for the web services and hands them to ServiceClient. memberLines lays out
 * a flat object of string members from name=value pairs, the two templates name the placeholders,
 * and fillTemplate replaces them with JSON-escaped values in one left-to-right pass.
 * serviceMessage gathers the values for the usage and error report. PostJson2Service may be called
 * from any thread: it turns the text into UTF-8 and moves the post to the main thread, where
 * ServiceClient requires it, and it logs any failure to start instead of throwing it.
 */
#include "services/servicemessage.h"

#include "foundation/config.h"
#include "services/serviceclient.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace Helpers {

namespace {

// Each member is split at its first '=': "appid={appid}" gives the line     "appid": "{appid}",
// and a value that holds another '=' keeps everything after the first one. Every line but the last
// gets a comma. Names and values are not escaped here, because the templates hold only
// placeholders.
QString memberLines(const QStringList &members, QChar lineBreak)
{
    QStringList lines{QStringLiteral("{ ")};
    for (qsizetype i = 0; i < members.size(); ++i) {
        const QString &member = members.at(i);
        QString line =
            QStringLiteral("    \"%1\": \"%2\"")
                .arg(member.section(QLatin1Char('='), 0, 0), member.section(QLatin1Char('='), 1));
        if (i + 1 < members.size())
            line += QLatin1Char(',');
        lines << line;
    }
    lines << QStringLiteral("}");
    return lines.join(lineBreak);
}

void logPostFailure(const char *message)
{
    qCDebug(lcServices).noquote() << QStringLiteral("Error sending UsageInfo: ") +
                                         QString::fromUtf8(message);
}

// Runs on the main thread only, because ServiceClient::instance throws elsewhere. That error, like
// an invalid or non-https address rejected by post, is logged here and not passed on. The reply is
// not kept, since post has it deleted once it has finished.
void postOnMainThread(const QString &url, const QByteArray &body)
{
    try {
        ServiceClient::instance()->post(url, body);
    } catch (const std::exception &e) {
        logPostFailure(e.what());
    }
}

} // namespace

QString serviceMessageTemplate(QChar lineBreak)
{
    return memberLines({QStringLiteral("appid={appid}"), QStringLiteral("instid={instid}"),
                        QStringLiteral("appversion={appversion}"), QStringLiteral("os={os}"),
                        QStringLiteral("dist={dist}"), QStringLiteral("data={data}")},
                       lineBreak);
}

QString updateQueryTemplate()
{
    return memberLines({QStringLiteral("appid={appid}"), QStringLiteral("instid={instid}"),
                        QStringLiteral("appver={appversion}"), QStringLiteral("os={os}")},
                       QLatin1Char('\n'));
}

QString jsonEscaped(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\') + QString(c);
        else if (c.unicode() < 0x20)
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

// Only the first occurrence of each placeholder is found, and a placeholder missing from the text
// is skipped. Example: "a{x}b{y}" with {y}=2 listed before {x}=1 gives places 5 and 1, which sort
// to 1 and 5. The text between them is copied around the values, so the result is "a1b2", and a
// value that itself contains a placeholder is never searched.
QString fillTemplate(const QString &text, const QList<QPair<QString, QString>> &values)
{
    struct Place
    {
        qsizetype at;
        qsizetype length;
        QString value;
    };
    QList<Place> places;
    for (const auto &[placeholder, value] : values) {
        const qsizetype at = text.indexOf(placeholder);
        if (at >= 0)
            places.append({at, placeholder.size(), jsonEscaped(value)});
    }
    std::sort(places.begin(), places.end(),
              [](const Place &a, const Place &b) { return a.at < b.at; });
    QString filled;
    qsizetype from = 0;
    for (const Place &place : places) {
        if (place.at < from)
            continue; // overlapping placeholders: the earlier one wins
        filled += text.mid(from, place.at - from) + place.value;
        from = place.at + place.length;
    }
    return filled + text.mid(from);
}

// Every build that is not for macOS reports "Linux".
QString GetPlatform()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("MacOS");
#else
    return QStringLiteral("Linux");
#endif
}

// The report travels as Base64 of its UTF-8 bytes, so its quotes and line breaks reach the service
// unchanged. lineBreak only joins the template's own lines.
QString serviceMessage(const QString &report, const QString &appVersion, QChar lineBreak)
{
    // Obtained in the message's order: the identifier (saved on first use) before the rest.
    const QString data = QString::fromLatin1(report.toUtf8().toBase64());
    const QString installation = Config::InstallationGuid();
    const QString platform = GetPlatform();
    const QString distribution = QString::number(Config::Distribution());
    return fillTemplate(serviceMessageTemplate(lineBreak),
                        {{QStringLiteral("{data}"), data},
                         {QStringLiteral("{appid}"), QString::fromLatin1(kAppId)},
                         {QStringLiteral("{instid}"), installation},
                         {QStringLiteral("{appversion}"), appVersion},
                         {QStringLiteral("{os}"), platform},
                         {QStringLiteral("{dist}"), distribution}});
}

void PostJson2Service(const QString &url, const QString &json)
{
    try {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            throw std::runtime_error("no application object");
        const QByteArray body = json.toUtf8();
        // On the main thread the post starts at once. From another thread, copies of url and body
        // are queued to the application object and run later in the main event loop, where
        // postOnMainThread logs any failure.
        if (QThread::currentThread() == app->thread()) {
            postOnMainThread(url, body);
            return;
        }
        // Queued and not waited for: the main thread may itself be waiting for this thread.
        QMetaObject::invokeMethod(
            app, [url, body] { postOnMainThread(url, body); }, Qt::QueuedConnection);
    } catch (const std::exception &e) {
        logPostFailure(e.what());
    }
}

// Joins the message lines with '\n', whereas the error report of WindowUnhandledError uses '\r'.
void PostUsageInfo(const QString &data, const QString &url, const QString &appVersion)
{
    PostJson2Service(url, serviceMessage(data, appVersion, QLatin1Char('\n')));
}

} // namespace Helpers

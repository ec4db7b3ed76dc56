/*
 * Runs one update query. Check posts through ServiceClient, and when the reply finishes,
 * replyFinished sorts it into an UpdateStatus, reading the body kept by the reply's ServiceAnswer.
 * Each path of replyFinished ends in report, which emits the outcome and schedules the checker's
 * deletion.
 */
#include "services/updatechecker.h"

#include "services/serviceclient.h"

#include <QNetworkReply>

UpdateChecker::UpdateChecker(const QString &url, QObject *parent)
    : QObject(parent)
    , m_updateServiceUrl(url)
{
}

// Must be called on the main thread, where ServiceClient::instance is allowed; if it throws,
// nothing has been connected yet. The lambda can use the reply pointer during finished because
// post defers the reply's deletion.
void UpdateChecker::Check(const QString &json)
{
    QNetworkReply *reply = ServiceClient::instance()->post(m_updateServiceUrl, json.toUtf8());
    connect(reply, &QNetworkReply::finished, this, [this, reply] { replyFinished(reply); });
}

void UpdateChecker::replyFinished(QNetworkReply *reply)
{
    const ServiceAnswer *answer = ServiceAnswer::of(reply);
    // Both flags are checked first because either case aborts the reply, and the flag says more
    // than the reply's error does.
    if (answer && answer->tooLong()) {
        qCDebug(lcServices).noquote()
            << QStringLiteral("WARN answer of update service too long: ") + m_updateServiceUrl;
        report(UpdateStatus::ServiceError);
        return;
    }
    if (answer && answer->timedOut()) {
        Event_Error(QStringLiteral("no whole answer within %1 seconds")
                        .arg(answer->timeoutMilliseconds() / 1000.0));
        return;
    }
    // Example: a 200 whose transfer broke goes to Event_Error, while a 404 goes on to
    // Event_ContentReceived, which reports ServiceError for it. A reply with no status, such as
    // one whose connection failed, also ends in Event_Error.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status of 200 counts only with its whole body: "ok" may be the start of a transfer
    // that broke. Any other status is no answer of ours, whole or not.
    if (!status.isValid() || !answer ||
        (status.toInt() == 200 && reply->error() != QNetworkReply::NoError)) {
        Event_Error(reply->errorString());
        return;
    }
    Event_ContentReceived(m_updateServiceUrl, status.toInt(), answer->body());
}

// A body of "ok" in any letter case means an update is available; any other body with status 200,
// an empty one included, means none.
void UpdateChecker::Event_ContentReceived(const QString &url, int status, const QByteArray &body)
{
    if (status != 200) {
        qCDebug(lcServices).noquote()
            << QStringLiteral("WARN cannot reach update service (%1): %2").arg(status).arg(url);
        report(UpdateStatus::ServiceError);
    } else if (body.compare(QByteArrayLiteral("ok"), Qt::CaseInsensitive) == 0) {
        qCDebug(lcServices).noquote() << QStringLiteral("INFO update available.");
        report(UpdateStatus::UpdateAvailable);
    } else {
        qCDebug(lcServices).noquote() << QStringLiteral("INFO NO update available.");
        report(UpdateStatus::NoUpdateAvailable);
    }
}

void UpdateChecker::Event_Error(const QString &message)
{
    qCDebug(lcServices).noquote() << QStringLiteral("ERROR reading UpdateInfo: ") + message;
    report(UpdateStatus::ServiceError);
}

// Uses deleteLater because report runs inside the reply's finished signal, and receivers of
// UpdateStatusReceived are still handed this sender.
void UpdateChecker::report(UpdateStatus status)
{
    Q_EMIT UpdateStatusReceived(this, status);
    deleteLater();
}

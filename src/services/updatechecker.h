#pragma once

#include "services/serviceclient.h"

#include <QObject>
#include <QString>

class QNetworkReply;

// The outcome of an update query. Declared outside the class with a fixed type so that the main
// window can name it without including this header.
enum class UpdateStatus : int { UpdateAvailable = 0, NoUpdateAvailable = 1, ServiceError = 2 };

// The update query: one object per query, sent to the service address given to it. Its outcome
// arrives later, once, through UpdateStatusReceived on the main thread; the object then ends
// itself.
class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    using UpdateStatus = ::UpdateStatus;

    // A longer answer is no answer of our service.
    static constexpr qint64 kMaxAnswerBytes = ServiceClient::kMaxAnswerBytes;

    explicit UpdateChecker(const QString &url, QObject *parent = nullptr);

    QString UpdateServiceUrl() const { return m_updateServiceUrl; }

    // Starts the query with the JSON text as its body; returns at once. Errors while the request
    // is made pass to the caller, and then no outcome follows.
    void Check(const QString &json);

Q_SIGNALS:
    void UpdateStatusReceived(UpdateChecker *sender, UpdateChecker::UpdateStatus status);

private:
    void Event_ContentReceived(const QString &url, int status, const QByteArray &body);
    void Event_Error(const QString &message);
    void replyFinished(QNetworkReply *reply);
    void report(UpdateStatus status);

    QString m_updateServiceUrl;
};

#pragma once

#include <QObject>
#include <QString>

// The update query: one object per query, sent to the service address given to it. Its outcome
// arrives later through UpdateStatusReceived, on the main thread.
//
// For now the query is not sent: Check() only records that it was asked, and no answer comes.
class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    enum class UpdateStatus { UpdateAvailable = 0, NoUpdateAvailable = 1, ServiceError = 2 };
    Q_ENUM(UpdateStatus)

    explicit UpdateChecker(const QString &url, QObject *parent = nullptr);

    QString UpdateServiceUrl() const { return m_updateServiceUrl; }

    // Starts the query with the JSON text as its body; returns at once.
    void Check(const QString &json);

Q_SIGNALS:
    void UpdateStatusReceived(UpdateChecker *sender, UpdateChecker::UpdateStatus status);

private:
    QString m_updateServiceUrl;
};

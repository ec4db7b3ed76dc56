#include "services/updatechecker.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUpdate, "corvella.update", QtInfoMsg)

UpdateChecker::UpdateChecker(const QString &url, QObject *parent)
    : QObject(parent)
    , m_updateServiceUrl(url)
{
}

void UpdateChecker::Check(const QString &json)
{
    // The service is not reached yet: no answer arrives and the update item stays a space.
    qCDebug(lcUpdate).noquote() << "UpdateChecker.Check():" << m_updateServiceUrl << json.size();
}

#include "services/serviceclient.h"

#include "foundation/runtimeexception.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QThread>
#include <QUrl>

Q_LOGGING_CATEGORY(lcServices, "corvella.services", QtInfoMsg)

namespace {

QPointer<ServiceClient> &current()
{
    static QPointer<ServiceClient> client;
    return client;
}

} // namespace

ServiceClient::ServiceClient(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
}

ServiceClient *ServiceClient::instance()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        throw RuntimeException(
            QStringLiteral("The web services are reached from the main thread."));
    if (!current())
        current() = new ServiceClient(app);
    return current();
}

void ServiceClient::reset()
{
    delete current().data();
}

QNetworkReply *ServiceClient::post(const QString &url, const QByteArray &json)
{
    const QUrl address(url);
    if (!address.isValid() || address.scheme() != QLatin1String("https"))
        throw RuntimeException(QStringLiteral("Not a web service address: '%1'").arg(url));
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/json"));
    request.setRawHeader(QByteArrayLiteral("User-Agent"), QByteArrayLiteral("VeltrannoV1"));
    request.setTransferTimeout(m_timeoutMilliseconds);
    if (!m_extraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_extraCaCertificates);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply *reply = m_manager->post(request, json);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    Q_EMIT posted(url);
    return reply;
}

void ServiceClient::addTrustedCaCertificates(const QList<QSslCertificate> &certificates)
{
    m_extraCaCertificates += certificates;
}

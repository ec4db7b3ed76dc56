#include "services/serviceclient.h"

#include "foundation/runtimeexception.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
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
    if (!m_extraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_extraCaCertificates);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply *reply = m_manager->post(request, json);
    // First, so that the answer is read before anyone else hears of it.
    new ServiceAnswer(reply, m_timeoutMilliseconds);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    Q_EMIT posted(url);
    return reply;
}

void ServiceClient::addTrustedCaCertificates(const QList<QSslCertificate> &certificates)
{
    m_extraCaCertificates += certificates;
}

ServiceAnswer::ServiceAnswer(QNetworkReply *reply, int timeoutMilliseconds)
    : QObject(reply)
    , m_reply(reply)
    , m_timeoutMilliseconds(timeoutMilliseconds)
{
    setObjectName(QStringLiteral("ServiceAnswer"));
    // Qt's own transfer time-out counts only silence: an answer that trickles in would hold the
    // request for ever. This bounds it whole; the timer goes with the reply.
    auto *deadline = new QTimer(this);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, &ServiceAnswer::endTimedOut);
    connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start(timeoutMilliseconds);
    // Qt's network code takes in whatever arrives (a read buffer size does not hold it back),
    // so the answer is read, and a long one ended, at the first word of it.
    connect(reply, &QNetworkReply::readyRead, this, &ServiceAnswer::readArrived);
    connect(reply, &QNetworkReply::finished, this, &ServiceAnswer::readArrived);
    // Qt may count what it took from the connection before it hands any of it over.
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received) {
        if (received > ServiceClient::kMaxAnswerBytes)
            endTooLong();
    });
}

ServiceAnswer *ServiceAnswer::of(const QNetworkReply *reply)
{
    return reply ? reply->findChild<ServiceAnswer *>(QStringLiteral("ServiceAnswer"),
                                                     Qt::FindDirectChildrenOnly)
                 : nullptr;
}

void ServiceAnswer::readArrived()
{
    while (!m_tooLong && m_reply->bytesAvailable() > 0) {
        m_body += m_reply->read(ServiceClient::kMaxAnswerBytes + 1 - m_body.size());
        if (m_body.size() > ServiceClient::kMaxAnswerBytes)
            endTooLong();
    }
}

void ServiceAnswer::endTimedOut()
{
    if (m_reply->isFinished())
        return;
    m_timedOut = true;
    m_reply->abort();
}

void ServiceAnswer::endTooLong()
{
    if (m_tooLong)
        return;
    m_tooLong = true;
    m_body = QByteArray();
    m_reply->abort();
}

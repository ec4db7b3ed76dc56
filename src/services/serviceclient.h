#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QSslCertificate>

class QNetworkAccessManager;
class QNetworkReply;

// The debug trace of the web services ("corvella.services"): every outcome of the update query
// and every failure to start a post go there, never to the user.
Q_DECLARE_LOGGING_CATEGORY(lcServices)

// The one connection to our web services: every message is posted from the main thread through
// one network manager. Certificates are always checked, and a redirect to plain HTTP is refused.
class ServiceClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeoutMilliseconds = 60000;
    // A longer answer is no answer of our services (see ServiceAnswer).
    static constexpr qint64 kMaxAnswerBytes = 4096;

    // The client of the main thread, made on first use; call it on the main thread only.
    static ServiceClient *instance();
    // Ends the current client (tests: a new network manager, so no connection is reused).
    static void reset();

    // Posts the JSON text with our content type and User-Agent; the reply is deleted by the
    // network manager's owner once it has finished, so a caller that does not read it need
    // not keep it. Its answer is read as it arrives, into its ServiceAnswer.
    QNetworkReply *post(const QString &url, const QByteArray &json);

    // The time a whole request may take, from its start to the last byte of its answer; a
    // request still running then is ended. Tests shorten it.
    void setTimeout(int milliseconds) { m_timeoutMilliseconds = milliseconds; }
    int timeout() const { return m_timeoutMilliseconds; }
    // Tests only: certificate authorities trusted besides the system's.
    void addTrustedCaCertificates(const QList<QSslCertificate> &certificates);

Q_SIGNALS:
    // A request has been started.
    void posted(const QString &url);

private:
    explicit ServiceClient(QObject *parent);

    QNetworkAccessManager *m_manager = nullptr;
    int m_timeoutMilliseconds = kDefaultTimeoutMilliseconds;
    QList<QSslCertificate> m_extraCaCertificates;
};

// The answer to one post, read from its reply the moment it arrives: no more than
// ServiceClient::kMaxAnswerBytes of it are kept, whatever the server sends. A longer answer ends
// its transfer as soon as it shows (the reply finishes as cancelled), and nothing of it is kept.
// A request not finished within the client's time-out is ended the same way (timedOut()). The
// body is whole only when the reply finished without an error: a transfer cut short leaves the
// part that came.
class ServiceAnswer : public QObject
{
    Q_OBJECT

public:
    // The answer of a reply made by ServiceClient::post; nullptr for any other.
    static ServiceAnswer *of(const QNetworkReply *reply);

    const QByteArray &body() const { return m_body; }
    bool tooLong() const { return m_tooLong; }
    bool timedOut() const { return m_timedOut; }
    int timeoutMilliseconds() const { return m_timeoutMilliseconds; }

private:
    friend class ServiceClient;
    ServiceAnswer(QNetworkReply *reply, int timeoutMilliseconds);
    void readArrived();
    void endTooLong();
    void endTimedOut();

    QNetworkReply *m_reply;
    int m_timeoutMilliseconds;
    QByteArray m_body;
    bool m_tooLong = false;
    bool m_timedOut = false;
};

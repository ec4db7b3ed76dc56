#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslServer>
#include <QString>

class QSslSocket;

// An HTTPS server on 127.0.0.1 with the test certificate (tests/support/certs, never part of the
// program). It records each request and answers it as scripted: a status and a body, or nothing
// at all. Clients trust it only with testCa() added to their certificate authorities.
class LoopbackHttpsServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit LoopbackHttpsServer(QObject *parent = nullptr);

    // The certificate authority that signed the server's certificate.
    static QList<QSslCertificate> testCa();

    // "https://127.0.0.1:<port>" followed by the path.
    QString url(const QString &path) const;

    // The answer to every following request; silent: no answer at all.
    void answer(int status, const QByteArray &body, const QByteArray &extraHeaders = {});
    void answerNothing();
    // From now on the body goes out in pieces of this size, each once the one before has left
    // (0: at once), and, with a pause, that much later. The server runs on the test's thread, so
    // the answer comes no faster than that thread turns: a client that ends the transfer there
    // has taken in a few pieces.
    void sendInPieces(qsizetype pieceBytes, int pauseMilliseconds = 0)
    {
        m_pieceBytes = pieceBytes;
        m_pauseMilliseconds = pauseMilliseconds;
    }
    // From now on the answers promise this many body bytes (Content-Length) whatever their body
    // is; -1: the body's own size.
    void promiseBodyBytes(qint64 bytes) { m_promisedBytes = bytes; }
    // From now on the connection stays open once the body has gone out, and nothing more comes.
    void holdOpenAfterBody(bool hold) { m_holdOpen = hold; }
    // The bytes of answer bodies that have gone out so far.
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }

    const QList<Request> &requests() const { return m_requests; }
    // Handshakes that failed (a client that did not trust the server).
    int failedHandshakes() const { return m_failedHandshakes; }

private:
    void accept();
    void readFrom(QSslSocket *socket);
    void sendNextPiece(QSslSocket *socket);
    void writeNextPiece(QSslSocket *socket);
    void bodySent(QSslSocket *socket);

    QSslServer m_server;
    QList<Request> m_requests;
    QMap<QSslSocket *, QByteArray> m_pending;
    struct Pieces
    {
        qsizetype sent = 0;
        bool paused = false; // the next piece waits for its pause
    };
    QMap<QSslSocket *, Pieces> m_sentOfBody; // of a body sent in pieces
    qsizetype m_pieceBytes = 0;
    int m_pauseMilliseconds = 0;
    qint64 m_promisedBytes = -1;
    bool m_holdOpen = false;
    qint64 m_bodyBytesSent = 0;
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_extraHeaders; // whole lines, each ended by CR LF
    bool m_silent = false;
    int m_failedHandshakes = 0;
};

/*
 * Serves scripted HTTPS answers to tests on a loopback port. Each accepted socket gathers bytes in
 * m_pending until a whole request has come in, meaning the headers plus a Content-Length body.
 * That request is parsed, recorded in m_requests and, unless answerNothing() is in force,
 * answered. The head and body go out in one write, or in pieces that encryptedBytesWritten drives
 * through sendNextPiece and writeNextPiece. All connections share the answer settings, and these
 * are read when each request completes, so a change takes effect from the next request on.
 */
#include "support/loopbackhttpsserver.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

namespace {

QByteArray readCertFile(const char *name)
{
    // The certificate directory comes in as a compile-time macro. A missing file ends the test
    // program with qFatal instead of yielding an empty certificate or key.
    QFile file(QStringLiteral(CORVELLA_TEST_CERT_DIR "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read test certificate file %s", name);
    return file.readAll();
}

} // namespace

LoopbackHttpsServer::LoopbackHttpsServer(QObject *parent)
    : QObject(parent)
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(QSslCertificate(readCertFile("server.pem"), QSsl::Pem));
    ssl.setPrivateKey(QSslKey(readCertFile("server.key"), QSsl::Rsa, QSsl::Pem));
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone); // clients show no certificate
    m_server.setSslConfiguration(ssl);
    m_server.setHandshakeTimeout(5000);
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, &LoopbackHttpsServer::accept);
    connect(&m_server, &QSslServer::peerVerifyError, this, [] {});
    connect(&m_server, &QSslServer::errorOccurred, this,
            [this](QSslSocket *, QAbstractSocket::SocketError) { ++m_failedHandshakes; });
    connect(&m_server, &QSslServer::handshakeInterruptedOnError, this,
            [this](QSslSocket *, const QSslError &) { ++m_failedHandshakes; });
    // Port 0 lets the system choose a free port; url() reads it back with serverPort(), so tests
    // never pick one themselves.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("cannot listen on 127.0.0.1");
}

QList<QSslCertificate> LoopbackHttpsServer::testCa()
{
    return QSslCertificate::fromData(readCertFile("ca.pem"), QSsl::Pem);
}

QString LoopbackHttpsServer::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void LoopbackHttpsServer::answer(int status, const QByteArray &body, const QByteArray &extraHeaders)
{
    m_silent = false;
    m_status = status;
    m_body = body;
    m_extraHeaders = extraHeaders;
}

void LoopbackHttpsServer::answerNothing()
{
    m_silent = true;
}

void LoopbackHttpsServer::accept()
{
    // Drains every queued connection, since one signal can stand for several.
    while (QTcpSocket *next = m_server.nextPendingConnection()) {
        auto *socket = qobject_cast<QSslSocket *>(next);
        // Owned by the server so that leftover sockets go when it does; disconnected still deletes
        // each one earlier.
        socket->setParent(this);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // m_pending and m_sentOfBody are keyed by the raw pointer, so both entries must go before
        // another socket can get the same address.
        connect(socket, &QObject::destroyed, this, [this, socket] {
            m_pending.remove(socket);
            m_sentOfBody.remove(socket);
        });
        connect(socket, &QSslSocket::encryptedBytesWritten, this,
                [this, socket] { sendNextPiece(socket); });
        // Bytes that arrived before the readyRead connection was made would otherwise wait for a
        // further read.
        readFrom(socket);
    }
}

void LoopbackHttpsServer::readFrom(QSslSocket *socket)
{
    QByteArray &data = m_pending[socket];
    data += socket->readAll();
    // A request without its blank header line yet simply returns and waits for the next readyRead.
    const qsizetype headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                   lines.at(i).mid(colon + 1).trimmed());
    }
    // Without a content-length header the body length is 0. Example: headers ending at index 50
    // and a Content-Length of 10 need 50 + 4 + 10 = 64 bytes before the request counts as
    // complete.
    const qsizetype length = request.headers.value("content-length").toLongLong();
    if (data.size() < headerEnd + 4 + length)
        return;
    request.body = data.mid(headerEnd + 4, length);
    // Any bytes past this body are dropped with the request.
    data.clear();
    m_requests.append(request);
    // A silent answer still records the request and leaves the connection open with nothing
    // written.
    if (m_silent)
        return;
    // The promised length may differ from m_body's size, so a client can be made to see a short or
    // overlong body.
    const qint64 promised = m_promisedBytes >= 0 ? m_promisedBytes : m_body.size();
    const QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) +
                            " Scripted\r\nContent-Length: " + QByteArray::number(promised) +
                            "\r\nContent-Type: text/plain\r\nConnection: close\r\n" +
                            m_extraHeaders + "\r\n";
    // Only the head is written here. Once it has left, encryptedBytesWritten calls sendNextPiece,
    // whose Pieces entry starts at zero bytes sent.
    if (m_pieceBytes > 0) {
        socket->write(head);
        m_sentOfBody.insert(socket, Pieces());
        return;
    }
    socket->write(head + m_body);
    m_bodyBytesSent += m_body.size();
    bodySent(socket);
}

void LoopbackHttpsServer::bodySent(QSslSocket *socket)
{
    // With holdOpenAfterBody(true) the connection stays open after the body, so the client sees
    // neither more data nor an end.
    if (!m_holdOpen)
        socket->disconnectFromHost();
}

void LoopbackHttpsServer::sendNextPiece(QSslSocket *socket)
{
    const auto pieces = m_sentOfBody.find(socket);
    // A piece goes out only when both the plain and the encrypted write buffers are empty, so each
    // one waits for the one before to leave.
    if (pieces == m_sentOfBody.end() || pieces->paused || socket->encryptedBytesToWrite() > 0 ||
        socket->bytesToWrite() > 0)
        return;
    // The first piece follows the head without a pause; later ones wait m_pauseMilliseconds.
    if (m_pauseMilliseconds > 0 && pieces->sent > 0) {
        pieces->paused = true;
        // The socket as context: a connection the client has ended takes its timer along.
        QTimer::singleShot(m_pauseMilliseconds, socket, [this, socket] {
            const auto waiting = m_sentOfBody.find(socket);
            if (waiting == m_sentOfBody.end())
                return;
            waiting->paused = false;
            writeNextPiece(socket);
        });
        return;
    }
    writeNextPiece(socket);
}

void LoopbackHttpsServer::writeNextPiece(QSslSocket *socket)
{
    const auto pieces = m_sentOfBody.find(socket);
    // mid() past the end yields a shorter last piece: a 10-byte body in 4-byte pieces goes out as
    // 4, 4 and 2.
    const QByteArray piece = m_body.mid(pieces->sent, m_pieceBytes);
    pieces->sent += piece.size();
    m_bodyBytesSent += piece.size();
    // Once the whole body is counted the entry goes, so later encryptedBytesWritten signals find
    // nothing to send, and the connection is closed below unless it is held open.
    if (pieces->sent >= m_body.size())
        m_sentOfBody.erase(pieces);
    socket->write(piece);
    if (!m_sentOfBody.contains(socket))
        bodySent(socket);
}

// What the program holds of our services' answers: the usage statistics, the error report and
// the update query, each answered by the loopback server with far more than any answer of ours,
// or far more slowly.

#include "app/app.h"
#include "foundation/config.h"
#include "foundation/texts.h"
#include "services/serviceclient.h"
#include "services/servicemessage.h"
#include "services/updatechecker.h"
#include "services/windowunhandlederror.h"
#include "support/appmain.h"
#include "support/loopbackhttpsserver.h"
#include "support/testenvironment.h"

#include <QCheckBox>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <optional>

namespace {

// What a reply held and took in, seen at each step of its transfer.
struct Held
{
    qint64 mostAvailable = 0;
    qint64 received = 0;
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Watches the reply of the next post of the client.
void watchNextReply(ServiceClient *client, Held *held)
{
    QObject::connect(
        client, &ServiceClient::posted, client,
        [client, held] {
            const QList<QNetworkReply *> replies = client->findChildren<QNetworkReply *>();
            QCOMPARE(replies.size(), 1);
            QNetworkReply *reply = replies.first();
            const auto look = [reply, held] {
                held->mostAvailable = std::max(held->mostAvailable, reply->bytesAvailable());
            };
            QObject::connect(reply, &QNetworkReply::readyRead, reply, look);
            QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                             [held, look](qint64 received) {
                                 held->received = std::max(held->received, received);
                                 look();
                             });
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply, held, look] {
                look();
                held->error = reply->error();
                held->finished = true;
            });
        },
        Qt::SingleShotConnection);
}

} // namespace

class TestServiceAnswers : public QObject
{
    Q_OBJECT

    LoopbackHttpsServer *m_server = nullptr;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void longAnswersAreNotHeld_data();
    void longAnswersAreNotHeld();
    void wholeRequestIsBounded_data();
    void wholeRequestIsBounded();

private:
    void post(const QString &service, std::optional<QSignalSpy> &outcome);
};

void TestServiceAnswers::initTestCase()
{
    App::instance()->setQuitOnLastWindowClosed(false);
    Config::Read();
}

void TestServiceAnswers::init()
{
    m_server = new LoopbackHttpsServer(this);
    Texts::installTable(Texts::userLanguage(),
                        {{"App.kUrl_CheckUpdate", m_server->url("/ws/updatequery.php")},
                         {"App.kUrl_PostUsage", m_server->url("/ws/usagereceiver.php")},
                         {"App.kUrl_PostErrorInfo", m_server->url("/ws/errorreceiver.php")}});
    // A fresh client: no connection of an earlier test is reused.
    ServiceClient::reset();
    ServiceClient::instance()->addTrustedCaCertificates(LoopbackHttpsServer::testCa());
}

void TestServiceAnswers::cleanup()
{
    delete existingInstance<WindowUnhandledError>();
    ServiceClient::reset();
    delete m_server;
    m_server = nullptr;
    Texts::clearTables();
}

// Posts through the service named; the update query's outcome goes to the spy.
void TestServiceAnswers::post(const QString &service, std::optional<QSignalSpy> &outcome)
{
    if (service == QLatin1String("usage statistics")) {
        Helpers::PostUsageInfo(QStringLiteral("AppStart;"), App::kUrl_PostUsage(), App::Version());
    } else if (service == QLatin1String("error report")) {
        auto *window = sharedInstance<WindowUnhandledError>();
        window->Show(std::make_exception_ptr(std::runtime_error("broken")));
        QVERIFY(window->cbSendErrorInfo->isChecked());
        QTest::mouseClick(window->btnClose, Qt::LeftButton);
    } else {
        auto *checker = new UpdateChecker(App::kUrl_CheckUpdate(), this);
        outcome.emplace(checker, &UpdateChecker::UpdateStatusReceived);
        checker->Check(QStringLiteral("{}"));
    }
}

void TestServiceAnswers::longAnswersAreNotHeld_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("usage statistics") << "usage statistics";
    QTest::newRow("error report") << "error report";
    QTest::newRow("update query") << "update query";
}

// An answer thousands of times longer than the bound: the program never holds more of it than
// the bound, and ends its transfer instead of taking it all in.
void TestServiceAnswers::longAnswersAreNotHeld()
{
    QFETCH(QString, service);
    constexpr qint64 kAnswerBytes = 32 * 1024 * 1024;
    constexpr qint64 kPieceBytes = 16 * 1024;
    m_server->answer(200, QByteArray(kAnswerBytes, 'x'));
    m_server->sendInPieces(kPieceBytes);
    ServiceClient *client = ServiceClient::instance();
    Held held;
    watchNextReply(client, &held);
    std::optional<QSignalSpy> outcome;
    post(service, outcome);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(held.finished, 30000);
    QCOMPARE(m_server->requests().size(), 1);
    QVERIFY2(held.mostAvailable <= ServiceClient::kMaxAnswerBytes,
             qPrintable(QString::number(held.mostAvailable)));
    // Ended, not taken in whole: what came before the end is what the connection carried in the
    // meantime, a few of the server's pieces.
    QCOMPARE(held.error, QNetworkReply::OperationCanceledError);
    QVERIFY2(held.received < kAnswerBytes / 4, qPrintable(QString::number(held.received)));
    QVERIFY(m_server->bodyBytesSent() < kAnswerBytes);
    if (outcome) {
        QTRY_COMPARE(outcome->size(), 1);
        QCOMPARE(outcome->first().at(1).value<UpdateChecker::UpdateStatus>(),
                 UpdateChecker::UpdateStatus::ServiceError);
    }
}

void TestServiceAnswers::wholeRequestIsBounded_data()
{
    longAnswersAreNotHeld_data();
}

// An answer that comes a byte at a time is never silent for long, yet takes far longer than the
// time a request is allowed: the request ends at that time, whatever still comes.
void TestServiceAnswers::wholeRequestIsBounded()
{
    QFETCH(QString, service);
    const QByteArray answer(1000, 'o');
    m_server->answer(200, answer);
    m_server->sendInPieces(1, 100);
    ServiceClient *client = ServiceClient::instance();
    client->setTimeout(3000);
    Held held;
    watchNextReply(client, &held);
    std::optional<QSignalSpy> outcome;
    post(service, outcome);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(held.finished, 30000);
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(held.error, QNetworkReply::OperationCanceledError);
    QVERIFY(m_server->bodyBytesSent() < answer.size());
    if (outcome) {
        QTRY_COMPARE(outcome->size(), 1);
        QCOMPARE(outcome->first().at(1).value<UpdateChecker::UpdateStatus>(),
                 UpdateChecker::UpdateStatus::ServiceError);
    }
}

CORVELLA_TEST_MAIN_WITH_APP(TestServiceAnswers)

#include "tst_serviceanswers.moc"

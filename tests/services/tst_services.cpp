/*
 * Tests the program's services against a loopback HTTPS server: the usage statistics message, the
 * update query and how its outcomes show on the toolbar, the error report window, and the about
 * box. Each test starts from a config written with a known installation identifier, a text table
 * that points the three service URLs at the server, and a fresh service client that trusts the
 * server's test CA. A message handler collects every line of the services' logging category, from
 * any thread, so tests can wait for the one line an outcome should leave. Opening a URL is
 * replaced by a recorder, so links and the update button can be checked without leaving the test.
 * Cleanup deletes every remaining window, resets the client and removes the config path again, so
 * no state carries over to the next test.
 */
#include "app/app.h"
#include "app/toolbarmain.h"
#include "app/windowmain.h"
#include "foundation/colors.h"
#include "foundation/config.h"
#include "foundation/desktopopener.h"
#include "foundation/filetypes.h"
#include "foundation/runtimeexception.h"
#include "foundation/texts.h"
#include "foundation/workerthread.h"
#include "services/serviceclient.h"
#include "services/servicemessage.h"
#include "services/updatechecker.h"
#include "services/windowabout.h"
#include "services/windowunhandlederror.h"
#include "support/appmain.h"
#include "support/heldkey.h"
#include "support/loopbackhttpsserver.h"
#include "support/modalanswer.h"
#include "support/testenvironment.h"
#include "support/windowmaintestaccess.h"
#include "widgets/imagecontrol.h"
#include "widgets/linklabel.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

using Access = WindowMainTestAccess;
using Request = LoopbackHttpsServer::Request;

namespace {

// How the toolbar shows the update item: a blank space, or a button once an update is known.
ToolItemStyle updateStyle(WindowMain &w)
{
    return Access::toolbar(w)->Style(Access::item(w, QStringLiteral("tbUpdate")));
}

// The lines of the services' debug trace, from any thread.
QMutex traceMutex;
// Guarded by traceMutex, because the usage worker logs from its own thread while the test reads
// the list on the main thread.
QStringList traceLines;
// Set in initTestCase from qInstallMessageHandler, so messages of other categories still reach the
// handler that was there before.
QtMessageHandler previousHandler = nullptr;

void recordTrace(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only lines of the services category are kept. They are not passed on, so the services'
    // output never mixes with the test log.
    if (context.category && QByteArray(context.category) == "corvella.services") {
        QMutexLocker lock(&traceMutex);
        traceLines << message;
        return;
    }
    previousHandler(type, context, message);
}

QStringList trace()
{
    QMutexLocker lock(&traceMutex);
    return traceLines;
}

// Matches by prefix, because the expected lines in updateOutcomes_data give only the fixed start
// of a line, before its URL, status or size.
bool traced(const QString &start)
{
    const QStringList lines = trace();
    return std::any_of(lines.begin(), lines.end(),
                       [&start](const QString &line) { return line.startsWith(start); });
}

const QByteArray kAppId = "7a2c9e31-5b6f-4d02-9c7e-e4b81f60a3d5";
// The identifier init writes into the config; the expected bodies carry it as instid.
const QByteArray kInstallation = "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0";

// The usage message as it must go out, written out in full.
QByteArray expectedMessage(const QByteArray &data, const QByteArray &instid, char lineBreak)
{
    // The opening brace is followed by a space before its break, and values are put in as they
    // are, so callers pass values already escaped, as valuesAreEscaped does.
    QByteArray text = "{ \n"
                      "    \"appid\": \"" +
                      kAppId +
                      "\",\n"
                      "    \"instid\": \"" +
                      instid +
                      "\",\n"
                      "    \"appversion\": \"1.2.60.1083\",\n"
                      "    \"os\": \"Linux\",\n"
                      "    \"dist\": \"3\",\n"
                      "    \"data\": \"" +
                      data.toBase64() +
                      "\"\n"
                      "}";
    // Usage messages keep '\n', while the error report expects '\r' for each break, so "{ \n"
    // becomes "{ \r" there.
    return text.replace('\n', lineBreak);
}

void writeConfig(const QByteArray &installationId)
{
    QFile file(Config::ConfigFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // With an empty identifier no InstallationId line is written, so the program has to make one
    // and save it itself; the tests that break that saving rely on this.
    if (!installationId.isEmpty())
        file.write("InstallationId=" + installationId.toHex() + "\n");
    // Values are stored hex-encoded, so "true" is written as 74727565.
    file.write("SendUsageInfo=" + QByteArray("true").toHex() + "\n");
    file.close();
    // Reads the file back in, so the values just written take effect before the next step.
    Config::Read();
}

// Filters by exact path, because opening the main window also sends the update query to the same
// server.
QList<Request> requestsTo(const LoopbackHttpsServer &server, const QByteArray &path)
{
    QList<Request> found;
    for (const Request &request : server.requests()) {
        if (request.path == path)
            found << request;
    }
    return found;
}

} // namespace

// Each slot runs with its own server, client and config from init, and cleanup undoes them.
class TestServices : public QObject
{
    Q_OBJECT

    WindowMain *openWindow();
    // Without a timeout argument, a request may take up to ten seconds; updateOutcomes passes
    // shorter ones for the slow cases.
    void trustServer(bool trusted, int timeoutMilliseconds = 10000);

    LoopbackHttpsServer *m_server = nullptr;
    WindowMain *m_window = nullptr;
    // URLs handed to the desktop opener, in order; init installs a recorder, so nothing is
    // actually opened.
    QList<QUrl> m_opened;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void usageMessageBytes_data();
    void usageMessageBytes();
    void valuesAreEscaped();
    void platformName();
    void updateQueryBytes();
    void updateOutcomes_data();
    void updateOutcomes();
    void updateQueryFailingToStartIsTraced();
    void redirectToPlainHttpIsRefused();
    void usageWithoutConsentSendsNothing();
    void usageWhileBusyIsDropped();
    void usageErrorStaysInWorker();
    void usageWorkerNeverWaitsForTheMainThread();
    void errorReportOnClose_data();
    void errorReportOnClose();
    void errorReportFailingToComposeCloses();
    void keyHeldBeforeTheErrorIsNoAnswer_data();
    void keyHeldBeforeTheErrorIsNoAnswer();
    void twoErrorsSendOneReport();
    void privacyLinkLeavesTheWindow();
    void errorWindowLayout();
    void stackText_data();
    void stackText();
    void aboutBoxTexts();
};

void TestServices::initTestCase()
{
    App::instance()->setQuitOnLastWindowClosed(false);
    // Installed once for the whole run; the filter rule turns on the category's debug output, so
    // its lines reach recordTrace at all.
    previousHandler = qInstallMessageHandler(recordTrace);
    QLoggingCategory::setFilterRules(QStringLiteral("corvella.services.debug=true"));
}

void TestServices::init()
{
    {
        QMutexLocker lock(&traceMutex);
        // Cleared for each test, because updateOutcomes expects exactly one traced line, and a
        // line left from an earlier test would match traced().
        traceLines.clear();
    }
    m_opened.clear();
    // Records the URL and reports success in place of opening anything.
    DesktopOpener::setOpener([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
    writeConfig(kInstallation);
    m_server = new LoopbackHttpsServer(this);
    Texts::installTable(Texts::userLanguage(),
                        {{"App.kUrl_CheckUpdate", m_server->url("/ws/updatequery.php")},
                         {"App.kUrl_PostUsage", m_server->url("/ws/usagereceiver.php")},
                         {"App.kUrl_PostErrorInfo", m_server->url("/ws/errorreceiver.php")}});
    // Trusted, with the default ten-second timeout; tests for an untrusted server or a short
    // timeout call trustServer again.
    trustServer(true);
    App::instance()->ShowIntro = false;
}

void TestServices::cleanup()
{
    // Pending modal answers are dropped first, so none fires on a dialog of the next test.
    ModalAnswer::cancel();
    DesktopOpener::setOpener({});
    // Every top-level window of the program goes, including error windows and about boxes a failed
    // test left open.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<WindowBase *>(window))
            delete window;
    }
    delete m_window;
    m_window = nullptr;
    ServiceClient::reset();
    delete m_server;
    m_server = nullptr;
    Texts::clearTables();
    // Some tests replace the config file with a directory to make saving fail; this removes that
    // directory again.
    QDir(QDir(Config::AppFolder()).filePath("config.cfg")).removeRecursively();
}

// A fresh client each time: a failed handshake stays in a manager's connection cache.
void TestServices::trustServer(bool trusted, int timeoutMilliseconds)
{
    // Reset comes before instance(), so instance() builds a new client and no cached connection or
    // handshake of the old one is reused.
    ServiceClient::reset();
    ServiceClient *client = ServiceClient::instance();
    client->setTimeout(timeoutMilliseconds);
    if (trusted)
        client->addTrustedCaCertificates(LoopbackHttpsServer::testCa());
}

WindowMain *TestServices::openWindow()
{
    m_window = new WindowMain();
    m_window->openWindow();
    return m_window;
}

void TestServices::usageMessageBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << QStringLiteral("AppStart;");
    // An empty text must still give a whole message, with an empty data field.
    QTest::newRow("empty") << QString();
    // 120 bytes give 160 Base64 characters, more than a 76-character MIME line; expectedMessage
    // uses unwrapped Base64, so the row shows that no line breaks are put into the data.
    QTest::newRow("longer than one Base64 line") << QString(120, QLatin1Char('x'));
    // The dash and the umlaut must go out as their UTF-8 bytes, since the expected data is
    // text.toUtf8() encoded.
    QTest::newRow("non-ASCII mask")
        << QStringLiteral("SaveFiles, fileCount:3; MoveToFile: False; WriteCoverImg: True; "
                          "WriteInfoFile: False; FileMask: {track} – Hörbuch");
}

void TestServices::usageMessageBytes()
{
    QFETCH(QString, text);
    WindowMain &w = *openWindow();
    Access::PostUsageInfo(w, text);
    QTRY_COMPARE(requestsTo(*m_server, "/ws/usagereceiver.php").size(), 1);
    const Request request = requestsTo(*m_server, "/ws/usagereceiver.php").first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("text/json"));
    QCOMPARE(request.headers.value("user-agent"), QByteArray("VeltrannoV1"));
    QCOMPARE(request.body, expectedMessage(text.toUtf8(), kInstallation, '\n'));
    // Once sent, the window holds no pending usage text.
    QVERIFY(Access::UsageInfoPostData(w).isEmpty());
}

void TestServices::valuesAreEscaped()
{
    // Quote and backslash must be escaped in the JSON, while "{os}" stays as it is: a value that
    // looks like a template field is not filled in.
    writeConfig(QByteArray("a\"b\\c{os}"));
    Helpers::PostUsageInfo(QStringLiteral("x"), m_server->url("/ws/usagereceiver.php"),
                           App::Version());
    QTRY_COMPARE(m_server->requests().size(), 1);
    const QByteArray body = m_server->requests().first().body;
    QCOMPARE(body, expectedMessage("x", "a\\\"b\\\\c{os}", '\n'));
    // Beyond the exact bytes, the body must parse as JSON and give back the identifier unescaped.
    QVERIFY(QJsonDocument::fromJson(body).isObject());
    QCOMPARE(QJsonDocument::fromJson(body).object().value("instid").toString(),
             QStringLiteral("a\"b\\c{os}"));
}

void TestServices::platformName()
{
#ifdef Q_OS_MACOS
    // The platform name differs on macOS; the expected messages in this file are written for the
    // other case, "Linux".
    QCOMPARE(Helpers::GetPlatform(), QStringLiteral("MacOS"));
#else
    QCOMPARE(Helpers::GetPlatform(), QStringLiteral("Linux"));
#endif
}

void TestServices::updateQueryBytes()
{
    // The query leaves whatever the statistics consent says.
    Config::SetSendUsageInfo(false);
    // Opening the main window is what sends the update query; nothing else is called here.
    openWindow();
    QTRY_COMPARE(requestsTo(*m_server, "/ws/updatequery.php").size(), 1);
    const Request request = requestsTo(*m_server, "/ws/updatequery.php").first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("text/json"));
    QCOMPARE(request.headers.value("user-agent"), QByteArray("VeltrannoV1"));
    // Unlike the usage message, the query carries "appver" with three version parts and has no
    // dist or data field.
    const QByteArray expected = "{ \n"
                                "    \"appid\": \"" +
                                kAppId +
                                "\",\n"
                                "    \"instid\": \"" +
                                kInstallation +
                                "\",\n"
                                "    \"appver\": \"1.2.60\",\n"
                                "    \"os\": \"Linux\"\n"
                                "}";
    QCOMPARE(request.body, expected);
    // The fixed UTF-8 lengths of the two templates are checked, so any change to their text shows
    // here.
    QCOMPARE(Helpers::updateQueryTemplate().toUtf8().size(), 101);
    QCOMPARE(Helpers::serviceMessageTemplate(QLatin1Char('\n')).toUtf8().size(), 149);
    // With consent off, no usage message went out when the window opened.
    QVERIFY(requestsTo(*m_server, "/ws/usagereceiver.php").isEmpty());
}

void TestServices::updateOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // "answer", "silent", "untrusted"; broken transfers: "stalls" (the body promised 100 bytes,
    // then nothing more), "closes" (the same, then the connection ends), "drips" (one byte at a
    // time, never silent for long, far longer than the time allowed)
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("available");
    const QString url = QStringLiteral("https://127.0.0.1:%1/ws/updatequery.php");
    // "ok" and "OK" both mean an update, so the answer is compared without regard to case.
    QTest::newRow("ok") << 200 << QByteArray("ok") << "answer"
                        << "INFO update available." << true;
    QTest::newRow("OK") << 200 << QByteArray("OK") << "answer"
                        << "INFO update available." << true;
    // A trailing line break makes the answer something other than "ok", so no update is shown.
    QTest::newRow("ok and a line break") << 200 << QByteArray("ok\n") << "answer"
                                         << "INFO NO update available." << false;
    QTest::newRow("empty") << 200 << QByteArray() << "answer"
                           << "INFO NO update available." << false;
    // Five thousand bytes are rejected as too long, with a warning and not an error.
    QTest::newRow("too long") << 200 << QByteArray(5000, 'o') << "answer"
                              << "WARN answer of update service too long: " << false;
    // A 404 whose body is "ok" still shows no update: the status is checked before the body.
    QTest::newRow("404") << 404 << QByteArray("ok") << "answer"
                         << "WARN cannot reach update service (404): https://127.0.0.1:" << false;
    QTest::newRow("500") << 500 << QByteArray() << "answer"
                         << "WARN cannot reach update service (500): https://127.0.0.1:" << false;
    // Without the test CA the handshake fails, so no request ever reaches the server.
    QTest::newRow("refused without the test CA") << 200 << QByteArray("ok") << "untrusted"
                                                 << "ERROR reading UpdateInfo: " << false;
    QTest::newRow("no answer in time") << 200 << QByteArray("ok") << "silent"
                                       << "ERROR reading UpdateInfo: " << false;
    QTest::newRow("ok, then silence") << 200 << QByteArray("ok") << "stalls"
                                      << "ERROR reading UpdateInfo: " << false;
    QTest::newRow("ok, then closed") << 200 << QByteArray("ok") << "closes"
                                     << "ERROR reading UpdateInfo: " << false;
    QTest::newRow("a byte at a time") << 200 << QByteArray(4000, 'o') << "drips"
                                      << "ERROR reading UpdateInfo: " << false;
}

void TestServices::updateOutcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, how);
    QFETCH(QString, line);
    QFETCH(bool, available);
    m_server->answer(status, body);
    if (how == QLatin1String("silent")) {
        m_server->answerNothing();
        // The server sends nothing, and the client gets one second, so the request ends by its
        // timeout.
        trustServer(true, 1000);
    } else if (how == QLatin1String("untrusted")) {
        trustServer(false);
    } else if (how == QLatin1String("stalls") || how == QLatin1String("closes")) {
        // The headers promise 100 bytes; "stalls" then keeps the connection open, "closes" ends
        // it.
        m_server->promiseBodyBytes(100);
        m_server->holdOpenAfterBody(how == QLatin1String("stalls"));
        // Only the stalling case needs a short timeout; a closed connection ends the request by
        // itself.
        if (how == QLatin1String("stalls"))
            trustServer(true, 3000);
    } else if (how == QLatin1String("drips")) {
        // Far longer than the test waits: only a bound on the whole request ends it in time.
        m_server->sendInPieces(1, 100);
        // Three seconds against one byte per piece: the bound on the whole request ends it long
        // before the 4000 bytes are sent.
        trustServer(true, 3000);
    }
    WindowMain &w = *openWindow();
    // Before any answer, the update item is a blank space.
    QCOMPARE(updateStyle(w), ToolItemStyle::Space);
    QTRY_VERIFY2_WITH_TIMEOUT(traced(line), qPrintable(trace().join('\n')), 20000);
    // Each outcome leaves exactly one traced line, so no case logs twice, as a retry or a second
    // error would.
    QCOMPARE(trace().size(), 1);
    QCOMPARE(updateStyle(w), available ? ToolItemStyle::PushButton : ToolItemStyle::Space);
    if (how == QLatin1String("untrusted")) {
        // The handshake failure is counted on the server side, which may lag behind the client's
        // error, hence the wait.
        QVERIFY(m_server->requests().isEmpty());
        QTRY_VERIFY(m_server->failedHandshakes() > 0);
    } else if (how == QLatin1String("silent")) {
        // A slow handshake may use up the time before the request is through.
        QVERIFY(m_server->requests().size() <= 1);
    } else {
        // One request, so no case retries the query.
        QCOMPARE(m_server->requests().size(), 1);
    }
    if (how == QLatin1String("drips"))
        QVERIFY(m_server->bodyBytesSent() < body.size());
    if (available) {
        // Triggering the update item opens the update page through the recorder installed in init.
        Access::HandleToolbarActions(w, QStringLiteral("tbUpdate"));
        QCOMPARE(m_opened, QList<QUrl>{QUrl(App::kUrl_UpdatePage())});
        QVERIFY(App::kUrl_UpdatePage().startsWith(QStringLiteral("https://")));
    }
}

void TestServices::updateQueryFailingToStartIsTraced()
{
    // An unusable URL: the query fails to start while the window opens.
    Texts::installTable(Texts::userLanguage(), {{"App.kUrl_CheckUpdate", "not a url"}});
    WindowMain &w = *openWindow();
    // Checked without waiting: the failure is traced while openWindow runs, before any event is
    // handled.
    QVERIFY(traced(QStringLiteral("ERROR reading UpdateInfo: ")));
    QCOMPARE(updateStyle(w), ToolItemStyle::Space);
    // The checker that could not start does not stay behind as a child of the window.
    QVERIFY(w.findChildren<UpdateChecker *>().isEmpty());
}

void TestServices::redirectToPlainHttpIsRefused()
{
    // A plain TCP listener stands as the redirect target, so any connection to it would show up as
    // pending.
    QTcpServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost, 0));
    m_server->answer(307, QByteArray(),
                     "Location: http://127.0.0.1:" + QByteArray::number(plain.serverPort()) +
                         "/ws/updatequery.php\r\n");
    WindowMain &w = *openWindow();
    // Either a failed request or the 307 passed on as a status is accepted; what matters is what
    // follows.
    QTRY_VERIFY2(traced(QStringLiteral("ERROR reading UpdateInfo: ")) ||
                     traced(QStringLiteral("WARN cannot reach update service (307)")),
                 qPrintable(trace().join('\n')));
    QCOMPARE(m_server->requests().size(), 1);
    // The plain HTTP address was never contacted.
    QVERIFY(!plain.hasPendingConnections());
    QCOMPARE(updateStyle(w), ToolItemStyle::Space);
}

void TestServices::usageWithoutConsentSendsNothing()
{
    WindowMain &w = *openWindow();
    // Spies on the worker's start, to prove that a text sent without consent never starts the
    // thread at all.
    QSignalSpy started(Access::ThreadUsageInfo(w), &QThread::started);
    QSignalSpy posted(ServiceClient::instance(), &ServiceClient::posted);
    Config::SetSendUsageInfo(false);
    Access::PostUsageInfo(w, QStringLiteral("dropped"));
    QVERIFY(!Access::ThreadUsageInfo(w)->isRunning());
    QCOMPARE(started.size(), 0);
    // The consent is read for each text.
    Config::SetSendUsageInfo(true);
    Access::PostUsageInfo(w, QStringLiteral("sent"));
    QVERIFY(Access::ThreadUsageInfo(w)->wait(5000));
    QTRY_COMPARE(requestsTo(*m_server, "/ws/usagereceiver.php").size(), 1);
    QCOMPARE(requestsTo(*m_server, "/ws/usagereceiver.php").first().body,
             expectedMessage("sent", kInstallation, '\n'));
    QCOMPARE(started.size(), 1);
}

namespace {

// The worker's run waits at its start until the gate is released.
void holdAtStart(WorkerThread *thread, QSemaphore &gate)
{
    // The run is taken before it is replaced, and the new run calls it after the gate opens. The
    // gate is held by reference, so each caller waits for the thread before the semaphore goes out
    // of scope.
    const auto run = thread->Run;
    thread->Run = [&gate, run](WorkerThread *sender) {
        gate.acquire();
        run(sender);
    };
}

} // namespace

void TestServices::usageWhileBusyIsDropped()
{
    WindowMain &w = *openWindow();
    WorkerThread *thread = Access::ThreadUsageInfo(w);
    QSemaphore gate;
    holdAtStart(thread, gate);
    // The worker starts and blocks at the gate, so it stays busy.
    Access::PostUsageInfo(w, QStringLiteral("first"));
    QVERIFY(thread->isRunning());
    // Posted while the worker runs: this text is dropped, not queued.
    Access::PostUsageInfo(w, QStringLiteral("second"));
    gate.release();
    QVERIFY(thread->wait(5000));
    // The wrapper stays installed, so a permit is released before the next post; otherwise the
    // third run would block at the gate.
    gate.release();
    Access::PostUsageInfo(w, QStringLiteral("third"));
    QVERIFY(thread->wait(5000));
    QTRY_COMPARE(requestsTo(*m_server, "/ws/usagereceiver.php").size(), 2);
    QStringList sent;
    for (const Request &request : requestsTo(*m_server, "/ws/usagereceiver.php"))
        sent << QString::fromUtf8(QByteArray::fromBase64(
            QJsonDocument::fromJson(request.body).object().value("data").toString().toLatin1()));
    // Sorted, because the order in which the two requests reach the server is not fixed.
    sent.sort();
    QCOMPARE(sent, (QStringList{"first", "third"}));
}

void TestServices::usageErrorStaysInWorker()
{
    WindowMain &w = *openWindow();
    // No identifier yet, and none can be saved: building the message fails on the worker.
    writeConfig(QByteArray());
    const QString file = QDir(Config::AppFolder()).filePath("config.cfg");
    QVERIFY(QFile::remove(file));
    // A directory stands where the config file was, so saving the identifier fails, inside the
    // worker.
    QVERIFY(QDir().mkdir(file));
    QSignalSpy posted(ServiceClient::instance(), &ServiceClient::posted);
    Access::PostUsageInfo(w, QStringLiteral("lost"));
    QVERIFY(Access::ThreadUsageInfo(w)->wait(5000));
    QTRY_VERIFY2(traced(QStringLiteral("Error sending UsageInfo: ")),
                 qPrintable(trace().join('\n')));
    // The failure is traced, and nothing is posted.
    QCOMPARE(posted.size(), 0);
    // The program runs on, and the next text goes out once the identifier can be kept.
    QVERIFY(QDir(file).removeRecursively());
    Access::PostUsageInfo(w, QStringLiteral("later"));
    QVERIFY(Access::ThreadUsageInfo(w)->wait(5000));
    QTRY_COMPARE(requestsTo(*m_server, "/ws/usagereceiver.php").size(), 1);
}

// The window waits for the worker when it closes: a worker that waited for the main thread in
// turn would hang the quit.
void TestServices::usageWorkerNeverWaitsForTheMainThread()
{
    WindowMain &w = *openWindow();
    WorkerThread *thread = Access::ThreadUsageInfo(w);
    QSemaphore gate;
    holdAtStart(thread, gate);
    Access::PostUsageInfo(w, QStringLiteral("at quit"));
    gate.release();
    // No events are handled while the main thread waits here.
    QVERIFY(thread->wait(5000));
    QTRY_COMPARE(requestsTo(*m_server, "/ws/usagereceiver.php").size(), 1);
}

void TestServices::errorReportOnClose_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("how"); // "button", "return", "close box"
    QTest::addColumn<bool>("sent");
    QTest::newRow("Close, ticked") << true << "button" << true;
    QTest::newRow("Return, ticked") << true << "return" << true;
    QTest::newRow("Close, not ticked") << false << "button" << false;
    // Closing by the window's close box sends nothing, even with the box ticked.
    QTest::newRow("close box, ticked") << true << "close box" << false;
}

void TestServices::errorReportOnClose()
{
    QFETCH(bool, ticked);
    QFETCH(QString, how);
    QFETCH(bool, sent);
    openWindow();
    QSignalSpy posted(ServiceClient::instance(), &ServiceClient::posted);
    // Thrown in a slot: it reaches the error window, and the program runs on.
    QTimer::singleShot(0, m_window, [] { throw IOException(QStringLiteral("disk \"gone\""), 5); });
    QTRY_VERIFY(existingInstance<WindowUnhandledError>());
    WindowUnhandledError *window = existingInstance<WindowUnhandledError>();
    QVERIFY(window->isVisible());
    // The send box starts ticked.
    QVERIFY(window->cbSendErrorInfo->isChecked());
    const QString details = window->lbDetails->text();
    const QString stack = window->tbErroStack->toPlainText();
    QCOMPARE(details,
             QStringLiteral("disk \"gone\"\nPlease restart the application and try again."));
    window->cbSendErrorInfo->setChecked(ticked);
    if (how == QLatin1String("button"))
        QTest::mouseClick(window->btnClose, Qt::LeftButton);
    else if (how == QLatin1String("return"))
        QTest::keyClick(window, Qt::Key_Return);
    else
        window->close();
    QTRY_VERIFY(!existingInstance<WindowUnhandledError>());
    QCOMPARE(posted.size(), sent ? 1 : 0);
    if (!sent)
        return;
    QTRY_COMPARE(requestsTo(*m_server, "/ws/errorreceiver.php").size(), 1);
    const Request request = requestsTo(*m_server, "/ws/errorreceiver.php").first();
    QCOMPARE(request.headers.value("content-type"), QByteArray("text/json"));
    QCOMPARE(request.headers.value("user-agent"), QByteArray("VeltrannoV1"));
    // The report is the details and the stack, each ending in a line break, sent as UTF-8 in
    // Base64.
    const QByteArray report = (details + "\n" + stack + "\n").toUtf8();
    QCOMPARE(request.body, expectedMessage(report, kInstallation, '\r'));
    // Every break of the message is '\r', so no '\n' is left in the body.
    QVERIFY(!request.body.contains('\n'));
}

void TestServices::errorReportFailingToComposeCloses()
{
    openWindow();
    // The same broken config as in usageErrorStaysInWorker, so composing the report fails when it
    // is sent.
    writeConfig(QByteArray());
    const QString file = QDir(Config::AppFolder()).filePath("config.cfg");
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkdir(file));
    QSignalSpy posted(ServiceClient::instance(), &ServiceClient::posted);
    auto *window = sharedInstance<WindowUnhandledError>();
    window->Show(std::make_exception_ptr(std::runtime_error("first")));
    QTest::mouseClick(window->btnClose, Qt::LeftButton);
    // Traced at the click, without waiting, and with the same prefix as a usage message that
    // fails.
    QVERIFY(traced(QStringLiteral("Error sending UsageInfo: ")));
    QCOMPARE(posted.size(), 0);
    // The window still closes, although no report could be sent.
    QTRY_VERIFY(!existingInstance<WindowUnhandledError>());
}

void TestServices::keyHeldBeforeTheErrorIsNoAnswer_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<HeldKey::Repeats>("repeats");
    QTest::newRow("Return") << Qt::Key_Return << HeldKey::Repeats::Marked;
    QTest::newRow("Enter") << Qt::Key_Enter << HeldKey::Repeats::Marked;
    QTest::newRow("Return, repeats read late") << Qt::Key_Return << HeldKey::Repeats::Unmarked;
}

// A key that went down on the main window, whose action failed, goes on repeating into the error
// window that came to the front: neither its repeats nor its release close it or send a report.
// A key pressed there does.
void TestServices::keyHeldBeforeTheErrorIsNoAnswer()
{
    QFETCH(Qt::Key, key);
    QFETCH(HeldKey::Repeats, repeats);
    openWindow();
    // The main window must be active, so the held key goes down there before the error happens.
    m_window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(m_window));
    QSignalSpy posted(ServiceClient::instance(), &ServiceClient::posted);
    // The key goes down now and repeats while the error is thrown and its window comes up.
    HeldKey held(key, 20, repeats);
    QTimer::singleShot(0, m_window, [] { throw std::runtime_error("broken"); });
    QTRY_VERIFY(existingInstance<WindowUnhandledError>());
    QPointer<WindowUnhandledError> window = existingInstance<WindowUnhandledError>();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(window));
    // Waits until the held key is released; by then every repeat and the release have reached the
    // error window.
    QTRY_VERIFY(held.isUp());
    QVERIFY2(window && window->isVisible(), "the held key closed the error window");
    QCOMPARE(posted.size(), 0);

    // A fresh press, not a repeat, on the focused error window, which closes it and sends the
    // report.
    QTest::simulateEvent(QGuiApplication::focusWindow(), true, key, Qt::NoModifier,
                         QStringLiteral("\r"), false);
    QTRY_VERIFY(!existingInstance<WindowUnhandledError>());
    QCOMPARE(posted.size(), 1);
    QTRY_COMPARE(requestsTo(*m_server, "/ws/errorreceiver.php").size(), 1);
}

void TestServices::twoErrorsSendOneReport()
{
    openWindow();
    QSignalSpy posted(ServiceClient::instance(), &ServiceClient::posted);
    QTimer::singleShot(0, m_window, [] { throw std::runtime_error("first"); });
    QTRY_VERIFY(existingInstance<WindowUnhandledError>());
    WindowUnhandledError *window = existingInstance<WindowUnhandledError>();
    // A second error while the window is open reuses it and replaces its details.
    QTimer::singleShot(0, m_window, [] { throw std::runtime_error("second"); });
    QTRY_VERIFY(window->lbDetails->text().startsWith(QStringLiteral("second\n")));
    QCOMPARE(existingInstance<WindowUnhandledError>(), window);
    QTest::mouseClick(window->btnClose, Qt::LeftButton);
    // Only the one window was closed, so exactly one report goes out, and it carries the second
    // error.
    QCOMPARE(posted.size(), 1);
    QTRY_COMPARE(requestsTo(*m_server, "/ws/errorreceiver.php").size(), 1);
    const QJsonObject message =
        QJsonDocument::fromJson(requestsTo(*m_server, "/ws/errorreceiver.php").first().body)
            .object();
    QVERIFY(
        QByteArray::fromBase64(message.value("data").toString().toLatin1()).startsWith("second\n"));
}

void TestServices::privacyLinkLeavesTheWindow()
{
    openWindow();
    QSignalSpy posted(ServiceClient::instance(), &ServiceClient::posted);
    auto *window = sharedInstance<WindowUnhandledError>();
    window->Show(std::make_exception_ptr(std::runtime_error("broken")));
    // Unticked before the click, so the test can see that the link leaves the box as it was.
    window->cbSendErrorInfo->setChecked(false);
    const QString details = window->lbDetails->text();
    // The privacy link opens its URL through the recorder and does not close the window.
    QTest::mouseClick(window->lbPrivacyInfo, Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl>{QUrl(App::kUrl_PrivacyUrl())});
    QVERIFY(App::kUrl_PrivacyUrl().startsWith(QStringLiteral("https://")));
    QCOMPARE(existingInstance<WindowUnhandledError>(), window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->cbSendErrorInfo->isChecked());
    QCOMPARE(window->lbDetails->text(), details);
    QCOMPARE(posted.size(), 0);
}

void TestServices::errorWindowLayout()
{
    auto *window = sharedInstance<WindowUnhandledError>();
    window->Show(std::make_exception_ptr(std::runtime_error("broken")));
    // The window's fixed design size.
    QCOMPARE(window->size(), QSize(600, 288));
    QCOMPARE(window->windowTitle(), QStringLiteral("Something went wrong"));
    QCOMPARE(window->Label1->text(), QStringLiteral("Sorry, but an unhandled error occured"));
    QCOMPARE(window->lbErrorStack->text(), QStringLiteral("Internal Error-Information"));
    QCOMPARE(window->cbSendErrorInfo->text(),
             QStringLiteral("Send error information to developer."));
    QCOMPARE(window->lbPrivacyInfo->text(), QStringLiteral("Privacy Information"));
    QCOMPARE(window->btnClose->text(), QStringLiteral("Close"));
    QCOMPARE(window->Rectangle1->geometry(), QRect(100, 139, 463, 68));
    // The stack box sits one pixel inside its frame on each side: 100 + 1 = 101 and 463 - 2 = 461.
    QCOMPARE(window->tbErroStack->geometry(), QRect(101, 140, 461, 66));
    QCOMPARE(window->btnClose->geometry(), QRect(250, 244, 100, 20));
    QCOMPARE(window->lbPrivacyInfo->geometry().right(), window->Rectangle1->geometry().right());
    // The link's whole text shows; the check box beside it leaves it the room.
    QVERIFY(window->lbPrivacyInfo->width() >= window->lbPrivacyInfo->sizeHint().width());
    QVERIFY(window->cbSendErrorInfo->width() >= window->cbSendErrorInfo->sizeHint().width());
    // The check box ends left of the link, so the two never overlap.
    QVERIFY(window->cbSendErrorInfo->geometry().right() < window->lbPrivacyInfo->geometry().left());
    QVERIFY(window->tbErroStack->isReadOnly());
    QCOMPARE(window->tbErroStack->palette().color(QPalette::Base), QColor(0xFFFFFF));
    QCOMPARE(window->tbErroStack->palette().color(QPalette::Text), QColor(0x4C4C4C));
    QCOMPARE(window->lbErrorStack->palette().color(QPalette::WindowText), QColor(0x4C4C4C));
    QCOMPARE(window->lbDetails->palette().color(QPalette::WindowText), Colors::TextWarning());
}

void TestServices::stackText_data()
{
    using Frames = std::optional<QList<WindowUnhandledError::StackFrame>>;
    QTest::addColumn<QStringList>("stack");
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("expectedStack");
    QTest::addColumn<QString>("expectedDetails");
    const QString restart = QStringLiteral("\nPlease restart the application and try again.");
    // With no message and no reason, the details fall back to a fixed text; the stack is still
    // "Err" with its breaks.
    QTest::newRow("nothing") << QStringList() << Frames() << QString() << QString() << "Err\n\n"
                             << "Internal application fault." + restart;
    // The message is preferred over the reason; an empty frame list adds nothing, and each stack
    // line ends in a break.
    QTest::newRow("no frames") << QStringList{"a", "b"}
                               << Frames(QList<WindowUnhandledError::StackFrame>{}) << "m"
                               << "r"
                               << "Err\na\nb\n"
                               << "m" + restart;
    // Frames are written as "number: name" after the stack lines, with no break after the last
    // one; with no message, the reason is shown.
    QTest::newRow("frames") << QStringList{"a"}
                            << Frames(
                                   QList<WindowUnhandledError::StackFrame>{{16, "f"}, {255, "g"}})
                            << QString() << "why"
                            << "Err\na\n16: f\n255: g"
                            << "why" + restart;
}

void TestServices::stackText()
{
    using Frames = std::optional<QList<WindowUnhandledError::StackFrame>>;
    QFETCH(QStringList, stack);
    QFETCH(Frames, frames);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    QFETCH(QString, expectedStack);
    QFETCH(QString, expectedDetails);
    auto *window = sharedInstance<WindowUnhandledError>();
    // Shows the given parts directly, without any thrown exception.
    window->showDetails({QStringLiteral("Err"), message, reason, stack, frames});
    QCOMPARE(window->tbErroStack->toPlainText(), expectedStack);
    QCOMPARE(window->lbDetails->text(), expectedDetails);
}

void TestServices::aboutBoxTexts()
{
    WindowMain &w = *openWindow();
    w.setWindowTitle(QStringLiteral("Corvella now"));
    QMap<QString, QString> texts;
    QMap<QString, QRect> places;
    QMap<QString, QSize> needed;
    QSize size;
    Qt::WindowFlags flags;
    // Runs while the modal box is up: records every label's text, place and needed size, then
    // closes the box with Return.
    ModalAnswer::whenShown([&](QWidget *dialog) {
        auto *about = qobject_cast<WindowAbout *>(dialog);
        QVERIFY(about);
        size = about->size();
        flags = about->windowFlags();
        for (QLabel *label : about->findChildren<QLabel *>()) {
            texts.insert(label->objectName(), label->text());
            places.insert(label->objectName(), label->geometry());
            // A wrapped label needs its height for its current width; any other label needs its
            // size hint.
            needed.insert(label->objectName(),
                          label->wordWrap()
                              ? QSize(label->width(), label->heightForWidth(label->width()))
                              : label->sizeHint());
        }
        places.insert("Canvas1", about->Canvas1->geometry());
        places.insert("PushButton1", about->PushButton1->geometry());
        QTest::keyClick(about, Qt::Key_Return);
    });
    w.HelpAbout()->trigger();
    // Nothing pending means the answer ran, so the box was shown and closed.
    QVERIFY(!ModalAnswer::pending());
    // The design size, wider where a text needs it.
    QCOMPARE(size.height(), 238);
    QVERIFY(size.width() >= 480);
    // The box offers neither a close button nor minimize or maximize buttons.
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowMinMaxButtonsHint));
    // The title label shows the main window's current title.
    QCOMPARE(texts.value("lbAppTitle"), QStringLiteral("Corvella now"));
    QCOMPARE(texts.value("lbDescription"),
             QStringLiteral("Smart ID3 tagging of your MP3 audiobooks."));
    QCOMPARE(texts.value("lbVersion"), QStringLiteral("Version 1.2.60.1083"));
    QCOMPARE(texts.value("lbCopyRight"), App::Copyright());
    QVERIFY(texts.value("lbCopyRight").contains(QChar(0xA9)));
    // The extra credits are two lines joined by "\r\n".
    const QStringList credits = texts.value("lbAdditionalCopyRights").split("\r\n");
    QCOMPARE(credits.size(), 2);
    QVERIFY(credits.at(1).contains(QStringLiteral("TagLib")));
    QCOMPARE(places.value("PushButton1"), QRect(200, 198, 80, 20));
    QCOMPARE(places.value("Canvas1"), QRect(26, 26, 64, 64));
    // Each label at its design place, grown to its text where the text needs more (and with the
    // window where it ends at the window's grown part).
    const QMap<QString, QRect> design = {{"lbAppTitle", QRect(113, 19, 360, 26)},
                                         {"lbDescription", QRect(113, 49, 360, 20)},
                                         {"lbCopyRight", QRect(113, 77, 347, 20)},
                                         {"lbVersion", QRect(113, 101, 145, 20)}};
    // A label keeps its design place and height; its width is at least the design and what its
    // text needs. Growth past the design is allowed only by as much as the window grew, unless the
    // label is exactly as wide as its text: with the window at 500, lbAppTitle may be up to 360 +
    // 20 = 380 wide.
    for (auto item = design.cbegin(); item != design.cend(); ++item) {
        const QRect place = places.value(item.key());
        QCOMPARE(place.topLeft(), item->topLeft());
        QCOMPARE(place.height(), item->height());
        QVERIFY(place.width() >= std::max(item->width(), needed.value(item.key()).width()));
        QVERIFY(place.width() <= item->width() + size.width() - 480 ||
                place.width() == needed.value(item.key()).width());
    }
    const QRect creditsPlace = places.value("lbAdditionalCopyRights");
    QCOMPARE(creditsPlace.topLeft(), QPoint(113, 130));
    QCOMPARE(creditsPlace.width(), 337);
    // The credits keep their design width, and grow in height only when the two lines need more
    // than 46.
    QCOMPARE(creditsPlace.height(), std::max(46, needed.value("lbAdditionalCopyRights").height()));
    // A second showing is a new box.
    ModalAnswer::whenShown([&](QWidget *dialog) {
        texts.insert("second", qobject_cast<WindowAbout *>(dialog)->lbVersion->text());
        QTest::mouseClick(qobject_cast<WindowAbout *>(dialog)->PushButton1, Qt::LeftButton);
    });
    w.HelpAbout()->trigger();
    // The second box shows the version again, so it was built anew and did not keep the first
    // box's state.
    QCOMPARE(texts.value("second"), QStringLiteral("Version 1.2.60.1083"));
}

// The error viewer is set before the tests run, so exceptions thrown from slots reach the shared
// error window and the program keeps running.
CORVELLA_TEST_MAIN_WITH_APP(TestServices,
                            App::setUnhandledErrorViewer(&WindowUnhandledError::showShared))

#include "tst_services.moc"

// The program's start with a settings file it cannot read, or a symbolic link to nothing in its
// place, and with settings or picklist files that are no regular files (a FIFO, a device, a link
// loop) or far too large: the start runs through the application object and the real main
// window, whose services reach a loopback server.

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/config.h"
#include "foundation/runtimeexception.h"
#include "foundation/texts.h"
#include "foundation/workerthread.h"
#include "preferences/windowsettings.h"
#include "saving/windowsave.h"
#include "services/serviceclient.h"
#include "services/windowunhandlederror.h"
#include "support/appmain.h"
#include "support/failingcalls.h"
#include "support/fifowatch.h"
#include "support/heldkey.h"
#include "support/loopbackhttpsserver.h"
#include "support/modalanswer.h"
#include "support/mp3synth.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "support/windowmaintestaccess.h"
#include "support/withoutoverride.h"
#include "viewers/windowintro.h"
#include "widgets/listbox.h"
#include "widgets/picklistcombobox.h"
#include "widgets/windowmsg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using Access = WindowMainTestAccess;
using TestHelpers::native;
using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace {

App *app()
{
    return App::instance();
}

QString configFile()
{
    return QDir(Config::AppFolder()).filePath(QStringLiteral("config.cfg"));
}

// Settings a user made: none of them is a default.
QByteArray storedSettings()
{
    return "InstallationId=" + QByteArray("0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0").toHex() +
           "\nSearchUrls=" + QByteArray("Library|https://library.example/?q={album}").toHex() +
           "\nSendUsageInfo=" + QByteArray("false").toHex() +
           "\nTrackListDoubleclickAction=" + QByteArray("1").toHex() +
           "\nWriteComposer=" + QByteArray("true").toHex() + "\n";
}

// The message box's texts as the user saw them, and whether the message fitted its label.
struct Told
{
    QString caption;
    QString message;
    bool fitted = false;
};

void answerMessage(Told *told)
{
    ModalAnswer::whenShown([told](QWidget *dialog) {
        auto *box = qobject_cast<WindowMsg *>(dialog);
        QVERIFY(box);
        told->caption = box->lbCaption->text();
        told->message = box->lbMessage->text();
        const QLabel *label = box->lbMessage;
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 100000),
                                                               Qt::TextWordWrap, label->text());
        told->fitted = needed.width() <= label->width() && needed.height() <= label->height() &&
                       !label->geometry().intersects(box->btnOk->geometry());
        QTest::mouseClick(box->btnOk, Qt::LeftButton);
    });
}

void answerIntro()
{
    ModalAnswer::whenShown([](QWidget *dialog) {
        auto *intro = qobject_cast<WindowIntro *>(dialog);
        QVERIFY(intro);
        QTest::mouseClick(intro->PushButton1, Qt::LeftButton);
    });
}

// Answers the intro of the start as a user would, where the error of the start covers it: the
// intro is clicked to the front, then its OK pressed, or Return held a little long on it, whose
// repeats go on to the windows that come to the front after it. Without the error in front for
// two seconds, the intro is answered all the same.
class IntroAnswer
{
public:
    void clickItWhenCovered()
    {
        answerIntro();
        startPolling();
    }

    // Return is held on it for about a second instead, its repeats marked as given.
    void holdReturnWhenCovered(HeldKey::Repeats marks)
    {
        ModalAnswer::whenShown(
            [this, marks](QWidget *) { m_held.emplace(Qt::Key_Return, 30, marks); });
        startPolling();
    }

    bool coveredByTheError() const { return m_covered; }
    // True once a held key is up, or where none is held.
    bool keyUp() const { return !m_held || m_held->isUp(); }

private:
    void startPolling()
    {
        m_waited.start();
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start();
    }

    void poll()
    {
        auto *intro = qobject_cast<WindowIntro *>(QApplication::activeModalWidget());
        if (!intro || !intro->isVisible())
            return;
        const QWidget *error = existingInstance<WindowUnhandledError>();
        m_covered = error && error->isVisible() && QApplication::activeWindow() == error;
        if (!m_covered && !m_waited.hasExpired(2000))
            return;
        m_poll.stop();
        intro->activateWindow();
    }

    QTimer m_poll;
    QElapsedTimer m_waited;
    bool m_covered = false;
    std::optional<HeldKey> m_held;
};

// Opens the preferences (the consent to statistics not known, so not given), changes the
// double-click action when `change`, and presses OK, then Cancel where the window stays up.
// Returns what the menu command returned; `stayedOpen` tells whether the window stayed up, and
// `refused` is the message a refusal showed.
bool pressPreferencesOk(WindowMain &window, bool change, Told *refused, bool *stayedOpen)
{
    ModalAnswer::whenShown([=](QWidget *dialog) {
        auto *settings = qobject_cast<WindowSettings *>(dialog);
        QVERIFY(settings);
        QVERIFY(!settings->cbSendStats->isChecked());
        if (change) {
            settings->cbDoubleclickAction->setCurrentIndex(1);
            answerMessage(refused);
        }
        QTest::mouseClick(settings->btnOk, Qt::LeftButton);
        *stayedOpen = settings->isVisible();
        if (*stayedOpen)
            QTest::mouseClick(settings->btnCancel, Qt::LeftButton);
    });
    return window._FileSettings_Action();
}

QStringList pathsOf(const QSignalSpy &posted)
{
    QStringList paths;
    for (const QList<QVariant> &post : posted)
        paths << QUrl(post.at(0).toString()).path();
    return paths;
}

// An entry as the system shows it, without following links: a replaced or rewritten entry, or
// a link that leads elsewhere, shows otherwise.
QString entryState(const QString &path)
{
    struct stat info;
    if (::lstat(native(path).constData(), &info) != 0)
        return QStringLiteral("gone: ") + qt_error_string(errno);
    QString state = QStringLiteral("mode %1, inode %2, device %3:%4, %5 bytes, changed %6.%7")
                        .arg(info.st_mode, 0, 8)
                        .arg(info.st_ino)
                        .arg(major(info.st_rdev))
                        .arg(minor(info.st_rdev))
                        .arg(info.st_size)
                        .arg(info.st_mtim.tv_sec)
                        .arg(info.st_mtim.tv_nsec);
    if (S_ISLNK(info.st_mode))
        state += QStringLiteral(", to ") + QFile::symLinkTarget(path);
    return state;
}

// The most the process has held in memory so far.
qint64 peakMemory()
{
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// A file larger than any settings or picklist file, of no disk space: reading it whole would
// take a gigabyte and more.
constexpr qint64 kFarTooLarge = qint64(1) << 30;

} // namespace

class TestStartSettings : public QObject
{
    Q_OBJECT

    // The start as the program makes it: the application's opening reads the settings, then the
    // main window opens (the intro, and the update query, included). The unreadable file is made
    // so while the settings are read.
    WindowMain *start(const QString &how);
    // Waits until the usage text of the start has been posted, if it was sent at all: the
    // update query is started within the start itself.
    static void waitForTheUsageWorker(WindowMain &window);

    LoopbackHttpsServer *m_server = nullptr;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void unreadableSettingsAreLeftAsTheyAre_data();
    void unreadableSettingsAreLeftAsTheyAre();
    void linkToNothingCountsAsMissing_data();
    void linkToNothingCountsAsMissing();
    void preferencesDoNotWriteOverUnreadSettings_data();
    void preferencesDoNotWriteOverUnreadSettings();
    void saveOptionsDoNotWriteOverUnreadSettings_data();
    void saveOptionsDoNotWriteOverUnreadSettings();
    void unwritableSaveOptionsKeepTheDialogUp();
    void entriesThatAreNoFilesAreLeftAsTheyAre_data();
    void entriesThatAreNoFilesAreLeftAsTheyAre();
    void startGoesOnWithoutTheAppFolder_data();
    void startGoesOnWithoutTheAppFolder();
};

void TestStartSettings::initTestCase()
{
    // A long path, as a user's may be: the messages that name the file must still fit.
    const QString home = QDir(TestEnvironment::dataHome())
                             .filePath(QStringLiteral("Application Data of a User with a Long "
                                                      "Name/Documents.and.Settings.Folder/share"));
    QVERIFY(QDir().mkpath(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
}

void TestStartSettings::init()
{
    QVERIFY(QDir(Config::AppFolder()).removeRecursively());
    QVERIFY(QDir().mkpath(Config::AppFolder()));
    m_server = new LoopbackHttpsServer(this);
    m_server->answer(200, QByteArray("no"));
    Texts::installTable(Texts::userLanguage(),
                        {{"App.kUrl_CheckUpdate", m_server->url("/ws/updatequery.php")},
                         {"App.kUrl_PostUsage", m_server->url("/ws/usagereceiver.php")},
                         {"App.kUrl_PostErrorInfo", m_server->url("/ws/errorreceiver.php")}});
    ServiceClient::reset();
    ServiceClient::instance()->addTrustedCaCertificates(LoopbackHttpsServer::testCa());
    app()->ShowIntro = true;
}

void TestStartSettings::cleanup()
{
    ModalAnswer::cancel();
    // A window may own another: each is deleted only while it is still there.
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<WindowBase *>(window))
            windows << window;
    }
    for (const QPointer<QWidget> &window : std::as_const(windows))
        delete window.data();
    while (WindowMain *window = WindowMain::existing())
        delete window;
    ServiceClient::reset();
    delete m_server;
    m_server = nullptr;
    Texts::clearTables();
    QFile::setPermissions(configFile(), QFile::ReadOwner | QFile::WriteOwner);
    QDir(Config::AppFolder()).removeRecursively();
    Config::Read();
}

WindowMain *TestStartSettings::start(const QString &how)
{
    {
        std::optional<WithoutOverride> notRoot;
        std::optional<FailingCalls> failing;
        if (how == QLatin1String("no read permission")) {
            QFile::setPermissions(configFile(), QFile::WriteOwner);
            notRoot.emplace(WithoutOverride::Power::ReadAnyFile);
        } else if (how == QLatin1String("I/O error")) {
            failing.emplace(FailingCalls::Call::ShortRead);
        }
        try {
            app()->Event_Open();
        } catch (const std::exception &e) {
            QTest::qFail(qPrintable(QStringLiteral("the start stopped: ") + e.what()), __FILE__,
                         __LINE__);
            return nullptr;
        }
    }
    // A closed window must not end the test run.
    app()->setQuitOnLastWindowClosed(false);
    return WindowMain::instance();
}

void TestStartSettings::waitForTheUsageWorker(WindowMain &window)
{
    QVERIFY(Access::ThreadUsageInfo(window)->wait(5000));
    // A usage text is posted from the main thread once its worker has built it.
    QCoreApplication::processEvents();
}

void TestStartSettings::unreadableSettingsAreLeftAsTheyAre_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no read permission") << "no read permission"
                                        << "Permission denied";
    QTest::newRow("I/O error") << "I/O error"
                               << "Input/output error";
    QTest::newRow("a folder in its place") << "a folder in its place"
                                           << "Is a directory";
}

// The start runs on the defaults and says so; the file keeps the user's settings, whatever the
// start uses (the installation identifier included), and no usage statistics go out.
void TestStartSettings::unreadableSettingsAreLeftAsTheyAre()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    const bool folder = how == QLatin1String("a folder in its place");
    if (folder)
        QVERIFY(QDir().mkpath(QDir(configFile()).filePath(QStringLiteral("inside"))));
    else
        QVERIFY(writeBytes(configFile(), storedSettings()));
    QSignalSpy posted(ServiceClient::instance(), &ServiceClient::posted);
    answerIntro();
    Told told;
    answerMessage(&told);
    WindowMain *window = start(how);
    QVERIFY(window);
    QVERIFY(!ModalAnswer::pending());

    QCOMPARE(told.caption, WindowMain::kText_SettingsNotRead());
    QVERIFY2(told.message.contains(configFile()) && told.message.contains(reason),
             qPrintable(told.message));
    QVERIFY2(told.message.contains(WindowMain::kText_SettingsDefaults()), qPrintable(told.message));
    QVERIFY2(told.fitted, qPrintable(told.message));
    QVERIFY(window->isVisible());
    QVERIFY(!existingInstance<WindowUnhandledError>());
    // The defaults are in force, and the consent to statistics is not known.
    QCOMPARE(Config::TrackListDoubleclickAction(), 0);
    QCOMPARE(Config::SearchUrls().first().first, QStringLiteral("Amazon"));
    QVERIFY(!Config::SendUsageInfo());

    waitForTheUsageWorker(*window);
    QCOMPARE(pathsOf(posted), QStringList{"/ws/updatequery.php"});
    Access::PostUsageInfo(*window, QStringLiteral("SearchOnline;"));
    QVERIFY(!Access::ThreadUsageInfo(*window)->isRunning());
    QCOMPARE(posted.size(), 1);
    if (folder) {
        QVERIFY(QFileInfo(configFile()).isDir());
        QCOMPARE(TestHelpers::entriesOf(configFile()), QStringList{"inside"});
    } else {
        QVERIFY(QFile::setPermissions(configFile(), QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(readFile(configFile()), storedSettings());
    }
}

void TestStartSettings::linkToNothingCountsAsMissing_data()
{
    QTest::addColumn<bool>("folderOfTarget");
    QTest::newRow("its folder is there") << true;
    QTest::newRow("its folder is missing") << false;
}

// No message, the main window, the defaults; the settings go where the link leads once they can.
void TestStartSettings::linkToNothingCountsAsMissing()
{
    QFETCH(bool, folderOfTarget);
    const QString elsewhere = QDir(Config::AppFolder()).filePath(QStringLiteral("elsewhere"));
    const QString target = QDir(elsewhere).filePath(QStringLiteral("settings.cfg"));
    if (folderOfTarget)
        QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QFile::link(target, configFile()));
    QSignalSpy posted(ServiceClient::instance(), &ServiceClient::posted);
    answerIntro();
    WindowMain *window = start(QStringLiteral("link"));
    QVERIFY(window);
    QVERIFY(!ModalAnswer::pending());
    QVERIFY(window->isVisible());
    QVERIFY(!existingInstance<WindowUnhandledError>());
    QVERIFY(!existingInstance<WindowMsg>());
    QVERIFY(Config::readFailure().isEmpty());
    QVERIFY(Config::SendUsageInfo());

    waitForTheUsageWorker(*window);
    QVERIFY(QFileInfo(configFile()).isSymLink());
    QCOMPARE(QFileInfo(configFile()).symLinkTarget(), target);
    if (folderOfTarget) {
        QStringList paths = pathsOf(posted);
        paths.sort();
        QCOMPARE(paths, (QStringList{"/ws/updatequery.php", "/ws/usagereceiver.php"}));
        const QByteArray saved = readFile(target);
        QVERIFY2(saved.startsWith("InstallationId="), saved.constData());
    } else {
        // Nothing is made where the link does not lead: the identifier lives in memory only.
        QVERIFY(!QFileInfo::exists(elsewhere));
    }
}

void TestStartSettings::preferencesDoNotWriteOverUnreadSettings_data()
{
    QTest::addColumn<bool>("changed");
    QTest::newRow("nothing changed") << false;
    QTest::newRow("the double-click action changed") << true;
}

// OK with a change is refused with the reason, and the window stays open; OK without one has
// nothing to keep and closes.
void TestStartSettings::preferencesDoNotWriteOverUnreadSettings()
{
    QFETCH(bool, changed);
    QVERIFY(writeBytes(configFile(), storedSettings()));
    app()->ShowIntro = false;
    Told atStart;
    answerMessage(&atStart);
    WindowMain *window = start(QStringLiteral("no read permission"));
    QVERIFY(window);
    Told refused;
    bool stayedOpen = false;
    QVERIFY(pressPreferencesOk(*window, changed, &refused, &stayedOpen));
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(stayedOpen, changed);
    if (changed) {
        QCOMPARE(refused.caption, WindowSettings::kText_SettingsNotSaved());
        QVERIFY2(refused.message.contains(configFile()), qPrintable(refused.message));
        QVERIFY2(refused.fitted, qPrintable(refused.message));
    }
    QVERIFY(QFile::setPermissions(configFile(), QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(readFile(configFile()), storedSettings());
}

void TestStartSettings::saveOptionsDoNotWriteOverUnreadSettings_data()
{
    QTest::addColumn<bool>("changed");
    QTest::newRow("nothing changed") << false;
    QTest::newRow("an option changed") << true;
}

// The save goes ahead with the options chosen; a changed option that cannot be kept is named.
void TestStartSettings::saveOptionsDoNotWriteOverUnreadSettings()
{
    QFETCH(bool, changed);
    QVERIFY(writeBytes(configFile(), storedSettings()));
    app()->ShowIntro = false;
    Told atStart;
    answerMessage(&atStart);
    WindowMain *window = start(QStringLiteral("I/O error"));
    QVERIFY(window);
    Told refused;
    ModalAnswer::whenShown([&](QWidget *dialog) {
        auto *options = qobject_cast<WindowSave *>(dialog);
        QVERIFY(options);
        if (changed) {
            options->cbWriteComposer->setChecked(!options->cbWriteComposer->isChecked());
            answerMessage(&refused);
        }
        QTest::mouseClick(options->btnSave, Qt::LeftButton);
    });
    QVERIFY(sharedInstance<WindowSave>()->ShowModalWithin(window));
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(Config::WriteComposer(), changed);
    if (changed) {
        QCOMPARE(refused.caption, WindowSave::kText_OptionsNotKept());
        QVERIFY2(refused.message.contains(configFile()), qPrintable(refused.message));
        QVERIFY2(refused.fitted, qPrintable(refused.message));
    }
    QCOMPARE(readFile(configFile()), storedSettings());
}

// Where the settings were read, a settings file that cannot be written stops the dialog's Save:
// the error goes to the handler of unhandled errors, the dialog stays up, and Cancel then ends it.
void TestStartSettings::unwritableSaveOptionsKeepTheDialogUp()
{
    QVERIFY(writeBytes(configFile(), storedSettings()));
    app()->ShowIntro = false;
    WindowMain *window = start(QStringLiteral("read"));
    QVERIFY(window);
    QVERIFY(Config::readFailure().isEmpty());
    bool stayedUp = false;
    bool failed = false;
    ModalAnswer::whenShown([&](QWidget *dialog) {
        auto *options = qobject_cast<WindowSave *>(dialog);
        QVERIFY(options);
        options->cbWriteComposer->setChecked(!options->cbWriteComposer->isChecked());
        {
            FailingCalls failing(FailingCalls::Call::Fsync);
            // Pressed from the event loop, which the error leaves through the application's
            // handler; an error that leaves Qt's widget code (a mouse event, the button's click)
            // keeps a little of Qt's memory there, which the leak check would take for ours.
            QPushButton *save = options->btnSave;
            QMetaObject::invokeMethod(
                save, [save] { Q_EMIT save->clicked(false); }, Qt::QueuedConnection);
            QTRY_VERIFY(existingInstance<WindowUnhandledError>());
            failed = failing.failures() > 0;
        }
        stayedUp = options->isVisible();
        QTest::mouseClick(options->btnCancel, Qt::LeftButton);
    });
    QVERIFY(!sharedInstance<WindowSave>()->ShowModalWithin(window));
    QVERIFY(!ModalAnswer::pending());
    QVERIFY(failed);
    QVERIFY(stayedUp);
    WindowUnhandledError *error = existingInstance<WindowUnhandledError>();
    QVERIFY(error && error->isVisible());
    QVERIFY2(error->lbDetails->text().contains(configFile()), qPrintable(error->lbDetails->text()));
    QVERIFY(!existingInstance<WindowMsg>());
    QCOMPARE(readFile(configFile()), storedSettings());
}

void TestStartSettings::entriesThatAreNoFilesAreLeftAsTheyAre_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    const QString notRegular = QStringLiteral("Not a regular file: it is ");
    for (const QString file : {"config.cfg", "genres.dat", "artists.dat"}) {
        const auto row = [&file](const QString &kind, const QString &reason) {
            QTest::addRow("%s, %s", qPrintable(file), qPrintable(kind)) << file << kind << reason;
        };
        row(QStringLiteral("FIFO"), notRegular + QStringLiteral("a FIFO"));
        // The settings would be saved where the link leads: never to the system's own device.
        if (file != QLatin1String("config.cfg"))
            row(QStringLiteral("link to /dev/zero"), notRegular + QStringLiteral("a device"));
        row(QStringLiteral("link to a device that reads as empty"),
            notRegular + QStringLiteral("a device"));
        row(QStringLiteral("link to a device that reads without end"),
            notRegular + QStringLiteral("a device"));
        row(QStringLiteral("link loop"), qt_error_string(ELOOP));
        row(QStringLiteral("past the bound"), QStringLiteral("File too large"));
    }
}

// The start neither waits nor reads without end, tells the user which file it could not read and
// why, runs on without it, and leaves the entry as it found it.
void TestStartSettings::entriesThatAreNoFilesAreLeftAsTheyAre()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString folder = Config::AppFolder();
    const QString path = QDir(folder).filePath(file);
    const auto device = [&folder](const char *name, unsigned minorNumber) {
        const QString node = QDir(folder).filePath(QString::fromLatin1(name));
        // The numbers of the system's /dev/null and /dev/zero.
        if (::mknod(native(node).constData(), S_IFCHR | 0600, makedev(1, minorNumber)) != 0)
            return QString();
        return node;
    };
    std::optional<FifoWatch> watch;
    if (kind == QLatin1String("FIFO")) {
        QCOMPARE(::mkfifo(native(path).constData(), 0600), 0);
        watch.emplace(native(path));
    } else if (kind == QLatin1String("link to /dev/zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind.startsWith(QLatin1String("link to a device"))) {
        const QString node =
            kind.endsWith(QLatin1String("empty")) ? device("null", 3) : device("zero", 5);
        if (node.isEmpty())
            QSKIP("This system makes no device node here.");
        QVERIFY(QFile::link(node, path));
    } else if (kind == QLatin1String("link loop")) {
        const QString other = QDir(folder).filePath(QStringLiteral("loop"));
        QVERIFY(QFile::link(path, other));
        QVERIFY(QFile::link(other, path));
    } else {
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.write(storedSettings()));
        QVERIFY(large.resize(kFarTooLarge));
        large.close();
    }
    const bool settings = file == QLatin1String("config.cfg");
    // The other files the start reads are there already, so that the start makes none.
    if (!settings)
        QVERIFY(writeBytes(configFile(), storedSettings()));
    if (file != QLatin1String("genres.dat"))
        QVERIFY(writeBytes(Config::GenrePicklistPath(), Config::kTextDefaultGenre().toUtf8()));
    const QString before = entryState(path);
    const QStringList entries = TestHelpers::entriesOf(folder);

    answerIntro();
    Told told;
    if (settings)
        answerMessage(&told);
    const qint64 memoryBefore = peakMemory();
    WindowMain *window = start(QStringLiteral("as made"));
    QVERIFY(window);
    QVERIFY(!ModalAnswer::pending());
    QVERIFY(window->isVisible());
    waitForTheUsageWorker(*window);
    if (watch)
        QVERIFY2(!watch->opened(), "the FIFO was opened");
    QVERIFY2(peakMemory() - memoryBefore < kFarTooLarge / 2,
             qPrintable(QStringLiteral("%1 more bytes").arg(peakMemory() - memoryBefore)));

    if (settings) {
        QCOMPARE(told.caption, WindowMain::kText_SettingsNotRead());
        QVERIFY2(told.message.contains(path) && told.message.contains(reason),
                 qPrintable(told.message));
        QVERIFY(!existingInstance<WindowUnhandledError>());
        QCOMPARE(Config::TrackListDoubleclickAction(), 0);
        // A change has nowhere to go.
        Config::SetWriteComposer(!Config::WriteComposer());
        QVERIFY_THROWS_EXCEPTION(IOException, Config::Save());
    } else {
        QVERIFY(Config::readFailure().isEmpty());
        WindowUnhandledError *error = existingInstance<WindowUnhandledError>();
        QVERIFY(error && error->isVisible());
        const QString shown = error->lbDetails->text();
        QVERIFY2(shown.contains(path) && shown.contains(reason), qPrintable(shown));
        auto *box = window->findChild<PicklistComboBox *>(file == QLatin1String("genres.dat")
                                                              ? QStringLiteral("tbGenre")
                                                              : QStringLiteral("tbArtist"));
        QVERIFY(box);
        QCOMPARE(box->PicklistFile(), path);
        // The genres run on the default list; other picklists start empty.
        const QStringList rows = file == QLatin1String("genres.dat")
                                     ? PicklistComboBox::entriesOf(Config::kTextDefaultGenre())
                                     : QStringList();
        QCOMPARE(box->count(), rows.size());
        for (int row = 0; row < rows.size(); ++row)
            QVERIFY(rows.contains(box->itemText(row)));
        // An entry typed into the field is not written over the file it could not read.
        box->setEditText(QStringLiteral("Neuer Eintrag"));
        QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &left);
        QCOMPARE(box->count(), rows.size() + 1);
    }
    QCOMPARE(entryState(path), before);
    QCOMPARE(TestHelpers::entriesOf(folder), entries);
}

void TestStartSettings::startGoesOnWithoutTheAppFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("bookAtLaunch");
    QTest::addColumn<QString>("answer"); // the intro's: "click", "held", "held, read late"
    const struct
    {
        const char *name;
        const char *kind;
        QString reason;
    } kinds[] = {
        {"a file in its place", "file", QStringLiteral("Not a folder: it is a file")},
        {"a FIFO in its place", "FIFO", QStringLiteral("Not a folder: it is a FIFO")},
        {"a link loop in its place", "link loop", qt_error_string(ELOOP)},
        {"a data folder that takes no folder", "read-only data folder", qt_error_string(EACCES)},
        // A drive that is mounted once the program runs, holding the user's settings.
        {"a link to a folder that comes later", "link to a later folder",
         QStringLiteral("Not a folder: it is a symbolic link that leads nowhere")},
    };
    for (const auto &row : kinds)
        QTest::newRow(row.name) << row.kind << row.reason << true << "click";
    // Started from the desktop's menu: the intro shows over the main window.
    QTest::newRow("a file in its place, no book") << "file" << kinds[0].reason << false << "click";
    QTest::newRow("a data folder that takes no folder, no book")
        << "read-only data folder" << kinds[3].reason << false << "click";
    // Its repeats reach the error once it has come to the front: they are no answer to it.
    QTest::newRow("a file in its place, no book, the intro answered with Return held")
        << "file" << kinds[0].reason << false << "held";
    QTest::newRow("a file in its place, no book, Return held, its repeats read late")
        << "file" << kinds[0].reason << false << "held, read late";
}

// The program's own start, with a book given at launch or from the desktop's menu: the error is
// shown, stands in front once the start has settled, the main window opens on the defaults and
// loads the book, and nothing is written where the folder should be.
void TestStartSettings::startGoesOnWithoutTheAppFolder()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(bool, bookAtLaunch);
    QFETCH(QString, answer);
    QTemporaryDir books;
    QVERIFY(books.isValid());
    const QString book = books.filePath(QStringLiteral("Buch"));
    QVERIFY(QDir().mkpath(book));
    for (const QString name : {"01", "02"}) {
        Mp3Synth::Options options;
        options.seconds = 0.2;
        Mp3Synth::Tags tags;
        tags.album = QStringLiteral("Das Buch");
        options.id3v2 = tags;
        QVERIFY(Mp3Synth::writeFile(QDir(book).filePath(name + QStringLiteral(".mp3")), options));
    }
    const QString folder = Config::AppFolder();
    const QString data = QFileInfo(folder).path();
    QVERIFY(QDir(folder).removeRecursively());
    const QString drive = books.filePath(QStringLiteral("Laufwerk/Veltrano"));
    std::optional<FifoWatch> watch;
    std::optional<WithoutOverride> notRoot;
    const auto restore = qScopeGuard([&] {
        notRoot.reset();
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        watch.reset();
        QFile::remove(folder);
        QFile::remove(QDir(data).filePath(QStringLiteral("loop")));
    });
    if (kind == QLatin1String("file")) {
        QVERIFY(writeBytes(folder, storedSettings()));
    } else if (kind == QLatin1String("FIFO")) {
        QCOMPARE(::mkfifo(native(folder).constData(), 0600), 0);
        watch.emplace(native(folder));
    } else if (kind == QLatin1String("link loop")) {
        const QString other = QDir(data).filePath(QStringLiteral("loop"));
        QVERIFY(QFile::link(folder, other));
        QVERIFY(QFile::link(other, folder));
    } else if (kind == QLatin1String("link to a later folder")) {
        QVERIFY(QFile::link(drive, folder));
    } else {
        QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner));
        notRoot.emplace(WithoutOverride::Power::WriteAnyFile);
    }
    const QString before = entryState(folder);
    const QStringList entries = TestHelpers::entriesOf(data);
    QSignalSpy posted(ServiceClient::instance(), &ServiceClient::posted);

    // The intro, where it shows, is answered as a user would: it is clicked, then its OK.
    IntroAnswer intro;
    if (!bookAtLaunch && answer == QLatin1String("click"))
        intro.clickItWhenCovered();
    else if (!bookAtLaunch)
        intro.holdReturnWhenCovered(answer == QLatin1String("held") ? HeldKey::Repeats::Marked
                                                                    : HeldKey::Repeats::Unmarked);

    app()->startUp(bookAtLaunch ? QStringList{book} : QStringList{});
    // A closed window must not end the test run.
    app()->setQuitOnLastWindowClosed(false);
    QVERIFY(!app()->isStarting());
    QVERIFY(!ModalAnswer::pending());
    QTRY_VERIFY(intro.keyUp());
    WindowUnhandledError *error = existingInstance<WindowUnhandledError>();
    QVERIFY2(error && error->isVisible(), "the error window was closed");
    const QString shown = error->lbDetails->text();
    QVERIFY2(shown.contains(QStringLiteral("Cannot access config file.")) &&
                 shown.contains(QDir::toNativeSeparators(folder)) && shown.contains(reason),
             qPrintable(shown));
    WindowMain *window = WindowMain::existing();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // The error came in front of the intro once it showed, and stands in front of the main
    // window once the start has settled.
    if (!bookAtLaunch)
        QVERIFY2(intro.coveredByTheError(), "the intro was never behind the error");
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(error));
    QTRY_VERIFY(window->isIdle());
    if (bookAtLaunch) {
        QTRY_COMPARE(Access::list(*window)->topLevelItemCount(), 2);
        QTRY_VERIFY(window->isIdle());
        QVERIFY(window->SelectedAudioFile());
        QCOMPARE(window->SelectedAudioFile()->Album, QStringLiteral("Das Buch"));
    } else {
        QCOMPARE(Access::list(*window)->topLevelItemCount(), 0);
    }
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(error));
    QVERIFY(!existingInstance<WindowMsg>());
    if (kind == QLatin1String("link to a later folder")) {
        QVERIFY(QDir().mkpath(drive));
        QVERIFY(writeBytes(QDir(drive).filePath(QStringLiteral("config.cfg")), storedSettings()));
    }

    // The defaults, no consent to statistics, and nothing kept of this run.
    QCOMPARE(Config::TrackListDoubleclickAction(), 0);
    QVERIFY(!Config::SendUsageInfo());
    waitForTheUsageWorker(*window);
    QCOMPARE(pathsOf(posted), QStringList{"/ws/updatequery.php"});
    auto *artists = window->findChild<PicklistComboBox *>(QStringLiteral("tbArtist"));
    QVERIFY(artists);
    artists->setEditText(QStringLiteral("Neuer Autor"));
    QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(artists, &left);
    QCOMPARE(artists->count(), 1);
    auto *genres = window->findChild<PicklistComboBox *>(QStringLiteral("tbGenre"));
    QVERIFY(genres);
    QCOMPARE(genres->count(), PicklistComboBox::entriesOf(Config::kTextDefaultGenre()).size());
    QCoreApplication::processEvents();
    QVERIFY(!existingInstance<WindowMsg>());

    // The preferences' OK with a change is refused with the reason, and the window stays.
    Told refused;
    bool stayedOpen = false;
    QVERIFY(pressPreferencesOk(*window, true, &refused, &stayedOpen));
    QVERIFY(!ModalAnswer::pending());
    QVERIFY(stayedOpen);
    QCOMPARE(refused.caption, WindowSettings::kText_SettingsNotSaved());
    QVERIFY2(refused.message.contains(QStringLiteral("Cannot access config file.")),
             qPrintable(refused.message));
    QVERIFY2(refused.fitted, qPrintable(refused.message));

    // The start is over: a later error comes to the front once, and leaves the front to the
    // windows the user opens after it.
    WindowUnhandledError::showShared(std::make_exception_ptr(std::runtime_error("later")));
    QTRY_COMPARE(QApplication::activeWindow(),
                 static_cast<QWidget *>(existingInstance<WindowUnhandledError>()));
    QWidget opened;
    opened.setWindowTitle(QStringLiteral("Opened later"));
    opened.show();
    opened.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &opened);
    QTest::qWait(100);
    QCOMPARE(QApplication::activeWindow(), &opened);

    if (watch)
        QVERIFY2(!watch->opened(), "the FIFO was opened");
    QCOMPARE(entryState(folder), before);
    QCOMPARE(TestHelpers::entriesOf(data), entries);
    if (kind == QLatin1String("file"))
        QCOMPARE(readFile(folder), storedSettings());
    // The folder that came during the run keeps what it held: nothing of this run goes there.
    if (kind == QLatin1String("link to a later folder")) {
        QCOMPARE(TestHelpers::entriesOf(drive), QStringList{"config.cfg"});
        QCOMPARE(readFile(QDir(drive).filePath(QStringLiteral("config.cfg"))), storedSettings());
    }
}

CORVELLA_TEST_MAIN_WITH_APP(TestStartSettings,
                            App::setUnhandledErrorViewer(&WindowUnhandledError::showShared))

#include "tst_startsettings.moc"

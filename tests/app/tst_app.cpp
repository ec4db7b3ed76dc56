/*
 * Tests the application object and the main window with Qt Test, replacing the window's loading,
 * usage posts and update checks with recorders. FakeWindow writes what it is asked to do into the
 * shared events() list, and DesktopOpener is pointed at m_opened, so most tests compare these
 * records against an expected list. init rereads the configuration and installs the opener before
 * each test; cleanup deletes every dialog and main window and puts back the intro flag and the
 * appearance override. Dialogs that run modally are answered by ModalAnswer handlers, which a test
 * has to register before the call that shows the dialog.
 */
#include "app/app.h"
#include "app/mainmenubar.h"
#include "app/toolbarmain.h"
#include "app/windowmain.h"
#include "foundation/colors.h"
#include "foundation/config.h"
#include "foundation/desktopopener.h"
#include "foundation/filetypes.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringresources.h"
#include "foundation/texts.h"
#include "foundation/workerthread.h"
#include "model/taglib.h"
#include "services/windowabout.h"
#include "services/windowunhandlederror.h"
#include "support/appmain.h"
#include "support/modalanswer.h"
#include "support/mp3synth.h"
#include "support/testenvironment.h"
#include "support/windowmaintestaccess.h"
#include "tracklist/sound.h"
#include "viewers/windowintro.h"
#include "viewers/windowlogging.h"
#include "viewers/windowtags.h"
#include "widgets/buttontextfield.h"
#include "widgets/dropherepanel.h"
#include "widgets/flatbutton.h"
#include "widgets/footercontrol.h"
#include "widgets/imagecontrol.h"
#include "widgets/linklabel.h"
#include "widgets/listbox.h"
#include "widgets/mytextarea.h"
#include "widgets/picklistcombobox.h"
#include "widgets/rectanglecontrol.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>

#include <cmath>
#include <functional>

using Access = WindowMainTestAccess;

namespace {

// What the fakes saw, in order.
QStringList &events()
{
    // A function-local static, so the list exists before the first test and lasts across all of
    // them; init clears it for each test, and tests that clear it again drop what the window's own
    // opening recorded.
    static QStringList list;
    return list;
}

// The main window with its services and loading replaced by recorders.
class FakeWindow : public WindowMain
{
public:
    // The call is recorded first, then the hook runs, then the failure check, so a failing item
    // still shows as an "open:" record before its exception. With loads off the call ends after
    // recording and no "loaded:" record follows. The bool isReload is formatted as an integer, 0
    // or 1, as in "open:/books/two:0".
    void OpenFolder(const QString &item, bool isReload) override
    {
        events() << QStringLiteral("open:%1:%2").arg(item).arg(isReload);
        if (whileOpening)
            whileOpening(item);
        if (item == failingItem)
            throw IOException(QStringLiteral("cannot read ") + item, 5);
        if (!loads)
            return;
        WindowMain::OpenFolder(item, isReload);
        events() << QStringLiteral("loaded:%1").arg(item);
    }
    // Lets a test make the window's return to the idle state fail, as
    // exceptionInErrorHandlerIsSwallowed does while an error is being shown.
    void EnableAllButCancel() override
    {
        if (throwOnEnable)
            throw RuntimeException(QStringLiteral("failed again"));
        WindowMain::EnableAllButCancel();
    }

    // When set, EnableAllButCancel throws before the real one runs, so the window's controls stay
    // as they were.
    bool throwOnEnable = false;
    // Loads for real after recording the call.
    bool loads = false;
    // Loading this item fails with an error.
    QString failingItem;
    // Runs inside each load, as the event-loop turns of a real one do.
    std::function<void(const QString &)> whileOpening;

private:
    // Only records the text with a "usage:" prefix; the start-sequence tests expect these records,
    // such as "usage:AppStart;", in the order the window makes them.
    void PostUsageInfo(const QString &data) override
    {
        events() << QStringLiteral("usage:") + data;
    }
    // Records "update" in place of the update check, the last record of every start.
    void GetUpdateInfo() override { events() << QStringLiteral("update"); }
};

// A sound that only flips a flag and starts as playing, so tests can see whether the window
// stopped it: closing with unsaved changes does, clearing does not.
class FakeSound : public Sound
{
public:
    void Play() override { playing = true; }
    void Stop() override { playing = false; }
    bool isPlaying() const override { return playing; }
    bool playing = true;
};

App *app()
{
    return App::instance();
}

// Looks a control up by object name among all descendants of the window. A missing name aborts the
// whole run through qFatal instead of failing one test, since every caller uses the result at
// once.
template <typename T>
T *child(WindowMain &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// The enabled state as the control's own property gives it.
bool controlEnabled(QWidget *control)
{
    // Only these two control types answer through their own Enabled(); any other control answers
    // through QWidget::isEnabled.
    if (auto *field = qobject_cast<ButtonTextField *>(control))
        return field->Enabled();
    if (auto *area = qobject_cast<MyTextArea *>(control))
        return area->Enabled();
    return control->isEnabled();
}

// The controls that EnableAllButCancel turns on and that a new, busy or cleared window keeps off;
// the tests check each of them by name in both states.
const QStringList kEnabledControls = {
    "listAudioFiles", "tbAlbum",        "tbArtist",      "tbComment", "tbGenre",
    "tbNarrator",     "tbPublisher",    "tbReading",     "tbTitle",   "tbTrack",
    "tbYear",         "btnEditComment", "canvasCoverImg"};

// Registers with ModalAnswer a handler for the next dialog: it must be a QMessageBox, its text is
// recorded with a "question:" prefix and the given button is clicked, so the question the window
// asks returns that answer.
void answerMessageBox(QMessageBox::StandardButton button)
{
    ModalAnswer::whenShown([button](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        events() << QStringLiteral("question:") + box->text();
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    });
}

// A row with text only in column 1 and no audio file behind it: enough for the list to count as
// having rows, which switches Append and Save on.
void addRow(WindowMain &window, const QString &text)
{
    auto *row = new ListBoxRow(Access::list(window));
    row->setText(1, text);
}

// repeated("ab", 3) gives "ababab"; a count of zero or less gives an empty string.
QString repeated(const QString &unit, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

} // namespace

class TestApp : public QObject
{
    Q_OBJECT

private:
    FakeWindow *openFakeWindow(bool showIntro = false);
    // The window under test, deleted by cleanup. Tests that close it themselves wait for its
    // deletion and then set this to null, so cleanup does not delete it a second time.
    FakeWindow *m_window = nullptr;
    // Every URL handed to the desktop opener during a test, in order; the opener that init
    // installs reports success for each.
    QList<QUrl> m_opened;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void versionTexts();
    void serviceAddressesAreOurs();
    void documentEventsClearTheIntroFlag();
    void startSequenceRunsInOrder_data();
    void startSequenceRunsInOrder();
    void unreadablePicklistStillOpensWithoutABook();
    void unreadablePicklistsLeaveTheOthersBound();
    void errorWindowOpensInFront_data();
    void errorWindowOpensInFront();
    void newWindowHasInitialState();
    void windowOpensAtDesignSize();
    void controlsKeepTheirEdgesAtMinimumSize();
    void toolbarStartsWithNineteenItems_data();
    void toolbarStartsWithNineteenItems();
    void menuBarHasItsItems_data();
    void menuBarHasItsItems();
    void busyStateLeavesOnlyCancel();
    void idleStateEnablesEverythingButCancel();
    void statusTextIsCutByCharacters_data();
    void statusTextIsCutByCharacters();
    void statusErrorColourLastsUntilCleared();
    void toolbarDispatchesByName();
    void toolbarClickReachesDispatcher();
    void unlockTogglePostsItsState();
    void toolbarOpenAsksChoosesAndReplaces();
    void toolbarOpenStopsOnKeptChangesOrCancelledChooser();
    void commandsWaitWhileBusy();
    void searchMenuComesFromTemplates();
    void searchMenuSkipsMalformedEntry();
    void searchFillsAndEncodes_data();
    void searchFillsAndEncodes();
    void searchMenuEntryOpensItsTemplate();
    void refusedPageIsNamedInTheStatusBar_data();
    void refusedPageIsNamedInTheStatusBar();
    void preferencesRebuildSearchMenuEvenOnCancel();
    void clearWithoutChangesAsksNothing();
    void clearKeptChangesChangeNothing();
    void closeAsksAboutUnsavedChanges();
    void closeWhileBusyCancelsInstead();
    void closingMainWindowClosesAuxiliaryWindows();
    void appendFollowsRowsAndSaveFollowsBusyState();
    void logWindowIsOneInstance();
    void aboutBoxShowsVersion();
    void editCommandsWorkOnFocusedField();
    void openDocumentLoadsItsFolder();
    void openDocumentTakesFileUrls_data();
    void openDocumentTakesFileUrls();
    void openDocumentWaitsWhileBusy();
    void documentsOpenOneAfterAnotherInTheirOrder();
    void documentAfterAFailedLoadStillOpens();
    void exceptionInSlotReachesErrorWindow();
    void exceptionInErrorHandlerIsSwallowed();
    void unhandledErrorGoesToTheViewerSet();
    void appearanceChangeRecoloursControls();
    void iconsStandOutInBothAppearances_data();
    void iconsStandOutInBothAppearances();
    void usageTextIsDroppedWithoutConsent();
    void dropOverlayTakesAudioFilesAndFolders_data();
    void dropOverlayTakesAudioFilesAndFolders();
    void listKeepsItsSelection();
    void updateItemSwitchesBetweenSpaceAndButton();
};

// The intro flag is set before the window exists, because openWindow runs the start, which shows
// the intro modally when the flag is on. The default false keeps the intro out of tests that do
// not answer it.
FakeWindow *TestApp::openFakeWindow(bool showIntro)
{
    app()->ShowIntro = showIntro;
    m_window = new FakeWindow();
    m_window->openWindow();
    return m_window;
}

void TestApp::initTestCase()
{
    QVERIFY(app());
    // Runs the application's opening once for the whole run, before any window is made.
    app()->Event_Open();
    // Confirms the application quits with its last window by default, before the run switches that
    // off.
    QVERIFY(app()->quitOnLastWindowClosed());
    // A closed window must not end the test run.
    app()->setQuitOnLastWindowClosed(false);
}

void TestApp::init()
{
    events().clear();
    m_opened.clear();
    // Reads the configuration afresh for each test, after what earlier tests wrote or changed.
    Config::Read();
    DesktopOpener::setOpener([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

void TestApp::cleanup()
{
    // Drops a handler no dialog used, so that it cannot answer a dialog of the next test.
    ModalAnswer::cancel();
    DesktopOpener::setOpener({});
    // Dialogs are deleted outright rather than closed; their shared-instance pointers then become
    // null, so existingInstance starts each test with none.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<WindowBase *>(window))
            delete window;
    }
    delete m_window;
    m_window = nullptr;
    // Also deletes main windows the test made without m_window, one at a time until existing()
    // reports none.
    while (WindowMain *other = WindowMain::existing())
        delete other;
    // Puts back the intro flag and the dark-mode override, which several tests change.
    app()->ShowIntro = true;
    Colors::SetDarkModeOverride(std::nullopt);
}

void TestApp::versionTexts()
{
    QCOMPARE(App::Version(), QStringLiteral("1.2.60.1083"));
    QCOMPARE(App::ShortVersion(), QStringLiteral("1.2.60"));
    // Not a beta, so there is no end-of-life date either.
    QVERIFY(!App::IsBetaVersion());
    QVERIFY(!App::BetaEndOfLifeDate().has_value());
}

void TestApp::serviceAddressesAreOurs()
{
    const QList<QPair<QString, QString>> addresses = {
        {App::kUrl_CheckUpdate(), "/ws/updatequery.php"},
        {App::kUrl_PostErrorInfo(), "/ws/errorreceiver.php"},
        {App::kUrl_PostUsage(), "/ws/usagereceiver.php"},
        {App::kUrl_PrivacyUrl(), "/privacy"},
        {App::kUrl_UpdatePage(), "/download"},
    };
    // Each service address must use https, a host in the application's own domain and the expected
    // path.
    for (const auto &[text, path] : addresses) {
        const QUrl url(text);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QVERIFY2(url.host().endsWith(QLatin1String(".corvella.invalid")), qPrintable(text));
        QCOMPARE(url.path(), path);
    }
    // Update checks and usage posts go to the same host.
    QCOMPARE(QUrl(App::kUrl_CheckUpdate()).host(), QUrl(App::kUrl_PostUsage()).host());
}

void TestApp::documentEventsClearTheIntroFlag()
{
    app()->ShowIntro = true;
    // An open-application event keeps the intro flag as it is, while an event with the odoc id
    // clears it whatever its class; both report that they were not handled.
    QVERIFY(!app()->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("oapp")));
    QVERIFY(app()->ShowIntro);
    QVERIFY(!app()->Event_HandleAppleEvent(QStringLiteral("xxxx"), QStringLiteral("odoc")));
    QVERIFY(!app()->ShowIntro);

    openFakeWindow();
    events().clear();
    app()->ShowIntro = true;
    // An empty document path opens nothing, records nothing and keeps the flag, yet the window
    // still ends up visible.
    app()->Event_OpenDocument(QString());
    QVERIFY(app()->ShowIntro);
    QVERIFY(events().isEmpty());
    QVERIFY(m_window->isVisible());
}

void TestApp::startSequenceRunsInOrder_data()
{
    QTest::addColumn<bool>("showIntro");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("expected");
    // Expected records in order: the start's usage post, the intro with its donation button
    // hidden, then the update check. Without the intro only the update check is recorded.
    QTest::newRow("with intro") << true << QString()
                                << QStringList{"usage:AppStart;", "intro:donate=false", "update"};
    // A page that is not there leaves the viewer empty; the start goes on all the same.
    QTest::newRow("intro page missing")
        << true << "no-such-page" << QStringList{"usage:AppStart;", "intro:donate=false", "update"};
    QTest::newRow("without intro") << false << QString() << QStringList{"update"};
}

void TestApp::startSequenceRunsInOrder()
{
    QFETCH(bool, showIntro);
    QFETCH(QString, page);
    QFETCH(QStringList, expected);
    // A text table for the user's language replaces the intro's page name, so the intro asks for a
    // page that does not exist; the scope guard removes the table even when a check fails.
    if (!page.isEmpty())
        Texts::installTable(Texts::userLanguage(), {{"WindowIntro.kIntroPage", page}});
    const auto restoreTexts = qScopeGuard([] { Texts::clearTables(); });
    if (showIntro) {
        // Registered before openWindow, because the intro runs modally inside it; clicking
        // PushButton1 ends that run and lets the start go on.
        ModalAnswer::whenShown([](QWidget *dialog) {
            auto *intro = qobject_cast<WindowIntro *>(dialog);
            QVERIFY(intro);
            events() << QStringLiteral("intro:donate=%1")
                            .arg(intro->btnDonate->isVisible() ? "true" : "false");
            QTest::mouseClick(intro->PushButton1, Qt::LeftButton);
        });
    }
    openFakeWindow(showIntro);
    QCOMPARE(events(), expected);
    // No handler is left over: the intro was shown exactly once when asked for, and none was
    // registered otherwise.
    QVERIFY(!ModalAnswer::pending());
    // The rest of the opening: no update item yet, the tag view's flag clear, controls off.
    QCOMPARE(Access::toolbar(*m_window)->Style(Access::item(*m_window, "tbUpdate")),
             ToolItemStyle::Space);
    QVERIFY(Access::toolbar(*m_window)->Button(Access::item(*m_window, "tbUpdate"))->isHidden());
    QVERIFY(Access::item(*m_window, "tbUpdate")->isEnabled());
    // The tag viewer is made during the start but stays hidden, both by its own Visible property
    // and as a widget.
    QVERIFY(existingInstance<WindowTags>());
    QVERIFY(!existingInstance<WindowTags>()->Visible);
    QVERIFY(!existingInstance<WindowTags>()->isVisible());
    for (const QString &name : kEnabledControls)
        QVERIFY2(!controlEnabled(child<QWidget>(*m_window, qPrintable(name))), qPrintable(name));
    QVERIFY(!child<QWidget>(*m_window, "btnEditComment")->isEnabled());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Corvella"));
    // The window background is the palette's, of its own.
    QCOMPARE(m_window->palette().color(QPalette::Window), Colors::WindowBackground());
}

void TestApp::unreadablePicklistStillOpensWithoutABook()
{
    // A folder where the artists' picklist should be cannot be read as one.
    QVERIFY(QDir().mkpath(Config::ArtistPicklistFile()));
    const auto removeIt =
        qScopeGuard([] { QDir(Config::ArtistPicklistFile()).removeRecursively(); });
    // The intro is answered as usual; the failing picklist must not keep it from showing.
    ModalAnswer::whenShown([](QWidget *dialog) {
        auto *intro = qobject_cast<WindowIntro *>(dialog);
        QVERIFY(intro);
        events() << QStringLiteral("intro");
        QTest::mouseClick(intro->PushButton1, Qt::LeftButton);
    });
    openFakeWindow(true);
    WindowMain &w = *m_window;

    // The error is shown, and the rest of the start still ran.
    QVERIFY(existingInstance<WindowUnhandledError>());
    QVERIFY(existingInstance<WindowUnhandledError>()->isVisible());
    // The start went on past the failing picklist: usage post, intro and update check, in the
    // usual order.
    QCOMPARE(events(), QStringList({"usage:AppStart;", "intro", "update"}));
    QVERIFY(!ModalAnswer::pending());
    // No book: the commands that need one stay off, as in any new window.
    for (const char *name : {"tbSave", "tbClear", "tbReload", "tbSearch", "tbPlay", "tbUnlock"})
        QVERIFY2(!Access::item(w, name)->isEnabled(), name);
    QVERIFY(Access::item(w, "tbOpen")->isEnabled());
    for (const QString &name : kEnabledControls)
        QVERIFY2(!controlEnabled(child<QWidget>(w, qPrintable(name))), qPrintable(name));

    // Save after Clear (its toolbar item is on then) saves nothing and says so.
    w.EnableAllButCancel();
    QTest::mouseClick(Access::toolbar(w)->Button(Access::item(w, "tbSave")), Qt::LeftButton);
    // Saving without a book shows no dialog at all, only a status text.
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(Access::footer(w)->StatusText(), WindowMain::kText_NothingToSave());
}

void TestApp::errorWindowOpensInFront_data()
{
    QTest::addColumn<bool>("showIntro");
    QTest::addColumn<bool>("shownAfterwards");
    // Each row decides whether the intro runs before the error window appears, and whether the
    // main window is hidden and shown again afterwards.
    QTest::newRow("start with the intro") << true << false;
    QTest::newRow("start without the intro") << false << false;
    QTest::newRow("main window shown afterwards") << false << true;
}

// The error window is the active window in front of the main window: after the start's own
// windows, and again when the main window is shown after it.
void TestApp::errorWindowOpensInFront()
{
    QFETCH(bool, showIntro);
    QFETCH(bool, shownAfterwards);
    // A folder where the artists' picklist should be cannot be read as one.
    QVERIFY(QDir().mkpath(Config::ArtistPicklistFile()));
    const auto removeIt =
        qScopeGuard([] { QDir(Config::ArtistPicklistFile()).removeRecursively(); });
    if (showIntro) {
        ModalAnswer::whenShown([](QWidget *dialog) {
            auto *intro = qobject_cast<WindowIntro *>(dialog);
            QVERIFY(intro);
            QTest::mouseClick(intro->PushButton1, Qt::LeftButton);
        });
    }
    openFakeWindow(showIntro);
    QVERIFY(!ModalAnswer::pending());
    QPointer<WindowUnhandledError> error = existingInstance<WindowUnhandledError>();
    QVERIFY(error && error->isVisible());
    // To have an error come while the main window is hidden, the first error window is closed and
    // its deletion awaited, then a new error is reported directly to the application.
    if (shownAfterwards) {
        m_window->hide();
        error->close();
        // A closed shared dialog is deleted from the event loop, so the pointer becomes null only
        // after events have been processed.
        QTRY_VERIFY(!error);
        app()->handleUnhandled(std::make_exception_ptr(IOException(QStringLiteral("late"), 5)));
        error = existingInstance<WindowUnhandledError>();
        QVERIFY(error && error->isVisible());
        // The new error window is active before the main window comes back, so the final check
        // shows that the main window does not take activation from it.
        QTRY_COMPARE(QApplication::activeWindow(), error.data());
        // The main window comes up as after a new-document request.
        app()->Event_NewDocument();
        QVERIFY(m_window->isVisible());
    }
    // What the window system reports comes as events.
    QCoreApplication::processEvents();
    QTRY_COMPARE(QApplication::activeWindow(), error.data());
    QVERIFY(error->isVisible());
}

// Each field is bound to its own file, whatever the fields before it met; the first error is
// the one shown.
void TestApp::unreadablePicklistsLeaveTheOthersBound()
{
    // Two fields get folders where their files should be and two get files holding two names each;
    // the guard removes both kinds even when a check fails.
    const QStringList unreadable = {Config::ArtistPicklistFile(), Config::PublisherPicklistFile()};
    const QStringList readable = {Config::GenrePicklistFile(), Config::NarratorPickListFile()};
    const auto removeThem = qScopeGuard([&] {
        for (const QString &path : unreadable)
            QDir(path).removeRecursively();
        for (const QString &path : readable)
            QFile::remove(path);
    });
    for (const QString &path : unreadable)
        QVERIFY(QDir().mkpath(path));
    for (const QString &path : readable) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The names are written out of order; the checks only ask whether each can be found.
        QVERIFY(file.write("Zelda\nAnna\n") > 0);
        QVERIFY(file.flush());
    }
    openFakeWindow();
    WindowMain &w = *m_window;

    WindowUnhandledError *error = existingInstance<WindowUnhandledError>();
    QVERIFY(error && error->isVisible());
    const QString details = error->lbDetails->text();
    // Only the artist file's error reaches the window; the publisher's failure is not in the
    // details, although its field is still bound to its path.
    QVERIFY2(details.contains(QFileInfo(unreadable.at(0)).fileName()), qPrintable(details));
    QVERIFY2(!details.contains(QFileInfo(unreadable.at(1)).fileName()), qPrintable(details));
    const QList<std::pair<const char *, QString>> boxes = {{"tbArtist", unreadable.at(0)},
                                                           {"tbGenre", readable.at(0)},
                                                           {"tbNarrator", readable.at(1)},
                                                           {"tbPublisher", unreadable.at(1)}};
    for (const auto &[name, path] : boxes) {
        auto *box = child<PicklistComboBox>(w, name);
        QCOMPARE(box->PicklistFile(), path);
        // Readable files fill their boxes with both names; an unreadable one leaves its box empty
        // but still bound to its path.
        const bool entries = readable.contains(path);
        QCOMPARE(box->findText(QStringLiteral("Anna")) >= 0, entries);
        QCOMPARE(box->findText(QStringLiteral("Zelda")) >= 0, entries);
    }
}

void TestApp::newWindowHasInitialState()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    QVERIFY(!w.SelectedAudioFile());
    QVERIFY(!Access::Unlocked(w));
    QCOMPARE(Access::TitleMenuSelectedItem(w), WindowMain::TitleMenuSelectedItems::KeepText);
    QVERIFY(Access::CurrentParentFolder(w).isEmpty());
    QVERIFY(Access::LoadErrors(w).isEmpty());
    QVERIFY(!Access::HasChanges(w) && !Access::CancelAction(w) && !Access::IsLoadingFiles(w));
    QVERIFY(!Access::IsSoundPlaying(w) && !Access::ListFilesUserRowChanged(w));
    QVERIFY(!Access::ReadRecursive(w));
    QVERIFY(!Access::CurrentSound(w));
    QVERIFY(Access::UsageInfoPostData(w).isEmpty());
    QVERIFY(!Access::hasTagLib(w));
    // hasTagLib was false just before, so this first call makes the library, and the second
    // returns the same object.
    TagLib *first = Access::CurrentTagLib(w);
    QCOMPARE(Access::CurrentTagLib(w), first);
    // Nothing is loading in a new window, so it is not busy.
    QVERIFY(!w.isBusy());
}

void TestApp::windowOpensAtDesignSize()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    // 850 by 500 is the content's design size and 680 by 480 its minimum.
    QCOMPARE(Access::content(w)->size(), QSize(850, 500));
    QCOMPARE(Access::content(w)->minimumSize(), QSize(680, 480));
    // Where the platform uses a native menu bar the widget is not shown in the window, so either
    // state passes.
    QVERIFY(w.menuBar()->isVisible() || w.menuBar()->isNativeMenuBar());
    QVERIFY(Access::toolbar(w)->isVisible());
    // Status line, track table and drop overlay.
    FooterControl *footer = Access::footer(w);
    QCOMPARE(footer->StatusText(), QStringLiteral("Willkommen"));
    QVERIFY(!footer->StatusAsError);
    QCOMPARE(footer->ProgressPercent(), 0);
    QCOMPARE(child<QLabel>(w, "lbTotalLength")->text(), QStringLiteral("00:00:00"));
    QCOMPARE(child<QLabel>(w, "lbBitrate")->text(), QStringLiteral("-"));
    QCOMPARE(child<QLabel>(w, "lbSampleRate")->text(), QStringLiteral("-"));
    ListBox *list = Access::list(w);
    QCOMPARE(list->columnCount(), 10);
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(list->headerItem()->text(2), QStringLiteral("Title"));
    // Column 8 has an empty header text.
    QCOMPARE(list->headerItem()->text(8), QString());
    auto *overlay = w.DropHerePanelOverlay();
    QVERIFY(overlay->isVisible());
    // The overlay covers the content from 2 below its top down to the footer, so at 850 by 500 it
    // is 500 - 2 - footer height high.
    QCOMPARE(overlay->geometry(), QRect(0, 2, 850, 500 - 2 - footer->height()));
    QCOMPARE(overlay->HintText(), WindowMain::kDropHerePanelHint());
    // Labels and the reading rows.
    QCOMPARE(child<QLabel>(w, "lbGenre")->text(), QStringLiteral("Genre"));
    QCOMPARE(child<QLabel>(w, "lbArtist")->text(), QStringLiteral("Artist"));
    auto *reading = child<QComboBox>(w, "tbReading");
    QCOMPARE(reading->count(), 3);
    QCOMPARE(reading->itemText(1), QStringLiteral("ungekürzt"));
    QCOMPARE(reading->itemText(2), QStringLiteral("gekürzt"));
    QCOMPARE(reading->currentText(), QString());
    QCOMPARE(child<QWidget>(w, "canvasCoverImg")->toolTip(),
             QStringLiteral("Drop image or image file here.\nDoubleclick to enlarge image."));
    // Of the text fields, the track is read-only and the title shows its button, while the album
    // shows none.
    QVERIFY(child<ButtonTextField>(w, "tbTrack")->ReadOnly());
    QVERIFY(child<ButtonTextField>(w, "tbTitle")->ShowButton());
    QVERIFY(!child<ButtonTextField>(w, "tbAlbum")->ShowButton());
}

void TestApp::controlsKeepTheirEdgesAtMinimumSize()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    // Shrinking by 170 by 20 takes the content from 850 by 500 exactly to its 680 by 480 minimum;
    // the positions and sizes below are those the edge locks give at that size.
    w.resize(w.size() - QSize(170, 20));
    QApplication::processEvents();
    QCOMPARE(Access::content(w)->size(), QSize(680, 480));
    auto rect = [&w](const char *name) { return child<QWidget>(w, name)->geometry(); };
    QCOMPARE(rect("tbAlbum").width(), 113);
    QCOMPARE(rect("tbComment").width(), 589);
    QCOMPARE(rect("tbGenre").x(), 213);
    QCOMPARE(rect("tbYear").x(), 324);
    QCOMPARE(rect("canvasCoverImg").x(), 455);
    QCOMPARE(rect("btnEditComment").x(), 630);
    QCOMPARE(rect("rectEditArea").height(), 315);
    QCOMPARE(rect("listAudioFiles").height(), 140);
    QCOMPARE(rect("SeparatorToolbar").y(), 458);
    QCOMPARE(rect("FooterStatus").y(), 459);
    QCOMPARE(rect("FooterStatus").width(), 414);
    QCOMPARE(rect("lbTotalLength").x(), 415);
    QCOMPARE(rect("lbBitrate").x(), 495);
    QCOMPARE(rect("lbSampleRate").x(), 585);
    // With a 22-high footer the overlay is 480 - 2 - 22 = 456 high.
    QCOMPARE(rect("DropHerePanelOverlay").size(), QSize(680, 480 - 2 - 22));
}

void TestApp::toolbarStartsWithNineteenItems_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hasIcon");
    // The styles go into the table as ints and are compared as ints.
    const int push = int(ToolItemStyle::PushButton);
    const int sep = int(ToolItemStyle::Separator);
    const int space = int(ToolItemStyle::Space);
    const QString untitled = QStringLiteral("Untitled");
    auto row = [](int position, const char *name, int style, const QString &caption, bool enabled,
                  bool icon) {
        QTest::newRow(name) << position << QString::fromLatin1(name) << style << caption << enabled
                            << icon;
    };
    // Each row holds the item's position, object name, style, caption, whether it starts enabled
    // and whether it has an icon. Spaces and separators carry "Untitled" and no icon; tbUpdate
    // starts as a space although it has a caption and an icon.
    row(0, "tbOpen", push, "Open...", true, true);
    row(1, "tbSave", push, "Save...", false, true);
    row(2, "ToolItem5", space, untitled, true, false);
    row(3, "ToolItem6", sep, untitled, true, false);
    row(4, "tbClear", push, "Clear", false, true);
    row(5, "tbReload", push, "Reload", false, true);
    row(6, "tbCancelAction", push, "Cancel", false, true);
    row(7, "ToolItem4", space, untitled, true, false);
    row(8, "ToolItem1", sep, untitled, true, false);
    row(9, "tbSearch", int(ToolItemStyle::DropDown), "Search", false, true);
    row(10, "ToolItem2", sep, untitled, true, false);
    row(11, "tbPlay", push, "Play", false, true);
    row(12, "ToolItem8", space, untitled, true, false);
    row(13, "ToolItem9", sep, untitled, true, false);
    row(14, "tbUnlock", int(ToolItemStyle::ToggleButton), "Locked", false, true);
    row(15, "ToolItem3", int(ToolItemStyle::FlexibleSpace), untitled, true, false);
    row(16, "ToolItem7", sep, untitled, true, false);
    row(17, "tbUpdate", space, "Update", true, true);
    row(18, "tbHelp", push, "Help", true, true);
}

void TestApp::toolbarStartsWithNineteenItems()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(int, style);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    QFETCH(bool, hasIcon);
    openFakeWindow();
    ToolbarMain *toolbar = Access::toolbar(*m_window);
    QCOMPARE(toolbar->Items().size(), 19);
    QAction *item = toolbar->Items().at(position);
    QCOMPARE(item->objectName(), name);
    // Looking the item up by name gives the same action as its position.
    QCOMPARE(toolbar->Item(name), item);
    QCOMPARE(int(toolbar->Style(item)), style);
    QCOMPARE(item->text(), caption);
    QCOMPARE(item->isEnabled(), enabled);
    QCOMPARE(!item->icon().isNull(), hasIcon);
    // Only items that have a tool button compare the button's caption with the item's.
    if (QToolButton *button = toolbar->Button(item))
        QCOMPARE(button->text(), caption);
}

void TestApp::menuBarHasItsItems_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    // Each entry is objectName|text; separators have an empty text.
    QTest::newRow("File") << "FileMenu"
                          << QStringList{"FileOpen|&Open...",   "FileAppend|&Append\u2026",
                                         "UntitledSeparator3|", "FileSave|Save...",
                                         "UntitledSeparator|",  "FileLogWindow|LogWindow",
                                         "UntitledSeparator0|", "FileQuit|&Exit"};
    QTest::newRow("Edit") << "EditMenu"
                          << QStringList{"EditUndo|&Undo",      "EditSeparator1|",
                                         "EditCut|Cu&t",        "EditCopy|&Copy",
                                         "EditPaste|&Paste",    "EditClear|&Delete",
                                         "EditSeparator2|",     "EditSelectAll|Select &All",
                                         "UntitledSeparator2|", "FileSettings|Preferences..."};
    QTest::newRow("Help") << "HelpMenu"
                          << QStringList{"HelpHelp|Help", "UntitledSeparator1|",
                                         "HelpAbout|About..."};
}

void TestApp::menuBarHasItsItems()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    openFakeWindow();
    auto *bar = qobject_cast<MainMenuBar *>(m_window->menuBar());
    QVERIFY(bar);
    // The first and third menus of the bar are checked by their texts.
    QCOMPARE(bar->actions().at(0)->text(), QStringLiteral("&File"));
    QCOMPARE(bar->actions().at(2)->text(), QStringLiteral("Help"));
    const QList<QAction *> actions = bar->findItem(menu)->menu()->actions();
    QStringList seen;
    for (QAction *action : actions) {
        seen << action->objectName() + QLatin1Char('|') + action->text();
        // A separator with a text would show it.
        QCOMPARE(action->isSeparator(), action->objectName().contains(QLatin1String("Separator")));
    }
    QCOMPARE(seen, items);
    // Shortcuts of the File menu and the roles that let the platform move Quit, Preferences and
    // About into its application menu; Help keeps NoRole so it stays where it is.
    QCOMPARE(m_window->FileOpen()->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(m_window->FileLogWindow()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    // The two must differ whatever key sequence the platform gives to the standard Open.
    QVERIFY(m_window->FileOpen()->shortcut() != m_window->FileLogWindow()->shortcut());
    QCOMPARE(m_window->FileSave()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(m_window->FileQuit()->menuRole(), QAction::QuitRole);
    QCOMPARE(m_window->FileSettings()->menuRole(), QAction::PreferencesRole);
    QCOMPARE(m_window->HelpAbout()->menuRole(), QAction::AboutRole);
    QCOMPARE(m_window->HelpHelp()->menuRole(), QAction::NoRole);
}

void TestApp::busyStateLeavesOnlyCancel()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    Access::DisableAllButCancel(w);
    // While busy exactly one toolbar item, tbCancelAction, is enabled.
    for (QAction *item : Access::toolbar(w)->Items())
        QCOMPARE(item->isEnabled(), item->objectName() == QLatin1String("tbCancelAction"));
    for (const QString &name : kEnabledControls)
        QVERIFY2(!controlEnabled(child<QWidget>(w, qPrintable(name))), qPrintable(name));
    // The menus stay as they are, but for the preferences, which would rebind the fields.
    QVERIFY(w.FileOpen()->isEnabled());
    QVERIFY(!w.FileSettings()->isEnabled());
    // isBusy follows the busy state just entered.
    QVERIFY(w.isBusy());
}

void TestApp::idleStateEnablesEverythingButCancel()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    Access::DisableAllButCancel(w);
    w.EnableAllButCancel();
    for (QAction *item : Access::toolbar(w)->Items())
        QCOMPARE(item->isEnabled(), item->objectName() != QLatin1String("tbCancelAction"));
    for (const QString &name : kEnabledControls)
        QVERIFY2(controlEnabled(child<QWidget>(w, qPrintable(name))), qPrintable(name));
    // Also with no book: Save, Play and Search are enabled too.
    QCOMPARE(Access::list(w)->topLevelItemCount(), 0);
    QVERIFY(Access::item(w, "tbSave")->isEnabled());
    QVERIFY(!w.isBusy());
}

void TestApp::statusTextIsCutByCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("tooltip");
    const QString a500 = repeated("a", 500);
    const QString a1000 = repeated("a", 1000);
    // The bar shows at most 500 characters. The tooltip holds the whole text up to 1000 characters
    // and past that its first 1000 followed by " ...": 501 characters give 500 in the bar and all
    // 501 in the tooltip, 1001 give 500 and 1000 plus " ...".
    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("500") << a500 << a500 << a500;
    QTest::newRow("501") << a500 + "b" << a500 << a500 + "b";
    QTest::newRow("1000") << a1000 << a500 << a1000;
    QTest::newRow("1001") << a1000 + "b" << a500 << a1000 + " ...";
    // Characters outside the BMP are two UTF-16 units each; none is cut in half.
    const QString note = QString::fromUtf8("\xF0\x9D\x84\x9E"); // musical G clef
    QTest::newRow("non-BMP 501") << repeated(note, 501) << repeated(note, 500)
                                 << repeated(note, 501);
    QTest::newRow("non-BMP 1001") << repeated(note, 1001) << repeated(note, 500)
                                  << repeated(note, 1000) + " ...";
    // 499 letters and two such characters are 501 characters but 503 UTF-16 units: the bar keeps
    // 500 characters, 499 letters and one whole character, where a cut after 500 units would split
    // the first one in half.
    QTest::newRow("mixed at the cut")
        << repeated("a", 499) + note + note << repeated("a", 499) + note
        << repeated("a", 499) + note + note;
}

void TestApp::statusTextIsCutByCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, bar);
    QFETCH(QString, tooltip);
    openFakeWindow();
    Access::SetStatusText(*m_window, text, false);
    FooterControl *footer = Access::footer(*m_window);
    QCOMPARE(footer->StatusText(), bar);
    QCOMPARE(footer->toolTip(), tooltip);
    QVERIFY(!footer->StatusAsError);
}

void TestApp::statusErrorColourLastsUntilCleared()
{
    openFakeWindow();
    FooterControl *footer = Access::footer(*m_window);
    Access::SetStatusText(*m_window, "failed", true);
    QVERIFY(footer->StatusAsError);
    QCOMPARE(footer->StatusText(), QStringLiteral("failed"));
    // Progress set between the two texts survives the second one.
    footer->SetProgressPercent(40);
    Access::SetStatusText(*m_window, "next", false);
    QVERIFY(!footer->StatusAsError);
    // The progress belongs to the loops, not to the status text.
    QCOMPARE(footer->ProgressPercent(), 40);
}

void TestApp::toolbarDispatchesByName()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    events().clear();
    // Dispatching by name runs the same code as a click; Cancel only sets the window's cancel
    // flag.
    Access::HandleToolbarActions(w, "tbCancelAction");
    QVERIFY(Access::CancelAction(w));
    // Update opens the update page through the desktop opener and shows nothing.
    Access::HandleToolbarActions(w, "tbUpdate");
    QCOMPARE(m_opened, QList<QUrl>{QUrl(App::kUrl_UpdatePage())});
    // Spaces, separators and the flexible space do nothing when dispatched.
    for (const char *name : {"ToolItem5", "ToolItem6", "ToolItem3", "ToolItem7"})
        Access::HandleToolbarActions(w, name);
    QVERIFY(events().isEmpty());
    // Help shows the intro page with its donation button.
    ModalAnswer::whenShown([](QWidget *dialog) {
        auto *intro = qobject_cast<WindowIntro *>(dialog);
        QVERIFY(intro);
        // The bool is formatted as an integer here, so the expected record reads "donate=1".
        events() << QStringLiteral("help:donate=%1").arg(intro->btnDonate->isVisible());
        QTest::mouseClick(intro->PushButton1, Qt::LeftButton);
    });
    Access::HandleToolbarActions(w, "tbHelp");
    QCOMPARE(events(), QStringList{"help:donate=1"});
    // Search itself, without a menu entry, posts its usage text and opens nothing.
    events().clear();
    m_opened.clear();
    Access::HandleToolbarActions(w, "tbSearch");
    QCOMPARE(events(), QStringList{"usage:SearchOnline;"});
    QVERIFY(m_opened.isEmpty());
    // Clear shows the empty book.
    Access::SetStatusText(w, "something", true);
    Access::HandleToolbarActions(w, "tbClear");
    QCOMPARE(Access::footer(w)->StatusText(), QStringLiteral("Willkommen"));
}

void TestApp::toolbarClickReachesDispatcher()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    Access::DisableAllButCancel(w);
    // The cancel button is enabled only in the busy state, so the window is made busy before it is
    // clicked.
    QToolButton *cancel = Access::toolbar(w)->Button(Access::item(w, "tbCancelAction"));
    QVERIFY(cancel && cancel->isEnabled());
    // The real click on the tool button reaches the same dispatcher and sets the cancel flag.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(Access::CancelAction(w));
}

void TestApp::unlockTogglePostsItsState()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    // The unlock item is off until the window is idle, so it is switched on first.
    w.EnableAllButCancel();
    events().clear();
    QToolButton *unlock = Access::toolbar(w)->Button(Access::item(w, "tbUnlock"));
    QTest::mouseClick(unlock, Qt::LeftButton);
    QVERIFY(Access::Unlocked(w));
    QCOMPARE(Access::item(w, "tbUnlock")->text(), QStringLiteral("Unlocked"));
    QCOMPARE(unlock->text(), QStringLiteral("Unlocked"));
    QTest::mouseClick(unlock, Qt::LeftButton);
    QVERIFY(!Access::Unlocked(w));
    QCOMPARE(Access::item(w, "tbUnlock")->text(), QStringLiteral("Locked"));
    // Each click posts a usage text with the new state, True after unlocking and False after
    // locking.
    QCOMPARE(events(), (QStringList{"usage:HandleToolbarActions, Unlock=True",
                                    "usage:HandleToolbarActions, Unlock=False"}));
}

void TestApp::toolbarOpenAsksChoosesAndReplaces()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    openFakeWindow();
    WindowMain &w = *m_window;
    addRow(w, "old");
    // A folder from before, to see the open replace it.
    Access::CurrentParentFolder(w) = QStringList{"/somewhere/else"};
    events().clear();
    ModalAnswer::whenShown([&folder](QWidget *dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(chooser);
        events() << QStringLiteral("chooser");
        chooser->setDirectory(folder.path());
        // Accepting from the handler ends the chooser's modal run with the temporary folder as the
        // choice.
        QMetaObject::invokeMethod(chooser, "accept");
    });
    Access::HandleToolbarActions(w, "tbOpen");
    // The chooser, then the load of its folder with isReload 0, then a usage text with a file
    // count of 0, since FakeWindow loads nothing; the old row and folder are gone afterwards.
    QCOMPARE(events(), (QStringList{"chooser", "open:" + QDir(folder.path()).absolutePath() + ":0",
                                    "usage:OpenFiles, fileCount:0;"}));
    QCOMPARE(Access::list(w)->topLevelItemCount(), 0);
    QVERIFY(Access::CurrentParentFolder(w).isEmpty());
}

void TestApp::toolbarOpenStopsOnKeptChangesOrCancelledChooser()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    addRow(w, "kept");
    Access::HasChanges(w) = true;
    events().clear();
    // With unsaved changes the question comes before the chooser; Cancel keeps the row and no
    // chooser is shown.
    answerMessageBox(QMessageBox::Cancel);
    Access::HandleToolbarActions(w, "tbOpen");
    QCOMPARE(events(), QStringList{"question:Dismiss unsaved changes?"});
    QCOMPARE(Access::list(w)->topLevelItemCount(), 1);

    Access::HasChanges(w) = false;
    events().clear();
    ModalAnswer::whenShown([](QWidget *dialog) {
        events() << QStringLiteral("chooser");
        // Rejecting the chooser opens nothing and leaves the row in place.
        qobject_cast<QDialog *>(dialog)->reject();
    });
    Access::HandleToolbarActions(w, "tbOpen");
    QCOMPARE(events(), QStringList{"chooser"});
    QCOMPARE(Access::list(w)->topLevelItemCount(), 1);
}

void TestApp::commandsWaitWhileBusy()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    addRow(w, "row");
    Access::SetStatusText(w, "busy", false);
    Access::DisableAllButCancel(w);
    events().clear();
    // Any dialog here would be a command that ran.
    ModalAnswer::whenShown([](QWidget *dialog) {
        events() << QStringLiteral("dialog");
        dialog->close();
    });
    // Neither the toolbar items nor the menu actions run while busy.
    for (const char *name : {"tbOpen", "tbSave", "tbClear", "tbReload"})
        Access::HandleToolbarActions(w, name);
    w._FileOpen_Action();
    w._FileAppend_Action();
    w._FileSave_Action();
    w._FileSettings_Action();
    QVERIFY(events().isEmpty());
    // The handler is still pending, so no dialog was shown at all; rows and status are unchanged
    // as well.
    QVERIFY(ModalAnswer::pending());
    QCOMPARE(Access::list(w)->topLevelItemCount(), 1);
    QCOMPARE(Access::footer(w)->StatusText(), QStringLiteral("busy"));
}

void TestApp::searchMenuComesFromTemplates()
{
    openFakeWindow();
    QMenu *menu = Access::toolbar(*m_window)->DropDownMenu(Access::item(*m_window, "tbSearch"));
    QVERIFY(menu);
    // The default templates give two entries, each with its template in the action's data.
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Amazon"));
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Thalia"));
    const QUrl amazon(menu->actions().at(0)->data().toString());
    QCOMPARE(amazon.scheme(), QStringLiteral("https"));
    QCOMPARE(amazon.path(), QStringLiteral("/gp/search"));
    QVERIFY(menu->actions().at(1)->data().toString().contains("sq={author}+{album}"));
}

void TestApp::searchMenuSkipsMalformedEntry()
{
    QFile file(Config::ConfigFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // SearchUrls is stored hex-encoded, with entries split by ^ and each name split from its
    // template by |; the middle entry has no | and is left out.
    file.write(
        "SearchUrls=" +
        QByteArray("Good|https://good.example/?q={album}^broken entry^A&B|https://ab.example/")
            .toHex() +
        "\n");
    file.close();
    Config::Read();
    openFakeWindow();
    QMenu *menu = Access::toolbar(*m_window)->DropDownMenu(Access::item(*m_window, "tbSearch"));
    QStringList names;
    for (QAction *entry : menu->actions())
        names << entry->text();
    // An & in an entry name is doubled, so the menu shows it instead of taking it as a mnemonic.
    QCOMPARE(names, (QStringList{"Good", "A&&B"}));
    QFile::remove(Config::ConfigFile());
}

void TestApp::searchFillsAndEncodes_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("album");
    QTest::addColumn<QString>("genre");
    QTest::addColumn<QString>("opened");
    // Placeholders in braces take the field values, percent-encoded. Only the first of each is
    // filled, and a later one keeps its braces, encoded. A template that is not http or https
    // opens nothing, also when only a value would make it an address.
    QTest::newRow("no placeholders") << "https://s.example/books"
                                     << "A"
                                     << "T"
                                     << "B"
                                     << "G"
                                     << "https://s.example/books";
    QTest::newRow("all four") << "https://s.example/?a={author}&t={title}&b={album}&g={genre}"
                              << "Anna"
                              << "Tale"
                              << "Book"
                              << "Crime"
                              << "https://s.example/?a=Anna&t=Tale&b=Book&g=Crime";
    // Spaces, &, #, ? and = in a value are encoded, so a value can add no query item or fragment;
    // the + of the template stays as it is.
    QTest::newRow("encoded") << "https://s.example/?q={author}+{album}"
                             << "Tom & Jerry"
                             << ""
                             << "A#B?c=d"
                             << ""
                             << "https://s.example/?q=Tom%20%26%20Jerry+A%23B%3Fc%3Dd";
    QTest::newRow("non-ASCII") << "https://s.example/?q={author}"
                               << "Müller"
                               << ""
                               << ""
                               << ""
                               << "https://s.example/?q=M%C3%BCller";
    // Placeholder names match in any letter case.
    QTest::newRow("any letter case") << "https://s.example/?q={AUTHOR}"
                                     << "Anna"
                                     << ""
                                     << ""
                                     << ""
                                     << "https://s.example/?q=Anna";
    QTest::newRow("first occurrence only") << "https://s.example/{author}/{author}"
                                           << "Anna"
                                           << ""
                                           << ""
                                           << ""
                                           << "https://s.example/Anna/%7Bauthor%7D";
    QTest::newRow("empty fields") << "https://s.example/?a={author}&t={title}"
                                  << ""
                                  << ""
                                  << ""
                                  << ""
                                  << "https://s.example/?a=&t=";
    // Values are not scanned again: the value "{title}" is encoded as it stands, while the
    // template's own {title} gets X.
    QTest::newRow("value holding a placeholder") << "https://s.example/?a={author}&t={title}"
                                                 << "{title}"
                                                 << "X"
                                                 << ""
                                                 << ""
                                                 << "https://s.example/?a=%7Btitle%7D&t=X";
    QTest::newRow("http") << "http://s.example/?q={album}"
                          << ""
                          << ""
                          << "B"
                          << ""
                          << "http://s.example/?q=B";
    QTest::newRow("value cannot make an address") << "{author}"
                                                  << "https://evil.example/"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "";
    QTest::newRow("script") << "javascript:alert({album})"
                            << ""
                            << ""
                            << "x"
                            << ""
                            << "";
    QTest::newRow("file") << "file:///etc/passwd"
                          << ""
                          << ""
                          << ""
                          << ""
                          << "";
    QTest::newRow("empty template") << ""
                                    << "A"
                                    << "T"
                                    << "B"
                                    << "G"
                                    << "";
}

void TestApp::searchFillsAndEncodes()
{
    QFETCH(QString, url);
    QFETCH(QString, author);
    QFETCH(QString, title);
    QFETCH(QString, album);
    QFETCH(QString, genre);
    QFETCH(QString, opened);
    openFakeWindow();
    WindowMain &w = *m_window;
    // The four fields the placeholders read: author from the artist box, then title, album and
    // genre.
    child<PicklistComboBox>(w, "tbArtist")->setEditText(author);
    child<ButtonTextField>(w, "tbTitle")->SetAllText(title);
    child<ButtonTextField>(w, "tbAlbum")->SetAllText(album);
    child<PicklistComboBox>(w, "tbGenre")->setEditText(genre);
    events().clear();
    Access::SearchOnline(w, url);
    // Every search posts its usage text, whether or not it opens anything.
    QCOMPARE(events(), QStringList{"usage:SearchOnline;"});
    if (opened.isEmpty()) {
        QVERIFY(m_opened.isEmpty());
    } else {
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first(), QUrl(opened));
    }
}

void TestApp::refusedPageIsNamedInTheStatusBar_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("refused");
    QTest::newRow("search, opened") << "search" << false;
    QTest::newRow("search, refused") << "search" << true;
    QTest::newRow("intro's donation button, refused") << "donate" << true;
    QTest::newRow("error window's privacy link, refused") << "privacy" << true;
}

// Without a browser the main window's status bar names what could not be opened, whichever
// window asked for it.
void TestApp::refusedPageIsNamedInTheStatusBar()
{
    QFETCH(QString, from);
    QFETCH(bool, refused);
    openFakeWindow();
    WindowMain &w = *m_window;
    // This opener still records each URL, but reports failure when the row says refused.
    DesktopOpener::setOpener([this, refused](const QUrl &url) {
        m_opened << url;
        return !refused;
    });
    if (from == QLatin1String("search")) {
        Access::SearchOnline(w, QStringLiteral("https://s.example/?q={author}"));
    } else if (from == QLatin1String("donate")) {
        WindowIntro *intro = sharedInstance<WindowIntro>();
        intro->btnDonate->show();
        QTest::mousePress(intro->btnDonate, Qt::LeftButton, {}, QPoint(5, 5));
    } else {
        auto *error = sharedInstance<WindowUnhandledError>();
        // The error window has to be shown for its privacy link to be clicked.
        error->Show(std::make_exception_ptr(std::runtime_error("broken")));
        QTest::mouseClick(error->lbPrivacyInfo, Qt::LeftButton);
    }
    // In every row the page was asked for exactly once.
    QCOMPARE(m_opened.size(), 1);
    FooterControl *footer = Access::footer(w);
    if (refused) {
        // The status names the URL in its display form, in the error colour.
        QCOMPARE(footer->StatusText(),
                 QStringLiteral("Cannot open %1: no program was found to open it.")
                     .arg(m_opened.first().toDisplayString()));
        QVERIFY(footer->StatusAsError);
    } else {
        QCOMPARE(footer->StatusText(), QStringLiteral("Willkommen"));
        QVERIFY(!footer->StatusAsError);
    }
}

void TestApp::searchMenuEntryOpensItsTemplate()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    child<PicklistComboBox>(w, "tbArtist")->setEditText("Anna");
    child<ButtonTextField>(w, "tbAlbum")->SetAllText("Book");
    QMenu *menu = Access::toolbar(w)->DropDownMenu(Access::item(w, "tbSearch"));
    menu->actions().at(0)->trigger();
    QCOMPARE(m_opened.size(), 1);
    // The first entry's template puts the artist into field-author and the album into field-title.
    QCOMPARE(QUrlQuery(m_opened.first()).queryItemValue("field-author"), QStringLiteral("Anna"));
    QCOMPARE(QUrlQuery(m_opened.first()).queryItemValue("field-title"), QStringLiteral("Book"));
}

void TestApp::preferencesRebuildSearchMenuEvenOnCancel()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    // The new setting is stored before the preferences open; Cancel there still rebuilds the
    // search menu from what is stored, so it shows only this entry.
    Config::SetSearchUrls({{"Library", "https://library.example/?q={album}"}});
    ModalAnswer::whenShown([](QWidget *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnCancel"), Qt::LeftButton);
    });
    QVERIFY(w._FileSettings_Action());
    QVERIFY(!ModalAnswer::pending());
    QMenu *menu = Access::toolbar(w)->DropDownMenu(Access::item(w, "tbSearch"));
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Library"));
    // The picklist fields are bound to their files again.
    QCOMPARE(child<PicklistComboBox>(w, "tbArtist")->PicklistFile(), Config::ArtistPicklistFile());
}

void TestApp::clearWithoutChangesAsksNothing()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    w.EnableAllButCancel();
    addRow(w, "one");
    w.SetSelectedAudioFile(std::make_shared<AudioFile>());
    Access::CurrentParentFolder(w) = QStringList{"/book"};
    Access::TitleMenuSelectedItem(w) = WindowMain::TitleMenuSelectedItems::SetTrackAlbum;
    child<ButtonTextField>(w, "tbAlbum")->SetAllText("Album");
    w.DropHerePanelOverlay()->hide();
    // The fake sound starts as playing.
    auto sound = std::make_shared<FakeSound>();
    Access::CurrentSound(w) = sound;
    Access::SetStatusText(w, "error", true);
    // Any dialog would be recorded; none must appear when there are no unsaved changes.
    ModalAnswer::whenShown([](QWidget *dialog) {
        events() << QStringLiteral("dialog");
        dialog->close();
    });
    events().clear();
    Access::Clear(w);
    QVERIFY(events().isEmpty());
    QCOMPARE(Access::list(w)->topLevelItemCount(), 0);
    QVERIFY(!w.SelectedAudioFile());
    QVERIFY(child<ButtonTextField>(w, "tbAlbum")->AllText().isEmpty());
    for (const QString &name : kEnabledControls)
        QVERIFY2(!controlEnabled(child<QWidget>(w, qPrintable(name))), qPrintable(name));
    for (const char *name : {"tbSave", "tbPlay", "tbReload", "tbClear", "tbSearch"})
        QVERIFY2(!Access::item(w, name)->isEnabled(), name);
    QVERIFY(Access::item(w, "tbOpen")->isEnabled());
    QVERIFY(w.DropHerePanelOverlay()->isVisible());
    QVERIFY(Access::CurrentParentFolder(w).isEmpty());
    QCOMPARE(Access::TitleMenuSelectedItem(w), WindowMain::TitleMenuSelectedItems::KeepText);
    // Clear puts back the welcome text in both bar and tooltip and drops the error colour.
    QCOMPARE(Access::footer(w)->StatusText(), QStringLiteral("Willkommen"));
    QCOMPARE(Access::footer(w)->toolTip(), QStringLiteral("Willkommen"));
    QVERIFY(!Access::footer(w)->StatusAsError);
    // A playing track goes on playing.
    QVERIFY(sound->playing);
}

void TestApp::clearKeptChangesChangeNothing()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    addRow(w, "one");
    Access::HasChanges(w) = true;
    Access::CurrentParentFolder(w) = QStringList{"/book"};
    Access::SetStatusText(w, "edited", false);
    // With unsaved changes Clear asks first; Cancel keeps the row, the change flag, the folder and
    // the status.
    answerMessageBox(QMessageBox::Cancel);
    Access::Clear(w);
    QCOMPARE(events().last(), QStringLiteral("question:Dismiss unsaved changes?"));
    QCOMPARE(Access::list(w)->topLevelItemCount(), 1);
    QVERIFY(Access::HasChanges(w));
    QCOMPARE(Access::CurrentParentFolder(w), QStringList{"/book"});
    QCOMPARE(Access::footer(w)->StatusText(), QStringLiteral("edited"));

    // OK dismisses the changes: the rows go and the change flag is cleared.
    answerMessageBox(QMessageBox::Ok);
    Access::Clear(w);
    QCOMPARE(Access::list(w)->topLevelItemCount(), 0);
    QVERIFY(!Access::HasChanges(w));
}

void TestApp::closeAsksAboutUnsavedChanges()
{
    openFakeWindow();
    QPointer<WindowMain> w = m_window;
    auto sound = std::make_shared<FakeSound>();
    Access::CurrentSound(*w) = sound;
    Access::HasChanges(*w) = true;
    answerMessageBox(QMessageBox::Cancel);
    // Cancel keeps the window open, though the sound has already been stopped by then.
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    QVERIFY(!sound->playing);
    QCOMPARE(WindowMain::existing(), w.data());

    answerMessageBox(QMessageBox::Ok);
    QVERIFY(w->close());
    QVERIFY(!WindowMain::existing());
    // The window is deleted later, from the event loop; m_window is set to null so cleanup does
    // not delete it again.
    QTRY_VERIFY(w.isNull());
    m_window = nullptr;

    openFakeWindow();
    w = m_window;
    events().clear();
    // Without unsaved changes closing asks nothing.
    QVERIFY(w->close());
    QVERIFY(events().isEmpty());
    QTRY_VERIFY(w.isNull());
    m_window = nullptr;
}

void TestApp::closeWhileBusyCancelsInstead()
{
    openFakeWindow();
    QPointer<WindowMain> w = m_window;
    Access::DisableAllButCancel(*w);
    // Closing while busy is refused and sets the cancel flag instead.
    QVERIFY(!w->close());
    QVERIFY(Access::CancelAction(*w));
    w->EnableAllButCancel();
    QVERIFY(w->close());
    QTRY_VERIFY(w.isNull());
    m_window = nullptr;
}

void TestApp::closingMainWindowClosesAuxiliaryWindows()
{
    openFakeWindow();
    QPointer<WindowMain> w = m_window;
    QVERIFY(w->_FileLogWindow_Action());
    QPointer<WindowLogging> log = existingInstance<WindowLogging>();
    QVERIFY(log && log->isVisible());
    QPointer<WindowTags> tags = existingInstance<WindowTags>();
    QVERIFY(tags);
    QVERIFY(w->close());
    // The log and tag windows are deleted along with the main window, all from the event loop.
    QTRY_VERIFY(log.isNull() && tags.isNull() && w.isNull());
    m_window = nullptr;
}

void TestApp::appendFollowsRowsAndSaveFollowsBusyState()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    // Without rows Append and Save are off.
    w.Event_EnableMenuItems();
    QVERIFY(!w.FileAppend()->isEnabled());
    QVERIFY(!w.FileSave()->isEnabled());
    addRow(w, "one");
    QVERIFY(w.FileAppend()->isEnabled());
    QVERIFY(w.FileSave()->isEnabled());
    QVERIFY(w.FileSettings()->isEnabled());
    Access::DisableAllButCancel(w);
    // Append follows the rows only and stays on while busy; Save and Preferences also follow the
    // busy state.
    QVERIFY(w.FileAppend()->isEnabled());
    QVERIFY(!w.FileSave()->isEnabled());
    QVERIFY(!w.FileSettings()->isEnabled());
    w.EnableAllButCancel();
    QVERIFY(w.FileSave()->isEnabled());
    QVERIFY(w.FileSettings()->isEnabled());
    // Emptying the list directly is enough to switch Append and Save off.
    Access::list(w)->clear();
    QVERIFY(!w.FileAppend()->isEnabled());
    QVERIFY(!w.FileSave()->isEnabled());
}

void TestApp::logWindowIsOneInstance()
{
    openFakeWindow();
    QVERIFY(m_window->_FileLogWindow_Action());
    WindowLogging *first = existingInstance<WindowLogging>();
    QVERIFY(m_window->_FileLogWindow_Action());
    QCOMPARE(existingInstance<WindowLogging>(), first);
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Asking twice leaves one log window among all top-level widgets.
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](QWidget *w) { return qobject_cast<WindowLogging *>(w) != nullptr; }),
             1);
}

void TestApp::aboutBoxShowsVersion()
{
    openFakeWindow();
    QString version;
    QString title;
    ModalAnswer::whenShown([&version, &title](QWidget *dialog) {
        auto *about = qobject_cast<WindowAbout *>(dialog);
        QVERIFY(about);
        version = about->lbVersion->text();
        title = about->lbAppTitle->text();
        QTest::mouseClick(about->PushButton1, Qt::LeftButton);
    });
    m_window->HelpAbout()->trigger();
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(version, QStringLiteral("Version 1.2.60.1083"));
    QCOMPARE(title, QStringLiteral("Corvella"));
}

void TestApp::editCommandsWorkOnFocusedField()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    w.EnableAllButCancel();
    w.activateWindow();
    // The edit commands act on the focused widget, which needs the window to be active.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *album = child<ButtonTextField>(w, "tbAlbum");
    album->SetAllText("Some Album");
    album->TextField1()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), album->TextField1());
    w.EditSelectAll()->trigger();
    QCOMPARE(album->TextField1()->selectedText(), QStringLiteral("Some Album"));
    w.EditClear()->trigger();
    QCOMPARE(album->AllText(), QString());
    // Undo brings back the text that Delete cleared, so the menu's Delete goes through the field's
    // own undo.
    w.EditUndo()->trigger();
    QCOMPARE(album->AllText(), QStringLiteral("Some Album"));
}

void TestApp::openDocumentLoadsItsFolder()
{
    openFakeWindow();
    events().clear();
    app()->ShowIntro = true;
    // A document path is handed to OpenFolder as it is, not as a reload, and clears the intro
    // flag.
    app()->Event_OpenDocument(QStringLiteral("/books/one/chapter.mp3"));
    QCOMPARE(events(), QStringList{"open:/books/one/chapter.mp3:0"});
    QVERIFY(!app()->ShowIntro);
    QVERIFY(m_window->isVisible());
}

void TestApp::openDocumentTakesFileUrls_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("opened");
    // The desktop starts the program with file:// URLs (Exec=corvella %U).
    QTest::newRow("file URL") << "file:///books/one"
                              << "/books/one";
    QTest::newRow("escaped URL") << "file:///books/two%20parts/ch%C3%A4pter.mp3"
                                 << QStringLiteral("/books/two parts/ch\u00e4pter.mp3");
    QTest::newRow("path") << "/books/three"
                          << "/books/three";
    // A plain path is not URL-decoded: its %25 stays as written.
    QTest::newRow("path with a percent sign") << "/books/100%25"
                                              << "/books/100%25";
}

void TestApp::openDocumentTakesFileUrls()
{
    QFETCH(QString, item);
    QFETCH(QString, opened);
    openFakeWindow();
    events().clear();
    app()->Event_OpenDocument(item);
    QCOMPARE(events(), QStringList{"open:" + opened + ":0"});
}

void TestApp::openDocumentWaitsWhileBusy()
{
    openFakeWindow();
    Access::DisableAllButCancel(*m_window);
    events().clear();
    app()->Event_OpenDocument(QStringLiteral("/books/two"));
    app()->Event_OpenDocument(QStringLiteral("/books/three"));
    QVERIFY(events().isEmpty());

    // Opened in the order given once the window is idle, from the event loop.
    m_window->EnableAllButCancel();
    // Nothing opens inside EnableAllButCancel itself; the waiting documents come from the event
    // loop, in the order given.
    QVERIFY(events().isEmpty());
    QTRY_COMPARE(events(), QStringList({"open:/books/two:0", "open:/books/three:0"}));
}

void TestApp::documentsOpenOneAfterAnotherInTheirOrder()
{
    QTemporaryDir books;
    QVERIFY(books.isValid());
    QStringList folders;
    // Three folders, each holding one synthesised mp3 of 0.2 seconds.
    for (const QString name : {"a", "b", "c"}) {
        const QString folder = books.filePath(name);
        QVERIFY(QDir().mkpath(folder));
        Mp3Synth::Options options;
        options.seconds = 0.2;
        QVERIFY(Mp3Synth::writeFile(folder + QStringLiteral("/%1.mp3").arg(name), options));
        folders << folder;
    }
    openFakeWindow();
    m_window->loads = true;
    events().clear();

    // As at a launch with three documents: each arrives from the event loop, the later ones
    // while the first one loads.
    for (const QString &folder : folders)
        QTimer::singleShot(0, app(), [folder] { app()->Event_OpenDocument(folder); });
    // Each open is followed by its load before the next open, although the later events arrive
    // while the first one loads.
    QTRY_COMPARE(events().size(), 6);
    QStringList expected;
    for (const QString &folder : folders)
        expected << QStringLiteral("open:%1:0").arg(folder) << QStringLiteral("loaded:") + folder;
    QCOMPARE(events(), expected);
    // Each of the three folders is kept, and the list holds one row per file.
    QCOMPARE(Access::CurrentParentFolder(*m_window), folders);
    QCOMPARE(Access::list(*m_window)->topLevelItemCount(), 3);
    QVERIFY(m_window->isIdle());
}

void TestApp::documentAfterAFailedLoadStillOpens()
{
    openFakeWindow();
    events().clear();
    m_window->failingItem = QStringLiteral("/books/bad");
    // The second document arrives while the first one loads.
    m_window->whileOpening = [](const QString &item) {
        if (item == QLatin1String("/books/bad"))
            app()->Event_OpenDocument(QStringLiteral("/books/good"));
    };
    QTimer::singleShot(0, app(), [] { app()->Event_OpenDocument(QStringLiteral("/books/bad")); });

    // The error reaches the error window, which ends the busy state; the next one opens then.
    QTRY_COMPARE(events(), QStringList({"open:/books/bad:0", "open:/books/good:0"}));
    QVERIFY(existingInstance<WindowUnhandledError>());
}

void TestApp::exceptionInSlotReachesErrorWindow()
{
    openFakeWindow();
    addRow(*m_window, "one");
    // Busy before the throw, to see the error handling end the busy state.
    Access::DisableAllButCancel(*m_window);
    // An exception thrown in a timer slot reaches the application's handler instead of ending the
    // run.
    QTimer::singleShot(0, m_window, [] { throw IOException(QStringLiteral("disk gone"), 5); });
    QTRY_VERIFY(existingInstance<WindowUnhandledError>());
    WindowUnhandledError *error = existingInstance<WindowUnhandledError>();
    QVERIFY(error->isVisible());
    QVERIFY(!error->isModal());
    // The details start with the exception's message and end with the advice to restart; the stack
    // text starts with the exception's class name.
    QVERIFY(error->lbDetails->text().startsWith(QStringLiteral("disk gone\n")));
    QVERIFY(error->lbDetails->text().endsWith(
        WindowUnhandledError::kPleaseRestartTheApplicationAndTryAgain()));
    QVERIFY(error->tbErroStack->toPlainText().startsWith(QStringLiteral("IOException")));
    // The busy state ended; the program goes on handling events.
    QVERIFY(!m_window->isBusy());
    QVERIFY(Access::item(*m_window, "tbSave")->isEnabled());
    bool later = false;
    QTimer::singleShot(0, m_window, [&later] { later = true; });
    QTRY_VERIFY(later);
    // A null exception pointer is not handled.
    QVERIFY(!app()->Event_UnhandledException(nullptr));
}

void TestApp::exceptionInErrorHandlerIsSwallowed()
{
    openFakeWindow();
    addRow(*m_window, "one");
    // EnableAllButCancel now throws while the first error is shown; the warning about it is
    // expected, and the window keeps the first error.
    m_window->throwOnEnable = true;
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("An error while showing an unhandled error.*"));
    QTimer::singleShot(0, m_window, [] { throw std::runtime_error("first"); });
    QTRY_VERIFY(existingInstance<WindowUnhandledError>());
    QCOMPARE(existingInstance<WindowUnhandledError>()->lbDetails->text().section('\n', 0, 0),
             QStringLiteral("first"));
    m_window->throwOnEnable = false;
    bool later = false;
    QTimer::singleShot(0, m_window, [&later] { later = true; });
    QTRY_VERIFY(later);
}

void TestApp::unhandledErrorGoesToTheViewerSet()
{
    // A static, so that the viewer lambda needs no capture.
    static QStringList shown;
    shown.clear();
    // The guard puts the shared error window back as viewer even when a check fails.
    const auto restore =
        qScopeGuard([] { App::setUnhandledErrorViewer(&WindowUnhandledError::showShared); });
    App::setUnhandledErrorViewer([](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            shown << QString::fromUtf8(e.what());
        }
    });
    // A viewer that is set receives the error, and no error window is made.
    QVERIFY(app()->Event_UnhandledException(std::make_exception_ptr(std::runtime_error("one"))));
    QCOMPARE(shown, QStringList{"one"});
    QVERIFY(!existingInstance<WindowUnhandledError>());

    // Without a viewer the error is logged, and still counts as handled.
    App::setUnhandledErrorViewer(nullptr);
    QTest::ignoreMessage(QtCriticalMsg, "Unhandled error: two");
    QVERIFY(app()->Event_UnhandledException(std::make_exception_ptr(std::runtime_error("two"))));
    QCOMPARE(shown, QStringList{"one"});
    QVERIFY(!existingInstance<WindowUnhandledError>());
}

void TestApp::appearanceChangeRecoloursControls()
{
    Colors::SetDarkModeOverride(false);
    openFakeWindow();
    WindowMain &w = *m_window;
    const QColor lightBackground = w.palette().color(QPalette::Window);
    // Light appearance: the edit area and the text fields get their light fills.
    QCOMPARE(Access::editArea(w)->FillColor(), QColor(0xF0F0F2));
    QCOMPARE(child<ButtonTextField>(w, "tbAlbum")->BackColor(), QColor(0xFFFEFE));
    // The override and a darker application palette are both set, as a change of the system
    // appearance would.
    Colors::SetDarkModeOverride(true);
    const QPalette previous = QApplication::palette();
    QPalette dark = previous;
    dark.setColor(QPalette::Window, QColor(0x202020));
    QApplication::setPalette(dark);
    QCOMPARE(Access::editArea(w)->FillColor(), QColor(0x292929));
    for (const char *name : {"tbAlbum", "tbTitle", "tbTrack", "tbYear"}) {
        QCOMPARE(child<ButtonTextField>(w, name)->BackColor(), QColor(0x363636));
        QCOMPARE(child<ButtonTextField>(w, name)->BorderColor(), QColor(0x414141));
    }
    QCOMPARE(child<MyTextArea>(w, "tbComment")->BackColor(), QColor(0x363636));
    QCOMPARE(child<QLabel>(w, "lbBitrate")->palette().color(QPalette::WindowText),
             QColor(0x83BEFE));
    QCOMPARE(Access::footer(w)->TextColor, QColor(0xE6E6E6));
    QCOMPARE(Access::footer(w)->ProgressColor, QColor(0x073F80));
    // The field labels keep their grey; the window keeps the background it opened with.
    QCOMPARE(child<QLabel>(w, "lbAlbum")->palette().color(QPalette::WindowText), QColor(0x737373));
    QCOMPARE(w.palette().color(QPalette::Window), lightBackground);
    QApplication::setPalette(previous);
}

namespace {

double relativeLuminance(const QColor &color)
{
    const auto linear = [](double channel) {
        // Each sRGB channel in 0 to 1 is linearised, then weighted 0.2126, 0.7152 and 0.0722;
        // white gives 1 and black 0.
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The ratio runs from 1 for two equal colours to 21 for black on white: (1 + 0.05) / (0 +
    // 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The share of the icon's drawn pixels, laid over the background, that stand out from it by at
// least 3:1.
double readableShare(const QImage &icon, const QColor &background)
{
    const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    int readable = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor pixel = argb.pixelColor(x, y);
            // Pixels under half opacity do not count as drawn.
            if (pixel.alpha() < 128)
                continue;
            const double a = pixel.alphaF();
            // Blends the pixel over the background by its opacity, as it would be seen.
            const QColor shown =
                QColor::fromRgbF(a * pixel.redF() + (1 - a) * background.redF(),
                                 a * pixel.greenF() + (1 - a) * background.greenF(),
                                 a * pixel.blueF() + (1 - a) * background.blueF());
            ++drawn;
            if (contrastRatio(shown, background) >= 3.0)
                ++readable;
        }
    }
    // An icon with no drawn pixel gives 0 and so fails the 0.6 share.
    return drawn ? double(readable) / drawn : 0;
}

} // namespace

void TestApp::iconsStandOutInBothAppearances_data()
{
    QTest::addColumn<bool>("openedDark");
    QTest::addColumn<bool>("dark");
    QTest::newRow("opened light") << false << false;
    QTest::newRow("opened dark") << true << true;
    QTest::newRow("turned dark") << false << true;
    QTest::newRow("turned light") << true << false;
}

void TestApp::iconsStandOutInBothAppearances()
{
    QFETCH(bool, openedDark);
    QFETCH(bool, dark);
    Colors::SetDarkModeOverride(openedDark);
    openFakeWindow();
    WindowMain &w = *m_window;
    const QPalette previous = QApplication::palette();
    // Rows where the appearance changes after opening switch the override and set a palette with a
    // window colour to match.
    if (dark != openedDark) {
        Colors::SetDarkModeOverride(dark);
        QPalette changed = previous;
        changed.setColor(QPalette::Window, dark ? QColor(0x202020) : QColor(0xECECEC));
        QApplication::setPalette(changed);
    }
    const QColor background = Colors::WindowBackground();
    QList<QPair<QString, QImage>> icons;
    for (const char *name : {"tbSave", "tbClear", "tbSearch", "tbUnlock"})
        icons.append({name, Access::item(w, name)->icon().pixmap(QSize(64, 64)).toImage()});
    // The padlock in both of its states.
    Access::item(w, "tbUnlock")->setChecked(true);
    Access::HandleToolbarActions(w, QStringLiteral("tbUnlock"));
    QVERIFY(Access::Unlocked(w));
    icons.append(
        {"tbUnlock open", Access::item(w, "tbUnlock")->icon().pixmap(QSize(64, 64)).toImage()});
    icons.append({"btnEditComment", w.findChild<FlatButton *>("btnEditComment")->Image()});
    icons.append({"tbTitle", child<ButtonTextField>(w, "tbTitle")->ButtonIcon()});
    icons.append({"tbTrack", child<ButtonTextField>(w, "tbTrack")->ButtonIcon()});
    // The palette is put back before the checks, so a failing check does not leave it changed.
    QApplication::setPalette(previous);
    for (const auto &[name, icon] : icons) {
        QVERIFY2(!icon.isNull(), qPrintable(name));
        const double share = readableShare(icon, background);
        // At least 60% of the drawn pixels must stand out 3:1 from the window background.
        QVERIFY2(share >= 0.6, qPrintable(QStringLiteral("%1: %2").arg(name).arg(share)));
    }
}

void TestApp::usageTextIsDroppedWithoutConsent()
{
    // The text that is sent goes nowhere beyond this machine (nothing listens on port 9).
    Texts::installTable(Texts::userLanguage(),
                        {{"App.kUrl_PostUsage", "https://127.0.0.1:9/ws/usagereceiver.php"}});
    openFakeWindow();
    WindowMain &w = *m_window;
    Config::SetSendUsageInfo(false);
    Access::PostUsageInfo(w, "dropped");
    QVERIFY(Access::UsageInfoPostData(w).isEmpty());
    // Without consent nothing is queued and the thread does not start.
    QVERIFY(!Access::ThreadUsageInfo(w)->isRunning());
    Config::SetSendUsageInfo(true);
    Access::PostUsageInfo(w, "sent");
    // With consent the thread starts and ends within 5 seconds, leaving no text queued.
    QVERIFY(Access::ThreadUsageInfo(w)->wait(5000));
    QVERIFY(Access::UsageInfoPostData(w).isEmpty());
    Texts::clearTables();
}

void TestApp::updateItemSwitchesBetweenSpaceAndButton()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    QAction *update = Access::item(w, "tbUpdate");
    Access::SetUpdateButtonStatus(w, true);
    QCOMPARE(Access::toolbar(w)->Style(update), ToolItemStyle::PushButton);
    QVERIFY(!Access::toolbar(w)->Button(update)->isHidden());
    QCOMPARE(update->text(), QStringLiteral("Update"));
    // Still 19 items: the update item changes its style in place.
    QCOMPARE(Access::toolbar(w)->Items().size(), 19);
    QTest::mouseClick(Access::toolbar(w)->Button(update), Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl>{QUrl(App::kUrl_UpdatePage())});
    // Switching back hides the item's button again.
    Access::SetUpdateButtonStatus(w, false);
    QVERIFY(Access::toolbar(w)->Button(update)->isHidden());
}

void TestApp::dropOverlayTakesAudioFilesAndFolders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("mp3") << "chapter.mp3" << false << true;
    // The extension matches in any letter case.
    QTest::newRow("MP3 in capitals") << "CHAPTER.MP3" << false << true;
    QTest::newRow("folder") << "book" << true << true;
    QTest::newRow("text file") << "notes.txt" << false << false;
    QTest::newRow("picture") << "cover.jpg" << false << false;
}

void TestApp::dropOverlayTakesAudioFilesAndFolders()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (folder) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    openFakeWindow();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    DropHerePanel *overlay = m_window->DropHerePanelOverlay();
    // Only a drag-enter is sent; whether it is accepted decides whether a drop can follow.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(overlay, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
}

void TestApp::listKeepsItsSelection()
{
    openFakeWindow();
    WindowMain &w = *m_window;
    w.EnableAllButCancel();
    addRow(w, "one");
    addRow(w, "two");
    ListBox *list = Access::list(w);
    // The rows are laid out only once events run, and their rects are valid only after that.
    QApplication::processEvents();
    const QPoint first(100, list->visualItemRect(list->topLevelItem(0)).center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QCOMPARE(list->selectedRow(), 0);
    // Neither a click below the rows nor a Control-click on the row clears the selection.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, list->viewport()->height() - 5));
    QCOMPARE(list->selectedRow(), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, first);
    QCOMPARE(list->selectedRow(), 0);
    const QPoint second(100, list->visualItemRect(list->topLevelItem(1)).center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    QCOMPARE(list->selectedRow(), 1);
}

// Builds main with the application object and makes the shared error window the viewer of
// unhandled errors before any test runs; unhandledErrorGoesToTheViewerSet replaces it and puts it
// back.
CORVELLA_TEST_MAIN_WITH_APP(TestApp,
                            App::setUnhandledErrorViewer(&WindowUnhandledError::showShared))

#include "tst_app.moc"

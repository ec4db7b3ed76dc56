/*
 * Drives the preferences window (WindowSettings) through its own controls and checks what reaches
 * Config, the files in the application folder and the main window. Each test starts from an
 * emptied application folder with freshly read settings and a desktop opener that opens nothing.
 * Each test ends with leftover modal answers dropped, the dark mode override reset and any
 * remaining windows deleted. Dialogs the window opens (the text editor for a URL or picklist, and
 * message boxes) run modally, so every test registers its answer with ModalAnswer::whenShown
 * before the click that opens them, then checks ModalAnswer::pending() to show the dialog really
 * came up and was answered.
 */
#include "app/app.h"
#include "app/toolbarmain.h"
#include "app/windowmain.h"
#include "foundation/colors.h"
#include "foundation/config.h"
#include "foundation/desktopopener.h"
#include "foundation/filetypes.h"
#include "foundation/regularfile.h"
#include "preferences/searchurldelegate.h"
#include "preferences/windowsettings.h"
#include "support/appmain.h"
#include "support/filesizelimit.h"
#include "support/modalanswer.h"
#include "support/offlinewindowmain.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "widgets/flatbutton.h"
#include "widgets/linklabel.h"
#include "widgets/picklistcombobox.h"
#include "widgets/windowedittext.h"
#include "widgets/windowmsg.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include <cerrno>

using TestHelpers::writeBytes;

namespace {

// Every file the tests write or expect (config.cfg and the picklist .dat files) lies in
// Config::AppFolder(); resetSettings empties that folder before each test, so a path built here
// names a missing file until something writes it.
QString appFile(const QString &name)
{
    return QDir(Config::AppFolder()).filePath(name);
}

// A missing file reads as "<missing>", so that a comparison tells it from an empty one.
QByteArray readBytes(const QString &path)
{
    // None of the contents the tests expect is this marker, so a check that a file was written
    // fails when it was never made instead of passing on empty bytes.
    return TestHelpers::readFile(path, QByteArrayLiteral("<missing>"));
}

// Removes every file of the application's folder and reads the (now empty) settings.
void resetSettings()
{
    QDir folder(Config::AppFolder());
    folder.removeRecursively();
    // removeRecursively takes the folder itself away, so it is made again here; files the tests
    // write afterwards then have a folder to go in.
    QDir().mkpath(folder.path());
    // Read runs on the emptied folder, so the settings in memory go back to what Config gives for
    // a missing config.cfg; opensWithDefaults checks that state.
    Config::Read();
}

// Maps the control's top-left corner through all its parents into window coordinates and pairs it
// with the control's size, so controls nested inside tab pages compare against the window-relative
// rectangles of controlsFollowTheirEdges_data.
QRect inWindow(const QWidget *control, const QWidget *window)
{
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

// Reads each top-level row as "name=url" from columns 0 and 1, the same form entries gives, so the
// table and the stored list compare directly as string lists; child items are never visited.
QStringList rows(const QTreeWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts << list->topLevelItem(row)->text(0) + QLatin1Char('=') +
                     list->topLevelItem(row)->text(1);
    return texts;
}

// Gives a stored search URL list the "name=url" form of rows, one string per entry in stored
// order.
QStringList entries(const Config::SearchUrlList &urls)
{
    QStringList texts;
    for (const auto &[name, url] : urls)
        texts << name + QLatin1Char('=') + url;
    return texts;
}

// Clicks 5 pixels in from the widget's top-left rather than at its centre; that point lies inside
// every control clicked here, the smallest being the 22 by 22 table buttons.
void click(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

// Answers the next text editor: its text is read into `seen`; null `answer` leaves it with
// Cancel, otherwise the editor's text becomes `answer` and it is left with OK.
void answerEditor(QString *seen, std::optional<QString> answer)
{
    // The handler runs inside the modal editor, while the click that opened it is still under way;
    // a failing QVERIFY returns only from this lambda, and the failure is still recorded for the
    // test.
    ModalAnswer::whenShown([seen, answer](QWidget *dialog) {
        auto *editor = qobject_cast<WindowEditText *>(dialog);
        QVERIFY(editor);
        // Read before any new text is set, so `seen` holds what the editor was opened with, such
        // as the row's URL or the picklist file's contents.
        if (seen)
            *seen = editor->GetText();
        if (answer) {
            editor->TextArea1->setPlainText(*answer);
            click(editor->btnOk);
        } else {
            click(editor->btnCancel);
        }
    });
}

// Answers the next message box with OK and keeps its message.
void answerMessage(QString *message)
{
    // Unlike `seen` in answerEditor, `message` must point somewhere: it is written without a null
    // check.
    ModalAnswer::whenShown([message](QWidget *dialog) {
        auto *box = qobject_cast<WindowMsg *>(dialog);
        QVERIFY(box);
        *message = box->lbMessage->text();
        click(box->btnOk);
    });
}

} // namespace

// Holds the test slots and the preferences window under test. m_window is a QPointer, so it turns
// null once the window is deleted after OK or Cancel, which the tests wait for with
// QTRY_VERIFY_WITH_TIMEOUT(!m_window, 5000).
class TestPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithDefaults();
    void opensWithStoredSettings();
    void sizeHasLimits();
    void controlsFollowTheirEdges_data();
    void controlsFollowTheirEdges();
    void barStaysCentred_data();
    void barStaysCentred();
    void returnAndEscapeEndTheWindow_data();
    void returnAndEscapeEndTheWindow();
    void privacyLinkOpensItsPage();
    void selectionDrivesFieldsAndButtons_data();
    void selectionDrivesFieldsAndButtons();
    void typingRenamesRowAndCancelKeepsSetting();
    void addedRowIsNamedInPlaceAndStored();
    void emptyAddedRowsMakeOneEntry();
    void removeNeverTakesTheFirstRow();
    void duplicateNamesKeepLowerTemplate();
    void urlEditorButton_data();
    void urlEditorButton();
    void separatorsRefusedWhenTyped_data();
    void separatorsRefusedWhenTyped();
    void separatorsRefusedWhenPasted_data();
    void separatorsRefusedWhenPasted();
    void separatorRefusedFromUrlEditor();
    void separatorInRowKeepsWindowOpenAtOk();
    void rowsAreStriped_data();
    void rowsAreStriped();
    void cancelKeepsEverySetting();
    void okStoresAndWritesConfig();
    void doubleclickActionStoredAndRead_data();
    void doubleclickActionStoredAndRead();
    void picklistEditedWhole_data();
    void picklistEditedWhole();
    void picklistEditCancelledWritesNothing_data();
    void picklistEditCancelledWritesNothing();
    void genrePicklistStartsWithDefaults();
    void picklistFailuresAreShown();
    void picklistLinkLoopIsNotEdited();
    void picklistPastTheBoundIsNotWritten();
    void genresThatCannotBeMadeAreShown();
    void failedSaveKeepsWindowOpen();
    void mainWindowFollowsAfterClosing_data();
    void mainWindowFollowsAfterClosing();

private:
    WindowSettings *openWindow();
    QPointer<WindowSettings> m_window;
};

void TestPreferences::initTestCase()
{
    App::instance()->Event_Open();
    // Without this the application would quit as soon as a test closed its last window, ending the
    // run early.
    App::instance()->setQuitOnLastWindowClosed(false);
}

void TestPreferences::init()
{
    resetSettings();
    // The stub reports success and opens nothing, so a link clicked in any test reaches no
    // browser; privacyLinkOpensItsPage swaps in its own opener to record the URL.
    DesktopOpener::setOpener([](const QUrl &) { return true; });
}

void TestPreferences::cleanup()
{
    // Drops an answer left by a test that failed before its dialog came up, so that answer cannot
    // act on a dialog of the next test.
    ModalAnswer::cancel();
    DesktopOpener::setOpener({});
    // Undoes the dark mode forced by rowsAreStriped, so later tests see the platform's own
    // setting.
    Colors::SetDarkModeOverride(std::nullopt);
    // Deletes a window still open; when it has already closed the QPointer is null and delete does
    // nothing.
    delete m_window;
    closeSharedInstance<WindowEditText>();
    // Also removes any other application window a failed test left behind, such as the main window
    // of mainWindowFollowsAfterClosing when it stopped before its own delete.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<WindowBase *>(window) || qobject_cast<WindowMain *>(window))
            delete window;
    }
}

WindowSettings *TestPreferences::openWindow()
{
    // The window comes from sharedInstance; after one closes, the next call gives a window that
    // reads the settings as they stand then, which opensWithStoredSettings relies on.
    m_window = sharedInstance<WindowSettings>();
    m_window->show();
    // A window that is not exposed only warns; the test goes on and its own checks decide.
    if (!QTest::qWaitForWindowExposed(m_window))
        qWarning("The preferences window was not exposed.");
    return m_window;
}

void TestPreferences::opensWithDefaults()
{
    WindowSettings *w = openWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("Preferences"));
    QCOMPARE(w->size(), QSize(728, 346));
    QCOMPARE(w->TabPanel1->count(), 2);
    QCOMPARE(w->TabPanel1->tabText(0), QStringLiteral("General"));
    QCOMPARE(w->TabPanel1->tabText(1), QStringLiteral("Search URLs"));
    QCOMPARE(w->TabPanel1->currentIndex(), 0);
    // The table mirrors the stored default list entry for entry, and the next lines pin that list
    // to its two rows by name.
    QCOMPARE(rows(w->lbSearchUrls), entries(Config::SearchUrls()));
    QCOMPARE(w->lbSearchUrls->topLevelItemCount(), 2);
    QCOMPARE(w->lbSearchUrls->topLevelItem(0)->text(0), QStringLiteral("Amazon"));
    QCOMPARE(w->lbSearchUrls->topLevelItem(1)->text(0), QStringLiteral("Thalia"));
    // With no row selected at first, Remove, the URL editor button and both fields start disabled,
    // as checked below.
    QVERIFY(w->lbSearchUrls->selectedItems().isEmpty());
    QCOMPARE(w->lbSearchUrls->headerItem()->text(0), QStringLiteral("Name"));
    QCOMPARE(w->lbSearchUrls->headerItem()->text(1), QStringLiteral("URL"));
    QCOMPARE(w->lbSearchUrls->columnWidth(0), 100);
    QCOMPARE(w->cbDoubleclickAction->count(), 2);
    QCOMPARE(w->cbDoubleclickAction->itemText(0), QStringLiteral("Play Track"));
    QCOMPARE(w->cbDoubleclickAction->itemText(1), QStringLiteral("Show ID3 Tags Window"));
    QCOMPARE(w->cbDoubleclickAction->currentIndex(), 0);
    QVERIFY(w->cbSendStats->isChecked());
    QCOMPARE(w->cbSendStats->text(), QStringLiteral("Send anonymous usage stats"));
    QCOMPARE(w->btnEditNarratorPicklist->text(), QStringLiteral("Narrator"));
    QCOMPARE(w->btnEditGenrePicklist->text(), QStringLiteral("Genre"));
    QCOMPARE(w->btnEditPublisherPicklist->text(), QStringLiteral("Publisher"));
    QCOMPARE(w->btnEditAuthorPicklist->text(), QStringLiteral("Author"));
    QCOMPARE(w->lbEditPicklists->text(), QStringLiteral("Edit Picklists"));
    QVERIFY(w->lbEditPicklists->font().bold());
    QCOMPARE(w->lbTrackList->text(), QStringLiteral("Tracklist"));
    QCOMPARE(w->lbDoubleclickAction->text(), QStringLiteral("Doubleclick Action"));
    QCOMPARE(w->lbHelpBetter->text(), QStringLiteral("Help making this app better"));
    QCOMPARE(w->lbDataPrivacy->text(), QStringLiteral("Data Privacy"));
    QCOMPARE(w->Label1->text(), QStringLiteral("Name"));
    QCOMPARE(w->Label2->text(), QStringLiteral("URL"));
    QCOMPARE(w->Label5->text(),
             QStringLiteral(
                 "Hint: URL can contain following placeholders: {author} {title} {album} {genre}"));
    QCOMPARE(w->btnOk->text(), QStringLiteral("OK"));
    QCOMPARE(w->btnCancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(w->btnUrlsAdd->toolTip(), QStringLiteral("Add row"));
    QCOMPARE(w->btnUrlsRemove->toolTip(), QStringLiteral("Remove row"));
    QVERIFY(w->btnUrlsAdd->isEnabled());
    QVERIFY(!w->btnUrlsRemove->isEnabled());
    QVERIFY(!w->btnUrlsPlaceholder->isEnabled());
    QVERIFY(!w->tbUrlsName->isEnabled() && w->tbUrlsName->text().isEmpty());
    QVERIFY(!w->tbUrlsUrl->isEnabled() && w->tbUrlsUrl->text().isEmpty());
    // OK being the default button is what makes Return end the window with OK in
    // returnAndEscapeEndTheWindow.
    QVERIFY(w->btnOk->isDefault());
}

void TestPreferences::opensWithStoredSettings()
{
    // Set in memory only, without Config::Save, so the window is shown reading the settings from
    // memory rather than from a file.
    Config::SetSearchUrls({{"Library", "https://library.example/?q={album}"}});
    Config::SetTrackListDoubleclickAction(1);
    Config::SetSendUsageInfo(false);
    WindowSettings *w = openWindow();
    w->TabPanel1->setCurrentIndex(1);
    // These changes are thrown away by the Cancel below; the reopened window must show none of
    // them.
    w->cbSendStats->setChecked(true);
    click(w->btnCancel);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window, 5000);
    // A new instance reads the settings again and shows the General page first.
    w = openWindow();
    QCOMPARE(w->TabPanel1->currentIndex(), 0);
    QCOMPARE(rows(w->lbSearchUrls), QStringList{"Library=https://library.example/?q={album}"});
    QCOMPARE(w->cbDoubleclickAction->currentIndex(), 1);
    QVERIFY(!w->cbSendStats->isChecked());
}

void TestPreferences::sizeHasLimits()
{
    WindowSettings *w = openWindow();
    QCOMPARE(w->minimumSize(), QSize(728, 346));
    QCOMPARE(w->maximumSize(), QSize(32000, 32000));
    w->resize(500, 200);
    // A resize below the minimum is clamped to it, and the minimum is the design size the window
    // opens with.
    QCOMPARE(w->size(), QSize(728, 346));
}

void TestPreferences::controlsFollowTheirEdges_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("expected");
    // Rows give window-relative rectangles. Wider adds 100 pixels: controls held to both sides
    // grow by 100 (table 627 to 727), those held to the right move by 100 (Add 633 to 733),
    // left-held ones stay, and the OK bar moves by half, 50 (241 to 291). Taller adds 50: the
    // table grows 140 to 190 and the fields under it move down 50 (name field 208 to 258).
    const QSize design(728, 346);
    const QSize wide(828, 346);
    const QSize tall(728, 396);
    const auto row = [](const char *name, const QSize &size, const char *control,
                        const QRect &rect) {
        QTest::newRow(name) << size << QString::fromLatin1(control) << rect;
    };
    row("design: tab panel", design, "TabPanel1", QRect(31, 15, 667, 277));
    row("design: table", design, "lbSearchUrls", QRect(51, 53, 627, 140));
    row("design: url field", design, "tbUrlsUrl", QRect(117, 239, 536, 22));
    row("design: author button", design, "btnEditAuthorPicklist", QRect(468, 93, 120, 20));
    row("design: popup", design, "cbDoubleclickAction", QRect(79, 219, 228, 22));
    row("design: link", design, "lbDataPrivacy", QRect(466, 220, 85, 20));

    row("wider: tab panel", wide, "TabPanel1", QRect(31, 15, 767, 277));
    row("wider: table", wide, "lbSearchUrls", QRect(51, 53, 727, 140));
    row("wider: separator", wide, "Separator1", QRect(51, 127, 727, 25));
    row("wider: url field", wide, "tbUrlsUrl", QRect(117, 239, 636, 22));
    row("wider: hint", wide, "Label5", QRect(125, 263, 653, 20));
    row("wider: add", wide, "btnUrlsAdd", QRect(733, 196, 22, 22));
    row("wider: remove", wide, "btnUrlsRemove", QRect(754, 196, 22, 22));
    row("wider: editor button", wide, "btnUrlsPlaceholder", QRect(754, 239, 22, 22));
    row("wider: name field", wide, "tbUrlsName", QRect(117, 208, 221, 22));
    row("wider: name label", wide, "Label1", QRect(60, 209, 53, 20));
    row("wider: url label", wide, "Label2", QRect(60, 240, 53, 21));
    row("wider: narrator button", wide, "btnEditNarratorPicklist", QRect(72, 93, 120, 20));
    row("wider: check box", wide, "cbSendStats", QRect(426, 196, 259, 20));
    row("wider: vertical separator", wide, "Separator2", QRect(382, 162, 17, 108));
    row("wider: bar", wide, "Rectangle1", QRect(291, 297, 246, 38));
    row("wider: ok", wide, "btnOk", QRect(311, 306, 100, 20));
    row("wider: cancel", wide, "btnCancel", QRect(423, 306, 100, 20));

    row("taller: tab panel", tall, "TabPanel1", QRect(31, 15, 667, 327));
    row("taller: table", tall, "lbSearchUrls", QRect(51, 53, 627, 190));
    row("taller: add", tall, "btnUrlsAdd", QRect(633, 246, 22, 22));
    row("taller: remove", tall, "btnUrlsRemove", QRect(654, 246, 22, 22));
    row("taller: name field", tall, "tbUrlsName", QRect(117, 258, 221, 22));
    row("taller: url field", tall, "tbUrlsUrl", QRect(117, 289, 536, 22));
    row("taller: name label", tall, "Label1", QRect(60, 259, 53, 20));
    row("taller: url label", tall, "Label2", QRect(60, 290, 53, 21));
    row("taller: editor button", tall, "btnUrlsPlaceholder", QRect(654, 289, 22, 22));
    row("taller: hint", tall, "Label5", QRect(125, 313, 553, 20));
    row("taller: bar", tall, "Rectangle1", QRect(241, 347, 246, 38));
    row("taller: ok", tall, "btnOk", QRect(261, 356, 100, 20));
    row("taller: separator", tall, "Separator1", QRect(51, 127, 627, 25));
    row("taller: popup", tall, "cbDoubleclickAction", QRect(79, 219, 228, 22));
    row("taller: genre button", tall, "btnEditGenrePicklist", QRect(204, 93, 120, 20));
}

void TestPreferences::controlsFollowTheirEdges()
{
    QFETCH(QSize, size);
    QFETCH(QString, control);
    QFETCH(QRect, expected);
    WindowSettings *w = openWindow();
    w->resize(size);
    QCOMPARE(w->size(), size);
    // Looks the control up by object name; a name in the data that matches no control fails the
    // QVERIFY below.
    auto *widget = w->findChild<QWidget *>(control);
    QVERIFY(widget);
    QCOMPARE(inWindow(widget, w), expected);
    // Showing the other page moves nothing.
    w->TabPanel1->setCurrentIndex(1);
    QCOMPARE(inWindow(widget, w), expected);
}

void TestPreferences::barStaysCentred_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("left");
    // Each expected left equals (width - 246) / 2 in integer division, 246 being the bar's width:
    // 729 gives 483 / 2 = 241 and 731 gives 485 / 2 = 242.
    QTest::newRow("728") << 728 << 241;
    QTest::newRow("729 truncated") << 729 << 241;
    QTest::newRow("731") << 731 << 242;
    QTest::newRow("1000") << 1000 << 377;
}

void TestPreferences::barStaysCentred()
{
    QFETCH(int, width);
    QFETCH(int, left);
    WindowSettings *w = openWindow();
    // Widening to 900 first moves the bar to (900 - 246) / 2 = 327, so each row shows its position
    // is worked out from the new width, e.g. it must come back to 241 at 728.
    w->resize(900, 346);
    w->resize(width, 346);
    QCOMPARE(w->Rectangle1->geometry(), QRect(left, 297, 246, 38));
}

void TestPreferences::returnAndEscapeEndTheWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("stored");
    QTest::newRow("Return is OK") << int(Qt::Key_Return) << true;
    QTest::newRow("Escape is Cancel") << int(Qt::Key_Escape) << false;
}

void TestPreferences::returnAndEscapeEndTheWindow()
{
    QFETCH(int, key);
    QFETCH(bool, stored);
    WindowSettings *w = openWindow();
    w->cbSendStats->setChecked(false);
    // The key goes to the window itself: Return acts as the default OK button and Escape as
    // Cancel.
    QTest::keyClick(w, Qt::Key(key));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window, 5000);
    QCOMPARE(Config::SendUsageInfo(), !stored);
    // resetSettings removed config.cfg, so the file exists afterwards only when OK wrote it.
    QCOMPARE(QFileInfo::exists(appFile("config.cfg")), stored);
}

void TestPreferences::privacyLinkOpensItsPage()
{
    QList<QUrl> opened;
    // Records every URL handed to the opener instead of opening it; exactly one open is expected
    // from a single click.
    DesktopOpener::setOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    WindowSettings *w = openWindow();
    QTest::mouseClick(w->lbDataPrivacy, Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().scheme(), QStringLiteral("https"));
    QCOMPARE(opened.first().host(), QString::fromLatin1(App::kWebSiteHost));
    QCOMPARE(opened.first().path(), QStringLiteral("/dataprivacy"));
}

void TestPreferences::selectionDrivesFieldsAndButtons_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removable");
    // The first row is never removable, which removeNeverTakesTheFirstRow checks from the other
    // side.
    QTest::newRow("first row") << 0 << "Amazon" << false;
    QTest::newRow("second row") << 1 << "Thalia" << true;
    QTest::newRow("none") << -1 << "" << false;
}

void TestPreferences::selectionDrivesFieldsAndButtons()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(bool, removable);
    WindowSettings *w = openWindow();
    w->TabPanel1->setCurrentIndex(1);
    const QStringList before = rows(w->lbSearchUrls);
    // Select another row first, so that the state is the selection's and not the initial one.
    w->lbSearchUrls->setCurrentItem(w->lbSearchUrls->topLevelItem(row == 1 ? 0 : 1));
    if (row >= 0)
        w->lbSearchUrls->setCurrentItem(w->lbSearchUrls->topLevelItem(row));
    else
        w->lbSearchUrls->clearSelection();
    QCOMPARE(w->tbUrlsName->text(), name);
    // The URL field shows the stored URL of the selected row and is empty with no selection.
    QCOMPARE(w->tbUrlsUrl->text(), row >= 0 ? Config::SearchUrls().at(row).second : QString());
    QCOMPARE(w->tbUrlsName->isEnabled(), row >= 0);
    QCOMPARE(w->tbUrlsUrl->isEnabled(), row >= 0);
    QCOMPARE(w->btnUrlsPlaceholder->isEnabled(), row >= 0);
    QCOMPARE(w->btnUrlsRemove->isEnabled(), removable);
    QVERIFY(w->btnUrlsAdd->isEnabled());
    // Moving the selection changes no row's contents.
    QCOMPARE(rows(w->lbSearchUrls), before);
}

void TestPreferences::typingRenamesRowAndCancelKeepsSetting()
{
    WindowSettings *w = openWindow();
    w->TabPanel1->setCurrentIndex(1);
    w->lbSearchUrls->setCurrentItem(w->lbSearchUrls->topLevelItem(1));
    w->tbUrlsName->selectAll();
    // Each keystroke renames the selected row at once, "Li" and then "Lib", before any OK.
    QTest::keyClicks(w->tbUrlsName, "Li");
    QCOMPARE(w->lbSearchUrls->topLevelItem(1)->text(0), QStringLiteral("Li"));
    QTest::keyClicks(w->tbUrlsName, "b");
    QCOMPARE(w->lbSearchUrls->topLevelItem(1)->text(0), QStringLiteral("Lib"));
    click(w->btnCancel);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window, 5000);
    // Cancel leaves the stored name untouched, and a reopened window shows the stored name again
    // rather than the typed one.
    QCOMPARE(Config::SearchUrls().at(1).first, QStringLiteral("Thalia"));
    w = openWindow();
    QCOMPARE(w->lbSearchUrls->topLevelItem(1)->text(0), QStringLiteral("Thalia"));
}

void TestPreferences::addedRowIsNamedInPlaceAndStored()
{
    WindowSettings *w = openWindow();
    w->TabPanel1->setCurrentIndex(1);
    w->lbSearchUrls->setCurrentItem(w->lbSearchUrls->topLevelItem(0));
    // Add appends an empty row and opens an in-place editor on its name cell, found below as the
    // viewport's QLineEdit, while the selection and fields stay on the first row.
    click(w->btnUrlsAdd);
    QCOMPARE(w->lbSearchUrls->topLevelItemCount(), 3);
    // The selection stays; the fields go on showing the first row.
    QCOMPARE(w->tbUrlsName->text(), QStringLiteral("Amazon"));
    auto *cell = w->lbSearchUrls->viewport()->findChild<QLineEdit *>();
    QVERIFY(cell);
    QTest::keyClicks(cell, "Library");
    QTest::keyClick(cell, Qt::Key_Return);
    // The view takes the edit once the key has been handled.
    QTRY_COMPARE_WITH_TIMEOUT(w->lbSearchUrls->topLevelItem(2)->text(0), QStringLiteral("Library"),
                              5000);
    QVERIFY(m_window);
    // Selecting the new row enables the URL field for it, so the typed URL lands in that row.
    w->lbSearchUrls->setCurrentItem(w->lbSearchUrls->topLevelItem(2));
    QTest::keyClicks(w->tbUrlsUrl, "https://library.example/?q={album}");
    click(w->btnOk);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window, 5000);
    // Reading the file back proves OK wrote the new row to disk, not only to memory.
    Config::Read();
    QCOMPARE(entries(Config::SearchUrls()).last(),
             QStringLiteral("Library=https://library.example/?q={album}"));
    QCOMPARE(Config::SearchUrls().size(), 3);
}

void TestPreferences::emptyAddedRowsMakeOneEntry()
{
    WindowSettings *w = openWindow();
    w->TabPanel1->setCurrentIndex(1);
    // Two empty rows are added; after OK they are stored as a single empty "=" entry, three
    // entries in all rather than four.
    click(w->btnUrlsAdd);
    click(w->btnUrlsAdd);
    click(w->btnOk);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window, 5000);
    Config::Read();
    const QStringList stored = entries(Config::SearchUrls());
    QCOMPARE(stored.size(), 3);
    QVERIFY(stored.at(0).startsWith("Amazon="));
    QVERIFY(stored.at(1).startsWith("Thalia="));
    QCOMPARE(stored.at(2), QStringLiteral("="));
}

void TestPreferences::removeNeverTakesTheFirstRow()
{
    Config::SetSearchUrls({{"A", "a"}, {"B", "b"}, {"C", "c"}});
    WindowSettings *w = openWindow();
    w->TabPanel1->setCurrentIndex(1);
    w->lbSearchUrls->setCurrentItem(w->lbSearchUrls->topLevelItem(1));
    // Removes the second row, B, leaving A and C, and clears the selection as the next checks
    // show.
    click(w->btnUrlsRemove);
    QCOMPARE(rows(w->lbSearchUrls), (QStringList{"A=a", "C=c"}));
    // After the removal no row is selected, and the page shows that state.
    QVERIFY(w->lbSearchUrls->selectedItems().isEmpty());
    QVERIFY(!w->btnUrlsRemove->isEnabled() && !w->tbUrlsName->isEnabled());
    QVERIFY(w->tbUrlsName->text().isEmpty());
    w->lbSearchUrls->setCurrentItem(w->lbSearchUrls->topLevelItem(0));
    QVERIFY(!w->btnUrlsRemove->isEnabled());
    // Even a press on the disabled button removes nothing.
    w->btnUrlsRemove->setEnabled(true);
    click(w->btnUrlsRemove);
    QCOMPARE(rows(w->lbSearchUrls), (QStringList{"A=a", "C=c"}));
}

void TestPreferences::duplicateNamesKeepLowerTemplate()
{
    Config::SetSearchUrls({{"A", "first"}, {"B", "b"}, {"C", "c"}});
    WindowSettings *w = openWindow();
    w->TabPanel1->setCurrentIndex(1);
    w->lbSearchUrls->setCurrentItem(w->lbSearchUrls->topLevelItem(2));
    // Renames the third row to A, the first row's name, with its own URL; after OK the two A rows
    // become one entry at the first's place with the lower row's URL, giving A=lower, B=b.
    w->tbUrlsName->setText(QStringLiteral("A"));
    w->tbUrlsUrl->setText(QStringLiteral("lower"));
    click(w->btnOk);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window, 5000);
    Config::Read();
    QCOMPARE(entries(Config::SearchUrls()), (QStringList{"A=lower", "B=b"}));
}

void TestPreferences::urlEditorButton_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("left with OK") << true;
    QTest::newRow("left with Cancel") << false;
}

void TestPreferences::urlEditorButton()
{
    QFETCH(bool, confirm);
    WindowSettings *w = openWindow();
    w->TabPanel1->setCurrentIndex(1);
    w->lbSearchUrls->setCurrentItem(w->lbSearchUrls->topLevelItem(1));
    const QString before = w->tbUrlsUrl->text();
    const QString edited = QStringLiteral("https://books.example/?a={author}&t={title}");
    QString seen;
    // Registered before the click: with OK the editor's text becomes `edited`, with Cancel it is
    // left as shown.
    answerEditor(&seen, confirm ? std::optional<QString>(edited) : std::nullopt);
    click(w->btnUrlsPlaceholder);
    QVERIFY(!ModalAnswer::pending());
    // The editor is opened with the selected row's current URL.
    QCOMPARE(seen, before);
    const QString expected = confirm ? edited : before;
    // With OK the edited URL lands in both the field and the table row; with Cancel both keep the
    // old URL.
    QCOMPARE(w->tbUrlsUrl->text(), expected);
    QCOMPARE(w->lbSearchUrls->topLevelItem(1)->text(1), expected);
    // The editor is closed either way, so the next edit starts with a fresh one.
    QTRY_COMPARE_WITH_TIMEOUT(existingInstance<WindowEditText>(), nullptr, 5000);
}

void TestPreferences::separatorsRefusedWhenTyped_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("name field") << "name";
    QTest::newRow("url field") << "url";
    QTest::newRow("table cell") << "cell";
}

void TestPreferences::separatorsRefusedWhenTyped()
{
    QFETCH(QString, where);
    WindowSettings *w = openWindow();
    w->TabPanel1->setCurrentIndex(1);
    w->lbSearchUrls->setCurrentItem(w->lbSearchUrls->topLevelItem(1));
    QLineEdit *field = where == "name" ? w->tbUrlsName : w->tbUrlsUrl;
    if (where == "cell") {
        // Opens the in-place editor on the name cell of the second row, then fetches it from the
        // viewport.
        w->lbSearchUrls->editItem(w->lbSearchUrls->topLevelItem(1), 0);
        field = w->lbSearchUrls->viewport()->findChild<QLineEdit *>();
        QVERIFY(field);
    }
    field->clear();
    // The field drops '|' and '^' as they are typed, so "a|b^c" arrives as "abc"; stored templates
    // join each name to its URL with '|' and the entries with '^', as okStoresAndWritesConfig
    // shows.
    QTest::keyClicks(field, "a|b^c");
    QCOMPARE(field->text(), QStringLiteral("abc"));
    if (where == "cell") {
        // The cell's text reaches the row only once the view commits the edit after Return, hence
        // the waiting compare.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(w->lbSearchUrls->topLevelItem(1)->text(0), QStringLiteral("abc"),
                                  5000);
    } else {
        // In the side fields each accepted keystroke reaches the row at once, name into column 0
        // and URL into column 1.
        QCOMPARE(w->lbSearchUrls->topLevelItem(1)->text(where == "name" ? 0 : 1),
                 QStringLiteral("abc"));
    }
}

void TestPreferences::separatorsRefusedWhenPasted_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("pasted");
    QTest::newRow("bar in name") << "name"
                                 << "x|y";
    QTest::newRow("caret in name") << "name"
                                   << "x^y";
    QTest::newRow("bar in url") << "url"
                                << "https://a.example/?q=x|y";
    QTest::newRow("caret in url") << "url"
                                  << "https://a.example/?q=^";
}

void TestPreferences::separatorsRefusedWhenPasted()
{
    QFETCH(QString, where);
    QFETCH(QString, pasted);
    WindowSettings *w = openWindow();
    w->TabPanel1->setCurrentIndex(1);
    w->lbSearchUrls->setCurrentItem(w->lbSearchUrls->topLevelItem(0));
    QLineEdit *field = where == "name" ? w->tbUrlsName : w->tbUrlsUrl;
    const int column = where == "name" ? 0 : 1;
    // Kept to show a paste holding a separator is refused whole: the text stays as it was, unlike
    // typing, which drops only the separator characters.
    const QString before = field->text();
    QGuiApplication::clipboard()->setText(pasted);
    field->setFocus();
    // Selecting all makes a paste replace the whole text, so "fits" becomes the field's and the
    // row's entire value.
    field->selectAll();
    field->paste();
    QCOMPARE(field->text(), before);
    QCOMPARE(w->lbSearchUrls->topLevelItem(0)->text(column), before);
    // A fitting paste goes in.
    QGuiApplication::clipboard()->setText(QStringLiteral("fits"));
    field->selectAll();
    field->paste();
    QCOMPARE(w->lbSearchUrls->topLevelItem(0)->text(column), QStringLiteral("fits"));
}

void TestPreferences::separatorRefusedFromUrlEditor()
{
    WindowSettings *w = openWindow();
    w->TabPanel1->setCurrentIndex(1);
    w->lbSearchUrls->setCurrentItem(w->lbSearchUrls->topLevelItem(0));
    const QString before = w->tbUrlsUrl->text();
    // Both answers are registered before the click: the editor returns a URL holding '|', and the
    // message box that follows is answered with OK and its text kept.
    answerEditor(nullptr, QStringLiteral("https://a.example/?q={album}|x"));
    QString message;
    answerMessage(&message);
    click(w->btnUrlsPlaceholder);
    QVERIFY(!ModalAnswer::pending());
    QVERIFY2(message.contains(QLatin1Char('|')), qPrintable(message));
    // The refused URL reaches neither the field nor the table row.
    QCOMPARE(w->tbUrlsUrl->text(), before);
    QCOMPARE(w->lbSearchUrls->topLevelItem(0)->text(1), before);
}

void TestPreferences::separatorInRowKeepsWindowOpenAtOk()
{
    WindowSettings *w = openWindow();
    w->TabPanel1->setCurrentIndex(1);
    // Unchecked here to show that a refused OK stores no setting at all, not only not the bad row.
    w->cbSendStats->setChecked(false);
    // Only the program itself could put one there; OK checks every row all the same.
    w->lbSearchUrls->topLevelItem(1)->setText(1, QStringLiteral("https://a.example/^b"));
    QString message;
    answerMessage(&message);
    click(w->btnOk);
    QVERIFY(!ModalAnswer::pending());
    // Rows are counted from 1 in the message, so the second row is "Row 2".
    QVERIFY2(message.contains(QLatin1String("Row 2")), qPrintable(message));
    QVERIFY(m_window && m_window->isVisible());
    QVERIFY(Config::SendUsageInfo());
    QCOMPARE(Config::SearchUrls().at(1).first, QStringLiteral("Thalia"));
    // Nothing was stored in memory or written to disk while the window stayed open.
    QVERIFY(!QFileInfo::exists(appFile("config.cfg")));
    // Mended, the row is stored.
    w->lbSearchUrls->topLevelItem(1)->setText(1, QStringLiteral("https://a.example/b"));
    click(w->btnOk);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window, 5000);
    Config::Read();
    QCOMPARE(Config::SearchUrls().at(1).second, QStringLiteral("https://a.example/b"));
    QVERIFY(!Config::SendUsageInfo());
}

void TestPreferences::rowsAreStriped_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("stripe");
    QTest::newRow("light") << false << QColor(0xF3F4F5);
    QTest::newRow("dark") << true << QColor(0x333333);
}

void TestPreferences::rowsAreStriped()
{
    QFETCH(bool, dark);
    QFETCH(QColor, stripe);
    Colors::SetDarkModeOverride(dark);
    // Five rows, so the stripe has to alternate over several rows: rows 0, 2 and 4 take the stripe
    // colour and rows 1 and 3 the base colour.
    Config::SetSearchUrls({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}, {"E", ""}});
    WindowSettings *w = openWindow();
    w->TabPanel1->setCurrentIndex(1);
    QCOMPARE(SearchUrlDelegate::stripeColor(), stripe);
    const QImage picture = w->lbSearchUrls->viewport()->grab().toImage();
    const QColor base = w->lbSearchUrls->palette().color(QPalette::Base);
    for (int row = 0; row < 5; ++row) {
        const QRect cell = w->lbSearchUrls->visualItemRect(w->lbSearchUrls->topLevelItem(row));
        // Probes 10 pixels inside the row's right edge at its mid-height, away from text drawn
        // from the left.
        const QPoint probe(cell.right() - 10, cell.center().y());
        const QColor expected = row % 2 == 0 ? stripe : base;
        QCOMPARE(picture.pixelColor(probe).rgb(), expected.rgb());
    }
}

void TestPreferences::cancelKeepsEverySetting()
{
    Config::SetTrackListDoubleclickAction(1);
    // Writes config.cfg first, so the byte comparison at the end checks a real file that Cancel
    // must leave untouched.
    Config::Save();
    const QByteArray saved = readBytes(appFile("config.cfg"));
    const QStringList urls = entries(Config::SearchUrls());
    WindowSettings *w = openWindow();
    w->cbDoubleclickAction->setCurrentIndex(0);
    // setCurrentIndex alone does not emit activated, which Qt sends for user picks, so it is
    // emitted by hand as a pick would.
    emit w->cbDoubleclickAction->activated(0);
    w->cbSendStats->setChecked(false);
    w->lbSearchUrls->setCurrentItem(w->lbSearchUrls->topLevelItem(0));
    w->tbUrlsName->setText(QStringLiteral("Changed"));
    click(w->btnUrlsAdd);
    click(w->btnCancel);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window, 5000);
    QCOMPARE(Config::TrackListDoubleclickAction(), 1);
    QVERIFY(Config::SendUsageInfo());
    QCOMPARE(entries(Config::SearchUrls()), urls);
    QCOMPARE(readBytes(appFile("config.cfg")), saved);
}

void TestPreferences::okStoresAndWritesConfig()
{
    QVERIFY(!QFileInfo::exists(appFile("config.cfg")));
    WindowSettings *w = openWindow();
    // Clicks the check box 10 pixels down, on its indicator, which toggles it, as the next check
    // confirms.
    QTest::mouseClick(w->cbSendStats, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    QVERIFY(!w->cbSendStats->isChecked());
    click(w->btnOk);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window, 5000);
    QVERIFY(QFileInfo::exists(appFile("config.cfg")));
    // What the file holds, not what memory holds.
    resetSettings();
    QVERIFY(Config::SendUsageInfo());
    QVERIFY(!QFileInfo::exists(appFile("config.cfg")));
    w = openWindow();
    QTest::mouseClick(w->cbSendStats, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    click(w->btnOk);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window, 5000);
    // Set to true in memory first, so only the value read from the file can make it false again.
    Config::SetSendUsageInfo(true);
    Config::Read();
    QVERIFY(!Config::SendUsageInfo());
    // The default templates are stored as the setting, byte for byte.
    QCOMPARE(QString::fromUtf8(readBytes(appFile("config.cfg")))
                 .split('\n')
                 .filter("SearchUrls=")
                 .value(0)
                 .mid(11),
             QString::fromLatin1(
                 QByteArray("Amazon|https://www.amazon.de/gp/search?index=books&field-author={"
                            "author}&field-title={album}^Thalia|https://www.thalia.de/"
                            "suche?filterPATHROOT=c3677&sq={author}+{album}")
                     .toHex()));
}

void TestPreferences::doubleclickActionStoredAndRead_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("picked");
    QTest::addColumn<int>("expected");
    // Values 5 and -2 fit neither popup entry: the popup shows entry 0, yet OK without a pick
    // keeps the stored number; only a real pick replaces it, as with 7. A missing value gives 0.
    QTest::newRow("1 kept") << QByteArray("1") << 1 << -1 << 1;
    QTest::newRow("0 picked as 1") << QByteArray("0") << 0 << 1 << 1;
    QTest::newRow("1 picked as 0") << QByteArray("1") << 1 << 0 << 0;
    QTest::newRow("absent") << QByteArray() << 0 << -1 << 0;
    QTest::newRow("5 kept when not picked") << QByteArray("5") << 0 << -1 << 5;
    QTest::newRow("-2 kept when not picked") << QByteArray("-2") << 0 << -1 << -2;
    QTest::newRow("7 replaced by the pick") << QByteArray("7") << 0 << 0 << 0;
}

void TestPreferences::doubleclickActionStoredAndRead()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, shown);
    QFETCH(int, picked);
    QFETCH(int, expected);
    if (!stored.isEmpty()) {
        // As a hand edit would leave it.
        QVERIFY(writeBytes(appFile("config.cfg"),
                           "TrackListDoubleclickAction=" + stored.toHex() + "\n"));
        Config::Read();
    }
    WindowSettings *w = openWindow();
    QCOMPARE(w->cbDoubleclickAction->currentIndex(), shown);
    // A pick of -1 means the popup is left alone.
    if (picked >= 0) {
        w->cbDoubleclickAction->setFocus();
        // Opens the list and picks an item with the keyboard.
        w->cbDoubleclickAction->showPopup();
        auto *view = w->cbDoubleclickAction->view();
        QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 5000);
        // Picks with the keyboard through the open list, so the popup reports the choice as a user
        // pick.
        view->setCurrentIndex(view->model()->index(picked, 0));
        QTest::keyClick(view->viewport(), Qt::Key_Return);
        QCOMPARE(w->cbDoubleclickAction->currentIndex(), picked);
    }
    click(w->btnOk);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window, 5000);
    Config::Read();
    QCOMPARE(Config::TrackListDoubleclickAction(), expected);
}

void TestPreferences::picklistEditedWhole_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("edited");
    // Blank lines, duplicates, padding spaces and an accented name: the file must receive the text
    // exactly as typed, neither sorted, trimmed nor deduplicated.
    const QString messy = QStringLiteral("Zoe\n\nAnna\nAnna\n  Bo  \nÉmile\n");
    QTest::newRow("author") << "btnEditAuthorPicklist"
                            << "artists.dat" << QByteArray("Old\n") << messy;
    QTest::newRow("narrator missing") << "btnEditNarratorPicklist"
                                      << "narrators.dat" << QByteArray() << messy;
    QTest::newRow("publisher emptied") << "btnEditPublisherPicklist"
                                       << "publishers.dat" << QByteArray("P1\nP2") << QString();
    QTest::newRow("genre") << "btnEditGenrePicklist"
                           << "genres.dat" << QByteArray("G\n")
                           << QStringLiteral("Krimi\nKrimi\n\n");
    QTest::newRow("author missing, nothing typed") << "btnEditAuthorPicklist"
                                                   << "artists.dat" << QByteArray() << QString();
    // A single 12000-character line followed by an added one; the editor still has to receive the
    // whole file.
    QTest::newRow("narrator longer than the typing limit")
        << "btnEditNarratorPicklist"
        << "narrators.dat" << QByteArray(12000, 'n') + '\n'
        << QString(12000, QLatin1Char('n')) + "\nadded\n";
}

void TestPreferences::picklistEditedWhole()
{
    QFETCH(QString, button);
    QFETCH(QString, file);
    QFETCH(QByteArray, before);
    QFETCH(QString, edited);
    // An empty `before` leaves the file missing, and the editor then opens on an empty text.
    if (!before.isEmpty())
        QVERIFY(writeBytes(appFile(file), before));
    WindowSettings *w = openWindow();
    QString seen;
    answerEditor(&seen, edited);
    click(w->findChild<QPushButton *>(button));
    QVERIFY(!ModalAnswer::pending());
    // The editor was given the whole file, however long.
    QCOMPARE(seen, QString::fromUtf8(before));
    // The file is written as soon as the editor's OK returns, before the preferences window itself
    // is closed.
    QCOMPARE(readBytes(appFile(file)), edited.toUtf8());
    QTRY_COMPARE_WITH_TIMEOUT(existingInstance<WindowEditText>(), nullptr, 5000);
    // The file stands, whichever button closes the window.
    click(w->btnCancel);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window, 5000);
    QCOMPARE(readBytes(appFile(file)), edited.toUtf8());
}

void TestPreferences::picklistEditCancelledWritesNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("author missing") << "btnEditAuthorPicklist"
                                    << "artists.dat" << QByteArray();
    QTest::newRow("narrator missing") << "btnEditNarratorPicklist"
                                      << "narrators.dat" << QByteArray();
    QTest::newRow("publisher missing") << "btnEditPublisherPicklist"
                                       << "publishers.dat" << QByteArray();
    // Bytes with "\r\n" and no final newline, so the check shows Cancel leaves the file byte for
    // byte, line ends included.
    QTest::newRow("publisher kept") << "btnEditPublisherPicklist"
                                    << "publishers.dat" << QByteArray("Keep\r\nMe");
    QTest::newRow("genre kept") << "btnEditGenrePicklist"
                                << "genres.dat" << QByteArray("G");
}

void TestPreferences::picklistEditCancelledWritesNothing()
{
    QFETCH(QString, button);
    QFETCH(QString, file);
    QFETCH(QByteArray, before);
    if (!before.isEmpty())
        QVERIFY(writeBytes(appFile(file), before));
    WindowSettings *w = openWindow();
    // The editor's text is changed before Cancel, so a Cancel that still wrote it would show in
    // the file.
    ModalAnswer::whenShown([](QWidget *dialog) {
        auto *editor = qobject_cast<WindowEditText *>(dialog);
        QVERIFY(editor);
        editor->TextArea1->setPlainText(QStringLiteral("not wanted"));
        click(editor->btnCancel);
    });
    click(w->findChild<QPushButton *>(button));
    QVERIFY(!ModalAnswer::pending());
    // A missing file must stay missing: Cancel may not even create it empty.
    if (before.isEmpty())
        QVERIFY(!QFileInfo::exists(appFile(file)));
    else
        QCOMPARE(readBytes(appFile(file)), before);
}

void TestPreferences::genrePicklistStartsWithDefaults()
{
    QVERIFY(!QFileInfo::exists(appFile("genres.dat")));
    WindowSettings *w = openWindow();
    QString seen;
    answerEditor(&seen, std::nullopt);
    click(w->btnEditGenrePicklist);
    QVERIFY(!ModalAnswer::pending());
    // With genres.dat missing, the editor opens on the default genres, and the file holds them
    // even though the editor was left with Cancel.
    QCOMPARE(seen, Config::kTextDefaultGenre());
    QCOMPARE(readBytes(appFile("genres.dat")), Config::kTextDefaultGenre().toUtf8());
    // Emptied, it stays empty: the defaults come only for a missing file.
    answerEditor(nullptr, QString());
    click(w->btnEditGenrePicklist);
    // Emptied with OK, the file is written empty, and the next opening shows an empty list rather
    // than the defaults.
    QCOMPARE(readBytes(appFile("genres.dat")), QByteArray());
    answerEditor(&seen, std::nullopt);
    click(w->btnEditGenrePicklist);
    QCOMPARE(seen, QString());
}

void TestPreferences::picklistFailuresAreShown()
{
    WindowSettings *w = openWindow();
    // A file that cannot be read: a folder in its place.
    QVERIFY(QDir().mkpath(appFile("publishers.dat")));
    QString message;
    answerMessage(&message);
    click(w->btnEditPublisherPicklist);
    QVERIFY(!ModalAnswer::pending());
    QVERIFY2(message.contains("publishers.dat"), qPrintable(message));
    QCOMPARE(existingInstance<WindowEditText>(), nullptr);

    // A file that cannot be written: its link leads into a folder that does not exist.
    const QString nowhere = QDir(Config::AppFolder()).filePath("missing/artists.dat");
    // QFile::link takes the target first: artists.dat becomes a link to a path inside a folder
    // that does not exist.
    QVERIFY(QFile::link(nowhere, appFile("artists.dat")));
    answerEditor(nullptr, QStringLiteral("Anna\n"));
    message.clear();
    answerMessage(&message);
    click(w->btnEditAuthorPicklist);
    QVERIFY(!ModalAnswer::pending());
    QVERIFY2(message.contains("artists.dat"), qPrintable(message));
    // The failed write leaves nothing at the link's target, and the preferences window stays open.
    QVERIFY(!QFileInfo::exists(nowhere));
    QVERIFY(m_window && m_window->isVisible());
}

// A picklist whose links go round in a loop is no missing list: the user is told it could not be
// read, no editor opens on an empty list, and the links stay as they were.
void TestPreferences::picklistLinkLoopIsNotEdited()
{
    const QString other = appFile("loop");
    // Two links pointing at each other, narrators.dat to "loop" and back.
    QVERIFY(QFile::link(appFile("narrators.dat"), other));
    QVERIFY(QFile::link(other, appFile("narrators.dat")));
    WindowSettings *w = openWindow();
    QString message;
    answerMessage(&message);
    click(w->btnEditNarratorPicklist);
    QVERIFY(!ModalAnswer::pending());
    // The message names the file and carries the system's text for a loop of links.
    QVERIFY2(message.contains("narrators.dat") && message.contains(qt_error_string(ELOOP)),
             qPrintable(message));
    QCOMPARE(existingInstance<WindowEditText>(), nullptr);
    QCOMPARE(QFileInfo(appFile("narrators.dat")).symLinkTarget(), other);
    QCOMPARE(QFileInfo(other).symLinkTarget(), appFile("narrators.dat"));
}

// A list that would be written past the size that is read back is refused with the reason, and
// the file stays as it was: it is offered and edited again, whole.
void TestPreferences::picklistPastTheBoundIsNotWritten()
{
    // Long lines, few of them: the editor lays out every one.
    QByteArray old;
    // Each line is 999 letters plus a newline, 1000 bytes, added until the size is at least the
    // limit less 2000, so it stops between the limit less 2000 and the limit less 1000. The 'z'
    // line then fills the rest, limit minus 2 minus the current size, before its newline, giving
    // exactly the limit less 1, as the next check confirms.
    for (int name = 0; old.size() < FileOps::kLargestSettingsFile - 2000; ++name)
        old += QByteArray(999, char('a' + name % 26)) + '\n';
    old += QByteArray(FileOps::kLargestSettingsFile - 2 - old.size(), 'z') + '\n';
    QCOMPARE(old.size(), FileOps::kLargestSettingsFile - 1);
    QVERIFY(writeBytes(appFile("artists.dat"), old));
    WindowSettings *w = openWindow();
    QString seen;
    // Appending "Neuer Autor\n", 12 bytes, takes the edited list past the limit.
    answerEditor(&seen, QString::fromLatin1(old) + QStringLiteral("Neuer Autor\n"));
    QString message;
    answerMessage(&message);
    click(w->btnEditAuthorPicklist);
    QVERIFY(!ModalAnswer::pending());
    // The editor received every byte of the file, just under the limit.
    QCOMPARE(seen.size(), old.size());
    QVERIFY2(message.contains("artists.dat") && message.contains("File too large"),
             qPrintable(message));
    // The refused write leaves the file exactly as it was, and the preferences window stays open.
    QCOMPARE(readBytes(appFile("artists.dat")), old);
    QVERIFY(m_window && m_window->isVisible());

    // Opened again, the editor has the file as it was.
    seen.clear();
    answerEditor(&seen, std::nullopt);
    click(w->btnEditAuthorPicklist);
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(seen, QString::fromLatin1(old));
}

// The genres' editor opens on "genres.dat", made with the default genres when it is missing. Where
// it cannot be made (a full disk), the user is told so, as for any picklist that could not be
// saved, and no editor opens on a list that is not there.
void TestPreferences::genresThatCannotBeMadeAreShown()
{
    QVERIFY(!QFileInfo::exists(appFile("genres.dat")));
    WindowSettings *w = openWindow();
    QString message;
    answerMessage(&message);
    {
        // While `full` exists, writing genres.dat fails, with the text of EFBIG as the message
        // check shows; the object is scoped to the click alone.
        const FileSizeLimit full(8);
        QVERIFY(full.ok());
        click(w->btnEditGenrePicklist);
    }
    QVERIFY(!ModalAnswer::pending());
    QVERIFY2(message.contains("genres.dat"), qPrintable(message));
    QVERIFY2(message.contains(qt_error_string(EFBIG)), qPrintable(message));
    QCOMPARE(existingInstance<WindowEditText>(), nullptr);
    // A failed making of the defaults leaves no partial genres.dat behind.
    QVERIFY(!QFileInfo::exists(appFile("genres.dat")));
    QVERIFY(m_window && m_window->isVisible());
}

void TestPreferences::failedSaveKeepsWindowOpen()
{
    // "config.cfg" cannot be replaced while a folder stands in its place.
    QVERIFY(QDir().mkpath(appFile("config.cfg")));
    WindowSettings *w = openWindow();
    w->cbSendStats->setChecked(false);
    QString message;
    answerMessage(&message);
    click(w->btnOk);
    QVERIFY(!ModalAnswer::pending());
    QVERIFY2(message.contains("config.cfg"), qPrintable(message));
    QVERIFY(m_window && m_window->isVisible());
    // ReturnOk stays false after the failed OK, and the window keeps its unsaved changes.
    QVERIFY(!w->ReturnOk);
    QVERIFY(QFileInfo(appFile("config.cfg")).isDir());
    // Once the file can be written, OK saves what was waiting.
    QVERIFY(QDir(appFile("config.cfg")).removeRecursively());
    // The same window's second OK writes the unchecked box it held all along, as the read below
    // proves.
    click(w->btnOk);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window, 5000);
    Config::SetSendUsageInfo(true);
    Config::Read();
    QVERIFY(!Config::SendUsageInfo());
}

void TestPreferences::mainWindowFollowsAfterClosing_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("after OK") << true;
    QTest::newRow("after Cancel") << false;
}

void TestPreferences::mainWindowFollowsAfterClosing()
{
    QFETCH(bool, ok);
    App::instance()->ShowIntro = false;
    auto *main = new OfflineWindowMain();
    main->openWindow();
    auto *narrator = main->findChild<PicklistComboBox *>("tbNarrator");
    QVERIFY(narrator);
    // narrators.dat is missing after resetSettings, so the field starts with no entries.
    QCOMPARE(narrator->count(), 0);
    // This answer is for the settings window itself, run modally by the main window's action;
    // inside it a nested answer is registered for the narrator editor before its button is
    // clicked.
    ModalAnswer::whenShown([ok](QWidget *dialog) {
        auto *w = qobject_cast<WindowSettings *>(dialog);
        QVERIFY(w);
        w->TabPanel1->setCurrentIndex(1);
        w->lbSearchUrls->setCurrentItem(w->lbSearchUrls->topLevelItem(0));
        w->tbUrlsName->setText(QStringLiteral("Library"));
        answerEditor(nullptr, QStringLiteral("Kim\nAl\n"));
        click(w->btnEditNarratorPicklist);
        // The narrator file is written by its editor either way; only the renamed search row
        // depends on the button.
        click(ok ? w->btnOk : w->btnCancel);
    });
    // The call returns only after the handler above has closed the settings window.
    QVERIFY(main->_FileSettings_Action());
    QVERIFY(!ModalAnswer::pending());
    // The picklist file was written by the editor's OK, whichever button then closed the
    // preferences.
    QCOMPARE(readBytes(appFile("narrators.dat")), QByteArray("Kim\nAl\n"));
    // The picklist field offers the edited file's entries after either button.
    QStringList offered;
    for (int i = 0; i < narrator->count(); ++i)
        offered << narrator->itemText(i);
    QVERIFY2(offered.contains("Kim") && offered.contains("Al"), qPrintable(offered.join(',')));
    auto *toolbar = main->findChild<ToolbarMain *>();
    QVERIFY(toolbar);
    QMenu *menu = toolbar->DropDownMenu(toolbar->Item(QStringLiteral("tbSearch")));
    QVERIFY(menu);
    // The search menu's first action shows the renamed row after OK and the stored first name
    // after Cancel, so the main window rebuilds that menu from the stored settings once the window
    // closes.
    QCOMPARE(menu->actions().at(0)->text(),
             ok ? QStringLiteral("Library") : QStringLiteral("Amazon"));
    // Deleted here; cleanup would also delete it, but only after this test's checks have run.
    delete main;
}

CORVELLA_TEST_MAIN_WITH_APP(TestPreferences)

#include "tst_preferences.moc"

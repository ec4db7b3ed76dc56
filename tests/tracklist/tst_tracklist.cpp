/*
 * Qt Test suite that drives an OfflineWindowMain through its track list: each test writes
 * synthetic MP3 books into a fresh temporary folder, then opens, drops, reloads, edits, sorts,
 * plays or closes, and checks rows, status text, load errors, selection, menus and toolbar state.
 * init installs a sound opener that hands out FakeSound objects and a desktop opener that records
 * URLs, then builds and shows the window; cleanup closes the shared viewers, destroys the window
 * and clears every opener, so no state carries over between tests or data rows. Modal dialogs are
 * answered by callbacks queued with ModalAnswer before the call that shows them, and
 * WindowMainTestAccess reads and sets the window's private state.
 */
#include "app/toolbarmain.h"
#include "app/windowmain.h"
#include "foundation/colors.h"
#include "foundation/config.h"
#include "foundation/desktopopener.h"
#include "foundation/filetypes.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringresources.h"
#include "model/audiofile.h"
#include "model/picturecache.h"
#include "model/taglib.h"
#include "support/containers.h"
#include "support/modalanswer.h"
#include "support/mp3synth.h"
#include "support/offlinewindowmain.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "support/windowmaintestaccess.h"
#include "tracklist/folderscan.h"
#include "tracklist/sound.h"
#include "tracklist/soundplayer.h"
#include "tracklist/splitcommand.h"
#include "tracklist/trackrow.h"
#include "tracklist/windowaskloadfolders.h"
#include "viewers/windowcoverimage.h"
#include "viewers/windowtags.h"
#include "widgets/buttontextfield.h"
#include "widgets/controlextensions.h"
#include "widgets/dropherepanel.h"
#include "widgets/footercontrol.h"
#include "widgets/imagecontrol.h"
#include "widgets/listbox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QtTest>

#include <memory>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using TestHelpers::readFile;
using TestHelpers::writeBytes;

using Access = WindowMainTestAccess;

namespace {

// Sound that makes no noise: Play and Stop only flip a flag, so tests read playback state directly
// and end a track by setting playing to false before the window's next tick.
class FakeSound : public Sound
{
public:
    explicit FakeSound(const QString &file)
        : path(file)
    {
    }
    void Play() override
    {
        playing = true;
        ++plays;
    }
    void Stop() override { playing = false; }
    bool isPlaying() const override { return playing; }

    // The file the opener was asked to play; tests compare it with the path of the row that should
    // be playing.
    QString path;
    // Set by Play and Stop; tests also clear it by hand to make the window's timer see the track
    // as finished.
    bool playing = false;
    int plays = 0;
};

// One track for makeBook: the file name inside the book folder, the track-number tag, the audio
// length in seconds and optional embedded front-cover bytes, where empty bytes mean no picture.
struct TrackFixture
{
    TrackFixture(const char *fileName, unsigned number, double length = 1.0,
                 const QByteArray &picture = {})
        : name(QString::fromUtf8(fileName))
        , track(number)
        , seconds(length)
        , cover(picture)
    {
    }
    // Lets data-driven tests build names with QString::arg; it takes no cover, so such tracks
    // never carry a picture.
    TrackFixture(const QString &fileName, unsigned number, double length = 1.0)
        : TrackFixture(fileName.toUtf8().constData(), number, length)
    {
    }

    QString name;
    unsigned track = 0;
    double seconds = 1.0;
    QByteArray cover;
};

// completeBaseName drops only the last suffix, so "b.MP3" gives "b" and "01 Vorwort.mp3" gives "01
// Vorwort"; this is why the title column can be compared with bare file names.
QString titleOf(const QString &fileName)
{
    return QFileInfo(fileName).completeBaseName();
}

// Writes a 32 kbps MP3 whose title tag comes from its file name and whose artist, album, genre,
// year and narrator (TPE3) texts are fixed, so every test can expect the same cells; returns false
// if the folder or the file cannot be written.
bool makeMp3(const QString &path, unsigned track, double seconds = 1.0,
             const QByteArray &cover = {})
{
    Mp3Synth::Tags tags;
    tags.title = titleOf(path);
    tags.artist = QStringLiteral("Jane Doe");
    tags.album = QStringLiteral("Das Buch");
    tags.genre = QStringLiteral("Audiobook");
    tags.year = 2021;
    tags.track = track;
    tags.textFrames.insert("TPE3", QStringLiteral("John Roe"));
    tags.frontCover = cover;
    Mp3Synth::Options options;
    options.bitRateKbps = 32;
    options.seconds = seconds;
    options.id3v2 = tags;
    // The && short-circuits, so no file is written when the parent folder cannot be created.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && Mp3Synth::writeFile(path, options);
}

// The texts of one column, from the first row to the last.
QStringList column(ListBox *list, int index)
{
    // Row order is the list's current, sorted order, which is what the tests compare.
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts << list->topLevelItem(row)->text(index);
    return texts;
}

QStringList titles(ListBox *list)
{
    // Column 2 holds the title, as the headings in columnsAndStartState fix.
    return column(list, 2);
}

std::shared_ptr<AudioFile> trackAt(ListBox *list, int row)
{
    // Tests compare this pointer with SelectedAudioFile and change its fields before calling
    // UpdateRow.
    return TrackRow::trackOf(list->topLevelItem(row));
}

// Drops the items on a control as a file manager would.
void dropOn(QWidget *target, const QList<QUrl> &items)
{
    // Enter and move come before the drop so the target receives the same sequence as a real drag
    // and can accept or reject it before the drop arrives; all three are delivered synchronously
    // at the control's centre.
    QMimeData data;
    data.setUrls(items);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// Order matters: a drop handles its items one after the other, and a rejected first item stops it.
QList<QUrl> urls(const QStringList &paths)
{
    QList<QUrl> items;
    for (const QString &path : paths)
        items << QUrl::fromLocalFile(path);
    return items;
}

// Queues a click on the given button of the next modal QMessageBox and stores its text when asked;
// it must be queued before the call that shows the box. QVERIFY here returns from the callback
// only, not from the test.
void answerQuestion(QMessageBox::StandardButton button, QString *asked = nullptr)
{
    ModalAnswer::whenShown([button, asked](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        if (asked)
            *asked = box->text();
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    });
}

// How the sub-folder question is answered.
enum class Answer { Return, SubFolders, Escape, CloseBox };

// Queues an answer for the next sub-folder question and can record its window title. Return takes
// the default button, Current Only; Escape and the close box both end in Cancel, as
// askDialogAnswers expects.
void answerSubFolderQuestion(Answer answer, QString *title = nullptr)
{
    ModalAnswer::whenShown([answer, title](QWidget *dialog) {
        auto *ask = qobject_cast<WindowAskLoadFolders *>(dialog);
        QVERIFY(ask);
        if (title)
            *title = ask->windowTitle();
        switch (answer) {
        case Answer::Return:
            QTest::keyClick(ask, Qt::Key_Return);
            break;
        case Answer::SubFolders:
            QTest::mouseClick(ask->btnSubFolder, Qt::LeftButton);
            break;
        case Answer::Escape:
            QTest::keyClick(ask, Qt::Key_Escape);
            break;
        case Answer::CloseBox:
            // Closes the dialog as the title bar's close box would, with no key.
            ask->close();
            break;
        }
    });
}

// Opens the list's context menu over the selected row and chooses the item of that name (none:
// closes the menu). Returns the items the menu showed, separators as "-"; empty when it showed
// none.
QStringList chooseFromContextMenu(ListBox *list, const QString &name)
{
    // A context menu runs its own event loop inside sendEvent, so the choice is made by a 5 ms
    // timer that fires inside that loop; it stops at the first active popup so each call acts on
    // one menu. When no menu opens, the timer runs until it is destroyed on return and the list
    // stays empty.
    QStringList shown;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            // A separator's text would show in the menu.
            shown << (action->isSeparator() ? QStringLiteral("-") + action->text()
                                            : action->objectName() + "=" + action->text());
            // An empty name matches nothing, so the menu is only read and then closed.
            if (!name.isEmpty() && action->objectName() == name)
                chosen = action;
        }
        if (chosen) {
            menu->setActiveAction(chosen);
            // Return triggers the active action, as a user choosing by keyboard would.
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    poll.start();
    // A point near the top-left of the viewport; the menu acts on the selected row, not on the row
    // under this point.
    const QPoint at(40, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    return shown;
}

void clickRow(ListBox *list, int row)
{
    // Rows are wider than the view: click near their left end.
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(60, rect.center().y()));
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies rows for the slot of the same
// name, which runs once per row. The members hold what init creates and what the fake openers
// record.
class TestTrackList : public QObject
{
    Q_OBJECT

private:
    // Built in init and reset in cleanup; closeWaitsForTheRunningMethod releases it instead,
    // because that window deletes itself once closed.
    std::unique_ptr<OfflineWindowMain> window;
    // Fresh per test; every book path goes through path(), so no two tests share files.
    std::unique_ptr<QTemporaryDir> temp;
    // Every FakeSound the opener handed out, oldest first; sounds.last() is the latest start.
    QList<std::shared_ptr<FakeSound>> sounds;
    // While true, the opener returns null and passes soundFailReason back, so a start fails as a
    // real player's would.
    bool soundFails = false;
    QString soundFailReason;
    // URLs given to the desktop opener; browserRefuses makes it report failure.
    QList<QUrl> opened;
    bool browserRefuses = false;

    QString path(const QString &relative) const { return temp->filePath(relative); }
    ListBox *list() const { return Access::list(*window); }
    FooterControl *footer() const { return Access::footer(*window); }

    // A folder of tracks, each with the tags of makeMp3.
    bool makeBook(const QString &folder, const QList<TrackFixture> &tracks)
    {
        // Stops at the first track that cannot be written; the final mkpath also yields an empty
        // book folder when the list is empty.
        for (const TrackFixture &fixture : tracks) {
            if (!makeMp3(path(folder + "/" + fixture.name), fixture.track, fixture.seconds,
                         fixture.cover))
                return false;
        }
        return QDir().mkpath(path(folder));
    }

    // Assertions right after this call rely on OpenFolder having finished the load when it
    // returns.
    void openFolder(const QString &folder) { window->OpenFolder(path(folder), false); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void columnsAndStartState();
    void loadsFolderSortedByTrack();
    void booksTotalsAndDigits_data();
    void booksTotalsAndDigits();
    void openingAFileSelectsIt();
    void failedFilesAreReported();
    void entriesThatAreNoTracksAreReported_data();
    void entriesThatAreNoTracksAreReported();
    void containersAreNoTracks_data();
    void containersAreNoTracks();
    void nearMissesAreTracks_data();
    void nearMissesAreTracks();
    void everyRefusalCanBeRead();
    void progressPerEntry();
    void cancelStopsAfterTheKthFile_data();
    void cancelStopsAfterTheKthFile();
    void subFolderQuestion_data();
    void subFolderQuestion();
    void linkLoopIsReadOnce();
    void listedFilesAreNotAddedTwice();
    void appendKeepsUnsavedChanges();
    void failingLoadLeavesWindowIdle();
    void emptyOrMissingItem();
    void unreachableItemIsALoadError_data();
    void unreachableItemIsALoadError();
    void reloadReadsRecordedFolders();
    void reloadAsksAboutUnsavedChanges();
    void fileColumnWidens_data();
    void fileColumnWidens();
    void updateRowContract();
    void headingClickSorts();
    void rowsPaintColoursAndCovers_data();
    void rowsPaintColoursAndCovers();

    void askDialogLooksAsDesigned();
    void askDialogAnswers_data();
    void askDialogAnswers();

    void dropOnOverlayLoadsFolderOfFile();
    void rejectedDropLeavesWindowAsItWas();
    void dropReplacesOrAddsWithControl();
    void dropAsksAboutUnsavedChanges();
    void cancelledDropLeavesNothingUnsaved_data();
    void cancelledDropLeavesNothingUnsaved();

    void selectionFeedsEditPanelAndViewers();
    void deleteKeyRemovesRow();
    void removingLastRowEmptiesPanel();
    void doubleClickActions_data();
    void doubleClickActions();
    void contextMenuItems();
    void refusedFolderIsNamed();
    void rowsAreDroppedOnlyBetweenRows();
    void contextMenuWithoutSelection();
    void splitFromContextMenu_data();
    void splitFromContextMenu();

    void playbackStartsAndEnds();
    void playbackFromSpaceAndToolbar();
    void secondStartStopsFirst();
    void failedStartReturnsToPlay_data();
    void failedStartReturnsToPlay();
    void stopWithoutSelection();
    void missingFileCannotPlay();

    void closeWaitsForTheRunningMethod_data();
    void closeWaitsForTheRunningMethod();
};

// Runs once before all tests: file types are registered and the configuration read before any
// window exists, with usage sending off; the window still records usage lines in window->usage,
// which tests compare.
void TestTrackList::initTestCase()
{
    FileTypes::registerAll();
    Config::Read();
    Config::SetSendUsageInfo(false);
}

void TestTrackList::init()
{
    temp = std::make_unique<QTemporaryDir>();
    QVERIFY(temp->isValid());
    sounds.clear();
    soundFails = false;
    soundFailReason.clear();
    // Every play request passes through here: it either fails with the configured reason written
    // through the out-parameter, or hands out and records a new FakeSound the test can inspect.
    SoundPlayer::setOpener([this](const QString &file, QString *reason) -> std::shared_ptr<Sound> {
        if (soundFails) {
            *reason = soundFailReason;
            return nullptr;
        }
        auto sound = std::make_shared<FakeSound>(file);
        sounds << sound;
        return sound;
    });
    opened.clear();
    browserRefuses = false;
    // Records the URL and reports success unless browserRefuses is set, which refusedFolderIsNamed
    // uses.
    DesktopOpener::setOpener([this](const QUrl &url) {
        opened << url;
        return !browserRefuses;
    });
    // Action 0 plays the double-clicked track; setting it before the window is built gives every
    // test the same start, and doubleClickActions changes it afterwards.
    Config::SetTrackListDoubleclickAction(0);
    window = std::make_unique<OfflineWindowMain>();
    window->openWindow();
}

void TestTrackList::cleanup()
{
    // Answers left unused are dropped first so they cannot fire on a dialog of the next test.
    ModalAnswer::cancel();
    // The shared viewer windows are not owned by the main window, so they are closed here;
    // qWait(0) lets the queued close and delete events run before the window is destroyed.
    closeSharedInstance<WindowTags>();
    closeSharedInstance<WindowCoverImage>();
    QTest::qWait(0);
    window.reset();
    // An empty function puts the real player back, the same way missingFileCannotPlay reaches it.
    SoundPlayer::setOpener({});
    SplitCommand::setRunner({});
    DesktopOpener::setOpener({});
    // The dark-mode override from rowsPaintColoursAndCovers must not reach later tests.
    Colors::SetDarkModeOverride(std::nullopt);
    // The temporary folder goes last, once nothing in the window refers to its files.
    temp.reset();
}

void TestTrackList::columnsAndStartState()
{
    // The key order fixes the indexes every other test uses: 1 track, 2 title, 4 album, 5
    // narrator, 7 year, 8 length and 9 file path; the length heading is empty and the image
    // heading is a dash.
    const QStringList keys = {"image",    "track", "title", "artist", "album",
                              "narrator", "genre", "year",  "length", "file"};
    const QStringList headings = {"-",        "Track", "Title", "Artist", "Album",
                                  "Narrator", "Genre", "Year",  "",       "Filename"};
    // Starting widths in pixels; the file column's 900 grows only for long paths, as
    // fileColumnWidens checks.
    const QList<int> widths = {20, 50, 160, 160, 160, 160, 100, 60, 60, 900};
    QCOMPARE(list()->columnCount(), 10);
    for (int i = 0; i < 10; ++i) {
        const auto description = ControlExtensions::columnTag(list(), i);
        QVERIFY(description);
        QCOMPARE(description->Name, keys.at(i));
        QCOMPARE(description->Index, i);
        QCOMPARE(list()->headerItem()->text(i), headings.at(i));
        QCOMPARE(list()->header()->sectionSize(i), widths.at(i));
    }
    QCOMPARE(list()->header()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(list()->header()->sectionResizeMode(2), QHeaderView::Interactive);
    // Sorted by the track column from the start, so a load shows rows in track order.
    QCOMPARE(list()->sortColumn(), 1);
    QVERIFY(window->DropHerePanelOverlay()->isVisible());
    QCOMPARE(window->DropHerePanelOverlay()->HintText(), WindowMain::kDropHerePanelHint());
    QCOMPARE(Access::item(*window, "tbPlay")->text(), StringResources::kToolbar_Caption_Play());
    // The playback timer runs only while a sound plays.
    QVERIFY(!Access::timer(*window)->isActive());
}

void TestTrackList::loadsFolderSortedByTrack()
{
    // Listing order (by name) differs from the track order; ".MP3" counts, other files do not.
    const QByteArray cover = Mp3Synth::makeJpeg(QSize(40, 30), Qt::red);
    // Track tags 10, 2 and 9 against names a, b and c: sorted by number the rows read b (2), c
    // (9), a (10); a text sort would put 10 before 2 and 9. The cover sits on b, the first row.
    QVERIFY(makeBook("book", {{"a.mp3", 10, 2.0}, {"b.MP3", 2, 3.0, cover}, {"c.mp3", 9, 1.0}}));
    // The text file and the loose picture are neither rows nor load errors, as the empty
    // LoadErrors below shows.
    QVERIFY(writeBytes(path("book/notes.txt"), "notes"));
    QVERIFY(writeBytes(path("book/cover.jpg"), cover));

    openFolder("book");

    // The end of the load is painted at once; the window paints again afterwards.
    QVERIFY(window->updatesEnabled());
    QCOMPARE(column(list(), 1), QStringList({"2", "9", "10"}));
    QCOMPARE(titles(list()), QStringList({"b", "c", "a"}));
    QTreeWidgetItem *first = list()->topLevelItem(0);
    const std::shared_ptr<AudioFile> track = trackAt(list(), 0);
    QVERIFY(track);
    // The image column shows the cover as a picture, not as text.
    QCOMPARE(first->text(0), QString());
    QCOMPARE(first->text(3), QStringLiteral("Jane Doe"));
    QCOMPARE(first->text(4), QStringLiteral("Das Buch"));
    QCOMPARE(first->text(5), QStringLiteral("John Roe"));
    QCOMPARE(first->text(6), QStringLiteral("Audiobook"));
    QCOMPARE(first->text(7), QStringLiteral("2021"));
    QCOMPARE(first->text(8), track->LengthTime());
    // The file cell uses the platform's separators, not the path as Qt stores it.
    QCOMPARE(first->text(9), QDir::toNativeSeparators(path("book/b.MP3")));

    // The first row after sorting is the selected track, the very object of its row.
    QCOMPARE(window->SelectedAudioFile(), track);
    QCOMPARE(list()->selectedRow(), 0);
    // The count is of tracks added, not of folder entries.
    QCOMPARE(footer()->StatusText(), QStringLiteral("3 files loaded."));
    QVERIFY(!footer()->StatusAsError);
    QCOMPARE(footer()->ProgressPercent(), 0);
    QVERIFY(Access::LoadErrors(*window).isEmpty());
    // The opened folder is recorded so Reload can read it again.
    QCOMPARE(Access::CurrentParentFolder(*window), QStringList({path("book")}));
    QCOMPARE(Access::totalLength(*window)->text(), track->AlbumTotalLength());
    QVERIFY(!Access::HasChanges(*window));
    QVERIFY(!Access::IsLoadingFiles(*window));
    QVERIFY(!window->DropHerePanelOverlay()->isVisible());
    // The edit fields start locked; tbUnlock unlocks them, as cancelledDropLeavesNothingUnsaved
    // shows.
    QVERIFY(Access::field(*window, "tbTitle")->ReadOnly());
    // Idle again: the list takes input, Cancel is off.
    QVERIFY(list()->isEnabled());
    QVERIFY(!Access::item(*window, "tbCancelAction")->isEnabled());
    QVERIFY(Access::item(*window, "tbPlay")->isEnabled());
}

void TestTrackList::booksTotalsAndDigits_data()
{
    // Nine files need one digit for the padded track, ten need two.
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("firstTrack");
    QTest::newRow("nine files, one digit") << 9 << "1";
    QTest::newRow("ten files, two digits") << 10 << "01";
}

void TestTrackList::booksTotalsAndDigits()
{
    QFETCH(int, files);
    QFETCH(QString, firstTrack);
    QList<TrackFixture> tracks;
    for (int i = 1; i <= files; ++i)
        tracks << TrackFixture{QStringLiteral("%1.mp3").arg(i, 2, 10, QLatin1Char('0')),
                               unsigned(i), 1.0 + i % 3};
    QVERIFY(makeBook("book", tracks));
    openFolder("book");

    QCOMPARE(list()->topLevelItemCount(), files);
    // The expected album length is the sum of every row's own length.
    qint64 total = 0;
    for (int row = 0; row < files; ++row)
        total += trackAt(list(), row)->LengthSec;
    for (int row = 0; row < files; ++row) {
        const std::shared_ptr<AudioFile> track = trackAt(list(), row);
        QCOMPARE(track->AlbumTotalFiles, files);
        QCOMPARE(track->TrackNumberDigits, files);
        QCOMPARE(track->AlbumTotalLengthSec, total);
    }
    // With ten files track 1 is shown as "01", with nine as "1".
    QCOMPARE(trackAt(list(), 0)->paddedTrack(), firstTrack);
}

void TestTrackList::openingAFileSelectsIt()
{
    QVERIFY(makeBook("book", {{"01.mp3", 1}, {"02.mp3", 2}, {"03.mp3", 3}}));
    // Opening a file loads its whole folder and selects that file's row; the folder, not the file,
    // is recorded.
    window->OpenFolder(path("book/02.mp3"), false);

    QCOMPARE(list()->topLevelItemCount(), 3);
    QCOMPARE(list()->selectedRow(), 1);
    QCOMPARE(window->SelectedAudioFile()->File, path("book/02.mp3"));
    QCOMPARE(Access::CurrentParentFolder(*window), QStringList({path("book")}));
}

void TestTrackList::failedFilesAreReported()
{
    QVERIFY(makeBook("book", {{"02.mp3", 2}, {"04.mp3", 4}}));
    // 3000 bytes of one letter hold no MPEG frame; the next file holds nothing at all.
    QVERIFY(writeBytes(path("book/01 broken.mp3"), QByteArray(3000, 'x')));
    QVERIFY(writeBytes(path("book/03 empty.mp3"), QByteArray()));
    // A link whose file is gone cannot be read either.
    QVERIFY(QFile::link(path("book/gone.mp3"), path("book/05 link.mp3")));

    openFolder("book");

    QCOMPARE(titles(list()), QStringList({"02", "04"}));
    // The dangling link is reported under its target's name, and the errors keep entry order: "01
    // broken", "03 empty", then "05 link" shown as "gone.mp3".
    QCOMPARE(Access::LoadErrors(*window),
             QStringList({"01 broken.mp3", "03 empty.mp3", "gone.mp3"}));
    // Each with the tag layer's reason: the log keeps nothing while its window is closed.
    QCOMPARE(footer()->StatusText(),
             QStringLiteral("Error while reading '01 broken.mp3, 03 empty.mp3, gone.mp3'... "
                            "'01 broken.mp3': not an MP3 file: no MPEG audio found. "
                            "'03 empty.mp3': not an MP3 file: no MPEG audio found. "
                            "'gone.mp3': cannot find it (%1).")
                 .arg(QString::fromLocal8Bit(std::strerror(ENOENT))));
    // Any load error turns the status into an error, while the readable tracks still load and the
    // first is selected.
    QVERIFY(footer()->StatusAsError);
    QCOMPARE(window->SelectedAudioFile(), trackAt(list(), 0));
    QVERIFY(list()->isEnabled());
}

void TestTrackList::entriesThatAreNoTracksAreReported_data()
{
    QTest::addColumn<QByteArray>("name"); // the entry's name in the book's folder, as bytes
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QString>("refusal"); // why the tag layer refuses the file, where it does
    const QStringList one{"01"};
    // Bytes that are not UTF-8 show in the error name as a backslash, "x" and two hex digits;
    // valid UTF-8 around them shows as its characters, as the second row checks.
    QTest::newRow("MP3 whose name is not UTF-8") << QByteArray("Kapitel \xE9.mp3") << "mp3" << one
                                                 << QStringList{"Kapitel \\xE9.mp3"} << QString();
    QTest::newRow("MP3 with UTF-8 and a stray byte in its name")
        << QByteArray("Caf\xC3\xA9 \xFF\xFE.MP3") << "mp3" << one
        << QStringList{"Café \\xFF\\xFE.MP3"} << QString();
    // A name that is not an MP3 name is skipped before its encoding matters: no row and no error.
    QTest::newRow("text file whose name is not UTF-8")
        << QByteArray("Notiz \xE9.txt") << "text" << one << QStringList() << QString();
    // The unreadable folder is reported while the readable sub-folder is still read, so 02 joins
    // 01; the file inside the unreadable folder never appears.
    QTest::newRow("folder whose name is not UTF-8, sub-folders read")
        << QByteArray("Teil \xE9") << "folder" << QStringList{"01", "02"}
        << QStringList{"Teil \\xE9"} << QString();
    // Here the unreadable folder is the only sub-folder, yet the question is still asked and its
    // queued answer consumed.
    QTest::newRow("the only sub-folder's name is not UTF-8: still asked about")
        << QByteArray("Teil \xE9") << "lone folder" << one << QStringList{"Teil \\xE9"}
        << QString();
    // The mark and the fields behind it: a stream information block; a first page.
    QTest::newRow("FLAC named .mp3")
        << QByteArray("03 flac.mp3") << QString::fromLatin1("fLaC\x80\0\0\x22", 8) << one
        << QStringList{"03 flac.mp3"} << QStringLiteral("not an MP3 file: it is a FLAC file");
    QTest::newRow("Ogg named .mp3")
        << QByteArray("03 ogg.mp3") << QString::fromLatin1("OggS\0\x02", 6) << one
        << QStringList{"03 ogg.mp3"} << QStringLiteral("not an MP3 file: it is an Ogg container");
}

;
// Nothing in the folder is left out without a word: what cannot become a track is a load error.
void TestTrackList::entriesThatAreNoTracksAreReported()
{
    // kind picks how the entry is made: an MP3 under a raw name, a folder under a raw name, or a
    // file with given content.
    QFETCH(QByteArray, name);
    QFETCH(QString, kind);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, errors);
    QFETCH(QString, refusal);
    QVERIFY(makeBook("book", {{"01.mp3", 1}}));
    // Built from bytes so the exact, possibly invalid, byte sequence reaches the file system; a
    // QString could not hold it.
    const QByteArray entry = QFile::encodeName(path("book")) + '/' + name;
    QByteArray content;
    if (kind == QLatin1String("mp3")) {
        QVERIFY(makeMp3(path("made.mp3"), 2));
        // rename takes raw bytes, so the made MP3 gets a name that Qt's QString-based file calls
        // could not produce.
        QCOMPARE(::rename(QFile::encodeName(path("made.mp3")).constData(), entry.constData()), 0);
    } else if (kind.endsWith(QLatin1String("folder"))) {
        // Only plain "folder" adds a readable sub-folder; "lone folder" leaves the raw-named one
        // as the only sub-folder.
        if (kind == QLatin1String("folder"))
            QVERIFY(makeBook("book/sub", {{"02.mp3", 2}}));
        QCOMPARE(::mkdir(entry.constData(), 0755), 0);
        QVERIFY(makeMp3(path("made.mp3"), 3));
        QCOMPARE(::rename(QFile::encodeName(path("made.mp3")).constData(),
                          (entry + "/03.mp3").constData()),
                 0);
        // Both folder kinds have sub-folders, so the question is asked and answered with
        // Sub-Folders.
        answerSubFolderQuestion(Answer::SubFolders);
    } else {
        // Other kinds are written whole: a short text, or MPEG frames wrapped in the named format
        // by Mp3Synth.
        content = kind == QLatin1String("text")
                      ? QByteArray("Notiz")
                      : Mp3Synth::framesInsideOtherFormat(kind.toLatin1());
        // O_EXCL makes the call fail if the entry already exists, so the bytes read back later are
        // only these.
        const int fd = ::open(entry.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
        QCOMPARE(::close(fd), 0);
    }

    openFolder("book");

    // Every queued answer was used; for the kinds that queued none, no question was asked.
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(titles(list()), rows);
    QCOMPARE(Access::LoadErrors(*window), errors);
    // The status is an error exactly when something was reported.
    QCOMPARE(footer()->StatusAsError, !errors.isEmpty());
    if (!errors.isEmpty()) {
        // A name that cannot be read is told as such, a file the tag layer refuses with its
        // reason.
        QString status = QStringLiteral("Error while reading '%1'...").arg(errors.join(", "));
        for (const QString &error : errors) {
            // An escaped name gets the fixed not-UTF-8 text with no period added, while a refused
            // file gets its reason followed by a period.
            if (error.contains(QLatin1String("\\x")))
                status += QStringLiteral(" '%1': %2").arg(error, FolderScan::kText_NameNotUtf8());
            else if (!refusal.isEmpty())
                status += QStringLiteral(" '%1': %2.").arg(error, refusal);
        }
        QCOMPARE(footer()->StatusText(), status);
    }
    // Content is only set for written files; the MP3 and folder kinds leave it empty.
    if (!content.isEmpty()) {
        // Nothing was written into the file.
        QByteArray after(content.size() + 1, '\0');
        const int fd = ::open(entry.constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        const ssize_t count = ::read(fd, after.data(), size_t(after.size()));
        ::close(fd);
        QCOMPARE(after.left(count), content);
    }
}

void TestTrackList::containersAreNoTracks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("container");
    // Each row carries the bytes of a whole file and the container's name, which ends the expected
    // reason.
    for (const Containers::Case &row : Containers::cases())
        QTest::newRow(qPrintable(row.name)) << Containers::fileOf(row) << row.container;
}

// A film or song of another format whose sound is MPEG audio, named .mp3: it never becomes a
// track, the status says why, and no save of the book touches it.
void TestTrackList::containersAreNoTracks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, container);
    QVERIFY(makeBook("book", {{"01.mp3", 1}, {"03.mp3", 3}}));
    const QString film = path("book/02 Film.mp3");
    QVERIFY(writeBytes(film, bytes));
    // The refusal names the container, for example "... not an MP3 file: it is an MP4 container."
    // for an MP4 row.
    const QString status =
        QStringLiteral(
            "Error while reading '02 Film.mp3'... '02 Film.mp3': not an MP3 file: it is ") +
        container + QLatin1Char('.');

    openFolder("book");

    QCOMPARE(titles(list()), QStringList({"01", "03"}));
    QCOMPARE(Access::LoadErrors(*window), QStringList{"02 Film.mp3"});
    QCOMPARE(footer()->StatusText(), status);
    QVERIFY(footer()->StatusAsError);

    // Untouched; with a changed album, new names, cover.jpg and the information page; after a
    // reload; moved into another folder.
    Access::SaveFiles(*window, QString(), QString(), false, false);
    QCOMPARE(footer()->StatusText(), QStringLiteral("Changes saved."));
    QVERIFY(readFile(film) == bytes);
    for (int row = 0; row < list()->topLevelItemCount(); ++row)
        trackAt(list(), row)->Album = QStringLiteral("Neues Buch");
    // HasChanges is reached by reference, so assigning it marks the book as edited without going
    // through the panel.
    Access::HasChanges(*window) = true;
    // With the pattern "{track} - {album}" track 1 becomes "1 - Neues Buch.mp3", unpadded since
    // the pattern uses the plain track number; the two flags ask for the cover file and the
    // information page as well.
    Access::SaveFiles(*window, QStringLiteral("{track} - {album}"), QString(), true, true);
    QCOMPARE(footer()->StatusText(), QStringLiteral("Changes saved."));
    QVERIFY(readFile(film) == bytes);
    QVERIFY(QFile::exists(path("book/1 - Neues Buch.mp3")));
    // A reload meets the same file and reports it again with the same status.
    Access::Reload(*window);
    QCOMPARE(titles(list()), QStringList({"01", "03"}));
    QCOMPARE(footer()->StatusText(), status);
    QVERIFY(QDir().mkpath(path("target")));
    // Moving the book into target leaves the refused file behind and says so.
    Access::SaveFiles(*window, QString(), path("target"), false, false);
    // The move names what it left behind.
    QCOMPARE(footer()->StatusText(),
             QStringLiteral("Changes saved. These files could not be read and stayed where they "
                            "were: '02 Film.mp3'"));
    QVERIFY(readFile(film) == bytes);
    // After the move only the refused file and the information page index.html are left in the
    // book folder.
    QCOMPARE(TestHelpers::entriesOf(path("book")), QStringList({"02 Film.mp3", "index.html"}));
}

void TestTrackList::nearMissesAreTracks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const Containers::NearMiss &row : Containers::nearMisses())
        QTest::newRow(qPrintable(row.name)) << row.bytes;
}

// Text between a track's tag and its audio that begins as another format's mark: the file is a
// track like the others, and a save keeps the text and the audio behind the new tag.
void TestTrackList::nearMissesAreTracks()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(makeBook("book", {{"01.mp3", 1}, {"02.mp3", 2}, {"03.mp3", 3}}));
    const QString track = path("book/02.mp3");
    const QByteArray made = readFile(track);
    // The leading ID3v2 tag of the made file; everything after it is the audio.
    const QByteArray tag = Mp3Synth::Raw::tagOf(made);
    QVERIFY(!tag.isEmpty());
    const QByteArray behindTag = bytes + made.mid(tag.size());
    // The file becomes tag, then the near-miss bytes, then the original audio, so those bytes sit
    // between the tag and the first frame.
    QVERIFY(writeBytes(track, tag + behindTag));

    openFolder("book");

    QCOMPARE(titles(list()), QStringList({"01", "02", "03"}));
    QVERIFY(Access::LoadErrors(*window).isEmpty());
    QCOMPARE(footer()->StatusText(), QStringLiteral("3 files loaded."));
    for (int row = 0; row < list()->topLevelItemCount(); ++row)
        trackAt(list(), row)->Album = QStringLiteral("Neues Buch");
    Access::HasChanges(*window) = true;
    Access::SaveFiles(*window, QString(), QString(), false, false);
    QCOMPARE(footer()->StatusText(), QStringLiteral("Changes saved."));
    const QByteArray saved = readFile(track);
    const QByteArray savedTag = Mp3Synth::Raw::tagOf(saved);
    QVERIFY(savedTag.contains("Neues Buch"));
    // Whatever follows the new, longer tag is byte for byte what followed the old one.
    QVERIFY(saved.mid(savedTag.size()) == behindTag);
}

// Six files refused at once, at a large font: the status is cut, and its tooltip shows every name
// and every reason, each a sentence, within the screen.
void TestTrackList::everyRefusalCanBeRead()
{
    const QFont before = QApplication::font();
    // Restores the font and hides the tooltip even when a QVERIFY returns early, so later tests
    // see neither.
    auto restore = qScopeGuard([&] {
        QToolTip::hideText();
        QApplication::setFont(before);
    });
    QFont large = before;
    large.setPointSize(13);
    QApplication::setFont(large);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The check fails with the actual width when the screen is wider than 1600 px.
    QVERIFY2(available.width() <= 1600, qPrintable(QString::number(available.width())));

    QVERIFY(makeBook("book", {{"01 Vorwort.mp3", 1}}));
    // The "&" and "<live>" in these names would be read as markup if the tooltip took the text as
    // HTML.
    const QStringList films = {"02 Film mit Ton & Bild.mp3", "03 Interview <live>.mp3",
                               "04 Making-of.mp3", "05 Trailer.mp3"};
    QList<Containers::Case> mp4;
    for (const Containers::Case &row : Containers::cases()) {
        if (row.container == QLatin1String("an MP4 container"))
            mp4 << row;
    }
    // One MP4 case is needed per film name.
    QVERIFY(mp4.size() >= films.size());
    for (int i = 0; i < films.size(); ++i)
        QVERIFY(writeBytes(path("book/" + films.at(i)), Containers::fileOf(mp4.at(i))));
    // Two more tracks under raw names that are not UTF-8, both made with track number 6.
    for (const QByteArray &name :
         {QByteArray("06 Kapitel \xE9.mp3"), QByteArray("07 Nachwort \xFC.mp3")}) {
        QVERIFY(makeMp3(path("made.mp3"), 6));
        QCOMPARE(::rename(QFile::encodeName(path("made.mp3")).constData(),
                          (QFile::encodeName(path("book")) + '/' + name).constData()),
                 0);
    }
    const QString container = QStringLiteral("not an MP3 file: it is an MP4 container.");
    const QString notUtf8 = QStringLiteral("its name cannot be read: it is not valid UTF-8.");
    // Names that cannot be read are found before any file is.
    const QList<std::pair<QString, QString>> refused = {
        {"06 Kapitel \\xE9.mp3", notUtf8}, {"07 Nachwort \\xFC.mp3", notUtf8},
        {films.at(0), container},          {films.at(1), container},
        {films.at(2), container},          {films.at(3), container}};
    QStringList names;
    for (const auto &[name, reason] : refused)
        names << name;
    // Both reason texts already end with a period, so none is added after each entry.
    QString status = QStringLiteral("Error while reading '%1'...").arg(names.join(", "));
    for (const auto &[name, reason] : refused)
        status += QStringLiteral(" '%1': %2").arg(name, reason);

    openFolder("book");

    QCOMPARE(titles(list()), QStringList{"01 Vorwort"});
    QCOMPARE(Access::LoadErrors(*window), names);
    // The bar holds the start of the text and shows less; the tooltip holds all of it.
    QCOMPARE(footer()->toolTip(), status);
    QVERIFY(status.startsWith(footer()->StatusText()));
    // The bar elides its text, so what it draws differs from the full status.
    QVERIFY(footer()->visibleText() != status);

    const QPoint at = footer()->rect().center();
    // A ToolTip help event sent straight to the footer, as hovering would send it.
    QHelpEvent help(QEvent::ToolTip, at, footer()->mapToGlobal(at));
    QCoreApplication::sendEvent(footer(), &help);
    QVERIFY(QToolTip::isVisible());
    QWidget *tip = nullptr;
    // QTipLabel is the widget class Qt uses for tooltips; the visible one is the footer's tip.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    }
    QVERIFY(tip);
    // The enlarged application font carries over into the tooltip.
    QCOMPARE(tip->font().pointSize(), 13);
    // Wrapped, not wider than the screen; every name shown as it is, not taken for markup.
    QVERIFY2(available.contains(tip->geometry()),
             qPrintable(QStringLiteral("tooltip %1 px wide at x %2, screen %3 px wide")
                            .arg(tip->width())
                            .arg(tip->x())
                            .arg(available.width())));
    // More than two lines high means the text was wrapped rather than cut.
    QVERIFY(tip->height() > 2 * tip->fontMetrics().height());
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    // Parsed as rich text, the tooltip must give back the status exactly, so every name was
    // escaped rather than read as markup.
    QCOMPARE(shown.toPlainText().simplified(), status);
}

void TestTrackList::progressPerEntry()
{
    // Entries by name: a.mp3, b.mp3, c.txt, d.mp3: each file shows the progress of its entry.
    QVERIFY(makeBook("book", {{"a.mp3", 1}, {"b.mp3", 2}, {"d.mp3", 3}}));
    QVERIFY(writeBytes(path("book/c.txt"), "c"));
    QList<int> seen;
    // Records the progress the footer shows at the moment each row is inserted.
    connect(list()->model(), &QAbstractItemModel::rowsInserted, this,
            [&] { seen << footer()->ProgressPercent(); });
    openFolder("book");
    // Four entries in name order: a is inserted at 0 % (none done before it), b at 25 % (one of
    // four), c.txt adds no row but still counts, so d is inserted at 75 % (three of four).
    QCOMPARE(seen, QList<int>({0, 25, 75}));
    // The bar is back at 0 once the load is over.
    QCOMPARE(footer()->ProgressPercent(), 0);
}

void TestTrackList::cancelStopsAfterTheKthFile_data()
{
    QTest::addColumn<bool>("inSubFolder");
    QTest::addColumn<int>("k");
    QTest::newRow("first file") << false << 1;
    QTest::newRow("third file") << false << 3;
    // Cancel inside a sub-folder ends the folders around it as well.
    QTest::newRow("inside a sub-folder") << true << 3;
}

void TestTrackList::cancelStopsAfterTheKthFile()
{
    QFETCH(bool, inSubFolder);
    QFETCH(int, k);
    // Entries by name are 1.mp3, "2 sub", 5.mp3 and 6.mp3, so a recursive read inserts 1, then 2,
    // 3, 4 from the sub-folder, then 5 and 6.
    QVERIFY(makeBook("book", {{"1.mp3", 1}, {"5.mp3", 5}, {"6.mp3", 6}}));
    QVERIFY(makeBook("book/2 sub", {{"2.mp3", 2}, {"3.mp3", 3}, {"4.mp3", 4}}));
    // Return reads only the book itself (1, 5, 6); Sub-Folders makes the third insert track 3,
    // inside "2 sub".
    if (inSubFolder)
        answerSubFolderQuestion(Answer::SubFolders);
    else
        answerSubFolderQuestion(Answer::Return);
    QAction *cancel = Access::item(*window, "tbCancelAction");
    // Every insert happens while Cancel is enabled; at the k-th row it is triggered, and the load
    // must add nothing after it.
    connect(list()->model(), &QAbstractItemModel::rowsInserted, this, [&] {
        QVERIFY(cancel->isEnabled());
        if (list()->topLevelItemCount() == k)
            cancel->trigger();
    });

    openFolder("book");

    QCOMPARE(list()->topLevelItemCount(), k);
    QCOMPARE(footer()->StatusText(), QStringLiteral("%1 files loaded.").arg(k));
    // The cancel flag stays set after the load ends.
    QVERIFY(Access::CancelAction(*window));
    QVERIFY(!Access::IsLoadingFiles(*window));
    QVERIFY(!cancel->isEnabled());
    // Totals count only the k tracks that were loaded.
    QCOMPARE(trackAt(list(), 0)->AlbumTotalFiles, k);
}

void TestTrackList::subFolderQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("recursive");
    // Tracks without numbers keep the reading order.
    QTest::newRow("Return: current only")
        << int(Answer::Return) << QStringList({"a", "z"}) << false;
    // Name order, depth first: a.mp3, then folder m, whose sub-folder "inner" sorts before m1 and
    // m2, then n1 from n, then z.mp3; all track numbers are 0, so no re-sort changes it.
    QTest::newRow("sub-folders, depth first")
        << int(Answer::SubFolders) << QStringList({"a", "deep", "m1", "m2", "n1", "z"}) << true;
    QTest::newRow("Escape: cancel") << int(Answer::Escape) << QStringList() << false;
    QTest::newRow("close box: cancel") << int(Answer::CloseBox) << QStringList() << false;
}

void TestTrackList::subFolderQuestion()
{
    QFETCH(int, answer);
    QFETCH(QStringList, rows);
    QFETCH(bool, recursive);
    QVERIFY(makeBook("book", {{"a.mp3", 0}, {"z.mp3", 0}}));
    QVERIFY(makeBook("book/m", {{"m1.mp3", 0}, {"m2.mp3", 0}}));
    QVERIFY(makeBook("book/m/inner", {{"deep.mp3", 0}}));
    QVERIFY(makeBook("book/n", {{"n1.mp3", 0}}));
    QString title;
    // The answer and the title capture are queued before the call that asks.
    answerSubFolderQuestion(Answer(answer), &title);

    // Opening a file of the folder asks as well.
    window->OpenFolder(path("book/a.mp3"), false);

    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(title, QStringLiteral("Load MP3 Files"));
    QCOMPARE(titles(list()), rows);
    QCOMPARE(Access::ReadRecursive(*window), recursive);
    QCOMPARE(Access::CurrentParentFolder(*window), QStringList({path("book")}));
    // The list is disabled only when the question was cancelled and nothing was loaded.
    QVERIFY(list()->isEnabled() || rows.isEmpty());
    QVERIFY(!Access::item(*window, "tbCancelAction")->isEnabled());
    if (rows.isEmpty()) {
        // Cancelled before the busy state: nothing read, nothing reported.
        QCOMPARE(footer()->StatusText(), QStringLiteral("Willkommen"));
        QVERIFY(!window->SelectedAudioFile());
    }
}

void TestTrackList::linkLoopIsReadOnce()
{
    QVERIFY(makeBook("book", {{"a.mp3", 0}}));
    QVERIFY(makeBook("book/sub", {{"b.mp3", 0}}));
    // Links back to the book and to a file of it.
    QVERIFY(QFile::link(path("book"), path("book/sub/loop")));
    QVERIFY(QFile::link(path("book/a.mp3"), path("book/sub/c.mp3")));
    answerSubFolderQuestion(Answer::SubFolders);

    openFolder("book");

    // Neither link adds a row or an error.
    QCOMPARE(titles(list()), QStringList({"a", "b"}));
    QVERIFY(Access::LoadErrors(*window).isEmpty());
}

void TestTrackList::listedFilesAreNotAddedTwice()
{
    QVERIFY(makeBook("book", {{"1.mp3", 1}, {"2.mp3", 2}}));
    openFolder("book");
    // Appending the same folder again, and then one of its files.
    openFolder("book");
    window->OpenFolder(path("book/2.mp3"), false);

    QCOMPARE(titles(list()), QStringList({"1", "2"}));
    // The folder is recorded once per open even though no row was added twice.
    QCOMPARE(Access::CurrentParentFolder(*window),
             QStringList({path("book"), path("book"), path("book")}));
    // Totals count the two distinct tracks only.
    QCOMPARE(trackAt(list(), 0)->AlbumTotalFiles, 2);
}

void TestTrackList::appendKeepsUnsavedChanges()
{
    QVERIFY(makeBook("one", {{"1.mp3", 1, 2.0}, {"2.mp3", 2, 2.0}}));
    QVERIFY(makeBook("two", {{"3.mp3", 3, 3.0}}));
    openFolder("one");
    const std::shared_ptr<AudioFile> edited = trackAt(list(), 0);
    edited->Album = QStringLiteral("Edited");
    // UpdateRow outside a load and outside a selection change marks the book as edited.
    Access::UpdateRow(*window, edited, 0);
    QVERIFY(Access::HasChanges(*window));

    // Opening another folder appends to the list without asking, unlike a drop, which replaces.
    openFolder("two");

    QVERIFY(Access::HasChanges(*window));
    QCOMPARE(titles(list()), QStringList({"1", "2", "3"}));
    QCOMPARE(list()->topLevelItem(0)->text(4), QStringLiteral("Edited"));
    // Totals are recomputed over all three rows, both books together.
    const qint64 total = trackAt(list(), 0)->LengthSec + trackAt(list(), 1)->LengthSec +
                         trackAt(list(), 2)->LengthSec;
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(trackAt(list(), row)->AlbumTotalFiles, 3);
        QCOMPARE(trackAt(list(), row)->AlbumTotalLengthSec, total);
    }
}

void TestTrackList::failingLoadLeavesWindowIdle()
{
    QVERIFY(makeBook("book", {{"1.mp3", 1}}));
    // Without its binding library the tag layer throws.
    const QString library = TagLib::libraryPath();
    // Points the tag layer at a library file that does not exist in the temporary folder.
    TagLib::setLibraryPath(path("missing/libtag_c.so"));
    bool thrown = false;
    // The exception leaves OpenFolder; the checks below show the window still left its busy state.
    try {
        openFolder("book");
    } catch (const std::exception &) {
        thrown = true;
    }
    // Restored before any check, because a failing QVERIFY would return and leave the path wrong
    // for later tests.
    TagLib::setLibraryPath(library);

    QVERIFY(thrown);
    QVERIFY(!Access::IsLoadingFiles(*window));
    QVERIFY(window->updatesEnabled());
    QCOMPARE(footer()->ProgressPercent(), 0);
    QVERIFY(list()->isEnabled());
    QVERIFY(!Access::item(*window, "tbCancelAction")->isEnabled());
    QVERIFY(Access::item(*window, "tbOpen")->isEnabled());
}

void TestTrackList::unreachableItemIsALoadError_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("reason");
    // Named by its bytes, as its folder lists it.
    QTest::newRow("a folder whose own name is not UTF-8")
        << "folder"
        << "Buch \\xE9" << FolderScan::kText_NameNotUtf8();
    QTest::newRow("a file in a folder whose name is not UTF-8")
        << "file in folder"
        << "Buch \\xE9" << FolderScan::kText_NameNotUtf8();
    // The copied file lies under a folder chain longer than PATH_MAX, so only its own name can be
    // reported.
    QTest::newRow("a file under a path longer than PATH_MAX")
        << "deep"
        << "01.mp3" << FolderScan::kText_PathTooLong();
}

// Such an item cannot be opened under the name Qt gives it: no load, but never without a word.
void TestTrackList::unreachableItemIsALoadError()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QFETCH(QString, reason);
    QString item;
    // Removes the chain of 200-character folders even when a check returns early.
    auto removeDeep = qScopeGuard(
        [this] { TestHelpers::removeDeepTree(temp->path(), QString(200, QLatin1Char('d'))); });
    if (kind.endsWith(QLatin1String("folder"))) {
        QVERIFY(makeBook("book", {{"01.mp3", 1}}));
        // The book folder is renamed to raw bytes that are not UTF-8.
        const QByteArray raw = QFile::encodeName(temp->path()) + "/Buch \xE9";
        QCOMPARE(::rename(QFile::encodeName(path("book")).constData(), raw.constData()), 0);
        // decodeName yields the QString Qt would give this path; the "file in folder" row opens
        // the file inside the renamed folder.
        item = QFile::decodeName(raw) +
               (kind == QLatin1String("folder") ? QString() : QStringLiteral("/01.mp3"));
    } else {
        QVERIFY(makeBook("book", {{"01.mp3", 1}}));
        const QString deep =
            TestHelpers::makeDeepFolder(temp->path(), PATH_MAX, path("book/01.mp3"));
        QVERIFY(!deep.isEmpty());
        item = deep + QStringLiteral("/01.mp3");
    }

    window->OpenFolder(item, false);

    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(list()->topLevelItemCount(), 0);
    // The error is named as the folder lists it: the escaped folder name, or only "01.mp3" for the
    // deep path.
    QCOMPARE(Access::LoadErrors(*window), QStringList{error});
    QCOMPARE(footer()->StatusText(),
             QStringLiteral("Error while reading '%1'... '%1': %2").arg(error, reason));
    QVERIFY(footer()->StatusAsError);
}

void TestTrackList::emptyOrMissingItem()
{
    // Neither an empty item nor a missing path changes the window: the overlay stays, nothing is
    // recorded and the welcome status remains.
    window->OpenFolder(QString(), false);
    window->OpenFolder(path("nothing here"), false);
    QVERIFY(window->DropHerePanelOverlay()->isVisible());
    QVERIFY(Access::CurrentParentFolder(*window).isEmpty());
    QCOMPARE(footer()->StatusText(), QStringLiteral("Willkommen"));

    // A folder without MP3 files: the count 0, no selected track, the total left as it was.
    QVERIFY(writeBytes(path("empty/readme.txt"), "x"));
    openFolder("empty");
    QCOMPARE(footer()->StatusText(), QStringLiteral("0 files loaded."));
    QVERIFY(!window->SelectedAudioFile());
    // An empty book leaves the total at zero length.
    QCOMPARE(Access::totalLength(*window)->text(), QStringLiteral("00:00:00"));
    QVERIFY(!window->DropHerePanelOverlay()->isVisible());
}

void TestTrackList::reloadReadsRecordedFolders()
{
    QVERIFY(makeBook("one", {{"1.mp3", 0}}));
    QVERIFY(makeBook("one/sub", {{"1b.mp3", 0}}));
    QVERIFY(makeBook("two", {{"2.mp3", 0}}));
    QVERIFY(makeBook("two/sub", {{"2b.mp3", 0}}));
    // One answer per open, since each book has a sub-folder.
    answerSubFolderQuestion(Answer::SubFolders);
    answerSubFolderQuestion(Answer::SubFolders);
    openFolder("one");
    openFolder("two");
    QCOMPARE(titles(list()), QStringList({"1", "1b", "2", "2b"}));

    // New files on disk show after a reload, in the order the folders were opened, with the
    // last sub-folder answer and no question.
    QVERIFY(makeMp3(path("one/sub/1c.mp3"), 0));
    QVERIFY(makeMp3(path("two/0.mp3"), 0));
    Access::Reload(*window);

    QVERIFY(!ModalAnswer::pending());
    // "1c" is new in one/sub and "0" new in two; with all track numbers 0 the rows keep reading
    // order, so 0.mp3 comes before 2.mp3 within two.
    QCOMPARE(titles(list()), QStringList({"1", "1b", "1c", "0", "2", "2b"}));
    QCOMPARE(Access::CurrentParentFolder(*window), QStringList({path("one"), path("two")}));
    // Totals include the new files.
    QCOMPARE(trackAt(list(), 0)->AlbumTotalFiles, 6);

    // A folder without sub-folders asks nothing and sets the answer back to "current only".
    QVERIFY(makeBook("three", {{"3.mp3", 0}}));
    openFolder("three");
    Access::Reload(*window);
    // The recorded answer is now current only, so the reload drops 1b, 1c and 2b and reads 1, 0, 2
    // and 3.
    QCOMPARE(titles(list()), QStringList({"1", "0", "2", "3"}));

    // With no folder recorded, a reload only empties the table.
    Access::Clear(*window);
    QVERIFY(makeBook("book", {{"x.mp3", 0}}));
    Access::Reload(*window);
    QCOMPARE(list()->topLevelItemCount(), 0);
}

void TestTrackList::reloadAsksAboutUnsavedChanges()
{
    QVERIFY(makeBook("book", {{"1.mp3", 1}}));
    openFolder("book");
    const std::shared_ptr<AudioFile> track = trackAt(list(), 0);
    track->Album = QStringLiteral("Edited");
    Access::UpdateRow(*window, track, 0);

    QString asked;
    // Cancel keeps the edit and the unsaved mark, and nothing is reloaded.
    answerQuestion(QMessageBox::Cancel, &asked);
    QAction *reload = Access::item(*window, "tbReload");
    reload->trigger();
    QCOMPARE(asked, WindowMain::kText_DismissUnsavedChanges());
    QCOMPARE(list()->topLevelItem(0)->text(4), QStringLiteral("Edited"));
    QVERIFY(Access::HasChanges(*window));

    // Ok discards the edit: the album is read back from disk and the mark is gone.
    answerQuestion(QMessageBox::Ok);
    reload->trigger();
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(list()->topLevelItem(0)->text(4), QStringLiteral("Das Buch"));
    QVERIFY(!Access::HasChanges(*window));
}

void TestTrackList::fileColumnWidens_data()
{
    QTest::addColumn<int>("pathLength");
    QTest::addColumn<int>("width");
    // One character past 128 widens the file column from 900 to 903 px.
    QTest::newRow("128 characters") << 128 << 900;
    QTest::newRow("129 characters") << 129 << 903;
}

void TestTrackList::fileColumnWidens()
{
    QFETCH(int, pathLength);
    QFETCH(int, width);
    const QString folder = path("b");
    // The name fills the rest: total minus the folder, one for the slash and four for ".mp3"; with
    // a 40-character folder and 128 in all that is 83 letters.
    const int nameLength = pathLength - int(folder.size()) - 1 - 4;
    QVERIFY(nameLength > 0);
    const QString file = folder + "/" + QString(nameLength, QLatin1Char('n')) + ".mp3";
    QCOMPARE(file.size(), pathLength);
    QVERIFY(makeMp3(file, 1));
    openFolder("b");
    QCOMPARE(list()->header()->sectionSize(9), width);
    // The column's stored width follows the header's.
    QCOMPARE(ControlExtensions::columnTag(list(), 9)->Width, QString::number(width));

    // A longer path later shows in its cell; the column keeps its width.
    const std::shared_ptr<AudioFile> track = trackAt(list(), 0);
    track->File = folder + "/" + QString(200, QLatin1Char('x')) + ".mp3";
    Access::UpdateRow(*window, track, 0);
    QCOMPARE(list()->topLevelItem(0)->text(9), QDir::toNativeSeparators(track->File));
    QCOMPARE(list()->header()->sectionSize(9), width);
}

void TestTrackList::updateRowContract()
{
    QVERIFY(makeBook("book", {{"1.mp3", 1}, {"2.mp3", 2}}));
    openFolder("book");
    const std::shared_ptr<AudioFile> first = trackAt(list(), 0);
    const std::shared_ptr<AudioFile> second = trackAt(list(), 1);
    const QString length = list()->topLevelItem(0)->text(8);

    // Rows outside the table change nothing.
    first->Album = QStringLiteral("Changed");
    // Both -1 and 2 lie outside a table of two rows.
    Access::UpdateRow(*window, first, -1);
    Access::UpdateRow(*window, first, 2);
    QVERIFY(!Access::HasChanges(*window));
    QCOMPARE(list()->topLevelItem(0)->text(4), QStringLiteral("Das Buch"));

    // While the selection fills the panel, not even the tag is replaced.
    Access::ListFilesUserRowChanged(*window) = true;
    // Row 1 keeps its own track and title even though another track was passed for it.
    Access::UpdateRow(*window, first, 1);
    Access::ListFilesUserRowChanged(*window) = false;
    QCOMPARE(trackAt(list(), 1), second);
    QCOMPARE(list()->topLevelItem(1)->text(2), QStringLiteral("2"));
    QVERIFY(!Access::HasChanges(*window));

    // During a load the cells follow the track, but nothing counts as unsaved.
    Access::IsLoadingFiles(*window) = true;
    Access::UpdateRow(*window, first, 0);
    Access::IsLoadingFiles(*window) = false;
    QCOMPARE(list()->topLevelItem(0)->text(4), QStringLiteral("Changed"));
    QVERIFY(!Access::HasChanges(*window));

    // Outside both, the row is refreshed and the book is changed; the length cell stays.
    first->Year = 0;
    first->LengthSec = 9999;
    Access::UpdateRow(*window, first, 0);
    QVERIFY(Access::HasChanges(*window));
    QCOMPARE(list()->topLevelItem(0)->text(7), QStringLiteral("0"));
    QCOMPARE(list()->topLevelItem(0)->text(8), length);
}

void TestTrackList::headingClickSorts()
{
    // Track numbers 10, 9 and 100 sort as numbers, 9, 10, 100, not as text.
    QVERIFY(makeBook("book", {{"x.mp3", 10}, {"y.mp3", 9}, {"a.mp3", 100}}));
    openFolder("book");
    QCOMPARE(column(list(), 1), QStringList({"9", "10", "100"}));
    QHeaderView *header = list()->header();
    // A point 10 px into the title heading, halfway down the header.
    const QPoint title(header->sectionViewportPosition(2) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    // The first click on a heading sorts ascending by it: a, x, y.
    QCOMPARE(titles(list()), QStringList({"a", "x", "y"}));
    const QPoint track(header->sectionViewportPosition(1) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, track);
    // Clicking the track heading sorts by number again: y (9), x (10), a (100).
    QCOMPARE(titles(list()), QStringList({"y", "x", "a"}));
}

void TestTrackList::rowsPaintColoursAndCovers_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestTrackList::rowsPaintColoursAndCovers()
{
    QFETCH(bool, dark);
    // The same checks run against both the light and the dark row colours.
    Colors::SetDarkModeOverride(dark);
    const QByteArray red = Mp3Synth::makeJpeg(QSize(64, 16), Qt::red);
    QVERIFY(makeBook("book", {{"1.mp3", 1}, {"2.mp3", 2, 1.0, red}, {"3.mp3", 3}}));
    openFolder("book");
    // Wide enough to show the narrator column, which ends at 20 + 50 + 160 × 4 = 710 px.
    list()->resize(850, 200);
    // The cover's thumbnail is decoded on a worker once a paint asked for it.
    list()->viewport()->grab();
    PictureCache::waitForThumbnails();
    const QImage shot = list()->viewport()->grab().toImage();
    // The colour at dx pixels into a column, on the vertical centre of a row.
    auto pixelAt = [&](int row, int col, int dx) {
        const QRect cell = list()->visualItemRect(list()->topLevelItem(row));
        const int x = list()->header()->sectionViewportPosition(col) + dx;
        return QColor(shot.pixel(x, cell.center().y()));
    };
    // Row 1 (odd) and row 2 (even) are not selected; the narrator column's right end is empty.
    const int narratorEnd = list()->header()->sectionSize(5) - 6;
    QCOMPARE(pixelAt(1, 5, narratorEnd), Colors::ListRow());
    QCOMPARE(pixelAt(2, 5, narratorEnd), Colors::ListRowAlternative());
    // The cover fills its cell less one pixel on each side, stretched; no cover, no picture.
    const QColor cover = pixelAt(1, 0, 10);
    QVERIFY2(cover.red() > 200 && cover.green() < 80 && cover.blue() < 80,
             qPrintable(cover.name()));
    // A row without a cover shows its background in the image cell.
    QCOMPARE(pixelAt(2, 0, 10), Colors::ListRowAlternative());
}

void TestTrackList::askDialogLooksAsDesigned()
{
    WindowAskLoadFolders *ask = sharedInstance<WindowAskLoadFolders>();
    QSize size;
    QString title;
    QString message;
    QStringList captions;
    QList<QRect> buttons;
    bool currentOnlyIsDefault = false;
    QStringList focusOrder;
    // Records the dialog's state while it is shown, then presses Tab three times, noting which
    // control has focus before each press, and leaves with Escape.
    ModalAnswer::whenShown([&](QWidget *dialog) {
        size = dialog->size();
        title = ask->lbMessageTitle->text();
        message = ask->lbMessageText->text();
        captions = {ask->btnCurrentOnly->text(), ask->btnSubFolder->text(), ask->btnCancel->text()};
        buttons = {ask->btnCurrentOnly->geometry(), ask->btnSubFolder->geometry(),
                   ask->btnCancel->geometry()};
        currentOnlyIsDefault = ask->btnCurrentOnly->isDefault();
        for (int i = 0; i < 3; ++i) {
            focusOrder << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                       : QString());
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                            Qt::Key_Tab);
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Escape ends the question with Cancel.
    QCOMPARE(ask->Show(window.get()), AskLoadFoldersResult::Cancel);
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(size, QSize(469, 232));
    QCOMPARE(title, QStringLiteral("Load files from sub-folders?"));
    QCOMPARE(captions, QStringList({"Current Only", "Sub-Folders", "Cancel"}));
    QCOMPARE(buttons, QList<QRect>({QRect(28, 190, 150, 20), QRect(188, 190, 150, 20),
                                    QRect(354, 190, 100, 20)}));
    QVERIFY(currentOnlyIsDefault);
    // Tab order differs from the visual order: Current Only, then Cancel, then Sub-Folders.
    QCOMPARE(focusOrder, QStringList({"btnCurrentOnly", "btnCancel", "btnSubFolder"}));
    QCOMPARE(WindowAskLoadFolders::lbMessageText_Text().size(), 202);
    // The message spans three lines.
    QCOMPARE(message.split('\n').size(), 3);
    QVERIFY(message.startsWith("The folder you are opening contains sub-folders. \n"));
}

void TestTrackList::askDialogAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("Return") << int(Answer::Return) << int(AskLoadFoldersResult::CurrentOnly);
    QTest::newRow("Sub-Folders") << int(Answer::SubFolders)
                                 << int(AskLoadFoldersResult::SubFolders);
    QTest::newRow("Escape") << int(Answer::Escape) << int(AskLoadFoldersResult::Cancel);
    QTest::newRow("close box") << int(Answer::CloseBox) << int(AskLoadFoldersResult::Cancel);
}

void TestTrackList::askDialogAnswers()
{
    QFETCH(int, answer);
    QFETCH(int, result);
    // Each question starts afresh, also after a "Sub-Folders".
    answerSubFolderQuestion(Answer::SubFolders);
    QCOMPARE(sharedInstance<WindowAskLoadFolders>()->Show(window.get()),
             AskLoadFoldersResult::SubFolders);
    // Lets the first dialog finish closing before the next Show.
    QTest::qWait(0);
    answerSubFolderQuestion(Answer(answer));
    QCOMPARE(int(sharedInstance<WindowAskLoadFolders>()->Show(window.get())), result);
    QVERIFY(!ModalAnswer::pending());
}

void TestTrackList::dropOnOverlayLoadsFolderOfFile()
{
    QVERIFY(makeBook("book", {{"01.mp3", 1}, {"02.MP3", 2}, {"03.mp3", 3}}));
    DropHerePanel *overlay = window->DropHerePanelOverlay();
    // A name ending in ".MP3" counts as an MP3 file.
    dropOn(overlay, urls({path("book/02.MP3")}));

    QVERIFY(!overlay->isVisible());
    QCOMPARE(list()->topLevelItemCount(), 3);
    QCOMPARE(window->SelectedAudioFile()->File, path("book/02.MP3"));
    // One usage line per drop, counting the rows it produced.
    QCOMPARE(window->usage, QStringList({"LoadDroppedFiles, fileCount:3;"}));
}

void TestTrackList::rejectedDropLeavesWindowAsItWas()
{
    QVERIFY(makeBook("book", {{"01.mp3", 1}}));
    QVERIFY(writeBytes(path("picture.jpg"), Mp3Synth::makeJpeg(QSize(4, 4))));
    DropHerePanel *overlay = window->DropHerePanelOverlay();
    // A picture as the first item makes the whole drop do nothing, even with a folder after it.
    dropOn(overlay, urls({path("picture.jpg"), path("book")}));

    // The overlay goes all the same; the empty table takes the next drop.
    QVERIFY(!overlay->isVisible());
    QCOMPARE(list()->topLevelItemCount(), 0);
    QVERIFY(window->usage.isEmpty());
    // The bare list takes the next drop and rejects it the same way.
    dropOn(list()->viewport(), urls({path("picture.jpg"), path("book")}));
    QCOMPARE(list()->topLevelItemCount(), 0);

    // On a loaded book too: the picture first means nothing happens.
    openFolder("book");
    dropOn(list()->viewport(), urls({path("picture.jpg"), path("book")}));
    QCOMPARE(list()->topLevelItemCount(), 1);
    QVERIFY(window->usage.isEmpty());
}

void TestTrackList::dropReplacesOrAddsWithControl()
{
    QVERIFY(makeBook("one", {{"1.mp3", 1}}));
    QVERIFY(makeBook("two", {{"2.mp3", 2}}));
    QVERIFY(makeBook("three", {{"3.mp3", 3}}));
    QVERIFY(makeBook("four", {{"4.mp3", 4}}));
    openFolder("one");

    // Without Control the book is replaced by every dropped folder; a file after the first
    // item is skipped.
    dropOn(list()->viewport(), urls({path("two"), path("one/1.mp3"), path("three")}));
    QCOMPARE(titles(list()), QStringList({"2", "3"}));
    QCOMPARE(Access::CurrentParentFolder(*window), QStringList({path("two"), path("three")}));

    // With Control held the folder is added.
    QTest::keyPress(window->windowHandle(), Qt::Key_Control, Qt::ControlModifier);
    QVERIFY(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier));
    dropOn(list()->viewport(), urls({path("four")}));
    QTest::keyRelease(window->windowHandle(), Qt::Key_Control, Qt::NoModifier);

    QCOMPARE(titles(list()), QStringList({"2", "3", "4"}));
    QCOMPARE(Access::CurrentParentFolder(*window),
             QStringList({path("two"), path("three"), path("four")}));
    // The count is the rows after each drop: two after the first, three after the second.
    QCOMPARE(window->usage,
             QStringList({"LoadDroppedFiles, fileCount:2;", "LoadDroppedFiles, fileCount:3;"}));
}

void TestTrackList::dropAsksAboutUnsavedChanges()
{
    QVERIFY(makeBook("one", {{"1.mp3", 1}}));
    QVERIFY(makeBook("two", {{"2.mp3", 2}}));
    openFolder("one");
    const std::shared_ptr<AudioFile> track = trackAt(list(), 0);
    track->Album = QStringLiteral("Edited");
    Access::UpdateRow(*window, track, 0);

    QString asked;
    // Cancel keeps the edited book and drops nothing.
    answerQuestion(QMessageBox::Cancel, &asked);
    dropOn(list()->viewport(), urls({path("two")}));
    QCOMPARE(asked, WindowMain::kText_DismissUnsavedChanges());
    QCOMPARE(titles(list()), QStringList({"1"}));
    QVERIFY(Access::HasChanges(*window));

    // Ok discards the edit and the drop replaces the book.
    answerQuestion(QMessageBox::Ok);
    dropOn(list()->viewport(), urls({path("two")}));
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(titles(list()), QStringList({"2"}));
    QVERIFY(!Access::HasChanges(*window));
}

void TestTrackList::cancelledDropLeavesNothingUnsaved_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("unlocked");
    QTest::newRow("untouched book, locked") << false << false;
    QTest::newRow("untouched book, unlocked") << false << true;
    QTest::newRow("edits dismissed") << true << false;
}

// A drop that replaces the book empties the list before the sub-folder question; cancelled there,
// it leaves no book, so closing has nothing to ask about. Emptying the fields wrote into none of
// the tracks that were listed.
void TestTrackList::cancelledDropLeavesNothingUnsaved()
{
    QFETCH(bool, edited);
    QFETCH(bool, unlocked);
    QVERIFY(makeBook("one", {{"1.mp3", 1}, {"2.mp3", 2}}));
    QVERIFY(makeBook("two", {{"3.mp3", 3}}));
    QVERIFY(makeBook("two/more", {{"4.mp3", 4}}));
    openFolder("one");
    const QList<std::shared_ptr<AudioFile>> listed = {trackAt(list(), 0), trackAt(list(), 1)};
    // In the unlocked rows the lock button is clicked first.
    if (unlocked)
        QTest::mouseClick(Access::itemButton(*window, "tbUnlock"), Qt::LeftButton);
    QString asked;
    if (edited) {
        // Typing "!" into the album field writes "Das Buch!" into both listed tracks and marks the
        // book as changed.
        QTest::keyClicks(Access::tbAlbum(*window)->TextField1(), QStringLiteral("!"));
        QVERIFY(Access::HasChanges(*window));
        answerQuestion(QMessageBox::Ok, &asked);
    }
    // Folder two has a sub-folder, so the drop asks, and Escape cancels the load.
    answerSubFolderQuestion(Answer::Escape);

    dropOn(list()->viewport(), urls({path("two")}));
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(asked, edited ? WindowMain::kText_DismissUnsavedChanges() : QString());
    QCOMPARE(list()->topLevelItemCount(), 0);
    QVERIFY(!Access::HasChanges(*window));
    // The tracks held from before the drop keep their tags: the typed edit if made, never emptied
    // fields.
    for (const std::shared_ptr<AudioFile> &track : listed) {
        QCOMPARE(track->Artist, QStringLiteral("Jane Doe"));
        QCOMPARE(track->Album, edited ? QStringLiteral("Das Buch!") : QStringLiteral("Das Buch"));
        QCOMPARE(track->Genre, QStringLiteral("Audiobook"));
        QCOMPARE(track->Narrator, QStringLiteral("John Roe"));
    }

    asked.clear();
    answerQuestion(QMessageBox::Cancel, &asked);
    // Nothing unsaved is left, so closing neither cancels nor asks; the queued answer stays unused
    // and is cancelled here.
    QVERIFY(!window->Event_CancelClose(false));
    QCOMPARE(asked, QString());
    QVERIFY(ModalAnswer::pending());
    ModalAnswer::cancel();
}

void TestTrackList::selectionFeedsEditPanelAndViewers()
{
    QVERIFY(makeBook("book", {{"1.mp3", 1, 1.0, Mp3Synth::makeJpeg(QSize(8, 8), Qt::red)},
                              {"2.mp3", 2, 1.0, Mp3Synth::makeJpeg(QSize(8, 8), Qt::blue)},
                              {"3.mp3", 3}}));
    openFolder("book");
    QCOMPARE(Access::field(*window, "tbTitle")->AllText(), QStringLiteral("1"));

    // The viewers that the user opened follow the selection.
    window->ShowID3TagsWindow();
    WindowTags *tags = existingInstance<WindowTags>();
    QVERIFY(tags && tags->Visible);
    WindowCoverImage *cover = sharedInstance<WindowCoverImage>();
    // An empty picture opens the cover viewer, which must then follow the selection.
    cover->ShowImage(QImage());

    clickRow(list(), 1);

    const std::shared_ptr<AudioFile> second = trackAt(list(), 1);
    QCOMPARE(window->SelectedAudioFile(), second);
    QCOMPARE(Access::field(*window, "tbTitle")->AllText(), QStringLiteral("2"));
    QCOMPARE(Access::field(*window, "tbTrack")->AllText(), QStringLiteral("2"));
    QVERIFY(!Access::HasChanges(*window));
    QVERIFY(!Access::ListFilesUserRowChanged(*window));
    QCOMPARE(tags->lbTitle->text(), QStringLiteral("2"));
    // Row 1's blue cover is now in the viewer.
    QVERIFY(QColor(cover->Picture().pixel(4, 4)).blue() > 200);

    // A closed tag view is left alone.
    tags->close();
    QTest::qWait(0);
    clickRow(list(), 2);
    QCOMPARE(window->SelectedAudioFile(), trackAt(list(), 2));
    QVERIFY(!existingInstance<WindowTags>());
}

void TestTrackList::deleteKeyRemovesRow()
{
    QVERIFY(makeBook("book", {{"1.mp3", 1}, {"2.mp3", 2}, {"3.mp3", 3}}));
    openFolder("book");
    clickRow(list(), 1);
    const std::shared_ptr<AudioFile> removed = trackAt(list(), 1);

    // Backspace removes nothing.
    QTest::keyClick(list(), Qt::Key_Backspace);
    QCOMPARE(list()->topLevelItemCount(), 3);

    // Delete removes only the row; the file stays on disk and the book is not marked as changed.
    QTest::keyClick(list(), Qt::Key_Delete);
    QCOMPARE(titles(list()), QStringList({"1", "3"}));
    QVERIFY(QFile::exists(removed->File));
    QCOMPARE(window->usage, QStringList({"KeyDown, RemoveRow"}));
    QVERIFY(!Access::HasChanges(*window));
    // The stored totals stay; the next row is the selection.
    QCOMPARE(trackAt(list(), 0)->AlbumTotalFiles, 3);
    QCOMPARE(list()->selectedRow(), 1);
    QCOMPARE(window->SelectedAudioFile(), trackAt(list(), 1));
}

void TestTrackList::removingLastRowEmptiesPanel()
{
    QVERIFY(makeBook("book", {{"1.mp3", 1}}));
    openFolder("book");
    QCOMPARE(Access::field(*window, "tbAlbum")->AllText(), QStringLiteral("Das Buch"));
    // Removing the only row leaves no selection, so the edit panel empties and Play is disabled.
    chooseFromContextMenu(list(), "mnRemoveFile");

    QCOMPARE(list()->topLevelItemCount(), 0);
    QVERIFY(!window->SelectedAudioFile());
    QCOMPARE(Access::field(*window, "tbAlbum")->AllText(), QString());
    QCOMPARE(Access::field(*window, "tbTitle")->AllText(), QString());
    QCOMPARE(window->usage, QStringList({"ContextualMenuAction, RemoveFile"}));
    QVERIFY(!Access::item(*window, "tbPlay")->isEnabled());
}

void TestTrackList::doubleClickActions_data()
{
    // Action 0 plays, 1 opens the tag view, 2 does nothing recorded.
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("usage");
    QTest::addColumn<bool>("plays");
    QTest::addColumn<bool>("tagView");
    QTest::newRow("play") << 0 << QStringList({"PlaySelectedFile"}) << true << false;
    QTest::newRow("tag view") << 1 << QStringList({"ShowID3TagsWindow;"}) << false << true;
    QTest::newRow("other") << 2 << QStringList() << false << false;
}

void TestTrackList::doubleClickActions()
{
    QFETCH(int, action);
    QFETCH(QStringList, usage);
    QFETCH(bool, plays);
    QFETCH(bool, tagView);
    QVERIFY(makeBook("book", {{"1.mp3", 1}, {"2.mp3", 2}}));
    openFolder("book");
    // Set after the load, so the window reads it at the double-click.
    Config::SetTrackListDoubleclickAction(action);
    const QRect row = list()->visualItemRect(list()->topLevelItem(1));
    // Double-clicks row 1, 60 px in from the left.
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, QPoint(60, row.center().y()));

    QCOMPARE(window->usage, usage);
    QCOMPARE(!sounds.isEmpty() && sounds.last()->playing, plays);
    if (plays)
        QCOMPARE(sounds.last()->path, path("book/2.mp3"));
    WindowTags *tags = existingInstance<WindowTags>();
    QCOMPARE(tags && tags->isVisible() && tags->Visible, tagView);
}

void TestTrackList::contextMenuItems()
{
    QVERIFY(makeBook("book", {{"1.mp3", 1}, {"2.mp3", 2}}));
    openFolder("book");
    // Separators show as "-" and every item as its object name and text; choosing show-on-disk
    // opens the book folder and records no usage.
    const QStringList shown = chooseFromContextMenu(list(), "mnShowOnDisk");
    QCOMPARE(shown,
             QStringList({"mnShowDetails=Show standard ID3 tags",
                          "mnShowOnDisk=Show folder containing the audiobook files", "-",
                          "mnRemoveFile=Remove file from list", "-", "mnSplitFile=Split file..."}));
    QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(path("book"))}));
    QVERIFY(window->usage.isEmpty());

    chooseFromContextMenu(list(), "mnShowDetails");
    WindowTags *tags = existingInstance<WindowTags>();
    QVERIFY(tags && tags->isVisible());
    // The tag view shows the selected first row.
    QCOMPARE(tags->lbTitle->text(), QStringLiteral("1"));
    QCOMPARE(window->usage, QStringList({"ShowID3TagsWindow;"}));
}

// A row dropped onto another would become its hidden child, out of reach of every pass over the
// rows: the rows take no drop onto them, only the list between them.
void TestTrackList::rowsAreDroppedOnlyBetweenRows()
{
    QVERIFY(makeBook("book", {{"1.mp3", 1}, {"2.mp3", 2}, {"3.mp3", 3}}));
    openFolder("book");
    QCOMPARE(list()->topLevelItemCount(), 3);
    const QAbstractItemModel *model = list()->model();
    for (int row = 0; row < 3; ++row) {
        const Qt::ItemFlags flags = model->flags(model->index(row, 0));
        QVERIFY(flags.testFlag(Qt::ItemIsDragEnabled));
        QVERIFY(!flags.testFlag(Qt::ItemIsDropEnabled));
    }
    // The root takes drops, so rows can only land between rows.
    QVERIFY(model->flags(QModelIndex()).testFlag(Qt::ItemIsDropEnabled));
    QVERIFY(list()->showDropIndicator());
    QCOMPARE(list()->dragDropMode(), QAbstractItemView::InternalMove);

    // A row the user moves elsewhere stays a row and takes no drops either.
    QTreeWidgetItem *moved = list()->takeTopLevelItem(0);
    // Moving a row by hand keeps it a top-level row without drop permission and with no children.
    list()->insertTopLevelItem(2, moved);
    QVERIFY(!model->flags(model->index(2, 0)).testFlag(Qt::ItemIsDropEnabled));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(list()->topLevelItem(row)->childCount(), 0);
}

// "Show folder" on a system that opens no folder says so instead of doing nothing.
void TestTrackList::refusedFolderIsNamed()
{
    QVERIFY(makeBook("book", {{"1.mp3", 1}}));
    openFolder("book");
    // From here the desktop opener reports failure.
    browserRefuses = true;
    chooseFromContextMenu(list(), "mnShowOnDisk");
    QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(path("book"))}));
    QCOMPARE(footer()->StatusText(),
             QStringLiteral("Cannot open %1: no program was found to open it.").arg(path("book")));
    QVERIFY(footer()->StatusAsError);
}

void TestTrackList::contextMenuWithoutSelection()
{
    QVERIFY(makeBook("book", {{"1.mp3", 1}}));
    openFolder("book");
    list()->clearSelection();
    QCOMPARE(list()->selectedRow(), -1);
    // Without a selection no menu opens, so nothing is listed and the row stays.
    QVERIFY(chooseFromContextMenu(list(), "mnRemoveFile").isEmpty());
    QCOMPARE(list()->topLevelItemCount(), 1);
}

void TestTrackList::splitFromContextMenu_data()
{
    QTest::addColumn<bool>("started");
    QTest::newRow("closed without a split") << false;
    QTest::newRow("split started") << true;
}

void TestTrackList::splitFromContextMenu()
{
    QFETCH(bool, started);
    QVERIFY(makeBook("book", {{"1.mp3", 1}, {"2.mp3", 2}}));
    openFolder("book");
    std::shared_ptr<AudioFile> handed;
    // Records the track handed over; refuses when the parent is not the main window.
    SplitCommand::setRunner([&](QWidget *parent, const std::shared_ptr<AudioFile> &track) {
        handed = track;
        if (parent != window.get())
            return false;
        // A split writes chapter files beside the track.
        if (started && !makeMp3(path("book/001_1.mp3"), 0))
            return false;
        return started;
    });
    chooseFromContextMenu(list(), "mnSplitFile");

    QVERIFY(handed);
    QCOMPARE(handed->File, path("book/1.mp3"));
    if (started) {
        QCOMPARE(list()->topLevelItemCount(), 3);
        // Three rows: the two tracks plus the chapter file the runner wrote.
        QCOMPARE(window->usage, QStringList({"SplitFile, resultCount:3;"}));
    } else {
        QCOMPARE(list()->topLevelItemCount(), 2);
        // A split that was not started adds no row and no usage line.
        QVERIFY(window->usage.isEmpty());
    }
}

void TestTrackList::playbackStartsAndEnds()
{
    QVERIFY(makeBook("book", {{"1.mp3", 1}, {"2.mp3", 2}}));
    openFolder("book");
    QAction *play = Access::item(*window, "tbPlay");
    // Play starts the selected first track, switches the caption to Stop and starts the one-second
    // timer.
    play->trigger();

    QCOMPARE(sounds.size(), 1);
    QCOMPARE(sounds.at(0)->path, path("book/1.mp3"));
    QVERIFY(sounds.at(0)->playing);
    QCOMPARE(play->text(), QStringLiteral("Stop"));
    QVERIFY(Access::IsSoundPlaying(*window));
    QVERIFY(Access::timer(*window)->isActive());
    QCOMPARE(Access::timer(*window)->interval(), 1000);
    QCOMPARE(window->usage, QStringList({"PlaySelectedFile"}));

    // A tick while it plays changes nothing; after its end the item is back to Play.
    Access::tick(*window);
    QCOMPARE(play->text(), QStringLiteral("Stop"));
    // The track ends on its own; the next tick turns the item back to Play and stops the timer.
    sounds.at(0)->playing = false;
    Access::tick(*window);
    QCOMPARE(play->text(), StringResources::kToolbar_Caption_Play());
    QVERIFY(!Access::IsSoundPlaying(*window));
    QVERIFY(!Access::timer(*window)->isActive());
}

void TestTrackList::playbackFromSpaceAndToolbar()
{
    QVERIFY(makeBook("book", {{"1.mp3", 1}}));
    openFolder("book");
    list()->setFocus();
    // Space starts playback, a second Space stops it.
    QTest::keyClick(list(), Qt::Key_Space);
    QCOMPARE(sounds.size(), 1);
    QVERIFY(Access::IsSoundPlaying(*window));

    QTest::keyClick(list(), Qt::Key_Space);
    QVERIFY(!sounds.at(0)->playing);
    QVERIFY(!Access::IsSoundPlaying(*window));
    QCOMPARE(Access::item(*window, "tbPlay")->text(), StringResources::kToolbar_Caption_Play());

    // The toolbar item starts while it says Play and stops while it says Stop.
    QAction *play = Access::item(*window, "tbPlay");
    play->trigger();
    // The item starts a new sound while it says Play; the next trigger only stops it.
    QCOMPARE(sounds.size(), 2);
    play->trigger();
    QCOMPARE(sounds.size(), 2);
    QVERIFY(!sounds.at(1)->playing);
    QVERIFY(!Access::timer(*window)->isActive());
}

void TestTrackList::secondStartStopsFirst()
{
    QVERIFY(makeBook("book", {{"1.mp3", 1}, {"2.mp3", 2}}));
    openFolder("book");
    // The true flag starts playback of the selected track.
    Access::PlaySelectedFile(*window, true);
    clickRow(list(), 1);
    QVERIFY(sounds.at(0)->playing);
    // Starting again after choosing row 1 stops the first sound and plays the second file.
    Access::PlaySelectedFile(*window, true);

    QCOMPARE(sounds.size(), 2);
    QVERIFY(!sounds.at(0)->playing);
    QVERIFY(sounds.at(1)->playing);
    QCOMPARE(sounds.at(1)->path, path("book/2.mp3"));
}

void TestTrackList::failedStartReturnsToPlay_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("status");
    QTest::newRow("the player's reason")
        << QStringLiteral("There is no audio output to play on.")
        << QStringLiteral("Failed to play audio file. There is no audio output to play on.");
    QTest::newRow("no reason given") << QString() << QStringLiteral("Failed to play audio file.");
}

void TestTrackList::failedStartReturnsToPlay()
{
    QFETCH(QString, reason);
    QFETCH(QString, status);
    QVERIFY(makeBook("book", {{"1.mp3", 1}}));
    openFolder("book");
    // The first start succeeds; the second fails, stops the first sound and puts the failure into
    // the status.
    Access::PlaySelectedFile(*window, true);
    soundFails = true;
    soundFailReason = reason;
    Access::PlaySelectedFile(*window, true);

    QVERIFY(!sounds.at(0)->playing);
    QCOMPARE(footer()->StatusText(), status);
    QVERIFY(footer()->StatusAsError);
    QCOMPARE(Access::item(*window, "tbPlay")->text(), StringResources::kToolbar_Caption_Play());
    QVERIFY(!Access::timer(*window)->isActive());
    QVERIFY(!Access::IsSoundPlaying(*window));
    // Each attempt is recorded, even the failed one.
    QCOMPARE(window->usage, QStringList({"PlaySelectedFile", "PlaySelectedFile"}));
}

void TestTrackList::stopWithoutSelection()
{
    QVERIFY(makeBook("book", {{"1.mp3", 1}}));
    openFolder("book");
    Access::PlaySelectedFile(*window, true);
    // With no selected track, the false flag still stops playback.
    window->SetSelectedAudioFile(nullptr);
    Access::PlaySelectedFile(*window, false);

    QVERIFY(!sounds.at(0)->playing);
    QCOMPARE(Access::item(*window, "tbPlay")->text(), StringResources::kToolbar_Caption_Play());
    QVERIFY(!Access::IsSoundPlaying(*window));
    QVERIFY(!Access::timer(*window)->isActive());
}

void TestTrackList::missingFileCannotPlay()
{
    // Through Qt Multimedia itself: a file that is gone cannot be opened as a sound.
    SoundPlayer::setOpener({});
    // The real player opens nothing for a path that does not exist.
    QVERIFY(!SoundPlayer::open(path("gone.mp3")));

    QVERIFY(makeBook("book", {{"1.mp3", 1}}));
    openFolder("book");
    // The file is removed after the load, so the row still exists when Play runs.
    QVERIFY(QFile::remove(path("book/1.mp3")));
    Access::PlaySelectedFile(*window, true);
    QCOMPARE(footer()->StatusText(),
             QStringLiteral("Failed to play audio file. There is no file %1 to play.")
                 .arg(path("book/1.mp3")));
    QVERIFY(footer()->StatusAsError);
    QCOMPARE(Access::item(*window, "tbPlay")->text(), StringResources::kToolbar_Caption_Play());
}

void TestTrackList::closeWaitsForTheRunningMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("turn");
    QTest::addColumn<int>("rows");
    // Rows expected afterwards: opening one gives 2, dropping or reloading both gives 4, and play
    // runs after opening both.
    QTest::newRow("open, before the busy state")
        << QStringLiteral("open") << QStringLiteral("first") << 2;
    QTest::newRow("open, after the busy state")
        << QStringLiteral("open") << QStringLiteral("idle again") << 2;
    QTest::newRow("drop, before its first folder")
        << QStringLiteral("drop") << QStringLiteral("first") << 4;
    QTest::newRow("drop, between its folders")
        << QStringLiteral("drop") << QStringLiteral("idle again") << 4;
    QTest::newRow("reload, between its folders")
        << QStringLiteral("reload") << QStringLiteral("idle again") << 4;
    QTest::newRow("play, while the player opens")
        << QStringLiteral("play") << QStringLiteral("player") << 4;
}

// A close request that arrives in one of the event-loop turns of a running method: the method
// finishes on a whole window, which closes after it.
void TestTrackList::closeWaitsForTheRunningMethod()
{
    QFETCH(QString, method);
    QFETCH(QString, turn);
    QFETCH(int, rows);
    QVERIFY(makeBook("one", {{"1.mp3", 1}, {"2.mp3", 2}}));
    QVERIFY(makeBook("two", {{"3.mp3", 3}, {"4.mp3", 4}}));
    // Reload and play need both books loaded first.
    if (method == QLatin1String("reload") || method == QLatin1String("play")) {
        openFolder("one");
        openFolder("two");
    }
    // The window deletes itself once closed.
    const QPointer<OfflineWindowMain> w = window.release();
    // Deletes the window only if it still exists; deleting a null pointer does nothing.
    const auto deleteLeftOver = qScopeGuard([&w] { delete w.data(); });
    // Queues a close for the next event-loop turn, with the window as context, so it is dropped if
    // the window is already gone.
    auto closeSoon = [&w] { QTimer::singleShot(0, w, [&w] { w->close(); }); };

    // "first": the close waits in the queue before the method is called and arrives at its first
    // turn.
    if (turn == QLatin1String("first")) {
        closeSoon();
    } else if (turn == QLatin1String("idle again")) {
        QAction *cancel = Access::item(*w, "tbCancelAction");
        // "idle again": the first time Cancel becomes disabled, once a busy phase ends, a close is
        // queued; the shared flag keeps it to one.
        auto armed = std::make_shared<bool>(true);
        connect(cancel, &QAction::changed, w, [cancel, armed, closeSoon] {
            if (*armed && !cancel->isEnabled()) {
                *armed = false;
                closeSoon();
            }
        });
    } else {
        // "player": the close is queued and the events run while the sound is being opened.
        SoundPlayer::setOpener([this, closeSoon](const QString &file, QString *) {
            closeSoon();
            QCoreApplication::processEvents();
            auto sound = std::make_shared<FakeSound>(file);
            sounds << sound;
            return sound;
        });
    }

    if (method == QLatin1String("open"))
        w->OpenFolder(path("one"), false);
    else if (method == QLatin1String("drop"))
        dropOn(w->DropHerePanelOverlay(), urls({path("one"), path("two")}));
    else if (method == QLatin1String("reload"))
        Access::Reload(*w);
    else
        Access::PlaySelectedFile(*w, true);

    // The method returned on a live, visible and idle window with all its rows.
    QVERIFY2(w, "the window was deleted under the running method");
    QVERIFY(w->isVisible());
    QCOMPARE(Access::list(*w)->topLevelItemCount(), rows);
    QVERIFY(w->isIdle());
    if (method == QLatin1String("play")) {
        QCOMPARE(sounds.size(), 1);
        QVERIFY(sounds.at(0)->playing);
    }
    // Asked again once the method has returned: nothing unsaved, so the window closes.
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
    // Closing the window stopped every sound.
    for (const auto &sound : sounds)
        QVERIFY(!sound->playing);
}

// Expands to the program's main for TestTrackList; the moc include supplies the Q_OBJECT code of
// this file's class.
CORVELLA_TEST_MAIN(TestTrackList)
#include "tst_tracklist.moc"

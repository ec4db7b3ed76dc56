/*
 * Drives the split dialog through its modal run. Most tests build a track, either a hand-made
 * AudioFile or an MP3 synthesised into a per-test temporary folder, and pass it to runDialog. The
 * checks then run inside the callback that ModalAnswer fires once the dialog is shown. init
 * installs a FakeTrash as the Trash mover, so a split moves its source into the temporary folder.
 * cleanup undoes the mover, the tag library path, the text tables and the shared dialog instance,
 * so no test inherits another's state.
 */
#include "foundation/colors.h"
#include "foundation/config.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringutils.h"
#include "foundation/texts.h"
#include "model/audiofile.h"
#include "model/taglib.h"
#include "splitter/mp3file.h"
#include "splitter/trash.h"
#include "splitter/windowsplitfile.h"
#include "support/modalanswer.h"
#include "support/mp3synth.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using TestHelpers::readFile;

namespace {

using Action = std::function<void(WindowSplitFile *dialog)>;

// A trash of the test's own: it takes files into a folder of the temporary directory, or refuses
// them, and lets a test look at the dialog while the file is being moved.
struct FakeTrash
{
    // Destination of taken files; init sets it to the "trash" subfolder of the per-test temporary
    // directory.
    QString folder;
    // When true, the mover reports failure after recording the offer and running whileMoving, and
    // leaves the file where it is.
    bool refuse = false;
    // Copied into the mover's out-parameter on refusal; the "trash refuses silently" row leaves it
    // empty and expects Trash::kText_TrashRefused in the message instead.
    QString reason;
    // Only paths whose rename succeeded, so a test can tell a file that really left from one that
    // was merely offered.
    QStringList taken;
    // Every path the mover was called with, refused or not; tests use it to tell "the trash was
    // never asked" from "asked and refused".
    QStringList offered;
    // Runs on each offer before the refuse check, while the split is still in progress, so a test
    // can look at the dialog mid-split.
    std::function<void()> whileMoving;

    // The returned lambda captures this, so the FakeTrash must outlive its installation; cleanup
    // clears the mover before it resets m_trash.
    Trash::Mover mover()
    {
        return [this](const QString &path, QString &why) {
            // Recorded before anything else, so a refused or failing move still shows up in
            // offered.
            offered.append(path);
            if (whileMoving)
                whileMoving();
            if (refuse) {
                why = reason;
                return false;
            }
            // The file keeps its name, e.g. book/Book.mp3 goes to trash/Book.mp3; QFile::rename
            // does not overwrite, so a second file of the same name would fail here.
            const QString target = QDir(folder).filePath(QFileInfo(path).fileName());
            // A failed rename returns false without setting why and without adding to taken.
            if (!QFile::rename(path, target))
                return false;
            taken.append(path);
            return true;
        };
    }
};

// MPEG-2 Layer III frames at 22050 Hz (64 kbit/s, 208 bytes each): no MPEG-1 frame among them.
QByteArray mpeg2Stream(int frames)
{
    // Each frame is 208 bytes, the four header bytes below followed by zeros; repeating gives
    // frames × 208 bytes, e.g. 2000 frames make 416000 bytes with no tag in front.
    QByteArray frame(208, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xF3);
    frame[2] = char(0x80);
    frame[3] = char(0xC0);
    return frame.repeated(frames);
}

// Home puts the slider at its minimum of 1, then each Right press adds one
// (sliderStaysWithinItsRange shows the step); e.g. 5 gives Home plus four presses, and 0 or 1 both
// leave it at 1.
void setSliderTo(WindowSplitFile *dialog, int minutes)
{
    QTest::keyClick(dialog->slMinutes, Qt::Key_Home);
    for (int i = 1; i < minutes; ++i)
        QTest::keyClick(dialog->slMinutes, Qt::Key_Right);
}

// The hint text as the dialog shows it in the default language, with the expected chapter count
// filled in by the caller.
QString hint(qint64 files, int minutes)
{
    return QStringLiteral("Split into %1 chapters/files of %2 minutes each.")
        .arg(files)
        .arg(minutes);
}

} // namespace

// Qt Test runs the private slots in declaration order, with init before and cleanup after each;
// m_parent stays shown for the whole run and is the window every dialog opens within.
class TestSplitDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithItsLayout();
    void hintCountsChapters_data();
    void hintCountsChapters();
    void sliderStaysWithinItsRange();
    void tooShortHintGivesWayWhenMinutesFit();
    void splitWritesChaptersAndTrashesTheFile();
    void hintMatchesChaptersWritten();
    void failedSplitKeepsTheFile_data();
    void failedSplitKeepsTheFile();
    void resultTellsWhetherSplitWasTried_data();
    void resultTellsWhetherSplitWasTried();
    void everyShowingStartsAfresh();
    void platformTrashTakesAFile();
    void platformTrashRefusalIsAnError();

private:
    // Runs the dialog for the track within the parent window; the action drives it and should
    // end it. A dialog still open after the action is closed, so that a failed check cannot
    // leave the modal run hanging.
    bool runDialog(const std::shared_ptr<AudioFile> &track, const Action &action);
    // A synthesised MP3 file of 32 kbit/s mono at 44.1 kHz, read back as the track list would.
    std::shared_ptr<AudioFile> writeTrack(const QString &name, double seconds);
    // The same in MPEG-2 Layer III at 22.05 kHz, as speech is often coded, whose audio holds
    // bytes that pass for MPEG-1 headers.
    std::shared_ptr<AudioFile> writeSpeechTrack(const QString &name, double seconds);
    // Writes into the book subfolder with fixed ID3v2 tags (title, album, artist, track 7) added
    // to the options; returns nullptr if the synth fails, otherwise what TagLib reads back.
    std::shared_ptr<AudioFile> writeTrack(const QString &name, Mp3Synth::Options options);

    // Shown once in initTestCase and reused as the parent of every dialog.
    QWidget m_parent;
    // Replaced in init and dropped in cleanup, which removes the folder with every chapter and
    // trashed file a test left.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Owned here so the pointer captured by the installed mover stays valid until cleanup clears
    // the mover.
    std::unique_ptr<FakeTrash> m_trash;
    // The library path found at start, restored after the "tag library missing" row points TagLib
    // elsewhere.
    QString m_realLibrary;
    // Set by the shown-callback; tests check it so an action that never ran cannot pass silently.
    bool m_dialogShown = false;
};

void TestSplitDialog::initTestCase()
{
    Config::Read();
    // A fixed light palette keeps the colour comparisons in opensWithItsLayout against one known
    // set of Colors values.
    Colors::SetDarkModeOverride(false);
    // Saved before any test can change it, so cleanup has something to restore.
    m_realLibrary = TagLib::libraryPath();
    m_parent.setWindowTitle(QStringLiteral("Parent"));
    m_parent.setGeometry(100, 80, 800, 600);
    m_parent.show();
    // The dialog opens within this window, so the window must be on screen before the first test.
    QVERIFY(QTest::qWaitForWindowExposed(&m_parent));
}

void TestSplitDialog::init()
{
    // A fresh directory per test keeps chapter files from one test out of another's folder
    // listing.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // writeTrack writes into book, and the split writes its chapters beside the source, so this
    // folder holds only one test's files.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("book")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("trash")));
    m_trash = std::make_unique<FakeTrash>();
    m_trash->folder = m_dir->filePath(QStringLiteral("trash"));
    // From here on a split's move to the trash goes through the FakeTrash, not the platform trash.
    Trash::setMover(m_trash->mover());
}

void TestSplitDialog::cleanup()
{
    // Drops any answer still registered with ModalAnswer, so a test that failed before showing the
    // dialog cannot leave a callback for the next one.
    ModalAnswer::cancel();
    // The next test must get a new instance; everyShowingStartsAfresh depends on the old one being
    // gone.
    closeSharedInstance<WindowSplitFile>();
    // Flushes deferred deletes now, so the closed instance is destroyed before the next test asks
    // for one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Cleared before m_trash is reset, since the installed mover points into it.
    Trash::setMover({});
    TagLib::setLibraryPath(m_realLibrary);
    // Undoes tables such as the one splitWritesChaptersAndTrashesTheFile installs for its Close
    // caption.
    Texts::clearTables();
    m_trash.reset();
    // Deleting the temporary directory removes every file the test wrote.
    m_dir.reset();
}

bool TestSplitDialog::runDialog(const std::shared_ptr<AudioFile> &track, const Action &action)
{
    // Reset so a value left by an earlier run cannot count as this dialog having shown.
    m_dialogShown = false;
    // The callback runs once the modal dialog is shown, inside its modal run, so everything the
    // action does happens while ShowModalWithin has not yet returned.
    ModalAnswer::whenShown([this, action](QWidget *shown) {
        m_dialogShown = true;
        // The guard closes the dialog on every way out of the callback, including an early return
        // from a failing QVERIFY or QCOMPARE inside the action.
        const auto closer = qScopeGuard([shown] {
            if (shown->isVisible())
                shown->close();
        });
        auto *dialog = qobject_cast<WindowSplitFile *>(shown);
        // On failure this returns before the action runs, and the guard still closes the dialog.
        QVERIFY(dialog);
        action(dialog);
    });
    // The tests show this is true once a split was tried, successful or not, and false when the
    // dialog is closed without one.
    const bool result = WindowSplitFile::instance()->ShowModalWithin(&m_parent, track);
    // Let the closed dialog end, as it does once the caller is back in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

std::shared_ptr<AudioFile> TestSplitDialog::writeTrack(const QString &name, double seconds)
{
    // 32 kbit/s mono at 44.1 kHz, the sample rate being the synth's own setting since none is set
    // here.
    Mp3Synth::Options options;
    options.bitRateKbps = 32;
    options.stereo = false;
    options.seconds = seconds;
    return writeTrack(name, options);
}

std::shared_ptr<AudioFile> TestSplitDialog::writeSpeechTrack(const QString &name, double seconds)
{
    Mp3Synth::Options options;
    options.bitRateKbps = 64;
    options.sampleRateHz = 22050;
    options.stereo = false;
    options.seconds = seconds;
    // Stray headers put bytes into the audio that look like MPEG-1 headers;
    // failedSplitKeepsTheFile expects the split to report no audio frames despite them.
    options.strayHeaders = true;
    return writeTrack(name, options);
}

std::shared_ptr<AudioFile> TestSplitDialog::writeTrack(const QString &name,
                                                       Mp3Synth::Options options)
{
    // Every synthesised track lands in the book subfolder, where the chapters will appear.
    const QString path = m_dir->filePath(QStringLiteral("book/") + name);
    Mp3Synth::Tags tags;
    tags.title = QStringLiteral("The whole book");
    tags.album = QStringLiteral("Book");
    tags.artist = QStringLiteral("Author");
    // Track 7 on the source lets splitWritesChaptersAndTrashesTheFile tell the source's tags from
    // the chapters' own numbering, which starts at 1.
    tags.track = 7;
    options.id3v2 = tags;
    // A nullptr return makes each caller's QVERIFY(track) fail.
    if (!Mp3Synth::writeFile(path, options))
        return nullptr;
    TagLib tagger;
    return tagger.ReadTags(path);
}

void TestSplitDialog::opensWithItsLayout()
{
    // A hand-made track: the file need not exist, because only its name and length are shown
    // before Split is pressed.
    auto track = std::make_shared<AudioFile>();
    track->File = m_dir->filePath(QStringLiteral("book/Long Chapter.mp3"));
    // 600 s at the default of 5 minutes gives 600 / 300 = 2 chapters in the hint.
    track->LengthSec = 600;

    const bool result = runDialog(track, [](WindowSplitFile *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Pellarin"));
        QCOMPARE(dialog->size(), QSize(484, 292));
        // Equal minimum and maximum sizes mean the dialog cannot be resized.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QVERIFY(!(dialog->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QVERIFY(dialog->isModal());

        QCOMPARE(dialog->lbFilename->text(), QStringLiteral("Long Chapter.mp3"));
        QCOMPARE(dialog->lbFilename->geometry(), QRect(20, 27, 444, 30));
        QVERIFY(dialog->lbFilename->font().bold());
        QCOMPARE(dialog->lbFilename->font().pointSize(), 14);
        QCOMPARE(dialog->lbSplitHint->text(), hint(2, 5));
        QCOMPARE(dialog->lbSplitHint->geometry(), QRect(20, 77, 444, 22));
        QCOMPARE(dialog->slMinutes->geometry(), QRect(108, 111, 269, 23));
        QCOMPARE(dialog->slMinutes->value(), 5);
        QVERIFY(dialog->slMinutes->isEnabled());
        QCOMPARE(dialog->lbExperimental->text(), WindowSplitFile::lbExperimental_Text());
        QVERIFY(dialog->lbExperimental->text().startsWith(
            QStringLiteral("Please note: This is an experimental feature.")));
        QCOMPARE(dialog->lbExperimental->geometry(), QRect(43, 153, 398, 53));
        QCOMPARE(dialog->btnStart->text(), QStringLiteral("Split"));
        QCOMPARE(dialog->btnStart->geometry(), QRect(116, 230, 140, 20));
        QVERIFY(dialog->btnStart->isEnabled());
        QVERIFY(dialog->btnStart->isDefault());
        QCOMPARE(dialog->btnCancel->text(), QStringLiteral("Close"));
        QCOMPARE(dialog->btnCancel->geometry(), QRect(268, 230, 100, 20));
        QVERIFY(dialog->lbStatus->text().isEmpty());
        QCOMPARE(dialog->lbStatus->geometry(), QRect(10, 268, 464, 23));
        QCOMPARE(dialog->Separator1->geometry(), QRect(0, 262, 484, 12));

        QCOMPARE(dialog->palette().color(QPalette::Window), Colors::WindowBackground());
        QCOMPARE(dialog->lbExperimental->palette().color(QPalette::WindowText),
                 Colors::TextWarning());
        QCOMPARE(dialog->lbStatus->palette().color(QPalette::WindowText), Colors::TextForeground());
        QCOMPARE(dialog->lbFilename->palette().color(QPalette::WindowText), Colors::TextHeader());
        // The hint text is checked against plain black rather than a Colors value.
        QCOMPARE(dialog->lbSplitHint->palette().color(QPalette::WindowText), QColor(Qt::black));
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });
    QVERIFY(m_dialogShown);
    // Closed with Close and no split, so the modal call returns false.
    QVERIFY(!result);
}

void TestSplitDialog::hintCountsChapters_data()
{
    // files is lengthSec / (minutes × 60) rounded down, e.g. 540 / 300 = 1, 3720 / 300 = 12, 899 /
    // 900 = 0 and 36000 / 60 = 600.
    QTest::addColumn<qint64>("lengthSec");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<qint64>("files");

    QTest::newRow("10 min at 5") << qint64(600) << 5 << qint64(2);
    QTest::newRow("9 min at 5 truncates") << qint64(540) << 5 << qint64(1);
    QTest::newRow("62 min at 5") << qint64(3720) << 5 << qint64(12);
    QTest::newRow("4 min at 5") << qint64(240) << 5 << qint64(0);
    QTest::newRow("4 min at 4") << qint64(240) << 4 << qint64(1);
    QTest::newRow("15 min at 15") << qint64(900) << 15 << qint64(1);
    QTest::newRow("15 min at 14") << qint64(900) << 14 << qint64(1);
    QTest::newRow("14:59 at 15") << qint64(899) << 15 << qint64(0);
    QTest::newRow("59 s at 1") << qint64(59) << 1 << qint64(0);
    QTest::newRow("60 s at 1") << qint64(60) << 1 << qint64(1);
    // A length of 0 gives 0 chapters at any minute count.
    QTest::newRow("no length") << qint64(0) << 1 << qint64(0);
    QTest::newRow("10 hours at 1") << qint64(36000) << 1 << qint64(600);
}

void TestSplitDialog::hintCountsChapters()
{
    QFETCH(qint64, lengthSec);
    QFETCH(int, minutes);
    QFETCH(qint64, files);
    auto track = std::make_shared<AudioFile>();
    track->File = m_dir->filePath(QStringLiteral("book/a.mp3"));
    track->LengthSec = lengthSec;

    QString shownHint;
    QString status;
    QString tooltip;
    // Starts opposite to the outcome expected when files > 0, so the check fails if the callback
    // never ran.
    bool splitEnabled = true;
    runDialog(track, [&](WindowSplitFile *dialog) {
        setSliderTo(dialog, minutes);
        shownHint = dialog->lbSplitHint->text();
        status = dialog->lbStatus->text();
        tooltip = dialog->lbStatus->toolTip();
        splitEnabled = dialog->btnStart->isEnabled();
        QCOMPARE(dialog->btnCancel->text(), WindowSplitFile::btnCancel_Caption());
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });
    QVERIFY(m_dialogShown);
    QCOMPARE(shownHint, hint(files, minutes));
    // Split is enabled only when at least one whole chapter fits.
    QCOMPARE(splitEnabled, files > 0);
    // With no chapter the status shows the too-small hint; otherwise it stays empty; in both cases
    // the tooltip repeats it.
    QCOMPARE(status, files > 0 ? QString() : WindowSplitFile::kSplitHintFileToSmall());
    QCOMPARE(tooltip, status);
    if (files == 0)
        QVERIFY(status.startsWith(QStringLiteral("HINT: File is too small")));
    // Only Close was pressed, so the trash was never asked.
    QVERIFY(m_trash->offered.isEmpty());
}

void TestSplitDialog::sliderStaysWithinItsRange()
{
    auto track = std::make_shared<AudioFile>();
    track->File = m_dir->filePath(QStringLiteral("book/a.mp3"));
    // 3600 s makes the hint easy to trace: 3600 / 120 = 30 chapters at 2 minutes and 3600 / 900 =
    // 4 at 15.
    track->LengthSec = 3600;

    QList<int> values;
    QStringList hints;
    runDialog(track, [&](WindowSplitFile *dialog) {
        QSlider *slider = dialog->slMinutes;
        QCOMPARE(slider->minimum(), 1);
        QCOMPARE(slider->maximum(), 15);
        QVERIFY(slider->hasTracking());
        QVERIFY(slider->tickPosition() != QSlider::NoTicks);
        // Home then Left stays at 1, PageUp goes to 2, End to 15, and Right at the maximum stays
        // at 15.
        QTest::keyClick(slider, Qt::Key_Home);
        values << slider->value();
        QTest::keyClick(slider, Qt::Key_Left);
        values << slider->value();
        QTest::keyClick(slider, Qt::Key_PageUp);
        values << slider->value();
        hints << dialog->lbSplitHint->text();
        QTest::keyClick(slider, Qt::Key_End);
        values << slider->value();
        QTest::keyClick(slider, Qt::Key_Right);
        values << slider->value();
        hints << dialog->lbSplitHint->text();
        // Escape ends the dialog, so the guard has nothing left to close.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QCOMPARE(values, (QList<int>{1, 1, 2, 15, 15}));
    QCOMPARE(hints, (QStringList{hint(30, 2), hint(4, 15)}));
}

void TestSplitDialog::tooShortHintGivesWayWhenMinutesFit()
{
    auto track = std::make_shared<AudioFile>();
    track->File = m_dir->filePath(QStringLiteral("book/short.mp3"));
    // 240 s at the default 5 minutes is 240 / 300 = 0 chapters, so the dialog opens with the
    // too-small hint and Split disabled.
    track->LengthSec = 240;

    QStringList statuses;
    QList<bool> enabled;
    const bool result = runDialog(track, [&](WindowSplitFile *dialog) {
        statuses << dialog->lbStatus->text();
        enabled << dialog->btnStart->isEnabled();
        // A disabled Split does nothing, by mouse or by Return.
        QTest::mouseClick(dialog->btnStart, Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Return);
        statuses << dialog->lbStatus->text();
        // Down to 4 minutes: 240 / 240 = 1 chapter, so the hint clears and Split is enabled.
        QTest::keyClick(dialog->slMinutes, Qt::Key_Left);
        statuses << dialog->lbStatus->text();
        enabled << dialog->btnStart->isEnabled();
        // Back to 5 minutes brings the too-small hint back and disables Split again.
        QTest::keyClick(dialog->slMinutes, Qt::Key_Right);
        statuses << dialog->lbStatus->text();
        enabled << dialog->btnStart->isEnabled();
        dialog->close();
    });
    QCOMPARE(statuses, (QStringList{WindowSplitFile::kSplitHintFileToSmall(),
                                    WindowSplitFile::kSplitHintFileToSmall(), QString(),
                                    WindowSplitFile::kSplitHintFileToSmall()}));
    QCOMPARE(enabled, (QList<bool>{false, true, false}));
    // No split ran, so the result is false and the trash was never offered a file.
    QVERIFY(!result);
    QVERIFY(m_trash->offered.isEmpty());
}

void TestSplitDialog::splitWritesChaptersAndTrashesTheFile()
{
    // Replaces the kClose text for the user's language, so the caption after a split shows it
    // comes from kClose; cleanup removes the table.
    Texts::installTable(Texts::userLanguage(),
                        {{QStringLiteral("WindowSplitFile.kClose"), QStringLiteral("Close now")}});
    const std::shared_ptr<AudioFile> track = writeTrack(QStringLiteral("Book.mp3"), 150);
    QVERIFY(track);
    // The synthesised length may land a second either side of 150.
    QVERIFY(track->LengthSec >= 149 && track->LengthSec <= 151);
    // A copy made before the split, to show afterwards that the split leaves the listed track's
    // fields as they were.
    const AudioFile before = *track;
    const QString source = track->File;
    const QString folder = QFileInfo(source).absolutePath();

    // whileMoving reads the dialog through this pointer; it is set inside the action before Split
    // is clicked, so it is valid when the mover runs.
    QPointer<WindowSplitFile> shown;
    QString statusWhileSplitting;
    bool closeEnabledWhileSplitting = true;
    bool sliderEnabledWhileSplitting = true;
    bool stillOpenAfterCloseRequests = false;
    // The mover is only called once every chapter is written, so this sees the dialog in the
    // middle of the split.
    m_trash->whileMoving = [&] {
        statusWhileSplitting = shown->lbStatus->text();
        closeEnabledWhileSplitting = shown->btnCancel->isEnabled();
        sliderEnabledWhileSplitting = shown->slMinutes->isEnabled();
        // Neither the close box nor Escape may end the dialog under a running split.
        shown->close();
        QTest::keyClick(shown, Qt::Key_Escape);
        // The dialog must still be visible and not report itself closed after both requests.
        stillOpenAfterCloseRequests = shown->isVisible() && !shown->isClosed();
    };

    QString status;
    QString tooltip;
    QString fileName;
    QString closeCaption;
    bool splitEnabled = true;
    bool sliderEnabled = true;
    QString hintAfterActivation;
    const bool result = runDialog(track, [&](WindowSplitFile *dialog) {
        shown = dialog;
        // At 1 minute the hint shows 150 / 60 = 2 chapters.
        setSliderTo(dialog, 1);
        QCOMPARE(dialog->lbSplitHint->text(), hint(2, 1));
        // The click returns only after the split has finished, so the status read next is already
        // the final one.
        QTest::mouseClick(dialog->btnStart, Qt::LeftButton);
        status = dialog->lbStatus->text();
        tooltip = dialog->lbStatus->toolTip();
        fileName = dialog->lbFilename->text();
        closeCaption = dialog->btnCancel->text();
        splitEnabled = dialog->btnStart->isEnabled();
        sliderEnabled = dialog->slMinutes->isEnabled();
        // After a successful split the dialog stays open until Close is pressed.
        QVERIFY(dialog->isVisible()); // it waits for Close
        // A later activation leaves "Done." alone.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(dialog, &activate);
        hintAfterActivation = dialog->lbStatus->text();
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });

    // A split was tried, so the modal call returns true.
    QVERIFY(result);
    QCOMPARE(status, QStringLiteral("Done."));
    QCOMPARE(tooltip, status);
    QCOMPARE(hintAfterActivation, status);
    QCOMPARE(fileName, QStringLiteral("Book.mp3"));
    QCOMPARE(closeCaption, QStringLiteral("Close now"));
    // After success both Split and the slider stay disabled, unlike after a failure, where the
    // slider stays usable.
    QVERIFY(!splitEnabled);
    QVERIFY(!sliderEnabled);

    QCOMPARE(statusWhileSplitting, QStringLiteral("Splitting file, please wait..."));
    QVERIFY(!closeEnabledWhileSplitting);
    QVERIFY(!sliderEnabledWhileSplitting);
    QVERIFY(stillOpenAfterCloseRequests);

    // The trash took the source exactly once.
    QCOMPARE(m_trash->taken, QStringList{source});
    QVERIFY(!QFileInfo::exists(source));
    QVERIFY(QFileInfo::exists(QDir(m_trash->folder).filePath(QStringLiteral("Book.mp3"))));
    // With the source gone only the chapters are left: three files, 000 to 002, for 150 s at 1
    // minute, though the hint counted 2 whole chapters.
    const QStringList chapters = QDir(folder).entryList(QDir::Files, QDir::Name);
    QCOMPARE(chapters, (QStringList{QStringLiteral("000_Book.mp3"), QStringLiteral("001_Book.mp3"),
                                    QStringLiteral("002_Book.mp3")}));
    TagLib tagger;
    const std::shared_ptr<AudioFile> first = tagger.ReadTags(QDir(folder).filePath(chapters[0]));
    QVERIFY(first);
    // The file named 000_ carries track 1 and title "001 - Book", so tag numbering starts at 1
    // while file names start at 000.
    QCOMPARE(first->Track, 1);
    QCOMPARE(first->Title(), QStringLiteral("001 - Book"));
    QCOMPARE(first->Album, QStringLiteral("Book"));

    // The track in the list is not touched by the split.
    QCOMPARE(track->Track, before.Track);
    QCOMPARE(track->Title(), before.Title());
    QCOMPARE(track->LengthSec, before.LengthSec);
    QCOMPARE(track->File, source);
}

// A file of exactly 20 minutes in 1-minute chapters: the hint and the split agree on 20 files,
// and the last file lasts a minute too.
void TestSplitDialog::hintMatchesChaptersWritten()
{
    // 20 × 60 = 1200 s at 1 minute: the hint says 1200 / 60 = 20, and the split must write the
    // same count.
    const std::shared_ptr<AudioFile> track = writeTrack(QStringLiteral("Book.mp3"), 20 * 60);
    QVERIFY(track);
    QCOMPARE(track->LengthSec, 20 * 60);
    const QString folder = QFileInfo(track->File).absolutePath();

    QString shownHint;
    QString status;
    // The result must be true, since Split was pressed.
    QVERIFY(runDialog(track, [&](WindowSplitFile *dialog) {
        setSliderTo(dialog, 1);
        shownHint = dialog->lbSplitHint->text();
        QTest::mouseClick(dialog->btnStart, Qt::LeftButton);
        status = dialog->lbStatus->text();
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    }));
    QCOMPARE(shownHint, hint(20, 1));
    QCOMPARE(status, QStringLiteral("Done."));
    const QStringList chapters = QDir(folder).entryList(QDir::Files, QDir::Name);
    QCOMPARE(chapters.size(), 20);
    QCOMPARE(chapters.last(), QStringLiteral("019_Book.mp3"));
    TagLib tagger;
    const std::shared_ptr<AudioFile> last = tagger.ReadTags(QDir(folder).filePath(chapters.last()));
    QVERIFY(last);
    // The last chapter is a full 60 s, not a short remainder.
    QCOMPARE(last->LengthSec, 60);
}

void TestSplitDialog::failedSplitKeepsTheFile_data()
{
    QTest::addColumn<QString>("failure");
    // chaptersLeft counts *_Book.mp3 files after the run: 1 where the existing 000_Book.mp3 blocks
    // the split, and 3 where the trash refuses after all chapters for 150 s at 1 minute are
    // written.
    QTest::addColumn<int>("chaptersLeft");

    // Nothing is written where a chapter name is taken or no MPEG-1 frame is found; a failing tag
    // writer leaves no half chapter; a refusing trash comes after every chapter.
    QTest::newRow("chapter name taken") << "chapter name taken" << 1;
    QTest::newRow("MPEG-2 file") << "MPEG-2 file" << 0;
    QTest::newRow("MPEG-2 speech with stray headers") << "MPEG-2 speech" << 0;
    QTest::newRow("file gone") << "file gone" << 0;
    // An empty frame early in the tag hides the rest from TagLib: refused as a save refuses it.
    QTest::newRow("tags not read whole") << "tags not read whole" << 0;
    QTest::newRow("tag library missing") << "tag library missing" << 0;
    QTest::newRow("trash refuses") << "trash refuses" << 3;
    QTest::newRow("trash refuses silently") << "trash refuses silently" << 3;
}

void TestSplitDialog::failedSplitKeepsTheFile()
{
    QFETCH(QString, failure);
    QFETCH(int, chaptersLeft);

    // Only the speech row needs the MPEG-2 speech track; every other row starts from the same
    // 150-second MPEG-1 file.
    std::shared_ptr<AudioFile> track = failure == QLatin1String("MPEG-2 speech")
                                           ? writeSpeechTrack(QStringLiteral("Book.mp3"), 150)
                                           : writeTrack(QStringLiteral("Book.mp3"), 150);
    QVERIFY(track);
    const QString source = track->File;
    const QString folder = QFileInfo(source).absolutePath();
    const QString firstChapter = QDir(folder).filePath(QStringLiteral("000_Book.mp3"));
    QString expected;
    // Creating 000_Book.mp3 in advance makes the first chapter name taken; the expected message
    // names that path.
    if (failure == QLatin1String("chapter name taken")) {
        QFile taken(firstChapter);
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("an earlier chapter");
        taken.close();
        expected = StringUtils::Format2(Mp3File::kText_ChapterFileExists(), firstChapter);
    } else if (failure == QLatin1String("MPEG-2 file")) {
        // The source is overwritten with 2000 bare MPEG-2 frames and no tag.
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(mpeg2Stream(2000));
        file.close();
        expected = StringUtils::Format2(Mp3File::kText_NoAudioFrames(), source);
    } else if (failure == QLatin1String("MPEG-2 speech")) {
        // Makes sure the stray headers really occur, over a thousand times, so the row tests a
        // file full of them.
        QVERIFY(readFile(source).count(Mp3Synth::kStrayHeader) > 1000);
        expected = StringUtils::Format2(Mp3File::kText_NoAudioFrames(), source);
    } else if (failure == QLatin1String("file gone")) {
        // Only the start of this message is checked later, since the reason after it comes from
        // the failed read.
        QVERIFY(QFile::remove(source));
        expected = StringUtils::Format2(Mp3File::kText_CannotRead(), source, QString());
    } else if (failure == QLatin1String("tags not read whole")) {
        // ID3v2.4: an empty "TENC" frame, then the album.
        const QByteArray tag = Mp3Synth::Raw::tag(
            4,
            Mp3Synth::Raw::frame(4, "TENC", {}) +
                Mp3Synth::Raw::frame(4, "TALB",
                                     Mp3Synth::Raw::textBody({QStringLiteral("Verborgen")},
                                                             Mp3Synth::Raw::Encoding::Utf8)),
            256);
        const QByteArray audio = readFile(source);
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The tag goes in front of the whole original audio; the size check makes sure nothing was
        // cut short.
        QCOMPARE(file.write(tag + audio), tag.size() + audio.size());
        file.close();
    } else if (failure == QLatin1String("tag library missing")) {
        // A library path in the temporary folder that does not exist; expected stays empty, so
        // only a non-empty error is required.
        TagLib::setLibraryPath(m_dir->filePath(QStringLiteral("missing/libtag_c.so")));
    } else if (failure == QLatin1String("trash refuses")) {
        m_trash->refuse = true;
        m_trash->reason = QStringLiteral("the trash is full");
        expected = StringUtils::Format2(Trash::kText_CannotMoveToTrash(), source,
                                        QStringLiteral("the trash is full"));
    } else if (failure == QLatin1String("trash refuses silently")) {
        m_trash->refuse = true;
        expected = StringUtils::Format2(Trash::kText_CannotMoveToTrash(), source,
                                        Trash::kText_TrashRefused());
    }
    // Snapshot of the source before the run, to prove the failed split leaves it byte for byte as
    // it was.
    const QByteArray sourceBytes = readFile(source);
    // Only compared in the "chapter name taken" row, where that file exists before the split.
    const QByteArray takenBytes = readFile(firstChapter);

    QString status;
    QString tooltip;
    QString closeCaption;
    bool splitEnabled = true;
    // Each flag starts opposite to the expected outcome, so checks fail if the callback never
    // reached its reads.
    bool sliderEnabled = false;
    QString statusAfterSliderMove;
    bool splitEnabledAfterSliderMove = false;
    QString statusAfterActivation;
    bool splitEnabledAfterActivation = true;
    const bool result = runDialog(track, [&](WindowSplitFile *dialog) {
        setSliderTo(dialog, 1);
        // Return presses the default button, Split.
        QTest::keyClick(dialog, Qt::Key_Return);
        status = dialog->lbStatus->text();
        tooltip = dialog->lbStatus->toolTip();
        closeCaption = dialog->btnCancel->text();
        splitEnabled = dialog->btnStart->isEnabled();
        sliderEnabled = dialog->slMinutes->isEnabled();
        // Coming back to the window keeps the error on show.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(dialog, &activate);
        statusAfterActivation = dialog->lbStatus->text();
        splitEnabledAfterActivation = dialog->btnStart->isEnabled();
        // Moving the slider lets the user try again.
        QTest::keyClick(dialog->slMinutes, Qt::Key_Right);
        statusAfterSliderMove = dialog->lbStatus->text();
        splitEnabledAfterSliderMove = dialog->btnStart->isEnabled();
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });

    // A failed split still counts as tried, so the modal call returns true.
    QVERIFY(result);
    QVERIFY2(status.startsWith(QStringLiteral("Error: ")), qPrintable(status));
    // The missing file's message carries a reason from the failed read after the expected text, so
    // only its start is compared.
    if (failure == QLatin1String("file gone"))
        QVERIFY2(status.startsWith(QStringLiteral("Error: ") + expected), qPrintable(status));
    else if (!expected.isEmpty())
        QCOMPARE(status, QStringLiteral("Error: ") + expected);
    else
        QVERIFY(status.size() > QStringLiteral("Error: ").size());
    // The message names the source and the damaged start of the tag, without the frame's
    // identifier.
    if (failure == QLatin1String("tags not read whole"))
        QVERIFY2(status.contains(source) &&
                     status.contains(QLatin1String("an empty or damaged frame at its start")) &&
                     !status.contains(QLatin1String("TENC")),
                 qPrintable(status));
    QCOMPARE(tooltip, status);
    // After a split attempt the Close button shows kClose, not its opening caption.
    QCOMPARE(closeCaption, WindowSplitFile::kClose());
    QVERIFY(!splitEnabled);
    // Unlike after success, the slider stays enabled so the user can pick other minutes and try
    // again.
    QVERIFY(sliderEnabled);
    QCOMPARE(statusAfterActivation, status);
    QVERIFY(!splitEnabledAfterActivation);
    QVERIFY(statusAfterSliderMove.isEmpty());
    QVERIFY(splitEnabledAfterSliderMove);

    // The split file stays where it was, whole.
    QVERIFY(m_trash->taken.isEmpty());
    QCOMPARE(readFile(source), sourceBytes);
    QCOMPARE(QDir(m_trash->folder).entryList(QDir::Files), QStringList());
    // Only the two trash rows reach the mover, and each offers the source exactly once.
    const bool trashAsked = failure.startsWith(QLatin1String("trash"));
    QCOMPARE(m_trash->offered, trashAsked ? QStringList{source} : QStringList());
    QStringList chapters = QDir(folder).entryList({QStringLiteral("*_Book.mp3")}, QDir::Files);
    // Chapters written before the failure are left in place, but none are written in rows that
    // fail before writing.
    QCOMPARE(chapters.size(), chaptersLeft);
    if (failure == QLatin1String("chapter name taken"))
        QCOMPARE(readFile(firstChapter), takenBytes);
}

void TestSplitDialog::resultTellsWhetherSplitWasTried_data()
{
    QTest::addColumn<QString>("closeBy");
    QTest::addColumn<bool>("splitFirst");

    // Three ways to close, each with and without a failed split first: six rows.
    for (const char *closeBy : {"Close button", "close box", "Escape"}) {
        QTest::addRow("%s without split", closeBy) << QString::fromLatin1(closeBy) << false;
        QTest::addRow("%s after a failed split", closeBy) << QString::fromLatin1(closeBy) << true;
    }
}

void TestSplitDialog::resultTellsWhetherSplitWasTried()
{
    QFETCH(QString, closeBy);
    QFETCH(bool, splitFirst);
    // A file that does not exist: the split fails at once, which counts as an attempt.
    auto track = std::make_shared<AudioFile>();
    // A missing file makes the split fail at once with an error, which still counts as an attempt.
    track->File = m_dir->filePath(QStringLiteral("book/missing.mp3"));
    track->LengthSec = 3600;

    bool closed = false;
    const bool result = runDialog(track, [&](WindowSplitFile *dialog) {
        if (splitFirst) {
            QTest::mouseClick(dialog->btnStart, Qt::LeftButton);
            QVERIFY(dialog->lbStatus->text().startsWith(QStringLiteral("Error: ")));
        }
        if (closeBy == QLatin1String("Close button"))
            QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
        else if (closeBy == QLatin1String("close box"))
            dialog->close();
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        // Closed means both hidden and reporting itself closed, whichever of the three ways was
        // used.
        closed = !dialog->isVisible() && dialog->isClosed();
    });
    QVERIFY(m_dialogShown);
    QVERIFY(closed);
    // The result is true only when Split was pressed first.
    QCOMPARE(result, splitFirst);
}

void TestSplitDialog::everyShowingStartsAfresh()
{
    auto track = std::make_shared<AudioFile>();
    track->File = m_dir->filePath(QStringLiteral("book/missing.mp3"));
    track->LengthSec = 3600;

    QPointer<WindowSplitFile> first;
    QVERIFY(runDialog(track, [&](WindowSplitFile *dialog) {
        first = dialog;
        // End sets 15 minutes, then a split of the missing file fails before Close, leaving a
        // changed slider, status and caption behind.
        QTest::keyClick(dialog->slMinutes, Qt::Key_End);
        QTest::mouseClick(dialog->btnStart, Qt::LeftButton);
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    }));
    // runDialog flushed deferred deletes after closing, so the QPointer is null once the instance
    // is destroyed.
    QVERIFY(!first); // closing ended the instance

    auto other = std::make_shared<AudioFile>();
    other->File = m_dir->filePath(QStringLiteral("book/Other.mp3"));
    // 1200 s at the default 5 minutes gives 4 chapters.
    other->LengthSec = 1200;
    int minutes = 0;
    QString status = QStringLiteral("unset");
    QString closeCaption;
    QString fileName;
    QString shownHint;
    // No split in this run, so the result is false.
    QVERIFY(!runDialog(other, [&](WindowSplitFile *dialog) {
        minutes = dialog->slMinutes->value();
        status = dialog->lbStatus->text();
        closeCaption = dialog->btnCancel->text();
        fileName = dialog->lbFilename->text();
        shownHint = dialog->lbSplitHint->text();
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    }));
    // The slider is back at 5, not the 15 of the previous showing, and the status, caption and
    // file name match the new track.
    QCOMPARE(minutes, 5);
    QVERIFY(status.isEmpty());
    QCOMPARE(closeCaption, WindowSplitFile::btnCancel_Caption());
    QCOMPARE(fileName, QStringLiteral("Other.mp3"));
    QCOMPARE(shownHint, hint(4, 5));
}

void TestSplitDialog::platformTrashTakesAFile()
{
    // With no mover set, moveToTrash uses the platform trash.
    Trash::setMover({});
    // HOME and XDG_DATA_HOME point into the test's own temporary folder, so this trash is too.
    const QString trashHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Stops the test before writing anything if the data location is not under the test
    // environment's folder.
    QVERIFY(trashHome.startsWith(TestEnvironment::dataHome()));
    const QString path = QDir(TestEnvironment::dataHome()).filePath(QStringLiteral("Gone.mp3"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("bytes");
    file.close();

    Trash::moveToTrash(path);
    QVERIFY(!QFileInfo::exists(path));
    // The file is looked for under Trash/files of the data location, the freedesktop trash layout,
    // by prefix rather than exact name.
    const QStringList inTrash =
        QDir(trashHome + QStringLiteral("/Trash/files")).entryList({QStringLiteral("Gone*")});
    QCOMPARE(inTrash.size(), 1);
}

void TestSplitDialog::platformTrashRefusalIsAnError()
{
    // The platform trash again, here given a path that does not exist.
    Trash::setMover({});
    const QString path = m_dir->filePath(QStringLiteral("book/not there.mp3"));
    try {
        Trash::moveToTrash(path);
        // Reached only if moveToTrash returned without throwing.
        QFAIL("a file that is not there went into the trash");
    } catch (const IOException &error) {
        // The message names the path and ends with the reason after the colon, which is not
        // compared.
        QVERIFY2(error.Message().startsWith(QStringLiteral("Cannot move '") + path +
                                            QStringLiteral("' into the trash: ")),
                 qPrintable(error.Message()));
    }
}

CORVELLA_TEST_MAIN(TestSplitDialog)

#include "tst_splitdialog.moc"

// A row of the track table without a track is no part of the book: the check, the save and the
// book's totals after a load pass over it.

#include "app/windowmain.h"
#include "foundation/config.h"
#include "foundation/filetypes.h"
#include "support/mp3synth.h"
#include "support/offlinewindowmain.h"
#include "support/testenvironment.h"
#include "support/windowmaintestaccess.h"
#include "tracklist/trackrow.h"
#include "widgets/footercontrol.h"
#include "widgets/listbox.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Access = WindowMainTestAccess;

namespace {

// Returns false without writing when the folder cannot be made, since && stops at a failed mkpath;
// the file is named by its number, and that number is also its track tag.
bool writeChapter(const QString &folder, int number)
{
    Mp3Synth::Tags tags;
    tags.title = QStringLiteral("Kapitel %1").arg(number);
    tags.artist = QStringLiteral("Varnholm");
    tags.album = QStringLiteral("Das Buch");
    tags.genre = QStringLiteral("Hörbuch");
    tags.year = 2019;
    tags.track = unsigned(number);
    Mp3Synth::Options options;
    options.seconds = 0.3;
    options.id3v2 = tags;
    return QDir().mkpath(folder) &&
           Mp3Synth::writeFile(QDir(folder).filePath(QStringLiteral("%1.mp3").arg(number)),
                               options);
}

// Rows for which TrackRow::trackOf yields no track are skipped, so the list can be shorter than
// topLevelItemCount.
QList<std::shared_ptr<AudioFile>> tracksOf(const ListBox *list)
{
    QList<std::shared_ptr<AudioFile>> tracks;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (const std::shared_ptr<AudioFile> track = TrackRow::trackOf(list->topLevelItem(row)))
            tracks.append(track);
    }
    return tracks;
}

} // namespace

class TestTrackRows : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    OfflineWindowMain *m_window = nullptr;

    // Valid only between init and cleanup, because cleanup resets m_root and removes the whole
    // tree.
    QString folder(const QString &name) const { return m_root->filePath(name); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void checkAndSavePassOverIt();
    void totalsCountTracks();
};

void TestTrackRows::initTestCase()
{
    FileTypes::registerAll();
    Config::Read();
    Config::SetSendUsageInfo(false);
}

void TestTrackRows::init()
{
    // A fresh root for each test, so each test starts with only the two chapters in "book".
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(writeChapter(folder("book"), 1));
    QVERIFY(writeChapter(folder("book"), 2));
    m_window = new OfflineWindowMain();
    m_window->openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->OpenFolder(folder("book"), false);
    // Two files give two rows; the row inserted next at index 1 makes three, with the tracks at
    // rows 0 and 2.
    QCOMPARE(Access::list(*m_window)->topLevelItemCount(), 2);
    // A row of the list that holds no track, between the two tracks.
    Access::list(*m_window)->insertTopLevelItem(1, new ListBoxRow(QStringList{"", "", "stray"}));
}

void TestTrackRows::cleanup()
{
    // The window goes before the temporary folders, and the pointer is cleared so no later step
    // uses a deleted window.
    delete m_window;
    m_window = nullptr;
    m_root.reset();
}

void TestTrackRows::checkAndSavePassOverIt()
{
    FooterControl *footer = Access::footer(*m_window);
    // Kept so the check can be shown to leave the status alone; a warning about the stray row
    // would change it.
    const QString before = footer->StatusText();

    QVERIFY(Access::Validate(*m_window));
    QCOMPARE(footer->StatusText(), before);

    QVERIFY(QDir().mkpath(folder("target")));
    // With the pattern "{track} - {album}", track 1 of album "Das Buch" becomes "1 - Das
    // Buch.mp3"; the target folder is made first.
    Access::SaveFiles(*m_window, QStringLiteral("{track} - {album}"), folder("target"), false,
                      false);

    QCOMPARE(footer->StatusText(), QStringLiteral("Changes saved."));
    QVERIFY(!footer->StatusAsError);
    // Exactly two files: the row without a track wrote nothing.
    QCOMPARE(QDir(folder("target")).entryList(QDir::Files, QDir::Name),
             QStringList({"1 - Das Buch.mp3", "2 - Das Buch.mp3"}));
    // The stray row is still in the list after the save.
    QCOMPARE(Access::list(*m_window)->topLevelItemCount(), 3);
}

void TestTrackRows::totalsCountTracks()
{
    QVERIFY(writeChapter(folder("more"), 3));

    // Opening the second folder adds to the list rather than replacing it: two tracks, the stray
    // row and track 3 make four rows.
    m_window->OpenFolder(folder("more"), false);

    const QList<std::shared_ptr<AudioFile>> tracks = tracksOf(Access::list(*m_window));
    QCOMPARE(tracks.size(), 3);
    QCOMPARE(Access::list(*m_window)->topLevelItemCount(), 4);
    for (const std::shared_ptr<AudioFile> &track : tracks) {
        // The totals count the three tracks, not the four rows.
        QCOMPARE(track->AlbumTotalFiles, 3);
        QCOMPARE(track->TrackNumberDigits, 3);
    }
    QCOMPARE(Access::footer(*m_window)->StatusText(), QStringLiteral("3 files loaded."));
}

CORVELLA_TEST_MAIN(TestTrackRows)
#include "tst_trackrows.moc"

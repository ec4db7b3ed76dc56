// Saving end to end: every mask, moves, covers, the page, progress and usage texts.

#include "tst_saving.h"

#include "app/windowmain.h"
#include "model/picturecache.h"
#include "support/modalanswer.h"
#include "support/readback.h"
#include "support/withoutoverride.h"
#include "widgets/footercontrol.h"
#include "widgets/listbox.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QFile>
#include <QMessageBox>

#include <cstdio>
#include <optional>

#include <unistd.h>

namespace {

// Turns a flag into the capitalised "True" or "False" that the expected usage lines use, so every
// row builds its expected text the same way.
QString booleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Records the progress that the status bar shows, each value once in a row.
class ProgressRecorder : public QObject
{
public:
    // Installs itself as an event filter on the footer at once, so values are recorded from
    // construction on; the footer must outlive the recorder.
    explicit ProgressRecorder(FooterControl *footer)
        : m_footer(footer)
    {
        footer->installEventFilter(this);
    }

    QList<int> values;

protected:
    // Reads the percentage on each paint of the footer and appends it only when it differs from
    // the last recorded value. Repaints at one value therefore count once, while a later return to
    // an earlier value, such as the closing 0, is recorded again. Returning false lets the footer
    // paint as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_footer && event->type() == QEvent::Paint) {
            const int value = m_footer->ProgressPercent();
            if (values.isEmpty() || values.last() != value)
                values.append(value);
        }
        return false;
    }

private:
    FooterControl *m_footer;
};

} // namespace

// Each row names a mask by its index in kMasks, whether the save moves into the target folder, and
// whether it writes the cover file, the index page and titles built from track and album; mask 0
// keeps the file names.
void TestSaving::saveEndToEnd_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("withTarget");
    QTest::addColumn<bool>("cover");
    QTest::addColumn<bool>("index");
    QTest::addColumn<bool>("composedTitles");

    QTest::newRow("keep names, here, cover, index") << 0 << false << true << true << false;
    QTest::newRow("{track} - {album}, moved, cover") << 1 << true << true << false << false;
    QTest::newRow("{track} - {author} - {album}, here, index")
        << 2 << false << false << true << false;
    QTest::newRow("{title} - {album}, moved, index") << 3 << true << false << true << false;
    QTest::newRow("{title} - {author} - {album}, here, cover")
        << 4 << false << true << false << true;
    QTest::newRow("{title}, moved, cover, index") << 5 << true << true << true << true;
    QTest::newRow("{track} - {title}, here") << 6 << false << false << false << false;
    QTest::newRow("{track} - {title} - {album}, moved") << 7 << true << false << false << true;
    QTest::newRow("{track} - {album} - {title}, moved, cover, index")
        << 8 << true << true << true << false;
    QTest::newRow("keep names, moved, cover") << 0 << true << true << false << false;
}

void TestSaving::saveEndToEnd()
{
    QFETCH(int, mask);
    QFETCH(bool, withTarget);
    QFETCH(bool, cover);
    QFETCH(bool, index);
    QFETCH(bool, composedTitles);

    // Each chapter's audio bytes are kept before the save, so verifyChapter can show that
    // retagging and renaming left the audio itself unchanged.
    const QStringList files = writeChapters(bookFolder(), kChapters);
    QCOMPARE(files.size(), kChapters);
    QList<QByteArray> audio;
    for (const QString &file : files)
        audio.append(Mp3Synth::audioBytes(file));
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    // With composedTitles the title mode is switched before saving, so each file's title is built
    // from its track and album instead of being kept.
    if (composedTitles)
        CHECKED(chooseTitleMode("mnSetTrackAlbum"));

    const QString target = withTarget ? targetFolder() : QString();
    // The dialog answer holds mask, cover, index page and target folder in that order; an empty
    // target means saving where the files lie.
    answerSaveDialog({mask, cover, index, target});
    CHECKED(clickSave());
    // The queued answer was used up, so the save dialog did appear and was answered.
    QVERIFY(!ModalAnswer::pending());

    const QString where = withTarget ? targetFolder() : bookFolder();
    const QString maskText = kMasks.at(mask);
    const QByteArray coverBytes = readFile(QDir(where).filePath(kCover));
    // "cover.jpg" has content exactly when the row asks for a cover.
    QCOMPARE(coverBytes.isEmpty(), !cover);
    QStringList expectedEntries;
    QByteArray firstCover;
    for (int number = 1; number <= kChapters; ++number) {
        const QString name = expectedName(maskText, number, composedTitles);
        expectedEntries.append(name);
        const QString path = QDir(where).filePath(name);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        verifyChapter(path, number, kEditedAlbum, audio.at(number - 1));
        const ReadBack::FileTags tags = ReadBack::read(path);
        // Composed titles join the track number through twoDigits, " - " and the edited album;
        // otherwise the chapter's original "Kapitel n" title stays.
        QCOMPARE(tags.title, composedTitles
                                 ? twoDigits(number) + QStringLiteral(" - ") + kEditedAlbum
                                 : QStringLiteral("Kapitel %1").arg(number));
        // The selected track's cover in every file, the very bytes of "cover.jpg".
        if (cover)
            QCOMPARE(tags.frontCover, coverBytes);
        // Every file carries the first file's front cover, with or without a cover file, and that
        // picture's centre lies within 15 of chapter 1's colour.
        if (number == 1)
            firstCover = tags.frontCover;
        QCOMPARE(tags.frontCover, firstCover);
        QVERIFY(centreColorNear(QImage::fromData(tags.frontCover), chapterColor(1), 15));
        // The row's track names its file where it now lies, and the row shows it.
        QCOMPARE(trackAt(number - 1)->File, path);
        QVERIFY(rowShowsFile(number - 1, path));
    }
    // The folder must hold exactly the chapter names plus the files the options asked for, so a
    // kept old name or a stray temporary fails the row.
    if (cover)
        expectedEntries.append(kCover);
    if (index)
        expectedEntries.append(kIndex);
    expectedEntries.sort();
    QCOMPARE(entriesOf(where), expectedEntries);
    // A move leaves the book folder empty, and a save in place writes nothing into the target
    // folder.
    if (withTarget)
        QCOMPARE(entriesOf(bookFolder()), QStringList());
    else
        QCOMPARE(entriesOf(targetFolder()), QStringList());
    // No temporary of the cover write survives, whether or not a cover was written.
    QCOMPARE(coverTemporaries(), QStringList());
    if (index)
        QVERIFY(readFile(QDir(where).filePath(kIndex)).contains(kEditedAlbum.toUtf8()));

    verifyIdle(QStringLiteral("Changes saved."), false);
    QVERIFY(!Access::HasChanges(*m_window));
    // The usage line records the options as chosen: mask 0 with no target and a cover gives
    // "MoveToFile: False; WriteCoverImg: True" and an empty FileMask, because mask 0 is logged as
    // an empty mask.
    QCOMPARE(m_window->usage.last(),
             QStringLiteral("SaveFiles, fileCount:10; MoveToFile: %1; WriteCoverImg: %2; "
                            "WriteInfoFile: %3; FileMask: %4")
                 .arg(booleanText(withTarget), booleanText(cover), booleanText(index),
                      mask == 0 ? QString() : maskText));
}

// Rows cross mask 1 against mask 0, saving in place against moving, and a relative link text
// against an absolute one.
void TestSaving::linkInBookIsRenamedNotItsTarget_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("withTarget");
    QTest::addColumn<bool>("absolute"); // the link's text
    QTest::newRow("renamed by the mask") << 1 << false << false;
    QTest::newRow("absolute link, renamed by the mask") << 1 << false << true;
    QTest::newRow("renamed and moved") << 1 << true << false;
    QTest::newRow("moved under its own name") << 0 << true << false;
    QTest::newRow("absolute link, renamed and moved") << 1 << true << true;
}

// Chapter 2 of the book is a link to a file of another folder: the tags go into that file, the
// name and the move to the link, and the file stays where and as it is named.
void TestSaving::linkInBookIsRenamedNotItsTarget()
{
    QFETCH(int, mask);
    QFETCH(bool, withTarget);
    QFETCH(bool, absolute);
    const QString library = m_root->filePath(QStringLiteral("library"));
    QVERIFY(QDir().mkpath(library));
    // All three chapters are written into the library, then chapters 1 and 3 move into the book,
    // so only chapter 2 stays behind and the book reaches it through a link of the same name.
    QCOMPARE(writeChapters(library, 3).size(), 3);
    QVERIFY(QDir().mkpath(bookFolder()));
    for (const int number : {1, 3})
        QVERIFY(QFile::rename(QDir(library).filePath(chapterName(number)),
                              QDir(bookFolder()).filePath(chapterName(number))));
    const QString chapter2 = QDir(library).filePath(chapterName(2));
    const QByteArray audio = Mp3Synth::audioBytes(chapter2);
    // The relative text climbs from the book folder to the sibling library folder, so it resolves
    // only while both folders sit under the same root.
    const QString linkText = absolute ? chapter2 : QStringLiteral("../library/") + chapterName(2);
    QVERIFY(QFile::link(linkText, QDir(bookFolder()).filePath(chapterName(2))));
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));

    answerSaveDialog({mask, false, false, withTarget ? targetFolder() : QString()});
    CHECKED(clickSave());
    QVERIFY(!ModalAnswer::pending());

    CHECKED(verifyIdle(WindowMain::kText_ChangesSaved(), false));
    const QString where = withTarget ? targetFolder() : bookFolder();
    // A book of three: "{track}" has one digit.
    const auto nameOf = [mask](int number) {
        // With mask 1 chapter 2 becomes "2 - " plus the edited album plus ".mp3"; with mask 0 it
        // keeps its chapterName.
        return mask == 0 ? chapterName(number)
                         : QStringLiteral("%1 - %2.mp3").arg(number).arg(kEditedAlbum);
    };
    const QString link = QDir(where).filePath(nameOf(2));
    QVERIFY2(QFileInfo(link).isSymLink(), qPrintable(link));
    // The renamed or moved link still resolves to the untouched library file.
    QCOMPARE(QFileInfo(link).canonicalFilePath(), QFileInfo(chapter2).canonicalFilePath());
    // A relative link stays relative.
    QByteArray text(4096, '\0');
    // Reads the link's own text rather than what it points to, so an absolute text is told from a
    // relative one by its leading slash.
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), text.data(), 4096);
    QVERIFY(length > 0);
    QCOMPARE(text.startsWith('/'), absolute);
    QCOMPARE(trackAt(1)->File, link);
    // The library file keeps its name and nothing else appears there, although the tags were
    // written into it.
    QCOMPARE(entriesOf(library), QStringList{chapterName(2)});
    verifyChapter(chapter2, 2, kEditedAlbum, audio);
    QStringList expected;
    for (int number = 1; number <= 3; ++number)
        expected.append(nameOf(number));
    QCOMPARE(entriesOf(where), expected);
}

void TestSaving::saveAgainWhereFilesNowLie()
{
    QVERIFY(!writeChapters(bookFolder(), kChapters).isEmpty());
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    // The first save moves the chapters into the target folder under mask 1 and writes a cover
    // there.
    answerSaveDialog({1, true, false, targetFolder()});
    CHECKED(clickSave());
    QCOMPARE(Access::footer(*m_window)->StatusText(), QStringLiteral("Changes saved."));

    // The same mask again, no target folder: the files stay where they lie and keep their names.
    answerSaveDialog({1, false, false, QString()});
    CHECKED(clickSave());
    verifyIdle(QStringLiteral("Changes saved."), false);
    QStringList expected;
    for (int number = 1; number <= kChapters; ++number) {
        // After the second save each track's path still points into the target folder, as after
        // the first.
        expected.append(expectedName(kMasks.at(1), number, false));
        QCOMPARE(trackAt(number - 1)->File,
                 QDir(targetFolder()).filePath(expectedName(kMasks.at(1), number, false)));
    }
    // The cover file written by the first save stays; the second save asks for none and does not
    // remove it.
    expected.append(kCover);
    expected.sort();
    QCOMPARE(entriesOf(targetFolder()), expected);
    QCOMPARE(entriesOf(bookFolder()), QStringList());
}

// A save into a target folder moves the book's tracks; an entry its load could not read (a name
// that is not UTF-8) stays where it was, and the status names it.
void TestSaving::saveAndMoveNamesWhatStayed()
{
    const QStringList files = writeChapters(bookFolder(), 3);
    QCOMPARE(files.size(), qsizetype(3));
    // The name is built as raw bytes and the file written with stdio, so the byte in the name
    // reaches the file system unchanged instead of passing through a QString.
    const QByteArray unreadable = TestHelpers::native(bookFolder()) + "/Kapitel \xE4.mp3";
    const QByteArray bytes = readFile(files.at(0));
    std::FILE *out = std::fopen(unreadable.constData(), "wb");
    QVERIFY(out);
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) == size_t(bytes.size());
    QVERIFY(std::fclose(out) == 0 && written);
    CHECKED(load(bookFolder()));
    // The list shows only the three chapters; the extra file is not loaded.
    QCOMPARE(Access::list(*m_window)->topLevelItemCount(), 3);
    CHECKED(editAlbum(kEditedAlbum));
    answerSaveDialog({0, false, false, targetFolder()});
    CHECKED(clickSave());

    verifyIdle(QStringLiteral("Changes saved. These files could not be read and stayed where they "
                              "were: 'Kapitel \\xE4.mp3'"),
               true);
    QCOMPARE(entriesOf(targetFolder()),
             (QStringList{chapterName(1), chapterName(2), chapterName(3)}));
    // The file that could not be read is still in the book folder under its byte name.
    QCOMPARE(::access(unreadable.constData(), F_OK), 0);

    // The book lies in the target folder now: the next save there has nothing left behind.
    CHECKED(editAlbum(kAlbum));
    answerSaveDialog({0, false, false, targetFolder()});
    CHECKED(clickSave());
    verifyIdle(QStringLiteral("Changes saved."), false);
}

void TestSaving::reloadReadsTargetFolder_data()
{
    // "moved" counts the files that end up in the target folder: all of them, or the first three
    // when a cancel or an error stops the save.
    QTest::addColumn<QString>("end"); // how the save into the target folder ends
    QTest::addColumn<int>("moved");   // the files it moved there
    QTest::newRow("saved") << "saved" << kChapters;
    QTest::newRow("cancelled after the third file") << "cancelled" << 3;
    QTest::newRow("failed at the fourth file") << "failed" << 3;
}

// A reload reads the book where its files lie: in the target folder, and where a save that did
// not end left the rest.
void TestSaving::reloadReadsTargetFolder()
{
    QFETCH(QString, end);
    QFETCH(int, moved);
    const QStringList files = writeChapters(bookFolder(), kChapters);
    QCOMPARE(files.size(), kChapters);
    // The fourth file is made read-only so that writing it fails.
    if (end == QLatin1String("failed"))
        QVERIFY(QFile::setPermissions(files.at(3), QFile::ReadOwner | QFile::ReadGroup));
    WithoutOverride notRoot;
    // If the file still opens for writing, as for a process that may ignore file permissions, the
    // failure cannot happen, so the row is skipped.
    if (end == QLatin1String("failed") && QFile(files.at(3)).open(QIODevice::ReadWrite))
        QSKIP("This process may write read-only files.");
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    // Cancel is pressed while the window waits after the second file; the third is finished.
    const QString secondDone = QDir(targetFolder()).filePath(expectedName(kMasks.at(1), 2, false));
    QWidget *cancel = Access::itemButton(*m_window, "tbCancelAction");
    // The cancel helper exists only for the cancelled row; its check returns false until the
    // second renamed file exists in the target folder, then clicks Cancel and returns true.
    std::optional<EveryPass> canceller;
    if (end == QLatin1String("cancelled"))
        canceller.emplace([secondDone, cancel] {
            if (!QFile::exists(secondDone))
                return false;
            QTest::mouseClick(cancel, Qt::LeftButton);
            return true;
        });
    // Shared with the message answer, so the test can tell afterwards whether the error was shown;
    // only the failed row installs that answer.
    auto error = std::make_shared<MessageSeen>();
    answerSaveDialog({1, false, false, targetFolder()});
    if (end == QLatin1String("failed"))
        answerMessage(error);
    CHECKED(clickSave());
    QCOMPARE(error->shown, end == QLatin1String("failed"));
    // Only a save that ran to its end leaves no unsaved changes.
    QCOMPARE(Access::HasChanges(*m_window), end != QLatin1String("saved"));
    if (end == QLatin1String("saved"))
        QCOMPARE(entriesOf(bookFolder()), QStringList());

    // The edits of the files not saved are dismissed.
    if (end != QLatin1String("saved"))
        ModalAnswer::whenShown([](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (box)
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            else
                dialog->close();
        });
    // With unsaved edits the reload asks about them; the queued answer presses Ok on a message box
    // and closes any other dialog.
    Access::Reload(*m_window);
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(Access::list(*m_window)->topLevelItemCount(), kChapters);
    for (int number = 1; number <= kChapters; ++number) {
        const std::shared_ptr<AudioFile> track = trackAt(number - 1);
        QVERIFY(track);
        // Tracks 1 to moved are read from the target folder with their new names and the edited
        // album, the rest from their original paths with the old album; after a cancel, for
        // example, track 4 still lies in the book folder.
        const bool there = number <= moved;
        const QString path =
            there ? QDir(targetFolder()).filePath(expectedName(kMasks.at(1), number, false))
                  : files.at(number - 1);
        QCOMPARE(track->File, path);
        QCOMPARE(track->Album, there ? kEditedAlbum : kAlbum);
    }
    // Gives the owner write access back to the fourth file, which the failed row made read-only.
    QFile::setPermissions(files.at(3), QFile::ReadOwner | QFile::WriteOwner);
}

void TestSaving::coverBytesStayOverSaves_data()
{
    QTest::addColumn<QByteArray>("cover");
    QTest::addColumn<QSize>("size");

    // Encodes a small noise picture at quality 97 into memory, so the row gets real JPEG bytes.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(noisePicture(QSize(120, 90)).save(&buffer, "JPG", 97));
    QTest::newRow("JPEG") << buffer.data() << QSize(120, 90);
    // Beyond what Qt decodes by default (128 MB).
    QTest::newRow("7000x7000 JPEG")
        << Mp3Synth::makeJpeg(QSize(7000, 7000), Qt::darkRed) << QSize(7000, 7000);
    // Only the first 40 bytes of a valid JPEG are kept and filler is appended, so no image decodes
    // and the expected size is 0x0.
    QByteArray broken = Mp3Synth::makeJpeg(QSize(64, 48));
    broken.truncate(40);
    broken.append(QByteArray(400, '\x5a'));
    QTest::newRow("cannot be decoded") << broken << QSize(0, 0);
}

// Every save gives the files and "cover.jpg" the cover's own bytes: nothing is encoded again.
void TestSaving::coverBytesStayOverSaves()
{
    QFETCH(QByteArray, cover);
    QFETCH(QSize, size);
    // Every chapter gets the row's bytes as its front cover.
    const QStringList files = writeChapters(
        bookFolder(), 3, [&cover](int, Mp3Synth::Tags &tags) { tags.frontCover = cover; });
    QVERIFY(!files.isEmpty());
    CHECKED(load(bookFolder()));
    const std::shared_ptr<AudioFile> selected = m_window->SelectedAudioFile();
    QVERIFY(selected->HasCoverImage());
    // The size of the decoded picture, which is 0x0 for bytes that do not decode.
    QCOMPARE(selected->FirstCoverImage().size(), size);
    // Nothing decodes the whole picture again to save it.
    PictureCache::clear();
    // Two saves in a row with different albums: the second writes over files the first already
    // saved, and the cover bytes must come through both.
    for (const QString &album : {kEditedAlbum, QStringLiteral("Drittes Buch")}) {
        CHECKED(editAlbum(album));
        answerSaveDialog({0, true, false, QString()});
        CHECKED(clickSave());
        verifyIdle(QStringLiteral("Changes saved."), false);
        QVERIFY(readFile(QDir(bookFolder()).filePath(kCover)) == cover);
        for (const QString &file : files) {
            const ReadBack::FileTags tags = ReadBack::read(file);
            QCOMPARE(tags.album, album);
            // One picture per file: the save replaces the cover instead of adding a second.
            QCOMPARE(tags.pictureCount, 1);
            QVERIFY(tags.frontCover == cover);
        }
    }
    QCOMPARE(PictureCache::fullDecodeCount(), 0);
}

void TestSaving::saveAcrossFileSystems()
{
    // The temporary folder lies under /dev/shm; the test is skipped when it is not on a file
    // system other than the book folder's.
    QTemporaryDir other(QStringLiteral("/dev/shm/corvella-saving-XXXXXX"));
    if (!other.isValid() || !onOtherFileSystems(bookFolder(), other.path()))
        QSKIP("No second file system to move to.");

    const QStringList files = writeChapters(bookFolder(), kChapters);
    QList<QByteArray> audio;
    for (const QString &file : files)
        audio.append(Mp3Synth::audioBytes(file));
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    // Moves with mask 1 and writes both the cover and the index page, so all three kinds of file
    // must reach the other file system.
    answerSaveDialog({1, true, true, other.path()});
    CHECKED(clickSave());
    verifyIdle(QStringLiteral("Changes saved."), false);
    QStringList expected = {kCover, kIndex};
    for (int number = 1; number <= kChapters; ++number) {
        const QString name = expectedName(kMasks.at(1), number, false);
        expected.append(name);
        verifyChapter(QDir(other.path()).filePath(name), number, kEditedAlbum,
                      audio.at(number - 1));
    }
    expected.sort();
    QCOMPARE(entriesOf(other.path()), expected);
    QCOMPARE(entriesOf(bookFolder()), QStringList());
}

void TestSaving::progressAndUsage_data()
{
    QTest::addColumn<int>("chapters");
    QTest::addColumn<QList<int>>("progress");
    // Each file adds 100 divided by the row count in integer steps: three rows give 33 and 66
    // before 100, then the bar returns to 0.
    QTest::newRow("4 rows") << 4 << QList<int>{0, 25, 50, 75, 100, 0};
    QTest::newRow("3 rows") << 3 << QList<int>{0, 33, 66, 100, 0};
}

void TestSaving::progressAndUsage()
{
    QFETCH(int, chapters);
    QFETCH(QList<int>, progress);
    QVERIFY(!writeChapters(bookFolder(), chapters).isEmpty());
    CHECKED(load(bookFolder()));
    ProgressRecorder recorder(Access::footer(*m_window));
    // Calls the save directly, without the dialog, with a mask, a target folder, the cover on and
    // the index page off.
    Access::SaveFiles(*m_window, QStringLiteral("{track} - {title}"), targetFolder(), true, false);
    QCOMPARE(recorder.values, progress);
    // A non-empty target folder is logged as MoveToFile True.
    QCOMPARE(m_window->usage.last(),
             QStringLiteral("SaveFiles, fileCount:%1; MoveToFile: True; WriteCoverImg: True; "
                            "WriteInfoFile: False; FileMask: {track} - {title}")
                 .arg(chapters));
}

void TestSaving::emptyTable()
{
    ProgressRecorder recorder(Access::footer(*m_window));
    // With no rows loaded the save still runs its progress from 0 to 100 and back to 0, and the
    // empty target is logged as MoveToFile False.
    Access::SaveFiles(*m_window, QString(), QString(), true, true);
    QCOMPARE(recorder.values, (QList<int>{0, 100, 0}));
    verifyIdle(QStringLiteral("Changes saved."), false);
    QCOMPARE(m_window->usage.last(),
             QStringLiteral("SaveFiles, fileCount:0; MoveToFile: False; WriteCoverImg: True; "
                            "WriteInfoFile: True; FileMask: "));
    QCOMPARE(entriesOf(bookFolder()), QStringList());
    // Asking for a cover and an index page with no tracks writes nothing into the book folder and
    // leaves no cover temporary.
    QCOMPARE(coverTemporaries(), QStringList());
}

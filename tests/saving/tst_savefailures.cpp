// Failures and Cancel: each stops the loop where it happens, shows an error and leaves the files
// not yet saved as they were.

#include "tst_saving.h"

#include "support/filesizelimit.h"
#include "support/modalanswer.h"
#include "support/readback.h"
#include "support/withoutoverride.h"
#include "widgets/listbox.h"

#include <QFile>

#include <optional>

void TestSaving::readOnlyFileInTheMiddle_data()
{
    // The cover column chooses whether "cover.jpg" is written (true) or only a temporary cover is
    // used (false).
    QTest::addColumn<bool>("cover");
    QTest::addColumn<QByteArray>("oldCover"); // "cover.jpg" before the save; none when empty
    QTest::newRow("cover.jpg") << true << QByteArray();
    QTest::newRow("cover.jpg, an older one there")
        << true << Mp3Synth::makeJpeg(QSize(20, 20), Qt::darkYellow);
    QTest::newRow("temporary cover") << false << QByteArray();
}

// The fifth chapter file is made read-only, so the save fails in the middle of the loop. The first
// four chapters must be fully saved and renamed, and the rest left byte for byte as they were.
void TestSaving::readOnlyFileInTheMiddle()
{
    QFETCH(bool, cover);
    QFETCH(QByteArray, oldCover);
    const QStringList files = writeChapters(bookFolder(), kChapters);
    const QString coverJpg = QDir(bookFolder()).filePath(kCover);
    if (!oldCover.isEmpty())
        QVERIFY(writeBytes(coverJpg, oldCover));
    QVERIFY(QFile::setPermissions(files.at(4), QFile::ReadOwner | QFile::ReadGroup));
    // If the file can still be opened for writing despite its permissions, no failure can be
    // produced, so the test is skipped.
    WithoutOverride notRoot;
    if (QFile(files.at(4)).open(QIODevice::ReadWrite))
        QSKIP("This process may write read-only files.");
    // Whole files are kept for the rows that must stay untouched. Audio bytes alone are kept for
    // the rows whose tags change but whose audio must not.
    QList<QByteArray> before;
    QList<QByteArray> audio;
    for (const QString &file : files) {
        before.append(readFile(file));
        audio.append(Mp3Synth::audioBytes(file));
    }
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));

    auto error = std::make_shared<MessageSeen>();
    // The save dialog answers with mask 1, the row's cover choice, the info file ticked and no
    // target folder.
    answerSaveDialog({1, cover, true, QString()});
    answerMessage(error);
    CHECKED(clickSave());
    QVERIFY(!ModalAnswer::pending());

    // The error names the read-only fifth file by its native path.
    QVERIFY2(error->message.startsWith(QStringLiteral("Failed to save ID3 tags to ") +
                                       QDir::toNativeSeparators(files.at(4))),
             qPrintable(error->message));
    QVERIFY2(error->message.contains(QStringLiteral("read-only")), qPrintable(error->message));
    QCOMPARE(error->caption,
             QStringLiteral("Could not save changes. Please open log-window and try save again."));
    QCOMPARE(error->title, QStringLiteral("Error"));
    verifyIdle(QStringLiteral("Could not save changes. Please open log-window and try save again."),
               true);
    // Chapters 1 to 4 carry the new album and their mask-1 names. Their old names are gone, and
    // each track points to its new path.
    for (int number = 1; number <= 4; ++number) {
        const QString path = QDir(bookFolder()).filePath(expectedName(kMasks.at(1), number, false));
        verifyChapter(path, number, kEditedAlbum, audio.at(number - 1));
        QVERIFY(!QFile::exists(files.at(number - 1)));
        QCOMPARE(trackAt(number - 1)->File, path);
    }
    // From chapter 5 on, the files match their earlier bytes and keep their old paths, while the
    // edited album stays in memory.
    for (int number = 5; number <= kChapters; ++number) {
        QCOMPARE(readFile(files.at(number - 1)), before.at(number - 1));
        QCOMPARE(trackAt(number - 1)->File, files.at(number - 1));
        QCOMPARE(trackAt(number - 1)->Album, kEditedAlbum);
    }
    // The unsaved edits of the rows not written still count.
    QVERIFY(Access::HasChanges(*m_window));
    // "cover.jpg" is the book's once it is saved: the folder keeps what it had.
    QCOMPARE(readFile(coverJpg, "none"), oldCover.isEmpty() ? QByteArray("none") : oldCover);
    // The info file is written only when the save ends, so none exists after a failure.
    QVERIFY(!QFile::exists(QDir(bookFolder()).filePath(kIndex)));
    // No temporary cover file is left behind on failure, in the row without "cover.jpg" as in the
    // others.
    QCOMPARE(coverTemporaries(), QStringList());
    QVERIFY(m_window->usage.last().startsWith(QStringLiteral("SaveFiles, fileCount:10;")));
    // Write permission is restored so the test folder can be cleared afterwards.
    QFile::setPermissions(files.at(4), QFile::ReadOwner | QFile::WriteOwner);
}

// The tags of a file fit on the disk, its new cover does not: that file is not saved.
void TestSaving::coverThatDoesNotFitFailsTheFile()
{
    const QStringList files = writeChapters(bookFolder(), 3);
    qint64 largest = 0;
    QList<QByteArray> before;
    QList<QByteArray> audio;
    for (const QString &file : files) {
        // The size of the largest chapter file is the base for the file size limit set below.
        largest = qMax(largest, QFileInfo(file).size());
        before.append(readFile(file));
        audio.append(Mp3Synth::audioBytes(file));
    }
    CHECKED(load(bookFolder()));
    // A new cover, much larger than the files, for every track.
    const QImage cover = noisePicture(QSize(160, 160));
    for (int row = 0; row < Access::list(*m_window)->topLevelItemCount(); ++row)
        trackAt(row)->SetFirstCoverImage(cover);
    // Set by hand, because the covers are set straight on the tracks rather than through an edit.
    Access::HasChanges(*m_window) = true;

    // The disk fills up once the first file is written.
    std::optional<FileSizeLimit> limit;
    const QString first = files.at(0);
    const QByteArray firstBefore = before.at(0);
    // Once the first file's bytes differ from before, a file size limit of largest + 2048 bytes is
    // set. Chapters 2 and 3, each with the large cover, then no longer fit, while the first file
    // is already written whole.
    EveryPass filler([&limit, &largest, first, firstBefore] {
        if (!limit && readFile(first) != firstBefore)
            limit.emplace(rlim_t(largest + 2048));
        return limit && limit->ok();
    });
    auto error = std::make_shared<MessageSeen>();
    answerSaveDialog({0, true, false, QString()});
    answerMessage(error);
    CHECKED(clickSave());
    // The limit must have been set during the save. It is lifted before any file is read back.
    QVERIFY(limit && limit->ok());
    limit.reset();

    QVERIFY2(error->message.startsWith(QStringLiteral("Failed to save ID3 tags to ") +
                                       QDir::toNativeSeparators(files.at(1))),
             qPrintable(error->message));
    verifyIdle(QStringLiteral("Could not save changes. Please open log-window and try save again."),
               true);
    QVERIFY(Access::HasChanges(*m_window));
    // The first file has its cover, which its track now holds; the second keeps its old one,
    // whole; the third is untouched.
    const QByteArray firstCover = ReadBack::read(files.at(0)).frontCover;
    // The first file went past the limit because it was written before the limit was set.
    QVERIFY(firstCover.size() > largest + 2048);
    QCOMPARE(QImage::fromData(firstCover).size(), QSize(160, 160));
    QVERIFY(trackAt(0)->firstCoverBytes() == firstCover);
    const ReadBack::FileTags second = ReadBack::read(files.at(1));
    QVERIFY(second.valid);
    // The failed write left the second file's original 64×48 cover whole, and the file still reads
    // back as valid.
    QCOMPARE(second.frontCover, Mp3Synth::makeJpeg(QSize(64, 48), chapterColor(2)));
    QCOMPARE(Mp3Synth::audioBytes(files.at(0)), audio.at(0));
    QCOMPARE(Mp3Synth::audioBytes(files.at(1)), audio.at(1));
    QCOMPARE(readFile(files.at(2)), before.at(2));
    // No "cover.jpg" of a save that failed.
    QCOMPARE(entriesOf(bookFolder()),
             (QStringList{chapterName(1), chapterName(2), chapterName(3)}));
}

void TestSaving::nameClashInMask()
{
    // The fourth chapter takes the third's title. Under mask 3, chapters 3 and 4 are then given
    // the same file name, and the loop stops at chapter 4.
    const QStringList files =
        writeChapters(bookFolder(), kChapters, [](int number, Mp3Synth::Tags &tags) {
            if (number == 4)
                tags.title = QStringLiteral("Kapitel 3");
        });
    QList<QByteArray> before;
    QList<QByteArray> audio;
    for (const QString &file : files) {
        before.append(readFile(file));
        audio.append(Mp3Synth::audioBytes(file));
    }
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    auto error = std::make_shared<MessageSeen>();
    // Mask 3, no cover, the info file ticked, no target folder.
    answerSaveDialog({3, false, true, QString()});
    answerMessage(error);
    CHECKED(clickSave());

    QCOMPARE(error->message, QStringLiteral("File already exist. Possibly use another file-mask "
                                            "to ensure unique file-names."));
    verifyIdle(QStringLiteral("Could not save changes. Please open log-window and try save again."),
               true);
    for (int number = 1; number <= 3; ++number)
        verifyChapter(QDir(bookFolder()).filePath(expectedName(kMasks.at(3), number, false)),
                      number, kEditedAlbum, audio.at(number - 1));
    // The second of the two: its tags written under its old name, nothing renamed.
    verifyChapter(files.at(3), 4, kEditedAlbum, audio.at(3));
    QCOMPARE(trackAt(3)->File, files.at(3));
    for (int number = 5; number <= kChapters; ++number)
        QCOMPARE(readFile(files.at(number - 1)), before.at(number - 1));
    QVERIFY(Access::HasChanges(*m_window));
    QVERIFY(!QFile::exists(QDir(bookFolder()).filePath(kIndex)));
    QCOMPARE(coverTemporaries(), QStringList());
}

void TestSaving::twoFilesSwapNames()
{
    QStringList files = writeChapters(bookFolder(), kChapters);
    QVERIFY(!files.isEmpty());
    // Track 1 lies in the file that track 2 is to get, and track 2 in track 1's.
    const QString first = QDir(bookFolder()).filePath(expectedName(kMasks.at(1), 2, false));
    const QString second = QDir(bookFolder()).filePath(expectedName(kMasks.at(1), 1, false));
    QVERIFY(QFile::rename(files.at(0), first));
    QVERIFY(QFile::rename(files.at(1), second));
    files[0] = first;
    files[1] = second;
    QList<QByteArray> before;
    for (const QString &file : files)
        before.append(readFile(file));
    const QByteArray audio = Mp3Synth::audioBytes(first);
    CHECKED(load(bookFolder()));
    QCOMPARE(trackAt(0)->File, first);
    CHECKED(editAlbum(kEditedAlbum));
    auto error = std::make_shared<MessageSeen>();
    // Mask 1, the cover ticked, no info file, no target folder.
    answerSaveDialog({1, true, false, QString()});
    answerMessage(error);
    CHECKED(clickSave());

    QCOMPARE(error->message, QStringLiteral("File already exist. Possibly use another file-mask "
                                            "to ensure unique file-names."));
    // Stopped at the first: its tags are written, both files keep their names and contents.
    verifyChapter(first, 1, kEditedAlbum, audio);
    QCOMPARE(trackAt(0)->File, first);
    for (int i = 1; i < kChapters; ++i)
        QCOMPARE(readFile(files.at(i)), before.at(i));
    // Only the chapters are there: no "cover.jpg" and no extra renamed copy.
    QCOMPARE(entriesOf(bookFolder()).size(), kChapters); // the chapters, no cover.jpg
    QVERIFY(Access::HasChanges(*m_window));
}

void TestSaving::existingFileInTargetFolder()
{
    const QStringList files = writeChapters(bookFolder(), kChapters);
    QList<QByteArray> before;
    QList<QByteArray> audio;
    for (const QString &file : files) {
        before.append(readFile(file));
        audio.append(Mp3Synth::audioBytes(file));
    }
    // A file of the user's own takes chapter 2's name in the target folder. Mask 0 keeps the
    // names, so chapter 1 moves in and chapter 2 clashes.
    const QString occupant = QDir(targetFolder()).filePath(chapterName(2));
    QVERIFY(writeBytes(occupant, "the user's own chapter two"));
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    auto error = std::make_shared<MessageSeen>();
    // Mask 0 with cover and info file, moving into the target folder.
    answerSaveDialog({0, true, true, targetFolder()});
    answerMessage(error);
    CHECKED(clickSave());

    QCOMPARE(error->message, QStringLiteral("File already exist. Possibly use another file-mask "
                                            "to ensure unique file-names."));
    // The file already there is never overwritten.
    QCOMPARE(readFile(occupant), QByteArray("the user's own chapter two"));
    verifyChapter(QDir(targetFolder()).filePath(chapterName(1)), 1, kEditedAlbum, audio.at(0));
    QCOMPARE(entriesOf(targetFolder()), (QStringList{chapterName(1), chapterName(2)}));
    // Written where it lies, not moved.
    verifyChapter(files.at(1), 2, kEditedAlbum, audio.at(1));
    QCOMPARE(trackAt(1)->File, files.at(1));
    for (int number = 3; number <= kChapters; ++number)
        QCOMPARE(readFile(files.at(number - 1)), before.at(number - 1));
    // No "cover.jpg" of a save that failed.
    QVERIFY(!QFile::exists(QDir(bookFolder()).filePath(kCover)));
    QVERIFY(Access::HasChanges(*m_window));
}

void TestSaving::targetFolderVanishes()
{
    const QStringList files = writeChapters(bookFolder(), kChapters);
    QList<QByteArray> before;
    for (const QString &file : files)
        before.append(readFile(file));
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    const QString target = targetFolder();
    // The target folder is renamed to "gone" as soon as chapter 1 lands in it. The move of chapter
    // 2 then finds no destination.
    const QString gone = m_root->filePath(QStringLiteral("gone"));
    // Once the first file has arrived, the folder goes away.
    EveryPass remover([target, gone] {
        if (!QFile::exists(QDir(target).filePath(chapterName(1))))
            return false;
        return QDir().rename(target, gone);
    });
    auto error = std::make_shared<MessageSeen>();
    answerSaveDialog({0, false, false, target});
    answerMessage(error);
    CHECKED(clickSave());

    QCOMPARE(error->message, QStringLiteral("Cannot move '%1' to '%2'. Destination does not exist.")
                                 .arg(chapterName(2), QDir::toNativeSeparators(target)));
    // Chapter 1 arrived before the folder went away, so it now lies in the renamed folder.
    QVERIFY(QFile::exists(QDir(gone).filePath(chapterName(1))));
    // Chapter 2's tags were written in place before the failed move, and its track keeps the old
    // path.
    QCOMPARE(ReadBack::read(files.at(1)).album, kEditedAlbum);
    QCOMPARE(trackAt(1)->File, files.at(1));
    for (int number = 3; number <= kChapters; ++number)
        QCOMPARE(readFile(files.at(number - 1)), before.at(number - 1));
    verifyIdle(QStringLiteral("Could not save changes. Please open log-window and try save again."),
               true);
}

void TestSaving::cancelAfterSecondFile_data()
{
    // The cover column chooses between writing "cover.jpg" (true) and a temporary cover only
    // (false).
    QTest::addColumn<bool>("cover");
    QTest::newRow("cover.jpg") << true;
    QTest::newRow("temporary cover") << false;
}

void TestSaving::cancelAfterSecondFile()
{
    QFETCH(bool, cover);
    const QStringList files = writeChapters(bookFolder(), kChapters);
    QList<QByteArray> before;
    QList<QByteArray> audio;
    for (const QString &file : files) {
        before.append(readFile(file));
        audio.append(Mp3Synth::audioBytes(file));
    }
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));

    // The user presses Cancel while the window waits after the second file.
    const QString secondDone = QDir(targetFolder()).filePath(expectedName(kMasks.at(1), 2, false));
    const QString thirdDone = QDir(targetFolder()).filePath(expectedName(kMasks.at(1), 3, false));
    QWidget *cancel = Access::itemButton(*m_window, "tbCancelAction");
    bool cancelledInTime = false;
    // Once the second file is in the target folder, Cancel is clicked. cancelledInTime records
    // that the third file had not arrived yet and that the button was still enabled, so the
    // results below come from a Cancel made during the loop.
    EveryPass canceller([secondDone, thirdDone, cancel, &cancelledInTime] {
        if (!QFile::exists(secondDone))
            return false;
        cancelledInTime = !QFile::exists(thirdDone) && cancel->isEnabled();
        QTest::mouseClick(cancel, Qt::LeftButton);
        return true;
    });
    bool unexpected = false;
    answerSaveDialog({1, cover, true, targetFolder()});
    // Cancel must end the save without any message box, so any modal that appears is closed and
    // flagged.
    ModalAnswer::whenShown([&unexpected](QWidget *shown) {
        unexpected = true;
        shown->close();
    });
    CHECKED(clickSave());
    QVERIFY(cancelledInTime);
    QVERIFY(!unexpected);

    // The row after the Cancel is still finished; the rest is untouched.
    for (int number = 1; number <= 3; ++number) {
        const QString path =
            QDir(targetFolder()).filePath(expectedName(kMasks.at(1), number, false));
        verifyChapter(path, number, kEditedAlbum, audio.at(number - 1));
        QCOMPARE(trackAt(number - 1)->File, path);
    }
    for (int number = 4; number <= kChapters; ++number) {
        QCOMPARE(readFile(files.at(number - 1)), before.at(number - 1));
        QCOMPARE(trackAt(number - 1)->File, files.at(number - 1));
    }
    verifyIdle(QStringLiteral("Save cancelled, please reload files now."), true);
    QVERIFY(Access::HasChanges(*m_window));
    QVERIFY(!QFile::exists(QDir(targetFolder()).filePath(kIndex)));
    QVERIFY(!QFile::exists(QDir(bookFolder()).filePath(kIndex)));
    // "cover.jpg" stays with the book's folder, where the files not saved still lie.
    QVERIFY(!QFile::exists(QDir(targetFolder()).filePath(kCover)));
    // "cover.jpg" is present in the book folder exactly when the row writes it.
    QCOMPARE(QFile::exists(QDir(bookFolder()).filePath(kCover)), cover);
    QCOMPARE(coverTemporaries(), QStringList());
}

void TestSaving::coverFileFails_data()
{
    // The path of "cover.jpg" is blocked either by a symbolic link to another file or by a folder
    // of that name.
    QTest::addColumn<bool>("symbolicLink");
    QTest::newRow("symbolic link planted") << true;
    QTest::newRow("a folder of that name") << false;
}

void TestSaving::coverFileFails()
{
    QFETCH(bool, symbolicLink);
    const QStringList files = writeChapters(bookFolder(), kChapters);
    const QString victim = m_root->filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeBytes(victim, "precious"));
    // If followed, a link at this path would overwrite the victim file. The test checks that the
    // victim's content survives.
    const QString coverPath = QDir(bookFolder()).filePath(kCover);
    if (symbolicLink)
        QVERIFY(QFile::link(victim, coverPath));
    QList<QByteArray> before;
    for (const QString &file : files)
        before.append(readFile(file));
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    // Made after loading: a sub-folder would have brought the sub-folder question.
    if (!symbolicLink)
        QVERIFY(QDir().mkdir(coverPath));
    auto error = std::make_shared<MessageSeen>();
    // Mask 1, the cover ticked, the info file ticked, no target folder.
    answerSaveDialog({1, true, true, QString()});
    answerMessage(error);
    CHECKED(clickSave());

    QVERIFY(error->shown);
    // The error names the blocked "cover.jpg" path.
    QVERIFY2(error->message.contains(QDir::toNativeSeparators(coverPath)),
             qPrintable(error->message));
    verifyIdle(QStringLiteral("Could not save changes. Please open log-window and try save again."),
               true);
    // Stopped before the first file.
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(readFile(files.at(i)), before.at(i));
    QCOMPARE(readFile(victim), QByteArray("precious"));
    // The link is left in place, not replaced by a regular file.
    QCOMPARE(QFileInfo(coverPath).isSymLink(), symbolicLink);
    QVERIFY(Access::HasChanges(*m_window));
    QVERIFY(!QFile::exists(QDir(bookFolder()).filePath(kIndex)));
}

void TestSaving::indexHtmlSymbolicLink_data()
{
    QTest::addColumn<bool>("cover");
    QTest::newRow("without cover.jpg") << false;
    QTest::newRow("with cover.jpg") << true;
}

void TestSaving::indexHtmlSymbolicLink()
{
    QFETCH(bool, cover);
    const QStringList files = writeChapters(bookFolder(), 3);
    const QString victim = m_root->filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeBytes(victim, "precious"));
    // The info file's path in the target folder is a link to the victim file, so writing it fails
    // only after every chapter has been saved and moved.
    const QString index = QDir(targetFolder()).filePath(kIndex);
    QVERIFY(QFile::link(victim, index));
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    auto error = std::make_shared<MessageSeen>();
    // Mask 0, the row's cover choice, the info file ticked, moving into the target folder.
    answerSaveDialog({0, cover, true, targetFolder()});
    answerMessage(error);
    CHECKED(clickSave());

    QVERIFY(error->message.contains(QDir::toNativeSeparators(index)));
    // The save did not end: no "cover.jpg" anywhere.
    QVERIFY(!QFile::exists(QDir(targetFolder()).filePath(kCover)));
    QVERIFY(!QFile::exists(QDir(bookFolder()).filePath(kCover)));
    // The victim's content is unchanged, and the link itself is still there.
    QCOMPARE(readFile(victim), QByteArray("precious"));
    QVERIFY(QFileInfo(index).isSymLink());
    // Every file was saved before; the save as a whole is not complete.
    for (int number = 1; number <= 3; ++number)
        QCOMPARE(ReadBack::read(QDir(targetFolder()).filePath(chapterName(number))).album,
                 kEditedAlbum);
    verifyIdle(QStringLiteral("Could not save changes. Please open log-window and try save again."),
               true);
    QVERIFY(Access::HasChanges(*m_window));
    QCOMPARE(coverTemporaries(), QStringList());
}

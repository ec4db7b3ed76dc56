#include "saving/booksave.h"

#include "foundation/logging.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringutils.h"
#include "foundation/systemcalls.h"
#include "model/audiofile.h"
#include "model/book.h"
#include "model/bookfiles.h"
#include "model/taglib.h"
#include "saving/savefileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <optional>

namespace BookSave {

namespace {

const QString kMaskMarker = QStringLiteral("{");

// The new path of a file that a step renames or moves; a name that is taken ends the save.
template <typename Step>
QString newPath(Step step)
{
    try {
        return step();
    } catch (const SaveFileOps::NameTaken &) {
        throw IOException(kFileAlreadyExist());
    }
}

QString messageOf(const std::exception &e)
{
    const auto *error = dynamic_cast<const RuntimeException *>(&e);
    return error ? error->Message() : QString::fromUtf8(e.what());
}

// The bytes of the cover file the tags are given; none without one.
QByteArray bytesOf(const QString &coverFile)
{
    QByteArray bytes;
    if (coverFile.isEmpty())
        return bytes;
    if (const int error = FileOps::readWhole(QFile::encodeName(coverFile), bytes))
        throw IOException(QStringLiteral("Cannot save coverimage. ") + qt_error_string(error),
                          error);
    return bytes;
}

// A step with the book's cover; its failure ends the save: going on without the cover would
// leave the files without it.
template <typename Step>
auto coverStep(Step step)
{
    try {
        return step();
    } catch (const RuntimeException &) {
        Logging::Error(QStringLiteral("Cannot save coverimage."));
        throw;
    }
}

// Adds the folder to those a reload reads, unless it is one of them already.
void addFolder(Book &book, const QString &folder)
{
    for (const QString &listed : std::as_const(book.CurrentParentFolder)) {
        if (SaveFileOps::sameFolder(listed, folder))
            return;
    }
    book.CurrentParentFolder.append(QFileInfo(folder).absoluteFilePath());
}

} // namespace

Outcome run(Book &book, const std::shared_ptr<AudioFile> &selected, const Request &request,
            const Steps &steps)
{
    const bool hadChanges = book.HasChanges;
    const bool renames = StringUtils::StartsWith(request.fileMask, kMaskMarker);
    // The tracks as they are now: a change of the table during a pause must not move the loop.
    const Book::Tracks tracks = book.tracks();
    Outcome outcome = Outcome::Failed;
    bool moved = false;
    SaveFileOps::TemporaryFile temporaryCover;
    std::shared_ptr<AudioFile> track;
    try {
        // "cover.jpg" only when asked for and the cover has a JPEG form, where the files will
        // lie, or, after a Cancel, beside the selected track's file as it lies now; settled
        // first, so that a place that takes no file ends the save before it begins.
        // The picture is encoded once for both places.
        const SaveFileOps::CoverJpeg cancelledCoverJpeg =
            request.writeCoverImage && selected
                ? coverStep([&] { return SaveFileOps::coverJpeg(*selected, QString()); })
                : SaveFileOps::CoverJpeg();
        const SaveFileOps::CoverJpeg coverJpeg =
            request.targetFolder.isEmpty() ? cancelledCoverJpeg : coverStep([&] {
                return SaveFileOps::coverJpegIn(cancelledCoverJpeg, request.targetFolder);
            });
        // The files get the cover's own bytes.
        const QString tagCover = coverFile(selected, false);
        temporaryCover.take(tagCover);
        const QByteArray bookCover = bytesOf(tagCover);
        // What the target folder holds before the first file arrives.
        std::optional<SaveFileOps::TargetFolder> targetFolder;
        if (!request.targetFolder.isEmpty())
            targetFolder.emplace(request.targetFolder);

        bool cancelled = false;
        for (qsizetype index = 0; index < tracks.size(); ++index) {
            steps.progress(int(double(index) * 100.0 / double(tracks.size())));
            track = tracks.at(index);
            steps.writing(*track);
            saveTags(track, tagCover);
            // The file holds the book's cover now, and so does its track: its row and a later
            // save show and write what the file holds.
            if (!bookCover.isEmpty())
                track->SetFirstCoverImage(QImage(), bookCover);
            if (renames)
                rename(track, request.fileMask);
            if (targetFolder) {
                track->File = newPath([&] { return targetFolder->moveInto(track->File); });
                moved = true;
            }
            book.trackWasChanged(track);
            track.reset();
            cancelled = steps.cancelled();
            if (cancelled)
                break;
            steps.pause();
        }

        steps.progress(100);
        steps.pause();
        cancelled = cancelled || steps.cancelled();
        if (cancelled) {
            // The files saved so far hold the cover: "cover.jpg" stays with the book's folder.
            coverStep([&] { SaveFileOps::writeCoverJpeg(cancelledCoverJpeg); });
            outcome = Outcome::Cancelled;
        } else {
            if (request.writeIndexHtml)
                SaveFileOps::writeInformationPage(selected, request.targetFolder);
            coverStep([&] { SaveFileOps::writeCoverJpeg(coverJpeg); });
            outcome = Outcome::Saved;
            // The book now lies in the target folder: a reload must read it there.
            if (!request.targetFolder.isEmpty())
                book.CurrentParentFolder =
                    QStringList{QFileInfo(request.targetFolder).absoluteFilePath()};
        }
    } catch (const std::exception &e) {
        // A track stopped half-way may have been renamed already: it shows its file as it is.
        if (track)
            book.trackWasChanged(track);
        steps.failed(messageOf(e));
    }
    // Part of the book lies in the target folder, the rest where it was: a reload reads both.
    if (moved && outcome != Outcome::Saved)
        addFolder(book, request.targetFolder);
    // After a failure or Cancel, edits of tracks that never reached their files are unsaved.
    book.HasChanges = outcome == Outcome::Saved ? false : hadChanges;
    return outcome;
}

void saveTags(const std::shared_ptr<AudioFile> &track, const QString &coverFile)
{
    const QString path = QDir::toNativeSeparators(track->File);
    TagLib tagLib;
    // A cover that could not be given is reported only here, whatever an earlier save of the
    // track left in it.
    track->Error.clear();
    if (!tagLib.SaveTags(track->File, track, coverFile) || !track->Error.isEmpty()) {
        // The reason goes into the message: the log keeps nothing while its window is closed.
        const QString reason = track->Error.isEmpty() ? tagLib.LastMessage() : track->Error;
        throw IOException(kFailedToSaveID3TagsTo() + path +
                              (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason),
                          kErrorTagWriteFailed);
    }
}

void rename(const std::shared_ptr<AudioFile> &track, const QString &fileMask)
{
    const QString newName = Helpers::BuildFilename(track, fileMask);
    track->File = newPath([&] { return SaveFileOps::renameInFolder(track->File, newName); });
}

QString coverFile(const std::shared_ptr<AudioFile> &track, bool besideAudioFile)
{
    if (!track)
        return {};
    return coverStep([&] { return SaveFileOps::writeCoverFile(*track, besideAudioFile); });
}

} // namespace BookSave

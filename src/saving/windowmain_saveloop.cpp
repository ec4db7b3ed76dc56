// The save loop: every row's tags and the book's cover into its MP3 file, the renames by the file
// mask, the moves into a target folder, "cover.jpg" and "index.html".

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/appimages.h"
#include "foundation/folderitemextensions.h"
#include "foundation/logging.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringresources.h"
#include "foundation/stringutils.h"
#include "model/bookfiles.h"
#include "model/taglib.h"
#include "saving/savefileops.h"
#include "tracklist/trackrow.h"
#include "widgets/footercontrol.h"
#include "widgets/listbox.h"
#include "widgets/windowmsg.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

namespace {

const QString kCoverFileName = QStringLiteral("cover.jpg");
const QString kIndexFileName = QStringLiteral("index.html");
const QString kMaskMarker = QStringLiteral("{");

QString booleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

std::shared_ptr<AudioFile> trackOfRow(const ListBox *list, int row)
{
    std::shared_ptr<AudioFile> track = TrackRow::TagOf(list->topLevelItem(row));
    if (!track)
        throw NilObjectException(
            QStringLiteral("Row %1 of the track list holds no track.").arg(row));
    return track;
}

constexpr int kJpegQuality = 92;

bool isJpeg(const QByteArray &bytes)
{
    return bytes.startsWith("\xff\xd8\xff");
}

QByteArray encodeJpeg(const QImage &picture)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPG", kJpegQuality))
        throw IOException(QStringLiteral("Cannot save coverimage. The picture could not be "
                                         "encoded as JPEG."));
    return jpeg;
}

// The cover's own bytes when it came as a JPEG, or could not be decoded at all (then it is kept
// as it is); only a picture of another kind, or one made here, is encoded. Encoding again at
// every save would wear the cover down.
QByteArray coverBytes(const AudioFile &track)
{
    const QByteArray original = track.FirstCoverBytes();
    if (!original.isEmpty() && (isJpeg(original) || track.FirstCoverImage().isNull()))
        return original;
    return encodeJpeg(track.FirstCoverImage());
}

QString writeTemporaryCover(const QByteArray &jpeg)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/corvella-cover-XXXXXX.jpg"));
    if (!file.open() || file.write(jpeg) != jpeg.size() || !file.flush())
        throw IOException(QStringLiteral("Cannot save coverimage. ") + file.errorString(),
                          int(file.error()));
    // From here the save loop owns the file and removes it in every outcome.
    file.setAutoRemove(false);
    return file.fileName();
}

// The target folder, checked again for every row: a folder that went away is an error, never a
// reason to leave files behind unnoticed.
void moveIntoTargetFolder(AudioFile &track, const QString &targetFolder)
{
    const QString name = QFileInfo(track.File).fileName();
    const QString where = QDir::toNativeSeparators(targetFolder);
    if (!SaveFileOps::isExistingFolder(targetFolder))
        throw FolderItemExtensions::FolderItemException(
            StringUtils::Format2(SaveFileOps::kText_CannotMoveFile(), name, where),
            FolderItemExtensions::DestinationDoesNotExist);
    QString moved;
    const int error = SaveFileOps::moveIntoFolder(track.File, targetFolder, moved);
    if (error == EEXIST)
        throw IOException(WindowMain::kFileAlreadyExist());
    if (error != 0)
        throw FolderItemExtensions::FolderItemException(
            StringUtils::Format2(SaveFileOps::kText_CannotMoveFile(), name, where),
            FolderItemExtensions::fileErrorFromErrno(error));
    track.File = moved;
}

// "cover.jpg" follows the MP3 files: written into the target folder, then removed where it was.
void moveCoverFile(const QString &coverFile, const QString &targetFolder)
{
    if (SaveFileOps::sameFolder(QFileInfo(coverFile).absolutePath(), targetFolder))
        return;
    if (!SaveFileOps::isExistingFolder(targetFolder))
        throw FolderItemExtensions::FolderItemException(
            StringUtils::Format2(SaveFileOps::kText_CannotMoveFile(), kCoverFileName,
                                 QDir::toNativeSeparators(targetFolder)),
            FolderItemExtensions::DestinationDoesNotExist);
    QFile source(coverFile);
    if (!source.open(QIODevice::ReadOnly))
        throw IOException(StringUtils::Format2(SaveFileOps::kText_CannotMoveFile(), kCoverFileName,
                                               QDir::toNativeSeparators(targetFolder)) +
                              QLatin1Char(' ') + source.errorString(),
                          int(source.error()));
    const QByteArray jpeg = source.readAll();
    source.close();
    SaveFileOps::writeWhole(QDir(targetFolder).filePath(kCoverFileName), jpeg);
    QFile written(coverFile);
    if (!written.remove())
        throw IOException(StringUtils::Format2(SaveFileOps::kText_CannotMoveFile(), kCoverFileName,
                                               QDir::toNativeSeparators(targetFolder)) +
                              QLatin1Char(' ') + written.errorString(),
                          int(written.error()));
}

void writeInfoFile(const std::shared_ptr<AudioFile> &track, const QString &targetFolder)
{
    if (!track)
        return;
    const QString folder = targetFolder.isEmpty() && !track->File.isEmpty()
                               ? QFileInfo(track->File).absolutePath()
                               : targetFolder;
    if (!folder.isEmpty())
        SaveFileOps::refuseSymbolicLink(QDir(folder).filePath(kIndexFileName));
    Helpers::WriteAudiobookInfoFile(track, targetFolder);
}

// Removes the temporary cover file however the save ends.
class TemporaryCoverFile
{
public:
    TemporaryCoverFile() = default;
    ~TemporaryCoverFile()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    TemporaryCoverFile(const TemporaryCoverFile &) = delete;
    TemporaryCoverFile &operator=(const TemporaryCoverFile &) = delete;

    void take(const QString &path) { m_path = path; }

private:
    QString m_path;
};

} // namespace

void WindowMain::SaveFiles(const QString &fileMask, const QString &targetFolder,
                           bool writeCoverImage, bool writeIndexHtml)
{
    SetStatusText(kText_Saving(), false);
    DisableAllButCancel();
    CancelAction = false;
    PlaySelectedFile(false);

    const bool hadChanges = HasChanges;
    const bool renames = StringUtils::StartsWith(fileMask, kMaskMarker);
    bool completed = false;
    TemporaryCoverFile temporaryCover;
    std::shared_ptr<AudioFile> track;
    int row = 0;
    try {
        const QString coverFile = SaveCoverImage(SelectedAudioFile(), writeCoverImage);
        if (!writeCoverImage)
            temporaryCover.take(coverFile);

        for (row = 0; row < listAudioFiles->topLevelItemCount(); ++row) {
            const int rowCount = listAudioFiles->topLevelItemCount();
            FooterStatus->SetProgressPercent(int(double(row) * 100.0 / double(rowCount)));
            track = trackOfRow(listAudioFiles, row);
            SaveAudioFileTags(track, coverFile);
            if (renames)
                RenameAudioFile(track, fileMask);
            if (!targetFolder.isEmpty())
                moveIntoTargetFolder(*track, targetFolder);
            ListAudioFiles_UpdateRow(track, row);
            track.reset();
            if (CancelAction)
                break;
            App::DoEvents();
        }

        FooterStatus->SetProgressPercent(100);
        App::DoEvents();

        if (CancelAction) {
            SetStatusText(kTextChangesCanceled(), true);
        } else {
            if (writeCoverImage && !coverFile.isEmpty() && !targetFolder.isEmpty() &&
                QFileInfo::exists(coverFile))
                moveCoverFile(coverFile, targetFolder);
            if (writeIndexHtml)
                writeInfoFile(SelectedAudioFile(), targetFolder);
            SetStatusText(kText_ChangesSaved(), false);
            completed = true;
            // The book now lies in the target folder: a reload must read it there.
            if (!targetFolder.isEmpty())
                CurrentParentFolder = QStringList{QFileInfo(targetFolder).absoluteFilePath()};
        }
    } catch (const std::exception &e) {
        // A row stopped half-way may have been renamed already: it shows its file as it is now.
        if (track && row < listAudioFiles->topLevelItemCount())
            ListAudioFiles_UpdateRow(track, row);
        const auto *error = dynamic_cast<const RuntimeException *>(&e);
        const QString message = error ? error->Message() : QString::fromUtf8(e.what());
        SetStatusText(kTextChangesNotSaved(), true);
        WindowMsg::Show(message, kTextChangesNotSaved(), StringResources::kText_Failure(), 0,
                        AppImages::imgMsgWarning(), this);
    }

    FooterStatus->SetProgressPercent(0);
    // After a failure or Cancel, edits of rows that never reached their files are still unsaved.
    HasChanges = completed ? false : hadChanges;
    EnableAllButCancel();
    PostUsageInfo(QStringLiteral("SaveFiles, fileCount:") +
                  QString::number(listAudioFiles->topLevelItemCount()) +
                  QStringLiteral("; MoveToFile: ") + booleanText(!targetFolder.isEmpty()) +
                  QStringLiteral("; WriteCoverImg: ") + booleanText(writeCoverImage) +
                  QStringLiteral("; WriteInfoFile: ") + booleanText(writeIndexHtml) +
                  QStringLiteral("; FileMask: ") + fileMask);
}

QString WindowMain::SaveCoverImage(const std::shared_ptr<AudioFile> &audioFile,
                                   bool besideAudioFile)
{
    // The 1-pixel placeholder of a file saved without a cover is no cover either.
    if (!audioFile || audioFile->File.isEmpty() || !audioFile->HasCoverImage())
        return {};
    try {
        const QByteArray jpeg = coverBytes(*audioFile);
        if (!besideAudioFile)
            return writeTemporaryCover(jpeg);
        const QString target =
            QDir(QFileInfo(audioFile->File).absolutePath()).filePath(kCoverFileName);
        SaveFileOps::writeWhole(target, jpeg);
        return target;
    } catch (const RuntimeException &) {
        // Without its cover file every MP3 file would get the placeholder instead of its cover.
        Logging::Error(QStringLiteral("Cannot save coverimage."));
        throw;
    }
}

void WindowMain::SaveAudioFileTags(const std::shared_ptr<AudioFile> &audioFile,
                                   const QString &coverFile)
{
    const QString name = QFileInfo(audioFile->File).fileName();
    SetStatusText(StringUtils::Format2(QStringLiteral("{1} '{0}'..."), name, kText_Saving()),
                  false);
    const QString path = QDir::toNativeSeparators(audioFile->File);
    TagLib tagLib;
    // The tag layer reports a failed cover write only here: a file without its new cover
    // (a full disk) is not saved, whatever an earlier save of the track left in it.
    audioFile->Error.clear();
    if (!tagLib.SaveTags(audioFile->File, audioFile, coverFile))
        throw IOException(kFailedToSaveID3TagsTo() + path, kErrorTagWriteFailed);
    if (!audioFile->Error.isEmpty())
        throw IOException(kFailedToSaveID3TagsTo() + path + QStringLiteral("\n") + audioFile->Error,
                          kErrorTagWriteFailed);
}

void WindowMain::RenameAudioFile(const std::shared_ptr<AudioFile> &audioFile,
                                 const QString &fileMask)
{
    const QString newName = Helpers::BuildFilename(audioFile, fileMask);
    const QFileInfo current(audioFile->File);
    if (newName == current.fileName())
        return;
    const QString target = current.dir().filePath(newName);
    if (SaveFileOps::entryExists(target)) {
        if (!SaveFileOps::sameEntry(target, audioFile->File))
            throw IOException(kFileAlreadyExist());
        // The same file under another letter case, on a file system that ignores case: no other
        // file can be lost by renaming it.
        if (std::rename(QFile::encodeName(audioFile->File).constData(),
                        QFile::encodeName(target).constData()) != 0)
            throw FolderItemExtensions::FolderItemException(
                StringUtils::Format2(FolderItemExtensions::kText_CannotRenameFile(),
                                     current.fileName(), newName),
                FolderItemExtensions::fileErrorFromErrno(errno));
        audioFile->File = target;
        return;
    }
    try {
        audioFile->File = FolderItemExtensions::RenameTo(audioFile->File, newName);
    } catch (const FolderItemExtensions::FolderItemException &e) {
        // Taken between the look-up and the rename.
        if (e.ErrorNumber() == EEXIST)
            throw IOException(kFileAlreadyExist());
        throw;
    }
}

// The save loop: every row's tags and the book's cover into its MP3 file, the renames by the file
// mask, the moves into a target folder, "cover.jpg" and "index.html".

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/appimages.h"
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

#include <QDir>
#include <QFileInfo>

namespace {

const QString kMaskMarker = QStringLiteral("{");

QString booleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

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
    SaveFileOps::TemporaryFile temporaryCover;
    std::shared_ptr<AudioFile> track;
    int row = 0;
    try {
        // "cover.jpg" only when asked for and the cover has a JPEG form; the files get the
        // cover's own bytes.
        const std::shared_ptr<AudioFile> selected = SelectedAudioFile();
        const QString coverFile = writeCoverImage ? SaveCoverImage(selected, true) : QString();
        const QString tagCover = SaveCoverImage(selected, false);
        temporaryCover.take(tagCover);

        for (row = 0; row < listAudioFiles->topLevelItemCount(); ++row) {
            const int rowCount = listAudioFiles->topLevelItemCount();
            FooterStatus->SetProgressPercent(int(double(row) * 100.0 / double(rowCount)));
            track = TrackRow::TagOf(listAudioFiles->topLevelItem(row));
            // A row without a track is no part of the book: there is nothing to save.
            if (!track)
                continue;
            SaveAudioFileTags(track, tagCover);
            if (renames)
                RenameAudioFile(track, fileMask);
            if (!targetFolder.isEmpty()) {
                try {
                    track->File = SaveFileOps::moveIntoTargetFolder(track->File, targetFolder);
                } catch (const SaveFileOps::NameTaken &) {
                    throw IOException(kFileAlreadyExist());
                }
            }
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
            if (!coverFile.isEmpty() && !targetFolder.isEmpty() && QFileInfo::exists(coverFile))
                SaveFileOps::moveCoverFile(coverFile, targetFolder);
            if (writeIndexHtml)
                SaveFileOps::writeInformationPage(SelectedAudioFile(), targetFolder);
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
    if (!audioFile)
        return {};
    try {
        return SaveFileOps::writeCoverFile(*audioFile, besideAudioFile);
    } catch (const RuntimeException &) {
        // Saving on without it would leave the files without the book's cover.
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
    // A cover that could not be given is reported only here, whatever an earlier save of the
    // track left in it.
    audioFile->Error.clear();
    if (!tagLib.SaveTags(audioFile->File, audioFile, coverFile) || !audioFile->Error.isEmpty()) {
        const QString reason =
            audioFile->Error.isEmpty() ? QString() : QStringLiteral("\n") + audioFile->Error;
        throw IOException(kFailedToSaveID3TagsTo() + path + reason, kErrorTagWriteFailed);
    }
}

void WindowMain::RenameAudioFile(const std::shared_ptr<AudioFile> &audioFile,
                                 const QString &fileMask)
{
    const QString newName = Helpers::BuildFilename(audioFile, fileMask);
    try {
        audioFile->File = SaveFileOps::renameInFolder(audioFile->File, newName);
    } catch (const SaveFileOps::NameTaken &) {
        throw IOException(kFileAlreadyExist());
    }
}

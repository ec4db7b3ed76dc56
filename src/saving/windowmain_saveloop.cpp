// The save command's run: the window's side of BookSave::run (the progress, the status, Cancel,
// the message of a failure) and the steps of one file by their own names.

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/appimages.h"
#include "foundation/stringresources.h"
#include "foundation/stringutils.h"
#include "saving/booksave.h"
#include "saving/savefileops.h"
#include "widgets/footercontrol.h"
#include "widgets/listbox.h"
#include "widgets/windowmsg.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Spells a flag as "True" or "False" for the usage line that SaveFiles posts, in the same way in
// every language.
QString booleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Whether a save into the target folder left the folders of the book: then the entries its load
// could not read (a name that is not UTF-8, a damaged file) stayed behind there.
bool leftFolders(const QStringList &folders, const QString &targetFolder)
{
    // Without a target folder the files stay in their folders, so nothing is left behind.
    if (targetFolder.isEmpty())
        return false;
    // One book folder other than the target is enough: a book in folders A and B saved into B
    // leaves A's unread entries in A. Since sameFolder follows symbolic links, a target reached by
    // another path counts as that folder.
    return std::any_of(folders.begin(), folders.end(), [&](const QString &folder) {
        return !SaveFileOps::sameFolder(folder, targetFolder);
    });
}

} // namespace

// The texts are BookSave's; the window only passes them on in the given language.
QString WindowMain::kFailedToSaveID3TagsTo(const QString &language)
{
    return BookSave::kFailedToSaveID3TagsTo(language);
}

QString WindowMain::kFileAlreadyExist(const QString &language)
{
    return BookSave::kFileAlreadyExist(language);
}

// The window supplies BookSave::run with its steps: progress goes to the footer, the name of the
// file being written goes to the status, CancelAction serves as the cancel flag, and App::DoEvents
// runs as the pause so that a click on Cancel is handled during the run.
void WindowMain::SaveFiles(const QString &fileMask, const QString &targetFolder,
                           bool writeCoverImage, bool writeIndexHtml)
{
    SetStatusText(kText_Saving(), false);
    DisableAllButCancel();
    // Reset first, so that a Cancel left over from an earlier save does not stop this one.
    CancelAction = false;
    PlaySelectedFile(false);

    BookSave::Steps steps;
    steps.progress = [this](int percent) { FooterStatus->SetProgressPercent(percent); };
    steps.writing = [this](const AudioFile &track) {
        SetStatusText(StringUtils::Format2(QStringLiteral("{1} '{0}'..."),
                                           QFileInfo(track.File).fileName(), kText_Saving()),
                      false);
    };
    steps.cancelled = [this] { return CancelAction; };
    steps.pause = [] { App::DoEvents(); };
    steps.failed = [this](const QString &message) {
        SetStatusText(kTextChangesNotSaved(), true);
        WindowMsg::Show(message, kTextChangesNotSaved(), StringResources::kText_Failure(), 0,
                        AppImages::imgMsgWarning(), this);
    };
    const BookSave::Request request{fileMask, targetFolder, writeCoverImage, writeIndexHtml};
    // Both are taken before the run, which is handed m_book; the check needs the book's folders
    // and unread names as they were loaded.
    const QStringList notRead = m_book.LoadErrors;
    const bool leavesFolders = leftFolders(m_book.CurrentParentFolder, targetFolder);
    switch (BookSave::run(m_book, SelectedAudioFile(), request, steps)) {
    case BookSave::Outcome::Saved:
        // Unread names are reported only when the save left the book's folders, joined as
        // "'a.mp3', 'b.mp3'" after the saved text.
        if (leavesFolders && !notRead.isEmpty()) {
            QStringList quoted;
            for (const QString &name : notRead)
                quoted << QLatin1Char('\'') + name + QLatin1Char('\'');
            SetStatusText(kText_ChangesSaved() + QLatin1Char(' ') +
                              StringUtils::Format2(BookSave::kText_NotMovedUnread(),
                                                   quoted.join(QStringLiteral(", "))),
                          true);
            // The book lies in the target folder now; they are no part of it.
            m_book.LoadErrors.clear();
            // The reasons belong to those names, so both lists are emptied together.
            m_loadErrorReasons.clear();
        } else {
            SetStatusText(kText_ChangesSaved(), false);
        }
        break;
    case BookSave::Outcome::Cancelled:
        SetStatusText(kTextChangesCanceled(), true);
        break;
    // A failed run has already set the status and shown its message through steps.failed.
    case BookSave::Outcome::Failed:
        break;
    }

    // Reached on every outcome: the progress bar goes back to 0 and the controls disabled for the
    // run come back.
    FooterStatus->SetProgressPercent(0);
    EnableAllButCancel();
    // The usage line counts the list's top-level items and says only whether a target folder was
    // given, not which one.
    PostUsageInfo(QStringLiteral("SaveFiles, fileCount:") +
                  QString::number(listAudioFiles->topLevelItemCount()) +
                  QStringLiteral("; MoveToFile: ") + booleanText(!targetFolder.isEmpty()) +
                  QStringLiteral("; WriteCoverImg: ") + booleanText(writeCoverImage) +
                  QStringLiteral("; WriteInfoFile: ") + booleanText(writeIndexHtml) +
                  QStringLiteral("; FileMask: ") + fileMask);
}

// Forwards one step of a file to BookSave under the window's name for it.
QString WindowMain::SaveCoverImage(const std::shared_ptr<AudioFile> &audioFile,
                                   bool besideAudioFile)
{
    return BookSave::coverFile(audioFile, besideAudioFile);
}

void WindowMain::SaveAudioFileTags(const std::shared_ptr<AudioFile> &audioFile,
                                   const QString &coverFile)
{
    BookSave::saveTags(audioFile, coverFile);
}

void WindowMain::RenameAudioFile(const std::shared_ptr<AudioFile> &audioFile,
                                 const QString &fileMask)
{
    BookSave::rename(audioFile, fileMask);
}

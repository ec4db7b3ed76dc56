// Loading a book: a folder, or the folder of a file, read into the track table; Reload.

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/logging.h"
#include "foundation/stringutils.h"
#include "model/audiofile.h"
#include "model/taglib.h"
#include "tracklist/eventpacer.h"
#include "tracklist/folderscan.h"
#include "tracklist/trackrow.h"
#include "tracklist/windowaskloadfolders.h"
#include "widgets/buttontextfield.h"
#include "widgets/dropherepanel.h"
#include "widgets/footercontrol.h"
#include "widgets/listbox.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QSet>

namespace {

const QString kOpenFolder = QStringLiteral("WindowMain.OpenFolder");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Reasons stand one after another in the status: each ends as a sentence, so that one reads
// where the next name begins.
QString asSentence(const QString &reason)
{
    return reason.endsWith(QLatin1Char('.')) ? reason : reason + QLatin1Char('.');
}

} // namespace

void WindowMain::OpenFolder(const QString &item, bool isReload)
{
    const YieldingMethod running(*this);
    const QFileInfo info(item);
    if (item.isEmpty() || !info.exists()) {
        if (const QString reason = FolderScan::unreachableReason(item); !reason.isEmpty()) {
            m_book.LoadErrors.clear();
            m_loadErrorReasons.clear();
            reportUnreachable(item, reason);
            return;
        }
        Logging::Warn(QStringLiteral("FolderItem is nil or does not exist"), kOpenFolder);
        return;
    }
    Logging::Info(StringUtils::Format2(QStringLiteral("Opening location of '{0}'"), native(item)),
                  kOpenFolder);
    m_dropHerePanelOverlay->setVisible(false);
    SetSelectedAudioFile(nullptr);
    App::DoEvents();

    if (!isReload) {
        if (info.isDir()) {
            Logging::Info(StringUtils::Format2(QStringLiteral("Location of '{0}' is a folder."),
                                               native(item)),
                          kOpenFolder);
            m_book.CurrentParentFolder.append(info.absoluteFilePath());
        } else {
            Logging::Info(
                StringUtils::Format2(
                    QStringLiteral("Location of '{0}' is a file, adding its parent '{1}'."),
                    native(item), native(info.absolutePath())),
                kOpenFolder);
            m_book.CurrentParentFolder.append(info.absolutePath());
        }
        m_book.ReadRecursive = false;
        if (HasSubfolders(item)) {
            const AskLoadFoldersResult answer = sharedInstance<WindowAskLoadFolders>()->Show(this);
            if (answer == AskLoadFoldersResult::Cancel)
                return;
            m_book.ReadRecursive = answer == AskLoadFoldersResult::SubFolders;
        }
    }

    // Rows that stay from before keep their unsaved edits.
    const bool keepChanges = m_book.HasChanges && listAudioFiles->topLevelItemCount() > 0;
    DisableAllButCancel();
    m_book.LoadErrors.clear();
    m_loadErrorReasons.clear();
    CancelAction = false;
    App::DoEvents();
    m_book.IsLoadingFiles = true;
    try {
        if (isReload && info.isDir())
            ReadFolder(info.absoluteFilePath(), m_book.ReadRecursive);
        else
            ReadFolder(m_book.CurrentParentFolder.last(), m_book.ReadRecursive);
        App::DoEvents();
        // The end of a load changes the rows, their order, the status, the progress and the
        // controls together: the window is painted once for all of it, not after each.
        setUpdatesEnabled(false);
        finishLoad(info.isDir() ? QString() : info.absoluteFilePath());
    } catch (...) {
        // A failed load must not leave the window busy: every later edit would be dropped.
        m_book.IsLoadingFiles = false;
        FooterStatus->SetProgressPercent(0);
        setUpdatesEnabled(true);
        EnableAllButCancel();
        throw;
    }
    m_book.IsLoadingFiles = false;
    FooterStatus->SetProgressPercent(0);
    m_book.TitleMenuSelectedItem = TitleMenuSelectedItems::KeepText;
    tbTitle->SetReadOnly(true);
    m_book.HasChanges = keepChanges;
    setUpdatesEnabled(true);
    EnableAllButCancel();
    App::DoEvents();
}

// An item that is there but cannot be opened would load nothing without a word. A name that is
// not valid UTF-8 is named by its bytes, as its folder lists it.
void WindowMain::reportUnreachable(const QString &item, const QString &reason)
{
    const FolderScan::UnreadableName unreadable = FolderScan::unreadableNameOf(item);
    const QString name = unreadable.name.isEmpty() ? QFileInfo(item).fileName() : unreadable.name;
    Logging::Error(
        StringUtils::Format2(QStringLiteral("Failed to read '{0}': {1}"), native(item), reason),
        kOpenFolder);
    m_book.LoadErrors.append(name);
    m_loadErrorReasons.append({name, reason});
    showLoadErrors();
}

void WindowMain::showLoadErrors()
{
    QString text =
        StringUtils::Format2(QStringLiteral("{1} '{0}'..."),
                             m_book.LoadErrors.join(QStringLiteral(", ")), kText_ReadingFailed());
    // The log keeps nothing while its window is closed: why is told here.
    for (const auto &[name, reason] : std::as_const(m_loadErrorReasons))
        text += StringUtils::Format2(QStringLiteral(" '{0}': {1}"), name, asSentence(reason));
    SetStatusText(text, true);
}

// The end of a load: the book's totals in every track, the order, the selected track, the status.
void WindowMain::finishLoad(const QString &openedFile)
{
    m_book.finishLoad();
    const Book::Tracks &tracks = m_book.tracks();
    std::shared_ptr<AudioFile> opened;
    if (!openedFile.isEmpty()) {
        for (const std::shared_ptr<AudioFile> &track : tracks) {
            if (QFileInfo(track->File).absoluteFilePath() == openedFile) {
                opened = track;
                break;
            }
        }
    }
    if (opened)
        SetSelectedAudioFile(opened);
    listAudioFiles->sortItems(listAudioFiles->sortColumn(),
                              listAudioFiles->header()->sortIndicatorOrder());
    // Sorting gave the book its order.
    if (!SelectedAudioFile() && m_book.hasTracks())
        SetSelectedAudioFile(m_book.tracks().constFirst());

    if (m_book.LoadErrors.isEmpty())
        SetStatusText(StringUtils::Format2(QStringLiteral("{0} {1}"), int(m_book.tracks().size()),
                                           kText_FileLoaded()),
                      false);
    else
        showLoadErrors();
    if (const std::shared_ptr<AudioFile> selected = SelectedAudioFile())
        lbTotalLength->setText(selected->AlbumTotalLength());
}

void WindowMain::ReadFolder(const QString &folder, bool recursive)
{
    QSet<QString> listedFiles;
    for (const std::shared_ptr<AudioFile> &track : m_book.tracks())
        listedFiles.insert(QFileInfo(track->File).canonicalFilePath());

    FolderScan::Steps steps;
    steps.progress = [this](int percent) {
        // Setting the progress paints the footer at once: only when the bar moves, not for
        // every file.
        if (percent != FooterStatus->ProgressPercent())
            FooterStatus->SetProgressPercent(percent);
    };
    steps.read = [this](const QString &file, QString &reason) {
        const std::shared_ptr<AudioFile> track = GetMp3File(file);
        if (!track) {
            // The log keeps nothing while its window is closed: the status tells why.
            reason = CurrentTagLib().readFailure();
            return false;
        }
        // The status shows at the next turn only; painting it for every file cost more than
        // reading some of them.
        if (EventPacer::pending())
            SetStatusText(StringUtils::Format2(QStringLiteral("{1} '{0}'..."),
                                               QFileInfo(track->File).fileName(), kText_Reading()),
                          false);
        ListAudioFiles_AddRow(track);
        return true;
    };
    steps.failed = [this](const QString &name, const QString &reason) {
        m_book.LoadErrors.append(name);
        if (!reason.isEmpty())
            m_loadErrorReasons.append({name, reason});
    };
    steps.cancelled = [this] {
        if (EventPacer::due())
            App::DoEvents();
        return CancelAction;
    };
    FolderScan::walk(folder, recursive, listedFiles, steps);
}

std::shared_ptr<AudioFile> WindowMain::GetMp3File(const QString &file)
{
    Logging::Info(
        [&] { return StringUtils::Format2(QStringLiteral("Reading file '{0}'"), native(file)); },
        QStringLiteral("WindowMain.GetMp3File"));
    return CurrentTagLib().ReadTags(native(file));
}

bool WindowMain::HasSubfolders(const QString &folder)
{
    return FolderScan::hasSubfolders(folder);
}

void WindowMain::Reload()
{
    const YieldingMethod running(*this);
    if (AskHasChanges())
        return;
    SetSelectedAudioFile(nullptr);
    ResetAll();
    const QStringList folders = m_book.CurrentParentFolder;
    for (const QString &folder : folders)
        OpenFolder(folder, true);
}

void WindowMain::ResetAll()
{
    ClearInputFields();
    listAudioFiles->clear();
    listAudioFiles->sortItems(1, Qt::AscendingOrder);
    // Every caller asked about unsaved changes first; with the rows gone none is left, also when
    // the load that follows is cancelled.
    m_book.HasChanges = false;
}

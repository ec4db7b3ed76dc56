// Loading a book: a folder, or the folder of a file, read into the track table; Reload.

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/fileops.h"
#include "foundation/filetypes.h"
#include "foundation/logging.h"
#include "foundation/stringutils.h"
#include "model/audiofile.h"
#include "model/taglib.h"
#include "tracklist/eventpacer.h"
#include "tracklist/trackrow.h"
#include "tracklist/windowaskloadfolders.h"
#include "widgets/buttontextfield.h"
#include "widgets/dropherepanel.h"
#include "widgets/footercontrol.h"
#include "widgets/listbox.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

const QString kOpenFolder = QStringLiteral("WindowMain.OpenFolder");
const QString kReadFolder = QStringLiteral("WindowMain.ReadFolder");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Entries sorted by name, so that a folder loads the same on every file system.
QFileInfoList entriesOf(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                      QDir::Name);
}

// A link stands for what it points to.
QFileInfo resolved(const QFileInfo &entry)
{
    return entry.isSymLink() ? QFileInfo(entry.symLinkTarget()) : entry;
}

bool isMp3(const QFileInfo &entry)
{
    return !entry.isDir() && FileTypes::TypeNameOf(entry.filePath()) == AudioFileTypes::Mp3().Name;
}

// Entries whose names Qt cannot decode are missing from its listing: an MP3 file among them, or
// a folder of a scan with sub-folders, would be left out without a word. They are load errors.
void reportUndecodableEntries(const QString &folder, bool recursive, QStringList &loadErrors)
{
    for (const FileOps::UndecodableEntry &entry : FileOps::undecodableEntries(folder)) {
        const QString name = FileOps::readableName(entry.name);
        const bool isMp3File =
            !entry.isFolder && FileTypes::TypeNameOf(name) == AudioFileTypes::Mp3().Name;
        if (!isMp3File && !(entry.isFolder && recursive))
            continue;
        Logging::Error(StringUtils::Format2(QStringLiteral("Failed to read '{0}': its name is not "
                                                           "valid UTF-8."),
                                            native(QDir(folder).filePath(name))),
                       kReadFolder);
        loadErrors.append(name);
    }
}

// One folder of a depth-first scan: its entries and the next one to visit.
struct FolderScan
{
    QString path;
    QFileInfoList entries;
    qsizetype next = 0;
};

} // namespace

void WindowMain::OpenFolder(const QString &item, bool isReload)
{
    const YieldingMethod running(*this);
    const QFileInfo info(item);
    if (item.isEmpty() || !info.exists()) {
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
            CurrentParentFolder.append(info.absoluteFilePath());
        } else {
            Logging::Info(
                StringUtils::Format2(
                    QStringLiteral("Location of '{0}' is a file, adding its parent '{1}'."),
                    native(item), native(info.absolutePath())),
                kOpenFolder);
            CurrentParentFolder.append(info.absolutePath());
        }
        ReadRecursive = false;
        if (HasSubfolders(item)) {
            const AskLoadFoldersResult answer = sharedInstance<WindowAskLoadFolders>()->Show(this);
            if (answer == AskLoadFoldersResult::Cancel)
                return;
            ReadRecursive = answer == AskLoadFoldersResult::SubFolders;
        }
    }

    // Rows that stay from before keep their unsaved edits.
    const bool keepChanges = HasChanges && listAudioFiles->topLevelItemCount() > 0;
    DisableAllButCancel();
    LoadErrors.clear();
    CancelAction = false;
    App::DoEvents();
    IsLoadingFiles = true;
    try {
        if (isReload && info.isDir())
            ReadFolder(info.absoluteFilePath(), ReadRecursive);
        else
            ReadFolder(CurrentParentFolder.last(), ReadRecursive);
        App::DoEvents();
        finishLoad(info.isDir() ? QString() : info.absoluteFilePath());
    } catch (...) {
        // A failed load must not leave the window busy: every later edit would be dropped.
        IsLoadingFiles = false;
        FooterStatus->SetProgressPercent(0);
        EnableAllButCancel();
        throw;
    }
    IsLoadingFiles = false;
    FooterStatus->SetProgressPercent(0);
    TitleMenuSelectedItem = TitleMenuSelectedItems::KeepText;
    tbTitle->SetReadOnly(true);
    HasChanges = keepChanges;
    EnableAllButCancel();
    App::DoEvents();
}

// The end of a load: the book's totals in every track, the order, the selected track, the status.
void WindowMain::finishLoad(const QString &openedFile)
{
    const int rows = listAudioFiles->topLevelItemCount();
    qint64 totalSeconds = 0;
    for (int row = 0; row < rows; ++row) {
        if (const std::shared_ptr<AudioFile> track =
                TrackRow::TagOf(listAudioFiles->topLevelItem(row)))
            totalSeconds += track->LengthSec;
    }
    std::shared_ptr<AudioFile> opened;
    for (int row = 0; row < rows; ++row) {
        const std::shared_ptr<AudioFile> track = TrackRow::TagOf(listAudioFiles->topLevelItem(row));
        if (!track)
            continue;
        track->AlbumTotalFiles = rows;
        track->AlbumTotalLengthSec = totalSeconds;
        track->TrackNumberDigits = rows;
        ListAudioFiles_UpdateRow(track, row);
        if (!openedFile.isEmpty() && QFileInfo(track->File).absoluteFilePath() == openedFile)
            opened = track;
    }
    if (opened)
        SetSelectedAudioFile(opened);
    listAudioFiles->sortItems(listAudioFiles->sortColumn(),
                              listAudioFiles->header()->sortIndicatorOrder());
    if (!SelectedAudioFile() && rows > 0)
        SetSelectedAudioFile(TrackRow::TagOf(listAudioFiles->topLevelItem(0)));

    if (LoadErrors.isEmpty())
        SetStatusText(StringUtils::Format2(QStringLiteral("{0} {1}"), rows, kText_FileLoaded()),
                      false);
    else
        SetStatusText(StringUtils::Format2(QStringLiteral("{1} '{0}'..."),
                                           LoadErrors.join(QStringLiteral(", ")),
                                           kText_ReadingFailed()),
                      true);
    if (const std::shared_ptr<AudioFile> selected = SelectedAudioFile())
        lbTotalLength->setText(selected->AlbumTotalLength());
}

void WindowMain::ReadFolder(const QString &folder, bool recursive)
{
    // Canonical paths: a link can lead back into a folder already read, or to a listed file.
    QSet<QString> visitedFolders;
    QSet<QString> listedFiles;
    for (int row = 0; row < listAudioFiles->topLevelItemCount(); ++row) {
        if (const std::shared_ptr<AudioFile> track =
                TrackRow::TagOf(listAudioFiles->topLevelItem(row)))
            listedFiles.insert(QFileInfo(track->File).canonicalFilePath());
    }

    std::vector<FolderScan> scans;
    auto enter = [&](const QString &path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (canonical.isEmpty() || visitedFolders.contains(canonical)) {
            Logging::Info(
                StringUtils::Format2(QStringLiteral("Folder '{0}' is read already."), native(path)),
                kReadFolder);
            return;
        }
        visitedFolders.insert(canonical);
        scans.push_back(FolderScan{path, entriesOf(path)});
        reportUndecodableEntries(path, recursive, LoadErrors);
        Logging::Info(
            StringUtils::Format2(
                QStringLiteral("Start reading files from folder '{0}', {1} objects found in "
                               "folder..."),
                native(path), qint64(scans.back().entries.size())),
            kReadFolder);
    };

    enter(folder);
    while (!scans.empty()) {
        FolderScan &scan = scans.back();
        if (scan.next >= scan.entries.size()) {
            scans.pop_back();
            continue;
        }
        // Setting the progress paints the footer at once: only when the bar moves, not for
        // every file.
        const int percent = int(double(scan.next) * 100 / double(scan.entries.size()));
        if (percent != FooterStatus->ProgressPercent())
            FooterStatus->SetProgressPercent(percent);
        const QFileInfo raw = scan.entries.at(scan.next++);
        Logging::Info(
            StringUtils::Format2(QStringLiteral("Current file is '{0}'."), native(raw.filePath())),
            kReadFolder);
        const QFileInfo entry = resolved(raw);
        if (entry.isDir()) {
            if (recursive)
                enter(raw.filePath()); // depth-first: the sub-folder is read next
            continue;
        }
        if (!isMp3(entry))
            continue;
        const QString canonical = entry.canonicalFilePath();
        if (!canonical.isEmpty() && listedFiles.contains(canonical)) {
            Logging::Info(StringUtils::Format2(QStringLiteral("'{0}' is listed already."),
                                               native(entry.filePath())),
                          kReadFolder);
            continue;
        }
        if (const std::shared_ptr<AudioFile> track = GetMp3File(entry.filePath())) {
            // The status shows at the next turn only; painting it for every file cost more
            // than reading some of them.
            if (EventPacer::pending())
                SetStatusText(StringUtils::Format2(QStringLiteral("{1} '{0}'..."),
                                                   QFileInfo(track->File).fileName(),
                                                   kText_Reading()),
                              false);
            ListAudioFiles_AddRow(track);
            listedFiles.insert(canonical);
        } else {
            Logging::Error(StringUtils::Format2(QStringLiteral("Failed to read '{0}'."),
                                                native(entry.filePath())),
                           kReadFolder);
            LoadErrors.append(entry.fileName());
        }
        if (EventPacer::due())
            App::DoEvents();
        // Cancel ends the whole scan, every level of it.
        if (CancelAction)
            return;
    }
}

std::shared_ptr<AudioFile> WindowMain::GetMp3File(const QString &file)
{
    Logging::Info(StringUtils::Format2(QStringLiteral("Reading file '{0}'"), native(file)),
                  QStringLiteral("WindowMain.GetMp3File"));
    return CurrentTagLib().ReadTags(native(file));
}

bool WindowMain::HasSubfolders(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    const QString path = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    QDirIterator entries(path, QDir::Dirs | QDir::NoDotAndDotDot);
    if (entries.hasNext())
        return true;
    // A sub-folder that Qt's listing leaves out is asked about too, so that it can be reported.
    const QList<FileOps::UndecodableEntry> hidden = FileOps::undecodableEntries(path);
    return std::any_of(hidden.cbegin(), hidden.cend(),
                       [](const FileOps::UndecodableEntry &entry) { return entry.isFolder; });
}

void WindowMain::Reload()
{
    const YieldingMethod running(*this);
    if (AskHasChanges())
        return;
    SetSelectedAudioFile(nullptr);
    ResetAll();
    const QStringList folders = CurrentParentFolder;
    for (const QString &folder : folders)
        OpenFolder(folder, true);
}

void WindowMain::ResetAll()
{
    ClearInputFields();
    listAudioFiles->clear();
    listAudioFiles->sortItems(1, Qt::AscendingOrder);
}

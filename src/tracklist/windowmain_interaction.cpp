// What the user does with the filled track list: selecting, double-clicking, keys and the
// context menu; the tag view of the selected track.

#include "app/windowmain.h"
#include "foundation/config.h"
#include "foundation/desktopopener.h"
#include "foundation/stringutils.h"
#include "model/audiofile.h"
#include "tracklist/splitcommand.h"
#include "tracklist/trackrow.h"
#include "viewers/windowcoverimage.h"
#include "viewers/windowtags.h"
#include "widgets/controlextensions.h"
#include "widgets/listbox.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>

namespace {

// Sets a flag for as long as it lives, also when an error leaves the scope.
class FlagScope
{
public:
    explicit FlagScope(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
};

bool hasSelectedRow(const ListBox *list)
{
    const int row = list->selectedRow();
    return row >= 0 && row < list->topLevelItemCount();
}

} // namespace

void WindowMain::listAudioFiles_Change(ListBox *sender)
{
    const int row = sender->selectedRow();
    if (row < 0 || m_book.IsLoadingFiles)
        return;
    // Filling the edit panel from the row is no edit of the track.
    FlagScope filling(ListFilesUserRowChanged);
    const std::shared_ptr<AudioFile> track = TrackRow::trackOf(sender->topLevelItem(row));
    SetSelectedAudioFile(track);
    if (!track)
        return;
    // Only viewers that the user opened follow the selection; none is made here.
    if (WindowTags *tags = existingInstance<WindowTags>(); tags && tags->Visible)
        tags->LoadMp3File(QDir::toNativeSeparators(track->File));
    if (WindowCoverImage *cover = existingInstance<WindowCoverImage>(); cover && cover->Visible)
        cover->ShowImage(track->FirstCoverImage());
}

void WindowMain::listAudioFiles_DoubleClick(ListBox *sender)
{
    if (!hasSelectedRow(sender))
        return;
    switch (Config::TrackListDoubleclickAction()) {
    case int(TrackListDoubleclickAction::PlayTrack):
        PlaySelectedFile(true);
        break;
    case int(TrackListDoubleclickAction::ShowID3TagsWindow):
        ShowID3TagsWindow();
        break;
    default:
        break;
    }
}

bool WindowMain::listAudioFiles_KeyDown(ListBox *sender, QKeyEvent *key)
{
    if (!hasSelectedRow(sender))
        return false;
    // Forward delete removes the row; backspace does not.
    if (key->key() == Qt::Key_Delete) {
        removeSelectedRow();
        PostUsageInfo(QStringLiteral("KeyDown, RemoveRow"));
        return true;
    }
    if (key->key() == Qt::Key_Space) {
        PlaySelectedFile(!IsSoundPlaying);
        return true;
    }
    return false;
}

// Takes the selected row out of the list; the file on disk, the book's totals and the unsaved
// changes stay as they are. The next row (or the new last one) becomes the selection, so that the
// edit panel never shows a track that is no longer listed; with no row left, nothing is shown.
void WindowMain::removeSelectedRow()
{
    const int row = listAudioFiles->selectedRow();
    if (row < 0)
        return;
    delete listAudioFiles->takeTopLevelItem(row);
    const int rows = listAudioFiles->topLevelItemCount();
    if (rows == 0) {
        SetSelectedAudioFile(nullptr);
        ClearInputFields();
        return;
    }
    listAudioFiles->setCurrentItem(listAudioFiles->topLevelItem(qMin(row, rows - 1)));
}

bool WindowMain::listAudioFiles_ConstructContextualMenu(ListBox *sender, QMenu *base, int x, int y)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    if (sender->selectedRow() < 0)
        return false;
    ControlExtensions::Append(base, QStringLiteral("mnShowDetails"), kText_ShowDetails(), false);
    ControlExtensions::Append(base, QStringLiteral("mnShowOnDisk"), kText_ShowFolder(), false);
    ControlExtensions::Append(base, QString(), QStringLiteral("-"), false);
    ControlExtensions::Append(base, QStringLiteral("mnRemoveFile"), kText_RemoveFile(), false);
    ControlExtensions::Append(base, QString(), QStringLiteral("-"), false);
    ControlExtensions::Append(base, QStringLiteral("mnSplitFile"), kText_SplitFile(), false);
    return true;
}

bool WindowMain::listAudioFiles_ContextualMenuAction(ListBox *sender, QAction *hitItem)
{
    Q_UNUSED(sender)
    if (!hitItem)
        return false;
    const QString name = hitItem->objectName();
    const std::shared_ptr<AudioFile> track = SelectedAudioFile();
    if (name == QLatin1String("mnShowOnDisk")) {
        if (track && !track->File.isEmpty())
            DesktopOpener::open(QUrl::fromLocalFile(QFileInfo(track->File).absolutePath()));
    } else if (name == QLatin1String("mnShowDetails")) {
        ShowID3TagsWindow();
    } else if (name == QLatin1String("mnSplitFile")) {
        if (track && SplitCommand::run(this, track)) {
            Reload();
            PostUsageInfo(StringUtils::Format2(QStringLiteral("SplitFile, resultCount:{0};"),
                                               listAudioFiles->topLevelItemCount()));
        }
    } else if (name == QLatin1String("mnRemoveFile")) {
        removeSelectedRow();
        PostUsageInfo(QStringLiteral("ContextualMenuAction, RemoveFile"));
    } else {
        return false;
    }
    return true;
}

void WindowMain::ShowID3TagsWindow()
{
    const std::shared_ptr<AudioFile> track = SelectedAudioFile();
    if (!track || track->File.isEmpty())
        return;
    PostUsageInfo(QStringLiteral("ShowID3TagsWindow;"));
    WindowTags *tags = sharedInstance<WindowTags>();
    tags->LoadMp3File(QDir::toNativeSeparators(track->File));
    tags->show();
    tags->raise();
}

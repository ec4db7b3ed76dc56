// PENDING: members of the main window that belong to the track list (tracklist/), the edit panel
// (editor/) and saving (saving/). Each area replaces its section with its own file; until then
// these stand-ins keep the shell working: they do the least the shell relies on, or nothing.

#include "app/canvas.h"
#include "app/filedrop.h"
#include "app/listbox.h"
#include "app/sound.h"
#include "app/toolbarmain.h"
#include "app/windowmain.h"
#include "foundation/appimages.h"
#include "foundation/colors.h"
#include "foundation/config.h"
#include "foundation/filetypes.h"
#include "foundation/logging.h"
#include "foundation/stringresources.h"
#include "model/taglib.h"
#include "widgets/buttontextfield.h"
#include "widgets/controlextensions.h"
#include "widgets/dropherepanel.h"
#include "widgets/edgelayout.h"
#include "widgets/footercontrol.h"
#include "widgets/mytextarea.h"
#include "widgets/picklistcombobox.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>

// ---- PENDING for tracklist/: loading, the track table and playback ----------------------------

void WindowMain::ListAudioFiles_InitHeaders()
{
    using ControlExtensions::ListboxColumn;
    const QList<std::shared_ptr<ListboxColumn>> columns = {
        std::make_shared<ListboxColumn>("image", "-", "20"),
        std::make_shared<ListboxColumn>("track", "Track", "50"),
        std::make_shared<ListboxColumn>("title", lbTitle_Text(), "160"),
        std::make_shared<ListboxColumn>("artist", lbArtist_Text(), "160"),
        std::make_shared<ListboxColumn>("album", lbAlbum_Text(), "160"),
        std::make_shared<ListboxColumn>("narrator", lbNarrator_Text(), "160"),
        std::make_shared<ListboxColumn>("genre", "Genre", "100"),
        std::make_shared<ListboxColumn>("year", lbYear_Text(), "60"),
        std::make_shared<ListboxColumn>("length", lbLength_Text(), "60"),
        std::make_shared<ListboxColumn>("file", lbFilename_Text(), "900"),
    };
    listAudioFiles->setColumnCount(0);
    for (const auto &column : columns)
        ControlExtensions::AddColumn(listAudioFiles, column);
    ControlExtensions::CreateHeader(listAudioFiles);
    listAudioFiles->header()->setSectionResizeMode(0, QHeaderView::Fixed);
}

void WindowMain::ListAudioFiles_AddRow(const std::shared_ptr<AudioFile> &audioFile)
{
    Q_UNUSED(audioFile)
}

void WindowMain::ListAudioFiles_UpdateRow(const std::shared_ptr<AudioFile> &audioFile, int row)
{
    Q_UNUSED(audioFile)
    if (ListFilesUserRowChanged || row < 0 || row >= listAudioFiles->topLevelItemCount())
        return;
    if (!IsLoadingFiles)
        HasChanges = true;
}

void WindowMain::OpenFolder(const QString &item, bool isReload)
{
    Q_UNUSED(isReload)
    if (item.isEmpty()) {
        Logging::Warn(QStringLiteral("No file or folder chosen."),
                      QStringLiteral("WindowMain.OpenFolder"));
        return;
    }
    Logging::Info(QStringLiteral("Loading is not available yet: ") + item,
                  QStringLiteral("WindowMain.OpenFolder"));
}

void WindowMain::ReadFolder(const QString &folder, bool recursive)
{
    Q_UNUSED(folder)
    Q_UNUSED(recursive)
}

std::shared_ptr<AudioFile> WindowMain::GetMp3File(const QString &file)
{
    Q_UNUSED(file)
    return nullptr;
}

bool WindowMain::HasSubfolders(const QString &folder)
{
    Q_UNUSED(folder)
    return false;
}

void WindowMain::Reload() {}

void WindowMain::ResetAll()
{
    ClearInputFields();
    listAudioFiles->clear();
}

void WindowMain::ReadDroppedObjects(const QMimeData *obj)
{
    Q_UNUSED(obj)
}

void WindowMain::ShowID3TagsWindow() {}

void WindowMain::PlaySelectedFile(bool play)
{
    if (!play && CurrentSound)
        CurrentSound->Stop();
}

bool WindowMain::listAudioFiles_CellBackgroundPaint(ListBox *, QPainter &,
                                                    const QStyleOptionViewItem &, int, int)
{
    return false;
}

void WindowMain::listAudioFiles_DropObject(ListBox *, const QMimeData *, Qt::DropAction) {}

void WindowMain::listAudioFiles_Open(ListBox *sender)
{
    Q_UNUSED(sender)
    ListAudioFiles_InitHeaders();
}

void WindowMain::listAudioFiles_Change(ListBox *) {}

bool WindowMain::listAudioFiles_CompareRows(ListBox *, int, int, int, int &)
{
    return false;
}

bool WindowMain::listAudioFiles_ConstructContextualMenu(ListBox *, QMenu *, int, int)
{
    return false;
}

bool WindowMain::listAudioFiles_ContextualMenuAction(ListBox *, QAction *)
{
    return false;
}

bool WindowMain::listAudioFiles_CellTextPaint(ListBox *, QPainter &, const QStyleOptionViewItem &,
                                              int, int, int, int)
{
    return false;
}

void WindowMain::listAudioFiles_DoubleClick(ListBox *) {}

bool WindowMain::listAudioFiles_KeyDown(ListBox *, QKeyEvent *)
{
    return false;
}

bool WindowMain::listAudioFiles_DragOverRow(ListBox *, int, int, const QMimeData *, Qt::DropAction,
                                            int &, int &, int &)
{
    return false;
}

bool WindowMain::listAudioFiles_DragRow(ListBox *, int)
{
    return false;
}

void WindowMain::TimerPlaying_Action(QTimer *) {}

void WindowMain::DropHerePanelOverlay_DropObject(DropHerePanel *, const QMimeData *, Qt::DropAction)
{
}

void WindowMain::DropHerePanelOverlay_Open(DropHerePanel *sender)
{
    const QSize area = m_content->size();
    m_layout->place(sender, QRect(0, 2, area.width(), area.height() - 2 - FooterStatus->height()));
    sender->SetHintText(kDropHerePanelHint());
    FileDrop::AcceptFileDrop(sender, AudioFileTypes::All());
}

// ---- PENDING for editor/: the edit panel ------------------------------------------------------

std::shared_ptr<AudioFile> WindowMain::SelectedAudioFile() const
{
    return mSelectedAudioFile;
}

void WindowMain::SetSelectedAudioFile(const std::shared_ptr<AudioFile> &audioFile)
{
    mSelectedAudioFile = audioFile;
    if (audioFile)
        ListAudioFiles_SetSelectedItem(audioFile);
    for (const char *name : {"tbClear", "tbPlay", "tbReload", "tbSave", "tbSearch"})
        toolItem(name)->setEnabled(audioFile != nullptr);
}

void WindowMain::ListAudioFiles_SetSelectedItem(const std::shared_ptr<AudioFile> &audioFile)
{
    Q_UNUSED(audioFile)
}

bool WindowMain::Unlocked() const
{
    return mUnlocked;
}

void WindowMain::SetUnlocked(bool value)
{
    mUnlocked = value;
    QAction *unlock = toolItem("tbUnlock");
    const QImage icon = value ? AppImages::imgPadlockOpen() : AppImages::imgPadlockClosed();
    unlock->setIcon(icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon)));
    unlock->setText(value ? StringResources::kToolbar_Caption_Unlocked()
                          : StringResources::kToolbar_Caption_Locked());
}

void WindowMain::ClearInputFields()
{
    for (ButtonTextField *field : {tbAlbum, tbTitle, tbTrack, tbYear})
        field->SetAllText(QString());
    for (QComboBox *box :
         {static_cast<QComboBox *>(tbArtist), static_cast<QComboBox *>(tbGenre),
          static_cast<QComboBox *>(tbNarrator), static_cast<QComboBox *>(tbPublisher), tbReading})
        box->setEditText(QString());
    tbComment->TheTextArea()->setPlainText(QString());
}

void WindowMain::RefreshPicklists()
{
    tbArtist->SetPicklistFile(Config::ArtistPicklistFile());
    tbGenre->SetPicklistFile(Config::GenrePicklistFile());
    tbNarrator->SetPicklistFile(Config::NarratorPickListFile());
    tbPublisher->SetPicklistFile(Config::PublisherPicklistFile());
}

void WindowMain::RenumberTracks(qint64 firstNumber)
{
    Q_UNUSED(firstNumber)
}

bool WindowMain::SelectImageFile(QImage &picture)
{
    Q_UNUSED(picture)
    return false;
}

void WindowMain::UpdateAudioFileProperty(AudioFile::AudioFileProperties property,
                                         const QVariant &value)
{
    Q_UNUSED(property)
    Q_UNUSED(value)
}

void WindowMain::UpdateImages(const QImage &picture)
{
    Q_UNUSED(picture)
}

void WindowMain::canvasCoverImg_Paint(Canvas *sender, QPainter &g, const QRegion &areas)
{
    Q_UNUSED(areas)
    g.setPen(QPen(Colors::ControlFrame(), 1, Qt::DashLine));
    g.drawRect(sender->rect().adjusted(0, 0, -1, -1));
    g.setPen(Colors::TextForeground());
    g.drawText(sender->rect(), Qt::AlignCenter, kText_NoImage());
}

void WindowMain::canvasCoverImg_Open(Canvas *sender)
{
    FileDrop::AcceptFileDrop(sender, ImageFileTypes::All());
    FileDrop::AcceptPictureDrop(sender);
}

void WindowMain::canvasCoverImg_DropObject(Canvas *, const QMimeData *, Qt::DropAction) {}

bool WindowMain::canvasCoverImg_ConstructContextualMenu(Canvas *, QMenu *, int, int)
{
    return false;
}

bool WindowMain::canvasCoverImg_ContextualMenuAction(Canvas *, QAction *)
{
    return false;
}

void WindowMain::canvasCoverImg_DoubleClick(Canvas *, int, int) {}
void WindowMain::btnEditComment_Action(FlatButton *) {}
void WindowMain::tbAlbum_LostFocus(ButtonTextField *) {}
void WindowMain::tbAlbum_KeyPressed(ButtonTextField *, const QString &) {}
void WindowMain::tbAlbum_ApplyToAll(ButtonTextField *, const QString &) {}
void WindowMain::tbTitle_LostFocus(ButtonTextField *) {}
void WindowMain::tbTitle_ButtonClicked(ButtonTextField *) {}
void WindowMain::tbTitle_KeyPressed(ButtonTextField *, const QString &) {}
void WindowMain::tbNarrator_Change(PicklistComboBox *) {}
void WindowMain::tbNarrator_KeyUp(PicklistComboBox *, const QString &) {}
void WindowMain::tbComment_TextChange(MyTextArea *) {}
void WindowMain::tbComment_LostFocus(MyTextArea *) {}
void WindowMain::tbComment_ApplyToAll(MyTextArea *, const QString &) {}
void WindowMain::tbGenre_KeyUp(PicklistComboBox *, const QString &) {}
void WindowMain::tbGenre_Change(PicklistComboBox *) {}
void WindowMain::tbTrack_ButtonClicked(ButtonTextField *) {}
void WindowMain::tbYear_KeyPressed(ButtonTextField *, const QString &) {}
void WindowMain::tbPublisher_Change(PicklistComboBox *) {}
void WindowMain::tbPublisher_KeyUp(PicklistComboBox *, const QString &) {}
void WindowMain::tbReading_Change(QComboBox *) {}
void WindowMain::tbReading_KeyUp(QComboBox *, const QString &) {}
void WindowMain::tbArtist_KeyUp(PicklistComboBox *, const QString &) {}
void WindowMain::tbArtist_Change(PicklistComboBox *) {}

// ---- PENDING for saving/: the save command, the save loop and the save dialog -----------------

void WindowMain::AskSave()
{
    Logging::Info(QStringLiteral("Saving is not available yet."),
                  QStringLiteral("WindowMain.AskSave"));
}

QStringList WindowMain::GetDistinctValues(AudioFile::AudioFileProperties property)
{
    Q_UNUSED(property)
    return {};
}

void WindowMain::RenameAudioFile(const std::shared_ptr<AudioFile> &audioFile,
                                 const QString &fileMask)
{
    Q_UNUSED(audioFile)
    Q_UNUSED(fileMask)
}

void WindowMain::SaveAudioFileTags(const std::shared_ptr<AudioFile> &audioFile,
                                   const QString &coverFile)
{
    Q_UNUSED(audioFile)
    Q_UNUSED(coverFile)
}

QString WindowMain::SaveCoverImage(const std::shared_ptr<AudioFile> &audioFile,
                                   bool besideAudioFile)
{
    Q_UNUSED(audioFile)
    Q_UNUSED(besideAudioFile)
    return {};
}

void WindowMain::SaveFiles(const QString &fileMask, const QString &targetFolder,
                           bool writeCoverImage, bool writeIndexHtml)
{
    Q_UNUSED(fileMask)
    Q_UNUSED(targetFolder)
    Q_UNUSED(writeCoverImage)
    Q_UNUSED(writeIndexHtml)
}

bool WindowMain::Validate()
{
    return true;
}

void WindowMain::CloseSaveDialog() {}

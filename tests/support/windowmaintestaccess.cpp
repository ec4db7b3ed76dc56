/*
 * Each member either returns a reference or pointer into the window's private state, so tests can
 * read it or change it in place, or it calls a private member with the arguments handlers would
 * pass. Book state is reached through m_book; toolbar items are looked up by name on ToolbarMain1.
 * Nothing is copied or cached here, so every result reflects the window at the time of the call.
 */
#include "support/windowmaintestaccess.h"

#include "app/toolbarmain.h"
#include "model/taglib.h"
#include "widgets/buttontextfield.h"

#include <QLabel>

using Access = WindowMainTestAccess;

bool &Access::CancelAction(WindowMain &w)
{
    // A reference: assigning through it changes the window's own field.
    return w.CancelAction;
}

QStringList &Access::CurrentParentFolder(WindowMain &w)
{
    return w.m_book.CurrentParentFolder;
}

std::shared_ptr<Sound> &Access::CurrentSound(WindowMain &w)
{
    return w.CurrentSound;
}

bool &Access::HasChanges(WindowMain &w)
{
    return w.m_book.HasChanges;
}

bool &Access::IsLoadingFiles(WindowMain &w)
{
    return w.m_book.IsLoadingFiles;
}

bool &Access::IsSoundPlaying(WindowMain &w)
{
    return w.IsSoundPlaying;
}

bool &Access::ListFilesUserRowChanged(WindowMain &w)
{
    return w.ListFilesUserRowChanged;
}

QStringList &Access::LoadErrors(WindowMain &w)
{
    return w.m_book.LoadErrors;
}

bool &Access::ReadRecursive(WindowMain &w)
{
    return w.m_book.ReadRecursive;
}

WindowMain::TitleMenuSelectedItems &Access::TitleMenuSelectedItem(WindowMain &w)
{
    return w.m_book.TitleMenuSelectedItem;
}

QString &Access::UsageInfoPostData(WindowMain &w)
{
    return w.UsageInfoPostData;
}

bool Access::hasTagLib(WindowMain &w)
{
    // Reads the pointer itself, unlike CurrentTagLib below, which goes through the window's
    // CurrentTagLib member.
    return w.mCurrentTagLib != nullptr;
}

TagLib *Access::CurrentTagLib(WindowMain &w)
{
    return &w.CurrentTagLib();
}

bool Access::Unlocked(WindowMain &w)
{
    return w.Unlocked();
}

WorkerThread *Access::ThreadUsageInfo(WindowMain &w)
{
    return w.ThreadUsageInfo;
}

ToolbarMain *Access::toolbar(WindowMain &w)
{
    return w.ToolbarMain1;
}

QAction *Access::item(WindowMain &w, const QString &name)
{
    return w.ToolbarMain1->Item(name);
}

QWidget *Access::itemButton(WindowMain &w, const QString &name)
{
    // The widget the toolbar shows for the named item, found through the same Item lookup as
    // `item`.
    return w.ToolbarMain1->widgetForAction(w.ToolbarMain1->Item(name));
}

ListBox *Access::list(WindowMain &w)
{
    return w.listAudioFiles;
}

FooterControl *Access::footer(WindowMain &w)
{
    return w.FooterStatus;
}

RectangleControl *Access::editArea(WindowMain &w)
{
    return w.rectEditArea;
}

QWidget *Access::content(WindowMain &w)
{
    return w.m_content;
}

QLabel *Access::totalLength(WindowMain &w)
{
    return w.lbTotalLength;
}

QTimer *Access::timer(WindowMain &w)
{
    return w.TimerPlaying;
}

ButtonTextField *Access::tbAlbum(WindowMain &w)
{
    return w.tbAlbum;
}

ButtonTextField *Access::field(WindowMain &w, const QString &name)
{
    // findChild searches all descendants and returns the first match by object name, or null when
    // there is none.
    return w.findChild<ButtonTextField *>(name);
}

QLabel *Access::label(WindowMain &w, const QString &name)
{
    return w.findChild<QLabel *>(name);
}

void Access::Clear(WindowMain &w)
{
    w.Clear();
}

void Access::ClearInputFields(WindowMain &w)
{
    w.ClearInputFields();
}

void Access::DisableAllButCancel(WindowMain &w)
{
    w.DisableAllButCancel();
}

QStringList Access::GetDistinctValues(WindowMain &w, AudioFile::AudioFileProperties property)
{
    return w.GetDistinctValues(property);
}

void Access::HandleToolbarActions(WindowMain &w, const QString &name, const QString &tag)
{
    // The item is looked up by name first, so the dispatch receives the action object a toolbar
    // click would send.
    w.HandleToolbarActions(w.ToolbarMain1->Item(name), tag);
}

void Access::PlaySelectedFile(WindowMain &w, bool play)
{
    w.PlaySelectedFile(play);
}

void Access::PostUsageInfo(WindowMain &w, const QString &text)
{
    // The qualified name bypasses virtual dispatch, so a subclass's override is not called.
    w.WindowMain::PostUsageInfo(text);
}

void Access::RefreshPicklists(WindowMain &w)
{
    w.RefreshPicklists();
}

void Access::Reload(WindowMain &w)
{
    w.Reload();
}

void Access::RenumberTracks(WindowMain &w, qint64 first)
{
    w.RenumberTracks(first);
}

void Access::ResetAll(WindowMain &w)
{
    w.ResetAll();
}

void Access::SaveFiles(WindowMain &w, const QString &mask, const QString &target, bool cover,
                       bool index)
{
    w.SaveFiles(mask, target, cover, index);
}

void Access::SearchOnline(WindowMain &w, const QString &url)
{
    w.SearchOnline(url);
}

void Access::SetStatusText(WindowMain &w, const QString &text, bool isError)
{
    w.SetStatusText(text, isError);
}

void Access::SetUpdateButtonStatus(WindowMain &w, bool available)
{
    w.SetUpdateButtonStatus(available);
}

void Access::SetupSearchButton(WindowMain &w)
{
    w.SetupSearchButton();
}

void Access::UpdateRow(WindowMain &w, const std::shared_ptr<AudioFile> &track, int row)
{
    w.ListAudioFiles_UpdateRow(track, row);
}

bool Access::Validate(WindowMain &w)
{
    return w.Validate();
}

bool Access::ConstructCoverMenu(WindowMain &w, QMenu *menu)
{
    // The menu is built as if opened at position 0,0 over the cover canvas; the handler's result
    // is returned.
    return w.canvasCoverImg_ConstructContextualMenu(w.canvasCoverImg, menu, 0, 0);
}

void Access::tbTitleButtonClicked(WindowMain &w)
{
    // The title field is passed as the sender, as its button click would pass it.
    w.tbTitle_ButtonClicked(w.tbTitle);
}

void Access::tick(WindowMain &w)
{
    // The playback timer is passed as the sender, so a test runs one tick without waiting for the
    // timer.
    w.TimerPlaying_Action(w.TimerPlaying);
}

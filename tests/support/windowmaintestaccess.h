#pragma once

#include "app/windowmain.h"

#include <QString>
#include <QStringList>

#include <memory>

class AudioFile;
class ButtonTextField;
class FooterControl;
class ListBox;
class QAction;
class QLabel;
class QMenu;
class QThread;
class QTimer;
class QWidget;
class RectangleControl;
class Sound;
class TagLib;
class ToolbarMain;
class WorkerThread;

// The tests' view of the main window's private members (the window names it its friend). Each
// member only hands out a field or calls the member of the same name; the tests do the rest.
struct WindowMainTestAccess
{
    // The state of the open book.
    static bool &CancelAction(WindowMain &w);
    static QStringList &CurrentParentFolder(WindowMain &w);
    static std::shared_ptr<Sound> &CurrentSound(WindowMain &w);
    static bool &HasChanges(WindowMain &w);
    static bool &IsLoadingFiles(WindowMain &w);
    static bool &IsSoundPlaying(WindowMain &w);
    static bool &ListFilesUserRowChanged(WindowMain &w);
    static QStringList &LoadErrors(WindowMain &w);
    static bool &ReadRecursive(WindowMain &w);
    static WindowMain::TitleMenuSelectedItems &TitleMenuSelectedItem(WindowMain &w);
    static QString &UsageInfoPostData(WindowMain &w);
    static bool hasTagLib(WindowMain &w);
    static TagLib *CurrentTagLib(WindowMain &w);
    static bool Unlocked(WindowMain &w);
    static WorkerThread *ThreadUsageInfo(WindowMain &w);

    // The controls.
    static ToolbarMain *toolbar(WindowMain &w);
    // The toolbar's item of that name, and the button that shows it.
    static QAction *item(WindowMain &w, const QString &name);
    static QWidget *itemButton(WindowMain &w, const QString &name);
    static ListBox *list(WindowMain &w);
    static FooterControl *footer(WindowMain &w);
    static RectangleControl *editArea(WindowMain &w);
    static QWidget *content(WindowMain &w);
    static QLabel *totalLength(WindowMain &w);
    static QTimer *timer(WindowMain &w);
    static ButtonTextField *tbAlbum(WindowMain &w);
    // A text field or a label of the window, by object name.
    static ButtonTextField *field(WindowMain &w, const QString &name);
    static QLabel *label(WindowMain &w, const QString &name);

    // The members of the same name.
    static void Clear(WindowMain &w);
    static void ClearInputFields(WindowMain &w);
    static void DisableAllButCancel(WindowMain &w);
    static QStringList GetDistinctValues(WindowMain &w, AudioFile::AudioFileProperties property);
    static void HandleToolbarActions(WindowMain &w, const QString &name, const QString &tag = {});
    static void PlaySelectedFile(WindowMain &w, bool play);
    // The window's own PostUsageInfo, also where a subclass replaces it.
    static void PostUsageInfo(WindowMain &w, const QString &text);
    static void RefreshPicklists(WindowMain &w);
    static void Reload(WindowMain &w);
    static void RenumberTracks(WindowMain &w, qint64 first);
    static void ResetAll(WindowMain &w);
    static void SaveFiles(WindowMain &w, const QString &mask, const QString &target, bool cover,
                          bool index);
    static void SearchOnline(WindowMain &w, const QString &url);
    static void SetStatusText(WindowMain &w, const QString &text, bool isError);
    static void SetUpdateButtonStatus(WindowMain &w, bool available);
    static void SetupSearchButton(WindowMain &w);
    static void UpdateRow(WindowMain &w, const std::shared_ptr<AudioFile> &track, int row);
    static bool Validate(WindowMain &w);

    // The handlers of the controls' events.
    static bool ConstructCoverMenu(WindowMain &w, QMenu *menu);
    static void tbTitleButtonClicked(WindowMain &w);
    // One tick of the playback timer.
    static void tick(WindowMain &w);
};

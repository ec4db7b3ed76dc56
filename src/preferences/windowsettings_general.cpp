// The General page of the preferences window, and OK and Cancel.

#include "foundation/appimages.h"
#include "foundation/config.h"
#include "foundation/folderitemextensions.h"
#include "foundation/regularfile.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringresources.h"
#include "foundation/stringutils.h"
#include "preferences/windowsettings.h"
#include "widgets/windowedittext.h"
#include "widgets/windowmsg.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

QString messageOf(const std::exception &error)
{
    const auto *ours = dynamic_cast<const RuntimeException *>(&error);
    return ours ? ours->Message() : QString::fromUtf8(error.what());
}

} // namespace

void WindowSettings::cbDoubleclickAction_Open()
{
    const int stored = Config::TrackListDoubleclickAction();
    m_doubleclickActionKnown = stored >= 0 && stored < cbDoubleclickAction->count();
    cbDoubleclickAction->setCurrentIndex(m_doubleclickActionKnown ? stored : 0);
}

void WindowSettings::cbSendStats_Open()
{
    cbSendStats->setChecked(Config::SendUsageInfo());
}

void WindowSettings::btnEditAuthorPicklist_Action()
{
    editPicklist(&Config::ArtistPicklistFile);
}

void WindowSettings::btnEditNarratorPicklist_Action()
{
    editPicklist(&Config::NarratorPickListFile);
}

void WindowSettings::btnEditPublisherPicklist_Action()
{
    editPicklist(&Config::PublisherPicklistFile);
}

void WindowSettings::btnEditGenrePicklist_Action()
{
    // Without the program's folder there is no file to read.
    if (Config::appFolderUnavailable()) {
        editPicklist(&Config::GenrePicklistFile);
        return;
    }
    try {
        Config::GenrePicklistFile();
    } catch (const std::exception &error) {
        // The default genres could not be written (a full disk): told as a failed save is.
        showFailure(kText_PicklistNotSaved(), messageOf(error));
        return;
    }
    editPicklist(&Config::GenrePicklistPath);
}

void WindowSettings::editPicklist(QString (*where)())
{
    QString file;
    QString text;
    try {
        file = where();
        // A link loop is no missing file: it is told as unreadable, not edited as an empty list.
        if (!FileOps::isMissing(file))
            text = FolderItemExtensions::ReadAllText(file);
    } catch (const std::exception &error) {
        showFailure(kText_PicklistNotRead(), messageOf(error));
        return;
    }
    WindowEditText *editor = sharedInstance<WindowEditText>();
    editor->SetText(text);
    const bool confirmed = editor->ShowModalWithin(this);
    const QString edited = editor->GetText();
    editor->close();
    if (!confirmed)
        return;
    try {
        // The whole text as the editor gives it, line ends included: nothing is tidied.
        FolderItemExtensions::writeSettingsText(file, edited);
    } catch (const std::exception &error) {
        showFailure(kText_PicklistNotSaved(), messageOf(error));
    }
}

void WindowSettings::btnOk_Action()
{
    if (const int row = firstUnfitUrlRow()) {
        showFailure(kText_SettingsNotSaved(), StringUtils::Format2(kText_SeparatorInRow(), row));
        return;
    }
    Config::SetSearchUrls(searchUrlsFromRows());
    if (m_doubleclickActionKnown)
        Config::SetTrackListDoubleclickAction(cbDoubleclickAction->currentIndex());
    Config::SetSendUsageInfo(cbSendStats->isChecked());
    try {
        Config::Save();
    } catch (const std::exception &error) {
        // The window stays open: the values wait in memory for the next successful save.
        showFailure(kText_SettingsNotSaved(), messageOf(error));
        return;
    }
    ReturnOk = true;
    close();
}

void WindowSettings::btnCancel_Action()
{
    ReturnOk = false;
    close();
}

void WindowSettings::showFailure(const QString &caption, const QString &message)
{
    WindowMsg::Show(message, caption, StringResources::kText_Failure(), 0,
                    AppImages::imgMsgWarning(), this);
}

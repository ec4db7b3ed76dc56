// The title field's modes: keep the titles, edit the selected title by hand, or compose every
// title from a title mask.

#include "app/windowmain.h"
#include "widgets/buttontextfield.h"
#include "widgets/controlextensions.h"
#include "widgets/listbox.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <array>

namespace {

using Mode = WindowMain::TitleMenuSelectedItems;

struct TitleMode
{
    const char *name;
    Mode mode;
    bool readOnly;
    const char *mask;
};

// The menu's items in their order, with what choosing one does.
constexpr std::array<TitleMode, 5> kTitleModes = {{
    {"mnKeepText", Mode::KeepText, true, ""},
    {"mnEditManually", Mode::EditManually, false, ""},
    {"mnSetTrackAlbum", Mode::SetTrackAlbum, true, "{track} - {album}"},
    {"mnSetAlbumTrack", Mode::SetAlbumTrack, true, "{album} - {track}"},
    {"mnSetTrackTitle", Mode::SetTrackTitle, true, "{track} - {title}"},
}};

QString menuText(const TitleMode &mode)
{
    switch (mode.mode) {
    case Mode::KeepText:
        return WindowMain::kText_KeepExistingTitle();
    case Mode::EditManually:
        return WindowMain::kText_EditManually();
    default:
        // The placeholders are shown as they stand.
        return WindowMain::kText_SetTo() + QStringLiteral(": ") + QLatin1String(mode.mask);
    }
}

const TitleMode *modeNamed(const QString &name)
{
    for (const TitleMode &mode : kTitleModes) {
        if (name == QLatin1String(mode.name))
            return &mode;
    }
    return nullptr;
}

} // namespace

void WindowMain::tbTitle_ButtonClicked(ButtonTextField *sender)
{
    Q_UNUSED(sender)
    if (!SelectedAudioFile()) {
        tbTitle->SetEnabled(false);
        return;
    }
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("TitleModeMenu"));
    for (const TitleMode &mode : kTitleModes)
        ControlExtensions::Append(&menu, QLatin1String(mode.name), menuText(mode),
                                  mode.mode == TitleMenuSelectedItem);
    const QAction *chosen = menu.exec(QCursor::pos());
    const TitleMode *mode = chosen ? modeNamed(chosen->objectName()) : nullptr;
    if (!mode)
        return;

    tbTitle->SetReadOnly(mode->readOnly);
    TitleMenuSelectedItem = mode->mode;
    // Every track takes the mask, whatever the lock says; the stored titles stay as they are.
    const QString mask = QLatin1String(mode->mask);
    for (const RowTrack &each : TrackRows()) {
        each.track->TitleMask = mask;
        ListAudioFiles_UpdateRow(each.track, each.row);
    }
    if (const std::shared_ptr<AudioFile> selected = SelectedAudioFile())
        putFieldTexts({tbTitle}, [this, &selected] { tbTitle->SetAllText(selected->Title()); });
}

void WindowMain::tbTitle_KeyPressed(ButtonTextField *sender, const QString &key)
{
    Q_UNUSED(key)
    if (!isFieldEdit(sender, sender->AllText()))
        return;
    if (TitleMenuSelectedItem == TitleMenuSelectedItems::EditManually) {
        // A manual title is the selected track's alone, also while the panel is locked.
        if (const std::shared_ptr<AudioFile> selected = SelectedAudioFile()) {
            selected->SetTitle(sender->AllText());
            ListAudioFiles_UpdateRow(selected, listAudioFiles->selectedRow());
        }
        return;
    }
    // The field is read-only in every other mode, so no key comes from the user there.
    UpdateAudioFileProperty(AudioFile::AudioFileProperties::Title, sender->AllText());
}

void WindowMain::tbTitle_LostFocus(ButtonTextField *sender)
{
    // Leaving the field in any other mode changes nothing: the field shows the selected title,
    // which must not become every track's title.
    if (TitleMenuSelectedItem == TitleMenuSelectedItems::EditManually)
        tbTitle_KeyPressed(sender, QString());
}

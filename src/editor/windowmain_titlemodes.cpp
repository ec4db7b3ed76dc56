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
};

// The menu's items in their order, with what choosing one does.
constexpr std::array<TitleMode, 5> kTitleModes = {{
    {"mnKeepText", Mode::KeepText, true},
    {"mnEditManually", Mode::EditManually, false},
    {"mnSetTrackAlbum", Mode::SetTrackAlbum, true},
    {"mnSetAlbumTrack", Mode::SetAlbumTrack, true},
    {"mnSetTrackTitle", Mode::SetTrackTitle, true},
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
        return WindowMain::kText_SetTo() + QStringLiteral(": ") + Book::titleMask(mode.mode);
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
                                  mode.mode == m_book.TitleMenuSelectedItem);
    const QAction *chosen = menu.exec(QCursor::pos());
    const TitleMode *mode = chosen ? modeNamed(chosen->objectName()) : nullptr;
    if (!mode)
        return;

    tbTitle->SetReadOnly(mode->readOnly);
    m_book.setTitleMode(mode->mode);
    showSelectedTitle();
}

void WindowMain::tbTitle_KeyPressed(ButtonTextField *sender, const QString &key)
{
    Q_UNUSED(key)
    if (!isFieldEdit(sender, sender->AllText()))
        return;
    // Other modes leave the field read-only, so no key comes from the user there.
    if (!ListFilesUserRowChanged)
        m_book.editTitle(sender->AllText(), SelectedAudioFile());
}

void WindowMain::tbTitle_LostFocus(ButtonTextField *sender)
{
    // Leaving the field in any other mode changes nothing: the field shows the selected title,
    // which must not become every track's title.
    if (m_book.TitleMenuSelectedItem == TitleMenuSelectedItems::EditManually)
        tbTitle_KeyPressed(sender, QString());
}

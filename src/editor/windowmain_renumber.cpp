// Renumbering every track in list order from a start number chosen in the prompt.

#include "app/windowmain.h"
#include "editor/windowrenumberstart.h"
#include "widgets/buttontextfield.h"
#include "widgets/listbox.h"

void WindowMain::tbTrack_ButtonClicked(ButtonTextField *sender)
{
    Q_UNUSED(sender)
    if (!SelectedAudioFile()) {
        tbTrack->SetEnabled(false);
        return;
    }
    const qint64 start = WindowRenumberStart::ShowPrompt(this);
    if (start >= 1)
        RenumberTracks(start);
}

void WindowMain::RenumberTracks(qint64 firstNumber)
{
    if (m_book.IsLoadingFiles)
        return;
    m_book.renumber(firstNumber);
    // The two fields that show what changed follow at once; neither raises an edit.
    if (const std::shared_ptr<AudioFile> selected = SelectedAudioFile()) {
        putFieldTexts({tbTrack},
                      [this, &selected] { tbTrack->SetAllText(QString::number(selected->Track)); });
        showSelectedTitle();
    }
}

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
    if (IsLoadingFiles)
        return;
    const qint64 first = qMax<qint64>(firstNumber, 1);
    const int rows = listAudioFiles->topLevelItemCount();
    // The highest new number sets the padding of "{track}"; it comes from the rows the book has
    // now, since the total stored at loading is stale once rows were removed.
    const qint64 highest = first + rows - 1;
    for (const RowTrack &each : TrackRows()) {
        each.track->TrackNumberDigits = highest;
        each.track->Track = first + each.row;
        ListAudioFiles_UpdateRow(each.track, each.row);
    }
    // The two fields that show what changed follow at once; neither raises an edit.
    if (const std::shared_ptr<AudioFile> selected = SelectedAudioFile()) {
        putFieldTexts({tbTrack, tbTitle}, [this, &selected] {
            tbTrack->SetAllText(QString::number(selected->Track));
            tbTitle->SetAllText(selected->Title());
        });
    }
}

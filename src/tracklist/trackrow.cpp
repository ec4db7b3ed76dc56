/*
 * Rows that carry their track object. The lookups compare objects by identity, not by file path.
 */
#include "tracklist/trackrow.h"

#include "model/audiofile.h"

TrackRow::TrackRow(const QStringList &cells, std::shared_ptr<AudioFile> tag)
    : ListBoxRow(cells)
    , Tag(std::move(tag))
{
}

QTreeWidgetItem *TrackRow::clone() const
{
    // The copy shares the same AudioFile through the copied shared_ptr.
    return new TrackRow(*this);
}

std::shared_ptr<AudioFile> TrackRow::trackOf(const QTreeWidgetItem *row)
{
    // A null row or a row of another type yields no track.
    const auto *track = dynamic_cast<const TrackRow *>(row);
    return track ? track->Tag : nullptr;
}

int TrackRow::rowOf(const QTreeWidget *list, const AudioFile *audioFile)
{
    if (!audioFile)
        return -1;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        // Two tracks with the same file are still distinct objects here.
        if (trackOf(list->topLevelItem(row)).get() == audioFile)
            return row;
    }
    return -1;
}

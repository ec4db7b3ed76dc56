#pragma once

#include "widgets/listbox.h"

#include <memory>

class AudioFile;

// A row of the track table. Its tag is the track itself, the very object that the edit panel,
// the save loop and the viewers use; the cells hold only texts made from it.
class TrackRow : public ListBoxRow
{
public:
    TrackRow(const QStringList &cells, std::shared_ptr<AudioFile> tag);

    std::shared_ptr<AudioFile> Tag;

    // A list copies rows through clone(): the copy keeps the tag.
    QTreeWidgetItem *clone() const override;

    // The tag of a row; none for a row that is not a TrackRow.
    static std::shared_ptr<AudioFile> trackOf(const QTreeWidgetItem *row);
    // The first row of the list whose tag is that very object, or -1.
    static int rowOf(const QTreeWidget *list, const AudioFile *audioFile);
};

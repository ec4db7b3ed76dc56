#pragma once

#include "foundation/texts.h"

#include <QString>

#include <functional>
#include <memory>

class AudioFile;
class Book;

// The save of a book: every track's tags and the book's cover into its MP3 file, the renames by
// the file mask, the moves into a target folder, "cover.jpg" and "index.html". It shows nothing
// itself; the caller does, through `Steps`, and keeps the progress, the status and the event loop.
namespace BookSave {

// Looked up under the main window's names, which show them.
CORVELLA_TEXT(WindowMain, kFailedToSaveID3TagsTo, "Failed to save ID3 tags to ")
CORVELLA_TEXT(WindowMain, kFileAlreadyExist,
              "File already exist. Possibly use another file-mask to ensure unique file-names.")
CORVELLA_TEXT(WindowMain, kText_NotMovedUnread,
              "These files could not be read and stayed where they were: {0}")

struct Request
{
    // A mask beginning with "{" renames the files; any other keeps their names.
    QString fileMask;
    // Empty: the files stay in their folders.
    QString targetFolder;
    bool writeCoverImage = false;
    bool writeIndexHtml = false;
};

struct Steps
{
    // Before every file (0 at the first), and 100 once the last is written.
    std::function<void(int percent)> progress;
    // A file's tags are about to be written.
    std::function<void(const AudioFile &track)> writing;
    // Asked after every file and once after the last: true ends the save there.
    std::function<bool()> cancelled;
    // After every file that did not end the save, and after the last: the event loop may run.
    std::function<void()> pause;
    // The save stopped at this error; the files written before it stay written.
    std::function<void(const QString &message)> failed;
};

enum class Outcome { Saved, Cancelled, Failed };

// Saves the book's tracks in their order; `selected` gives the cover and the information page.
// A track whose file took that cover holds it afterwards; every track whose file changed is told
// through the book's trackChanged. "index.html" follows only a save that ended, "cover.jpg" also
// a cancelled one (beside the selected track's file as it lay before), never a failed one.
// Saved, the book has no unsaved changes and, with a target folder, lies there; otherwise it
// keeps its changes, and a reload reads the target folder too when files were moved there.
Outcome run(Book &book, const std::shared_ptr<AudioFile> &selected, const Request &request,
            const Steps &steps);

// The steps of one track, each throwing IOException.
// With an empty cover file the file keeps its cover, unless the track's was removed.
void saveTags(const std::shared_ptr<AudioFile> &track, const QString &coverFile);
// Renames the track's file by the mask; a name that is taken ends the save.
void rename(const std::shared_ptr<AudioFile> &track, const QString &fileMask);
// Beside the file "cover.jpg", else a temporary file of the cover's own bytes for the tags; the
// written file, or empty for none.
QString coverFile(const std::shared_ptr<AudioFile> &track, bool besideAudioFile);

} // namespace BookSave

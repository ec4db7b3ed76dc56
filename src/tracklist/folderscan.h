#pragma once

#include "foundation/texts.h"

#include <QSet>
#include <QString>

#include <functional>

// The walk over a book's folder that finds its MP3 files: entries by name, links resolved, each
// folder once, depth-first into sub-folders when asked. It reads no file itself; the caller does,
// through `Steps`, and keeps the rows, the progress and the status.
namespace FolderScan {

CORVELLA_TEXT(FolderScan, kText_NameNotUtf8, "its name cannot be read: it is not valid UTF-8.")
CORVELLA_TEXT(FolderScan, kText_PathTooLong, "its path is longer than the system allows.")

struct Steps
{
    // The progress in the current folder before its next entry: 0 at the first, never 100.
    std::function<void(int percent)> progress;
    // An MP3 file not listed yet: true when it became a track, false when it could not be read,
    // with why in `reason` where the reader knows (it is then logged and reported through
    // `failed`).
    std::function<bool(const QString &file, QString &reason)> read;
    // The file name of an entry that should have been a track and is not, and why, where more is
    // known than that it could not be read (kText_NameNotUtf8, kText_PathTooLong, the reader's
    // reason; else empty). A name that is not valid UTF-8 comes by its bytes ("Kapitel \xE9.mp3").
    std::function<void(const QString &name, const QString &reason)> failed;
    // Asked after every MP3 file: true ends the whole scan, every level of it.
    std::function<bool()> cancelled;
};

// Walks `folder`, and its sub-folders when `recursive`. `listedFiles` holds the canonical paths
// of the files listed already; they are skipped, and every file read joins them.
void walk(const QString &folder, bool recursive, QSet<QString> &listedFiles, const Steps &steps);

// Why a file or folder that cannot be found cannot be reached, for the user; empty when it is
// simply not there. Names that are no valid UTF-8 reach us with U+FFFD in their place, and a
// path longer than the system takes cannot be opened.
QString unreachableReason(const QString &item);

// The entry of the item's path whose name is not valid UTF-8 (the item itself, or a folder above
// it), as the listing of its folder gives it: its bytes for people to read ("Buch \xE4"), or the
// name with U+FFFD where no entry of the folder matches. Empty when every name can be read.
struct UnreadableName
{
    QString name;
    bool isItem = false; // the item itself, not a folder above it
    bool found = false;  // in the listing of its folder
    bool isFolder = false;
};
UnreadableName unreadableNameOf(const QString &item);

// Whether the folder (for a file: its folder) has a direct sub-folder, one whose name cannot be
// decoded included.
bool hasSubfolders(const QString &item);

} // namespace FolderScan

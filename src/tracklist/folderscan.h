#pragma once

#include <QSet>
#include <QString>

#include <functional>

// The walk over a book's folder that finds its MP3 files: entries by name, links resolved, each
// folder once, depth-first into sub-folders when asked. It reads no file itself; the caller does,
// through `Steps`, and keeps the rows, the progress and the status.
namespace FolderScan {

struct Steps
{
    // The progress in the current folder before its next entry: 0 at the first, never 100.
    std::function<void(int percent)> progress;
    // An MP3 file not listed yet: true when it became a track, false when it could not be read
    // (it is then logged and reported through `failed`).
    std::function<bool(const QString &file)> read;
    // The file name of an entry that should have been a track and is not.
    std::function<void(const QString &name)> failed;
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

// Whether the folder (for a file: its folder) has a direct sub-folder, one whose name cannot be
// decoded included.
bool hasSubfolders(const QString &item);

} // namespace FolderScan

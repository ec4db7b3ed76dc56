#pragma once

#include "foundation/texts.h"

#include <QByteArray>
#include <QString>

// The file operations of saving a book: moving the MP3 files and writing "cover.jpg" and
// "index.html". None of them ever replaces a user's MP3 file or writes through a symbolic link.
namespace SaveFileOps {

CORVELLA_TEXT(SaveFileOps, kText_CannotMoveFile, "Cannot move '{0}' to '{1}'.")
CORVELLA_TEXT(SaveFileOps, kText_CannotWriteFile, "Cannot write '{0}': {1}")
CORVELLA_TEXT(SaveFileOps, kText_SymbolicLink,
              "'{0}' is a symbolic link. It was left as it is and nothing was written through it.")

// True when both paths name the same file system entry (symbolic links not followed); false
// when either is missing.
bool sameEntry(const QString &a, const QString &b);

// True when both paths name the same folder (symbolic links followed).
bool sameFolder(const QString &a, const QString &b);

// True when the path names an existing folder (symbolic links followed).
bool isExistingFolder(const QString &path);

// True when there is an entry at the path, a dangling symbolic link included.
bool entryExists(const QString &path);

// Moves a file into a folder under its own name and returns 0, or an errno value (EEXIST when
// the folder holds an entry of that name already); on an error nothing has changed. Within one
// file system this is a rename that never replaces; across file systems the file is copied to a
// temporary name in the folder, flushed to disk, checked by its size and renamed into place
// without replacing, and only then is the source removed. `newPath` receives the file's path
// afterwards, also when it lay in that folder already.
int moveIntoFolder(const QString &file, const QString &folder, QString &newPath);

// Throws IOException when the path is a symbolic link: a link planted in a book's folder must not
// send our write into another file.
void refuseSymbolicLink(const QString &path);

// Writes the bytes whole or not at all (FileOps::writeAtomically), replacing a regular file of
// that name; a symbolic link at the path is refused. Throws IOException.
void writeWhole(const QString &path, const QByteArray &bytes);

} // namespace SaveFileOps

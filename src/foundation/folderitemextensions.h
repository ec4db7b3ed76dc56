#pragma once

#include "foundation/runtimeexception.h"
#include "foundation/texts.h"

#include <QString>

// Whole-file text operations and renaming, on file paths.
namespace FolderItemExtensions {

CORVELLA_TEXT(FolderItemExtensions, kText_CannotRenameFile, "Cannot rename '{0}' to '{1}'.")

// A failed file operation: the caller's message, a blank and the text of the error number.
class FolderItemException : public RuntimeException
{
public:
    FolderItemException(const QString &message, int errorNumber);

    CORVELLA_TEXT(FolderItemException, kText_DestinationDoesNotExist, "Destination does not exist.")
    CORVELLA_TEXT(FolderItemException, kText_FileNotFound, "File not found.")
    CORVELLA_TEXT(FolderItemException, kText_AccessDenied, "Access denied.")
    CORVELLA_TEXT(FolderItemException, kText_OutOfMemory, "Out of memory.")
    CORVELLA_TEXT(FolderItemException, kText_FileIsInUse, "File is in use.")
    CORVELLA_TEXT(FolderItemException, kText_InvalidFilename, "Invalid filename.")

    // The text for an error number: one of the six above, or "Code: N (see ...)" and the
    // system's own reason for its error number N.
    static QString describe(int errorNumber);
};

// Error numbers of failed file operations.
enum FileError {
    DestinationDoesNotExist = 100,
    FileNotFound = 101,
    AccessDenied = 102,
    OutOfMemory = 103,
    FileIsInUse = 104,
    InvalidFilename = 105,
};

// Maps an operating-system error (errno) onto the numbers above; others keep their own.
int fileErrorFromErrno(int error);

// The file's text: UTF-8, or Latin-1 when its bytes are no valid UTF-8. Only a regular file of at
// most FileOps::kLargestSettingsFile bytes is read; anything else throws IOException.
QString ReadAllText(const QString &file);
// Replaces the file's content; a failed write leaves the old content whole. Only a regular file
// or a missing entry is replaced.
void WriteAllText(const QString &file, const QString &text);
// The same for the program's own settings and picklist files: a text that ReadAllText would not
// read back (past FileOps::kLargestSettingsFile bytes) is refused, and the file left as it is.
void writeSettingsText(const QString &file, const QString &text);
// Renames the file within its folder and returns its new path. Never replaces an existing item.
QString RenameTo(const QString &file, const QString &newName);

} // namespace FolderItemExtensions

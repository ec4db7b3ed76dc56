#pragma once

#include "foundation/runtimeexception.h"
#include "foundation/texts.h"

#include <QByteArray>
#include <QString>

#include <memory>

class AudioFile;
class QImage;

// The file operations of saving a book: moving the MP3 files and writing "cover.jpg" and
// "index.html". None of them ever replaces a user's MP3 file or writes through a symbolic link.
namespace SaveFileOps {

CORVELLA_TEXT(SaveFileOps, kText_CannotMoveFile, "Cannot move '{0}' to '{1}'.")
CORVELLA_TEXT(SaveFileOps, kText_CannotWriteFile, "Cannot write '{0}': {1}")
CORVELLA_TEXT(SaveFileOps, kText_SymbolicLink,
              "'{0}' is a symbolic link. It was left as it is and nothing was written through it.")
CORVELLA_TEXT(SaveFileOps, kText_NameTaken, "'{0}' exists already.")

// Another entry bears the name that a file was to get; nothing has changed.
class NameTaken : public IOException
{
public:
    explicit NameTaken(const QString &path);
};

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
// without replacing, and only then is the source removed. A symbolic link moves as a link that
// leads to the same file, which stays where it is. An entry of that name that is the file itself
// (the same file, a copy of its very bytes, a link to the same file), as a move killed before it
// removed the source leaves it, is that move done: it is synced and the source removed. The
// source itself, seen through another path to its own folder, is a name taken.
// `newPath` receives the file's path afterwards, also when it lay in that folder already.
int moveIntoFolder(const QString &file, const QString &folder, QString &newPath);

// Throws IOException when the path is a symbolic link: a link planted in a book's folder must not
// send our write into another file.
void refuseSymbolicLink(const QString &path);

// Writes the bytes whole or not at all (FileOps::writeAtomically), replacing a regular file of
// that name; a symbolic link at the path is refused. Throws IOException.
void writeWhole(const QString &path, const QByteArray &bytes);

// Renames the file within its folder and returns its new path; a file that bears the name already
// stays as it is. Another entry of that name is never replaced (NameTaken); a name that differs
// only in letter case, on a file system that ignores case, renames the file itself. Other
// failures throw FolderItemException.
QString renameInFolder(const QString &file, const QString &newName);

// Moves the file into the folder (moveIntoFolder) and returns its new path. The folder is checked
// at every call: a folder that went away is an error, never a reason to leave files behind
// unnoticed. Throws NameTaken when the folder holds the name, else FolderItemException.
QString moveIntoTargetFolder(const QString &file, const QString &folder);

// With `besideAudioFile`, writes the track's cover as "cover.jpg" beside its file
// (CoverBytes::asJpeg; no file when it has no JPEG form); else writes its bytes
// (CoverBytes::forFiles) into a new temporary file for the tags, which has no name where the
// system makes such files (FileOps::UnnamedFile) and which the caller lets go through a
// TemporaryFile. Returns the file's path; empty when the track has no file or no cover (the
// 1-pixel placeholder is none). Throws IOException.
QString writeCoverFile(const AudioFile &track, bool besideAudioFile);

// "cover.jpg" of a save: where it goes and what it holds. A save settles it before its first
// file and writes it once every file is saved (or the save was cancelled), so that a save that
// fails leaves the folder's own "cover.jpg" as it was.
struct CoverJpeg
{
    QString path; // empty: no "cover.jpg"
    QByteArray bytes;
};

// "cover.jpg" of the track's cover (CoverBytes::asJpeg) in the folder, or beside the track's file
// when none is given; none when the track has no file, no cover or none with a JPEG form. Throws
// IOException when the picture cannot be encoded or the place takes no file (a symbolic link is
// refused, a folder cannot be replaced).
CoverJpeg coverJpeg(const AudioFile &track, const QString &folder);

// The same "cover.jpg" in another folder, checked as above; none for none.
CoverJpeg coverJpegIn(const CoverJpeg &cover, const QString &folder);

// Writes it whole (writeWhole); nothing for none. Throws IOException.
void writeCoverJpeg(const CoverJpeg &cover);

// Writes "index.html" for the book into the target folder, or beside the track's file when none
// is given; a symbolic link of that name is refused. Nothing without a track. Throws.
void writeInformationPage(const std::shared_ptr<AudioFile> &track, const QString &targetFolder);

// Lets go of the temporary cover that writeCoverFile wrote, or removes another temporary file,
// however the save ends.
class TemporaryFile
{
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    void take(const QString &path) { m_path = path; }

private:
    QString m_path;
};

} // namespace SaveFileOps

#pragma once

#include "foundation/runtimeexception.h"
#include "foundation/texts.h"

#include <QByteArray>
#include <QSet>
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
CORVELLA_TEXT(SaveFileOps, kText_OwnFolder,
              "Cannot move '{0}' to '{1}': that is the folder it lies in, '{2}', reached by "
              "another path. It was left where it is.")
CORVELLA_TEXT(SaveFileOps, kText_PermissionsNotSet,
              "Its copy there could not be given the file's permissions: {0}")

// Another entry bears the name that a file was to get; nothing has changed.
class NameTaken : public IOException
{
public:
    explicit NameTaken(const QString &path);
};

// The target folder is the file's own folder reached by another path (a second mount of the same
// disk, another spelling of its name where letter case is ignored); nothing has changed.
class OwnFolder : public IOException
{
public:
    OwnFolder(const QString &file, const QString &folder);
};

// Results of moveIntoFolder beside 0 and errno values: the folder is the file's own under another
// path; the copy could not take the file's permissions (the system's reason in the low bits).
inline constexpr int kOwnFolder = 0x20000;
inline constexpr int kPermissionsNotSet = 0x10000;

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
// without replacing, and only then is the source removed. A file system that cannot hold the
// file's permissions (FAT, exFAT) gives the copy those it gives every file; any other failure to
// set them is kPermissionsNotSet. A symbolic link moves as a link that leads to the same file,
// which stays where it is. An entry of that name that is the file itself (the same file, a copy
// of its very bytes, a link to the same file), as a move killed before it removed the source
// leaves it, is that move done: it is synced and the source removed; with `stoodBefore` only an
// entry of those names can be such a copy. The source itself, seen through another path to its
// own folder, is kOwnFolder. `newPath` receives the file's path afterwards, also when it lay in
// that folder already.
int moveIntoFolder(const QString &file, const QString &folder, QString &newPath,
                   const QSet<QByteArray> *stoodBefore = nullptr);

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
// unnoticed. Throws NameTaken when the folder holds the name, OwnFolder, IOException when the
// copy could not take the file's permissions, else FolderItemException. A move of its own: every
// entry there may be the copy of a stopped move (TargetFolder).
QString moveIntoTargetFolder(const QString &file, const QString &folder);

// The target folder of one save. Only an entry that stood there before the save began can be the
// copy a stopped move left: a name this save moved a file to is another track's (two tracks of
// the same bytes, as a copy the user made), and its clash is refused. Made once per save, it
// first removes from the folder the hidden copies and probes that killed moves left there.
class TargetFolder
{
public:
    explicit TargetFolder(const QString &path);

    // moveIntoTargetFolder under the rule above.
    QString moveInto(const QString &file);

private:
    QString m_path;
    QSet<QByteArray> m_stoodBefore;
    // The book's folders whose probes were swept.
    QSet<QString> m_sweptFolders;
};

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

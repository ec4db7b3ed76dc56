#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace FileOps {

// Renames or moves a file or folder within one file system, never replacing what is at the
// target. Returns 0 or the platform's error code (EEXIST when the target exists). A target that
// is the same file as the source (a new letter case on a file system that ignores it) is no
// other file: the rename goes ahead, through a temporary name where each spelling shows an
// inode of its own (exFAT).
int renameNoReplace(const QString &from, const QString &to);

// The outcome of writeAtomically: `error` is a QFileDevice::FileError, NoError on success.
struct AtomicWrite
{
    int error = 0;
    QString reason;
    bool ok() const { return error == 0; }
};

// Replaces the file at `path` with `bytes`: they go to a new file beside it, which is flushed,
// checked and synced to disk before it is renamed into place. A failure at any step leaves the
// old file whole and no new file behind. A symbolic link at the path is followed.
AtomicWrite writeAtomically(const QString &path, const QByteArray &bytes);

// An entry of a folder whose name is not valid in the encoding of file names (UTF-8): Qt's
// listing leaves such entries out, as it could name them only wrongly.
struct UndecodableEntry
{
    QByteArray name;
    bool isFolder = false; // symbolic links followed
};

// The entries of the folder that Qt's listing cannot name, read with the system's own listing.
QList<UndecodableEntry> undecodableEntries(const QString &folder);

// A name's bytes for people to read: valid UTF-8 as it stands, every other byte as "\xNN".
QString readableName(const QByteArray &name);

// Asks the system to read the first `head` and the last `tail` bytes of a regular file in the
// background, where a reader of its tags looks: a folder's next files are read from the disk
// while this one is parsed. Advice only: anything that fails is left alone.
void adviseWillRead(const QString &path, qint64 head, qint64 tail);

} // namespace FileOps

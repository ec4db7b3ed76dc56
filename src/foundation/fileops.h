#pragma once

#include <QByteArray>
#include <QByteArrayView>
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
// old file whole and no new file behind. A symbolic link at the path is followed. Only a regular
// file or a missing entry is replaced: anything else is refused with the reason.
AtomicWrite writeAtomically(const QString &path, const QByteArray &bytes);

// Bytes for a moment in a file of the temporary folder, for a reader that takes a path (the tag
// layer's cover). Where the system can, the file has no name at all (O_TMPFILE, reached through
// its descriptor under /proc), so that no end of the program, a kill included, leaves it behind;
// elsewhere it is named by `namePattern` ("corvella-cover-XXXXXX") with the process id before
// mkstemp's characters, and locked while it lives. Gone when this object goes; those of the
// same pattern that killed processes left are removed first (Leftovers).
class UnnamedFile
{
public:
    UnnamedFile(QByteArrayView bytes, const QString &namePattern);
    ~UnnamedFile();
    UnnamedFile(const UnnamedFile &) = delete;
    UnnamedFile &operator=(const UnnamedFile &) = delete;

    // 0, or the system's reason why the bytes are not there; then the path is empty.
    int error() const { return m_error; }
    QString path() const { return m_path; }

private:
    bool openUnnamed(const QByteArray &folder);
    void openNamed(const QByteArray &folder, const QString &namePattern);

    int m_fd = -1;
    QByteArray m_name; // of a named file
    QString m_path;
    int m_error = 0;
};

// An entry of a folder whose name is not valid in the encoding of file names (UTF-8): Qt's
// listing leaves such entries out, as it could name them only wrongly.
struct UndecodableEntry
{
    QByteArray name;
    bool isFolder = false; // symbolic links followed
};

// Whether a name (or path) the system gives is valid in the encoding of file names, so that Qt
// names it as it is.
bool isDecodable(const QByteArray &name);

// The entries of the folder that Qt's listing cannot name, read with the system's own listing.
QList<UndecodableEntry> undecodableEntries(const QString &folder);

// A name's bytes for people to read: valid UTF-8 as it stands, every other byte as "\xNN".
QString readableName(const QByteArray &name);

// Asks the system to read the first `head` and the last `tail` bytes of a regular file in the
// background, where a reader of its tags looks: a folder's next files are read from the disk
// while this one is parsed. Advice only: anything that fails is left alone.
void adviseWillRead(const QString &path, qint64 head, qint64 tail);

} // namespace FileOps

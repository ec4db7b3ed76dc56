#pragma once

#include "foundation/fileops.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The program's own small files in the application's folder (the settings, the picklists) are
// read only when they are regular files, and only they are written over: a FIFO, a device or a
// link loop put in their place must neither stop the program nor be replaced.
namespace FileOps {

// The most a settings or picklist file may hold to be read: a picklist of tens of thousands of
// names stays far below it, and a larger file is taken for something that is no such list.
constexpr qint64 kLargestSettingsFile = qint64(1) << 20;

// The outcome of readRegularFile: `error` is 0 or an errno value (ENOENT: nothing is there, a
// symbolic link to nothing included), `reason` the text for the user.
struct RegularFileRead
{
    QByteArray bytes;
    int error = 0;
    QString reason;
    bool ok() const { return error == 0; }
};

// The whole file, when the path leads (after its links) to a regular file of at most `limit`
// bytes. It is looked at before it is opened and opened without blocking, so that a FIFO or a
// device is never read: a folder is EISDIR, a larger file EFBIG, a FIFO, device or socket EINVAL.
// A read that ends short of the file's size (an I/O error) is EIO.
RegularFileRead readRegularFile(const QString &path, qint64 limit = kLargestSettingsFile);

// Nothing is at the path: no entry, or a symbolic link to nothing. A link loop or an entry that
// cannot be looked at is there, only unreadable.
bool isMissing(const QString &path);

// Writes a settings or picklist file as writeAtomically does, but only bytes that readRegularFile
// reads back: a larger file would never be read again. Past the bound nothing is written and the
// reason says so.
AtomicWrite writeSettingsFile(const QString &path, const QByteArray &bytes);

// Makes the folder at the path, and its parents, where none stands: empty when it stands, else
// why not (the kind of entry in its place or in the place of one of its parents, a symbolic link
// that leads nowhere among them, or the system's reason).
QString makeFolder(const QString &path);

// Why what the path leads to may not be replaced by a new file; empty for a regular file or a
// missing entry (a symbolic link to nothing included).
QString whyNotReplaceable(const QString &path);

} // namespace FileOps

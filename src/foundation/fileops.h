#pragma once

#include <QByteArray>
#include <QString>

namespace FileOps {

// Renames or moves a file or folder within one file system, never replacing what is at the
// target. Returns 0 or the platform's error code (EEXIST when the target exists).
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

} // namespace FileOps

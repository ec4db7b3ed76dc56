#pragma once

#include <QString>
#include <QStringList>

// Makes one kind of the program's own system calls (FileOps::systemCalls()) fail while it lives,
// and restores the real ones after. A full disk is FileSizeLimit's: it reaches Qt's writes too.
class FailingCalls
{
public:
    enum class Call {
        None,
        Fsync,     // fails with EIO
        Close,     // closes, then reports EIO, as a close that lost a deferred write
        ShortRead, // the first read of a file gives a few bytes, the next ones the end of the file
        Rename,    // a rename of either kind, and the link that names a new file, fail with EIO
        // Setting a file's permissions (fchmod) fails: with ENOSYS, as FAT or exFAT through FUSE;
        // with EPERM, as the kernel's FAT for a mode its mount cannot show; with EIO.
        ChmodUnsupported,
        ChmodRefused,
        Chmod,
    };

    explicit FailingCalls(Call call);
    ~FailingCalls();
    FailingCalls(const FailingCalls &) = delete;
    FailingCalls &operator=(const FailingCalls &) = delete;

    // The rename of this path into another folder reports another file system (EXDEV), so that
    // the file is copied instead.
    void moveAcrossFileSystems(const QString &path);
    // Renaming without replacing is refused as unsupported (EINVAL), as on a FAT file system.
    void withoutExclusiveRename();
    // A file without a name (O_TMPFILE) is refused as unsupported, as on many file systems.
    void withoutUnnamedFiles();

    // The first `count` calls of the failing kind (Fsync, Close, Rename, Chmod…) go through, the
    // later ones fail: a step after the first of its kind fails.
    void passFirst(int count);

    // How many calls failed so far.
    int failures() const;

    // The calls made while it lives, in their order: "write NAME", "fsync NAME",
    // "link NAME -> PATH", "rename PATH -> PATH" (either kind), "unlink PATH". A descriptor's
    // NAME is the path it was opened with, or unnamedIn(folder) for a file made without a name.
    QStringList calls() const;
    static QString unnamedIn(const QString &folder);

    static constexpr int kShortReadBytes = 64;
};

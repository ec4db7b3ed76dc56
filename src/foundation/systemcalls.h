#pragma once

// The system calls through which the program opens, writes, syncs, names and removes user files,
// and reads what it copies. Tests replace them to make one fail; the program never does.

#include <QByteArray>
#include <QByteArrayView>

#include <sys/types.h>

struct stat;

namespace FileOps {

struct SystemCalls
{
    int (*open)(const char *path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void *data, size_t size);
    ssize_t (*write)(int fd, const void *data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    // Renames without replacing an existing target; fails with EINVAL or ENOTSUP where the file
    // system cannot.
    int (*renameNoReplace)(const char *from, const char *to);
    int (*rename)(const char *from, const char *to);
    int (*linkat)(int fromFolder, const char *from, int toFolder, const char *to, int flags);
    int (*unlink)(const char *path);
    int (*lstat)(const char *path, struct stat *info);
    // The permissions of a copy; FAT and exFAT refuse those they cannot hold (EPERM, ENOSYS).
    int (*fchmod)(int fd, mode_t mode);
};

// The calls in use; starts with the real ones.
SystemCalls &systemCalls();
// The real ones, to restore or to call through.
const SystemCalls &realSystemCalls();

// Writes every byte through the calls above: 0, or the system's reason (EIO for a write that
// takes nothing). Qt's write of a few bytes short (a full disk) leaves only "Unknown error".
int writeAll(int fd, QByteArrayView bytes);

// The whole file into `bytes` (and its status into `info` when given): 0, or the system's reason.
// A read that stops short of the size the file had when opened (an I/O error) is EIO.
int readWhole(const QByteArray &path, QByteArray &bytes, struct stat *info = nullptr);

// 0 when both files hold the same bytes, EEXIST when they differ (or either is no regular file),
// or the system's reason why they could not be compared (EIO for a read that stops short).
int compareContent(const QByteArray &a, const QByteArray &b);

// Gives a file opened without a name (O_TMPFILE) the name `target`, which must be free: 0, or
// the system's reason.
int linkUnnamed(int fd, const QByteArray &target);

// Makes a rename or link in the folder durable, as far as the system can; a failure changes
// nothing already done.
void syncFolder(const QByteArray &folder);

// A descriptor opened through the calls above, closed through them on every way out.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            systemCalls().close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    // Closes now: 0 or the error of the close, which can be the first sign of a full disk or a
    // failed write (NFS).
    int close();

private:
    int m_fd;
};

} // namespace FileOps

#pragma once

// The system calls through which a save reads and changes the disk. Tests replace them to make a
// read, write, sync, close, change of owner or mode, rename or the copy of an attribute fail, or
// to stop the process in the middle of a save; the program never does. Not exported from the
// library.

#include <sys/types.h>

namespace TagLibC {

struct SystemCalls
{
    ssize_t (*write)(int fd, const void *data, size_t size);
    ssize_t (*pwrite)(int fd, const void *data, size_t size, off_t offset);
    int (*ftruncate)(int fd, off_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*fchown)(int fd, uid_t user, gid_t group);
    int (*fchmod)(int fd, mode_t mode);
    int (*linkat)(int fromFolder, const char *from, int toFolder, const char *to, int flags);
    int (*rename)(const char *from, const char *to);
    // Linux's signature; the new file's extended attributes.
    int (*fsetxattr)(int fd, const char *name, const void *value, size_t size, int flags);
    // Copies within the kernel, cloning where the file system can (Linux); elsewhere it fails
    // with ENOSYS.
    ssize_t (*copyFileRange)(int from, off_t *fromOffset, int to, off_t *toOffset, size_t size,
                             unsigned int flags);
    ssize_t (*pread)(int fd, void *data, size_t size, off_t offset);
};

// The calls in use; starts with the real ones.
SystemCalls &systemCalls();
// The real ones, to restore or to call through.
const SystemCalls &realSystemCalls();

} // namespace TagLibC

/*
 * Routes the system calls of a save through one table of function pointers, g_calls, which starts
 * as a copy of the real calls. systemCalls() hands it out by reference, so entries can be swapped,
 * and realSystemCalls() gives back the originals. The read and write helpers go through that
 * table, retry on EINTR and loop over partial transfers.
 */
#include "diskio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <sys/stat.h>

namespace TagLibC {

namespace {

ssize_t realWrite(int fd, const void *data, size_t size)
{
    return ::write(fd, data, size);
}
ssize_t realPwrite(int fd, const void *data, size_t size, off_t offset)
{
    return ::pwrite(fd, data, size, offset);
}
int realFtruncate(int fd, off_t size)
{
    return ::ftruncate(fd, size);
}
int realFsync(int fd)
{
    return ::fsync(fd);
}
int realClose(int fd)
{
    return ::close(fd);
}
int realFchown(int fd, uid_t user, gid_t group)
{
    return ::fchown(fd, user, group);
}
int realFchmod(int fd, mode_t mode)
{
    return ::fchmod(fd, mode);
}
int realLinkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    return ::linkat(fromFolder, from, toFolder, to, flags);
}
int realRename(const char *from, const char *to)
{
    return ::rename(from, to);
}
int realFsetxattr(int fd, const char *name, const void *value, size_t size, int flags)
{
#if defined(__linux__)
    return ::fsetxattr(fd, name, value, size, flags);
#else
    (void)fd;
    (void)name;
    (void)value;
    (void)size;
    (void)flags;
    // Outside Linux the call fails with ENOTSUP and writes nothing.
    errno = ENOTSUP;
    return -1;
#endif
}

ssize_t realCopyFileRange(int from, off_t *fromOffset, int to, off_t *toOffset, size_t size,
                          unsigned int flags)
{
#if defined(__linux__)
    return ::copy_file_range(from, fromOffset, to, toOffset, size, flags);
#else
    (void)from;
    (void)fromOffset;
    (void)to;
    (void)toOffset;
    (void)size;
    (void)flags;
    // Outside Linux it fails with ENOSYS, as if the call did not exist.
    errno = ENOSYS;
    return -1;
#endif
}

// Aggregate initialisation: the order must follow the fields of SystemCalls; pread is taken
// straight from the system.
const SystemCalls kRealCalls{realWrite,  realPwrite,    realFtruncate,     realFsync,
                             realClose,  realFchown,    realFchmod,        realLinkat,
                             realRename, realFsetxattr, realCopyFileRange, ::pread};
// A mutable copy, so swapping its entries leaves kRealCalls intact for realSystemCalls().
SystemCalls g_calls = kRealCalls;

} // namespace

SystemCalls &systemCalls()
{
    return g_calls;
}

const SystemCalls &realSystemCalls()
{
    return kRealCalls;
}

std::string withError(const std::string &what)
{
    return what + " (" + std::strerror(errno) + ")";
}

ssize_t readAt(int fd, char *buffer, size_t size, off_t offset)
{
    // Short counts and 0 at end of file come back as pread gives them; only EINTR is retried.
    ssize_t count;
    do
        count = systemCalls().pread(fd, buffer, size, offset);
    while (count < 0 && errno == EINTR);
    return count;
}

TagLib::ByteVector bytesAt(int fd, long long offset, size_t size)
{
    TagLib::ByteVector bytes(static_cast<unsigned int>(size), '\0');
    size_t done = 0;
    while (done < size) {
        const ssize_t count = readAt(fd, bytes.data() + done, size - done, offset + done);
        // An error or end of file before `size` bytes yields an empty vector: 10 bytes asked at 5
        // of an 8-byte file read 3, then 0.
        if (count <= 0)
            return {};
        done += static_cast<size_t>(count);
    }
    return bytes;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t count = systemCalls().write(fd, data, size);
        if (count < 0 && errno == EINTR)
            continue;
        // A count of 0 fails rather than looping forever.
        if (count <= 0)
            return false;
        data += count;
        size -= static_cast<size_t>(count);
    }
    return true;
}

bool writeAllAt(int fd, const char *data, size_t size, long long offset)
{
    while (size > 0) {
        const ssize_t count = systemCalls().pwrite(fd, data, size, static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        size -= static_cast<size_t>(count);
        // The offset moves with the data, so a partial pwrite resumes where it stopped.
        offset += count;
    }
    return true;
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "a.mp3" gives ".", "/a.mp3" gives "/", "x/y/a.mp3" gives "x/y".
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace TagLibC

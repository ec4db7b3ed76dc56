/*
 * Routes the program's file system calls through one table of function pointers that starts as the
 * real calls and that tests can overwrite field by field. On top of it sit helpers that write or
 * read a whole file, compare two files, name an unnamed file and sync a folder. Each helper goes
 * through systemCalls() at every step, so a replaced entry takes effect on the next call; only
 * fstat is called directly. Helpers report 0 or an errno value, and Descriptor closes what they
 * open on every return.
 */
#include "foundation/systemcalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__APPLE__)
#include <stdio.h>
#endif

namespace FileOps {

namespace {

// Plain functions around the system calls, so that their addresses fit the fields of SystemCalls.
int realOpen(const char *path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}
ssize_t realRead(int fd, void *data, size_t size)
{
    return ::read(fd, data, size);
}
ssize_t realWrite(int fd, const void *data, size_t size)
{
    return ::write(fd, data, size);
}
int realFsync(int fd)
{
    return ::fsync(fd);
}
int realClose(int fd)
{
    return ::close(fd);
}
int realRenameNoReplace(const char *from, const char *to)
{
#if defined(__APPLE__)
    return ::renamex_np(from, to, RENAME_EXCL);
#elif defined(__linux__)
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    (void)from;
    (void)to;
    errno = ENOTSUP;
    return -1;
#endif
}
int realRename(const char *from, const char *to)
{
    return std::rename(from, to);
}
int realLinkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    return ::linkat(fromFolder, from, toFolder, to, flags);
}
int realUnlink(const char *path)
{
    return ::unlink(path);
}
int realLstat(const char *path, struct stat *info)
{
    return ::lstat(path, info);
}
int realFchmod(int fd, mode_t mode)
{
    return ::fchmod(fd, mode);
}

// The entries match the fields of SystemCalls by position, so this order must follow the struct's;
// renameNoReplace and rename share a type, so swapping those two would still compile.
const SystemCalls kRealCalls{
    realOpen,   realRead,   realWrite,  realFsync, realClose, realRenameNoReplace,
    realRename, realLinkat, realUnlink, realLstat, realFchmod};
// The mutable copy that systemCalls() hands out; assigning realSystemCalls() to it undoes a test's
// changes.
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

int writeAll(int fd, QByteArrayView bytes)
{
    // A short write leaves the rest for the next round: 10 bytes with a write that takes 4 slice
    // down to the last 6. An interrupted write is retried.
    while (!bytes.isEmpty()) {
        const ssize_t written = systemCalls().write(fd, bytes.data(), size_t(bytes.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return EIO;
        bytes = bytes.sliced(written);
    }
    return 0;
}

int readWhole(const QByteArray &path, QByteArray &bytes, struct stat *info)
{
    // When open fails the Descriptor holds -1 and closes nothing, and the errno of open is
    // returned below.
    Descriptor in(systemCalls().open(path.constData(), O_RDONLY | O_CLOEXEC, 0));
    struct stat own;
    struct stat &status = info ? *info : own;
    if (in.get() < 0 || ::fstat(in.get(), &status) != 0)
        return errno;
    // The buffer is sized from the status at open; a file that grows later is read only up to that
    // size, and one that shrinks ends the loop at end of file.
    bytes.resize(qsizetype(status.st_size));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t count =
            systemCalls().read(in.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno;
        if (count == 0)
            break;
        done += count;
    }
    return done == bytes.size() ? 0 : EIO;
}

namespace {

// Reads up to `size` bytes, fewer only at the end of the file: the count, or -1 with errno.
ssize_t readFull(int fd, char *data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t count = systemCalls().read(fd, data + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        done += size_t(count);
    }
    return ssize_t(done);
}

// Compares the next `size` bytes of both: 0, EEXIST, or the reason they could not be read.
int compareBlocks(int a, int b, off_t size)
{
    // Both files are read in blocks of 64 KiB: a 100000-byte file takes one block of 65536 bytes
    // and one of 34464.
    constexpr size_t kBlock = 1 << 16;
    QByteArray first(qsizetype(kBlock), Qt::Uninitialized);
    QByteArray second(qsizetype(kBlock), Qt::Uninitialized);
    for (off_t left = size; left > 0;) {
        const size_t wanted = size_t(std::min<off_t>(left, off_t(kBlock)));
        const ssize_t got = readFull(a, first.data(), wanted);
        if (got < 0)
            return errno;
        const ssize_t other = readFull(b, second.data(), wanted);
        if (other < 0)
            return errno;
        // Shorter than the size it had when opened: it changed or could not be read.
        if (size_t(got) != wanted || size_t(other) != wanted)
            return EIO;
        if (std::memcmp(first.constData(), second.constData(), wanted) != 0)
            return EEXIST;
        left -= got;
    }
    return 0;
}

} // namespace

int compareContent(const QByteArray &a, const QByteArray &b)
{
    Descriptor first(systemCalls().open(a.constData(), O_RDONLY | O_CLOEXEC, 0));
    if (first.get() < 0)
        return errno;
    // If this open fails, the first descriptor is still closed on return.
    Descriptor second(systemCalls().open(b.constData(), O_RDONLY | O_CLOEXEC, 0));
    if (second.get() < 0)
        return errno;
    struct stat firstInfo;
    struct stat secondInfo;
    if (::fstat(first.get(), &firstInfo) != 0 || ::fstat(second.get(), &secondInfo) != 0)
        return errno;
    // Different sizes or a file that is not regular settle the answer without reading a byte.
    if (!S_ISREG(firstInfo.st_mode) || !S_ISREG(secondInfo.st_mode) ||
        firstInfo.st_size != secondInfo.st_size)
        return EEXIST;
    return compareBlocks(first.get(), second.get(), firstInfo.st_size);
}

int linkUnnamed(int fd, const QByteArray &target)
{
    // The /proc entry is a link to the open file; AT_SYMLINK_FOLLOW makes linkat name that file
    // rather than the link.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const auto linkat = systemCalls().linkat;
    if (linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
#if defined(AT_EMPTY_PATH)
    // Without /proc the descriptor itself can be linked, where the process may do so.
    if (errno == ENOENT && linkat(fd, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) == 0)
        return 0;
#endif
    return errno;
}

void syncFolder(const QByteArray &folder)
{
    // Errors are ignored: the rename or link has already happened, and the sync only makes it
    // durable.
    const int fd = systemCalls().open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd >= 0) {
        systemCalls().fsync(fd);
        systemCalls().close(fd);
    }
}

int Descriptor::close()
{
    // The member is cleared before closing, so the destructor never closes the number again, even
    // when this close fails.
    const int fd = m_fd;
    m_fd = -1;
    return systemCalls().close(fd) == 0 ? 0 : errno;
}

} // namespace FileOps

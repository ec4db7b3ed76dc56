#include "support/failingcalls.h"

#include "foundation/systemcalls.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace {

using Call = FailingCalls::Call;

Call g_call = Call::None;
int g_failures = 0;
QByteArray g_acrossFileSystems;
bool g_withoutExclusiveRename = false;
bool g_withoutUnnamedFiles = false;
// Descriptors whose first read was made short already.
QList<int> g_shortened;

const FileOps::SystemCalls &real()
{
    return FileOps::realSystemCalls();
}

int fail(int error)
{
    ++g_failures;
    errno = error;
    return -1;
}

int testOpen(const char *path, int flags, mode_t mode)
{
#if defined(O_TMPFILE)
    if (g_withoutUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
#endif
    return real().open(path, flags, mode);
}

ssize_t testRead(int fd, void *data, size_t size)
{
    if (g_call != Call::ShortRead)
        return real().read(fd, data, size);
    if (g_shortened.contains(fd)) {
        ++g_failures;
        return 0;
    }
    g_shortened.append(fd);
    return real().read(fd, data, std::min<size_t>(size, FailingCalls::kShortReadBytes));
}

ssize_t testWrite(int fd, const void *data, size_t size)
{
    return real().write(fd, data, size);
}

int testFsync(int fd)
{
    return g_call == Call::Fsync ? fail(EIO) : real().fsync(fd);
}

int testClose(int fd)
{
    g_shortened.removeAll(fd);
    const int result = real().close(fd);
    return g_call == Call::Close ? fail(EIO) : result;
}

int testRenameNoReplace(const char *from, const char *to)
{
    if (!g_acrossFileSystems.isEmpty() && g_acrossFileSystems == from) {
        errno = EXDEV;
        return -1;
    }
    if (g_call == Call::Rename)
        return fail(EIO);
    if (g_withoutExclusiveRename) {
        errno = EINVAL;
        return -1;
    }
    return real().renameNoReplace(from, to);
}

int testRename(const char *from, const char *to)
{
    return g_call == Call::Rename ? fail(EIO) : real().rename(from, to);
}

int testLinkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    return g_call == Call::Rename ? fail(EIO)
                                  : real().linkat(fromFolder, from, toFolder, to, flags);
}

int testUnlink(const char *path)
{
    return real().unlink(path);
}

} // namespace

FailingCalls::FailingCalls(Call call)
{
    g_call = call;
    g_failures = 0;
    g_acrossFileSystems.clear();
    g_withoutExclusiveRename = false;
    g_withoutUnnamedFiles = false;
    g_shortened.clear();
    FileOps::systemCalls() = {
        testOpen,   testRead,   testWrite,  testFsync,   testClose, testRenameNoReplace,
        testRename, testLinkat, testUnlink, real().lstat};
}

FailingCalls::~FailingCalls()
{
    FileOps::systemCalls() = real();
    g_call = Call::None;
    g_acrossFileSystems.clear();
    g_withoutExclusiveRename = false;
    g_withoutUnnamedFiles = false;
    g_shortened.clear();
}

void FailingCalls::moveAcrossFileSystems(const QString &path)
{
    g_acrossFileSystems = QFile::encodeName(path);
}

void FailingCalls::withoutExclusiveRename()
{
    g_withoutExclusiveRename = true;
}

void FailingCalls::withoutUnnamedFiles()
{
    g_withoutUnnamedFiles = true;
}

int FailingCalls::failures() const
{
    return g_failures;
}

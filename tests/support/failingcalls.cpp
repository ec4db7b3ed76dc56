/*
 * Swaps the program's table of system calls for wrappers that record writes, fsyncs, renames,
 * links and unlinks by name and that fail the one kind of call chosen. All state lives in
 * file-scope globals, so one FailingCalls at a time governs every wrapper. The constructor resets
 * that state and installs the wrappers, and the destructor puts the real table back and clears the
 * state again. The setters take effect only when called after construction, since the constructor
 * resets them. due() decides when a chosen call fails, and fail() counts the failure and sets
 * errno.
 */
#include "support/failingcalls.h"

#include "foundation/systemcalls.h"

#include <QFile>
#include <QHash>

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
// Counts down in due(): with passFirst(1) and Fsync, the first fsync decrements 1 to 0 and runs,
// and the second fails.
int g_passLeft = 0;
QStringList g_calls;
// The name of each open descriptor, for the record of calls.
QHash<int, QString> g_names;

const FileOps::SystemCalls &real()
{
    return FileOps::realSystemCalls();
}

int fail(int error)
{
    // Only failures of the chosen kind and short reads' zero returns are counted; refusals such as
    // EXDEV, EINVAL or EOPNOTSUPP are not.
    ++g_failures;
    errno = error;
    return -1;
}

// The call of the failing kind fails now, unless it is one of the first that go through.
bool due(Call call)
{
    if (g_call != call)
        return false;
    if (g_passLeft == 0)
        return true;
    // Only a call of the chosen kind spends one of the passes, so calls of other kinds never use
    // them up.
    --g_passLeft;
    return false;
}

QString nameOf(int fd)
{
    // A descriptor that testOpen did not open, or one already closed, is named by its number.
    return g_names.value(fd, QStringLiteral("descriptor %1").arg(fd));
}

void record(const QString &call, const QString &what)
{
    g_calls.append(call + QLatin1Char(' ') + what);
}

// The descriptor that linkat names: through /proc or itself.
int linkedDescriptor(int fromFolder, const char *from)
{
    const QByteArray path(from);
    const QByteArray self("/proc/self/fd/");
    // "/proc/self/fd/7" yields 7, and an empty path means fromFolder itself; any other path yields
    // -1, and the link is then recorded by that path.
    if (path.startsWith(self))
        return path.mid(self.size()).toInt();
    return path.isEmpty() ? fromFolder : -1;
}

int testOpen(const char *path, int flags, mode_t mode)
{
    bool unnamed = false;
#if defined(O_TMPFILE)
    // O_TMPFILE includes O_DIRECTORY's bits, so the whole mask must match; a plain O_DIRECTORY
    // open is not taken for an unnamed file.
    unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    if (g_withoutUnnamedFiles && unnamed) {
        // Refused before the real open, so no descriptor is made and nothing is counted.
        errno = EOPNOTSUPP;
        return -1;
    }
#endif
    const int fd = real().open(path, flags, mode);
    if (fd >= 0) {
        const QString name = QFile::decodeName(path);
        // An unnamed file is recorded under the folder it was made in.
        g_names.insert(fd, unnamed ? FailingCalls::unnamedIn(name) : name);
    }
    return fd;
}

ssize_t testRead(int fd, void *data, size_t size)
{
    if (g_call != Call::ShortRead)
        return real().read(fd, data, size);
    // Every later read of the same descriptor returns 0, as at the end of the file.
    if (g_shortened.contains(fd)) {
        ++g_failures;
        return 0;
    }
    g_shortened.append(fd);
    return real().read(fd, data, std::min<size_t>(size, FailingCalls::kShortReadBytes));
}

ssize_t testWrite(int fd, const void *data, size_t size)
{
    record(QStringLiteral("write"), nameOf(fd));
    return real().write(fd, data, size);
}

int testFsync(int fd)
{
    record(QStringLiteral("fsync"), nameOf(fd));
    return due(Call::Fsync) ? fail(EIO) : real().fsync(fd);
}

int testClose(int fd)
{
    // Descriptor numbers are reused, so a new file with this number gets its own first short read
    // and name.
    g_shortened.removeAll(fd);
    g_names.remove(fd);
    // The real close runs first, so the descriptor is released even when EIO is reported.
    const int result = real().close(fd);
    return due(Call::Close) ? fail(EIO) : result;
}

void recordRename(const char *from, const char *to)
{
    record(QStringLiteral("rename"),
           QFile::decodeName(from) + QStringLiteral(" -> ") + QFile::decodeName(to));
}

int testRenameNoReplace(const char *from, const char *to)
{
    // Compared byte for byte with the path as passed, before it is recorded, so this rename never
    // appears in calls().
    if (!g_acrossFileSystems.isEmpty() && g_acrossFileSystems == from) {
        errno = EXDEV;
        return -1;
    }
    recordRename(from, to);
    // Checked before the refusal below, so a rename in that mode still spends a pass or fails with
    // EIO.
    if (due(Call::Rename))
        return fail(EIO);
    if (g_withoutExclusiveRename) {
        errno = EINVAL;
        return -1;
    }
    return real().renameNoReplace(from, to);
}

int testRename(const char *from, const char *to)
{
    recordRename(from, to);
    return due(Call::Rename) ? fail(EIO) : real().rename(from, to);
}

int testLinkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    const int fd = linkedDescriptor(fromFolder, from);
    record(QStringLiteral("link"), (fd >= 0 ? nameOf(fd) : QFile::decodeName(from)) +
                                       QStringLiteral(" -> ") + QFile::decodeName(to));
    // A link shares Rename's failure and its count of passes.
    return due(Call::Rename) ? fail(EIO) : real().linkat(fromFolder, from, toFolder, to, flags);
}

int testUnlink(const char *path)
{
    record(QStringLiteral("unlink"), QFile::decodeName(path));
    return real().unlink(path);
}

int testFchmod(int fd, mode_t mode)
{
    // g_call holds one kind, so at most one of these three branches can fire.
    if (due(Call::ChmodUnsupported))
        return fail(ENOSYS);
    if (due(Call::ChmodRefused))
        return fail(EPERM);
    if (due(Call::Chmod))
        return fail(EIO);
    return real().fchmod(fd, mode);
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
    g_passLeft = 0;
    g_calls.clear();
    g_names.clear();
    // lstat is passed through unwrapped and unrecorded.
    FileOps::systemCalls() = {
        testOpen,   testRead,   testWrite,  testFsync,    testClose, testRenameNoReplace,
        testRename, testLinkat, testUnlink, real().lstat, testFchmod};
}

FailingCalls::~FailingCalls()
{
    // The real table goes back before the state is cleared.
    FileOps::systemCalls() = real();
    g_call = Call::None;
    g_acrossFileSystems.clear();
    g_withoutExclusiveRename = false;
    g_withoutUnnamedFiles = false;
    g_shortened.clear();
    g_passLeft = 0;
    g_calls.clear();
    g_names.clear();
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

void FailingCalls::passFirst(int count)
{
    g_passLeft = count;
}

int FailingCalls::failures() const
{
    return g_failures;
}

QStringList FailingCalls::calls() const
{
    return g_calls;
}

QString FailingCalls::unnamedIn(const QString &folder)
{
    return QStringLiteral("(unnamed in %1)").arg(folder);
}

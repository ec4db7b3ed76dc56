// The rule by which the tag binding sweeps its hidden new files (taglib_c/newfile.cpp), for the
// program's own files: the binding includes nothing of the program, so each keeps its copy.

#include "foundation/leftovers.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Leftovers {

namespace {

constexpr qsizetype kRandomCharacters = 6;

bool allDigits(QByteArrayView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process id in such a name of that prefix; 0 for any other name.
pid_t pidOf(const QByteArray &name, const QByteArray &prefix)
{
    if (!name.startsWith(prefix) || name.size() < prefix.size() + 2 + kRandomCharacters)
        return 0;
    const qsizetype dash = name.size() - kRandomCharacters - 1;
    const QByteArrayView digits(name.constData() + prefix.size(), dash - prefix.size());
    if (name.at(dash) != '-' || !allDigits(digits) || digits.size() > 9)
        return 0;
    return pid_t(digits.toInt());
}

#if defined(__linux__)
// A field of /proc/stat or /proc/PID/stat as a number; -1 when it is not there.
qint64 numberAfter(const QByteArray &text, const QByteArray &key)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return -1;
    bool ok = false;
    const qint64 number = text.mid(at + key.size()).split('\n').value(0).trimmed().toLongLong(&ok);
    return ok ? number : -1;
}

QByteArray contentOf(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// When the process began, in seconds since the epoch; -1 when it cannot be told.
qint64 startOf(pid_t pid)
{
    const qint64 boot = numberAfter(contentOf("/proc/stat"), "\nbtime ");
    const QByteArray stat = contentOf("/proc/" + QByteArray::number(pid) + "/stat");
    // The name in parentheses may hold blanks; the fields after it do not. The start is the
    // 22nd field, the 20th after the name, in clock ticks since the boot.
    const qsizetype nameEnd = stat.lastIndexOf(')');
    const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
    bool ok = false;
    const qint64 ticks = nameEnd < 0 ? -1 : fields.value(19).toLongLong(&ok);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    return ok && ticks >= 0 && perSecond > 0 && boot >= 0 ? boot + ticks / perSecond : -1;
}
#endif

// May the process of that id have written the file? Not when it is gone, nor when it began after
// the file was last written.
bool mayBeOwner(pid_t pid, const struct stat &file)
{
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
#if defined(__linux__)
    const qint64 start = startOf(pid);
    // The boot time is given in whole seconds.
    constexpr qint64 slack = 2;
    return start < 0 || start < qint64(file.st_mtime) + slack;
#else
    Q_UNUSED(file)
    return true;
#endif
}

void removeIfLeftover(int folder, const char *name, pid_t pid)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    struct stat now;
    // A lock held: its process uses it. A file system without locks leaves the id to tell.
    const bool leftover = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                          (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) &&
                          !mayBeOwner(pid, info) &&
                          ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                          now.st_dev == info.st_dev && now.st_ino == info.st_ino;
    if (leftover && ::unlinkat(folder, name, 0) != 0) {
        // Another process removed it first, or the folder takes no change: left as it is.
    }
    ::close(fd);
}

} // namespace

QByteArray namePattern(const QByteArray &prefix)
{
    return prefix + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray(kRandomCharacters, 'X');
}

void removeOfEndedProcesses(const QByteArray &folder, const QByteArray &prefix)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        if (const pid_t pid = pidOf(QByteArray(entry->d_name), prefix))
            removeIfLeftover(::dirfd(dir), entry->d_name, pid);
    }
    ::closedir(dir);
}

} // namespace Leftovers

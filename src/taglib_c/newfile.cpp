#include "newfile.h"

#include "diskio.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#elif defined(__APPLE__)
#include <copyfile.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace TagLibC {

namespace {

unsigned long g_nameCounter = 0;

constexpr const char *kHiddenPrefix = ".tag_c-";

// The process id in a hidden name ".tag_c-PID-N"; 0 for any other name.
pid_t pidOfHiddenName(const char *name)
{
    const size_t prefix = std::strlen(kHiddenPrefix);
    if (std::strncmp(name, kHiddenPrefix, prefix) != 0)
        return 0;
    const char *digits = name + prefix;
    const char *dash = std::strchr(digits, '-');
    const auto allDigits = [](const char *from, const char *to) {
        return from < to && std::all_of(from, to, [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == nullptr || !allDigits(digits, dash) ||
        !allDigits(dash + 1, dash + std::strlen(dash)))
        return 0;
    const long long pid = std::atoll(digits);
    return pid > 0 && pid == static_cast<pid_t>(pid) ? static_cast<pid_t>(pid) : 0;
}

#if defined(__linux__)
// When the system started, in seconds since the epoch; -1 when it cannot be told.
long long bootTime()
{
    std::ifstream stat("/proc/stat");
    std::string key;
    while (stat >> key && key != "btime")
        stat.ignore(1 << 16, '\n');
    long long boot = -1;
    stat >> boot;
    return stat ? boot : -1;
}

// When the process began, in seconds since the epoch; -1 when it cannot be told.
long long startOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold blanks; the fields after it do not. The start is the
    // 22nd field, the 20th after the name, in clock ticks since the boot.
    const size_t nameEnd = line.rfind(')');
    std::istringstream fields(nameEnd == std::string::npos ? std::string()
                                                           : line.substr(nameEnd + 1));
    long long ticks = -1;
    std::string field;
    for (int i = 1; i < 20 && fields >> field; ++i) {
    }
    fields >> ticks;
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    const long long boot = bootTime();
    return fields && ticks >= 0 && perSecond > 0 && boot >= 0 ? boot + ticks / perSecond : -1;
}
#endif

// May the process of that id have written the file? Not when it is gone, nor when it began
// after the file was last written: its id is another's now.
bool mayBeOwner(pid_t pid, const struct stat &file)
{
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
#if defined(__linux__)
    const long long start = startOf(pid);
    // The boot time is given in whole seconds.
    constexpr long long slack = 2;
    return start < 0 || start < static_cast<long long>(file.st_mtime) + slack;
#else
    (void)file;
    return true;
#endif
}

void removeIfLeftover(int folder, const char *name, pid_t pid)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info
    {
    };
    struct stat now
    {
    };
    // A lock held: a save is writing it. A file system without locks leaves the id to tell.
    const bool leftover = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                          (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) &&
                          !mayBeOwner(pid, info) &&
                          ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                          now.st_dev == info.st_dev && now.st_ino == info.st_ino;
    if (leftover && ::unlinkat(folder, name, 0) != 0) {
        // Another save removed it first, or the folder takes no change: left as it is.
    }
    ::close(fd);
}

#if defined(__linux__)
// Labels that only the system or a privileged process sets; the new file has its own.
bool isSystemLabel(const char *name)
{
    return std::strncmp(name, "security.", 9) == 0 || std::strncmp(name, "trusted.", 8) == 0;
}

bool copyAttribute(int source, int target, const char *name)
{
    const ssize_t length = ::fgetxattr(source, name, nullptr, 0);
    if (length < 0)
        return false;
    std::vector<char> value(static_cast<size_t>(length) + 1);
    const ssize_t read = ::fgetxattr(source, name, value.data(), static_cast<size_t>(length));
    if (read < 0)
        return false;
    if (systemCalls().fsetxattr(target, name, value.data(), static_cast<size_t>(read), 0) == 0)
        return true;
    return isSystemLabel(name) && (errno == EPERM || errno == EACCES || errno == ENOTSUP);
}
#endif

} // namespace

// Without /proc the descriptor itself can be linked, where the process may do so.
bool NewFile::linkWithoutProc(const std::string &name) const
{
#if defined(AT_EMPTY_PATH)
    return systemCalls().linkat(m_fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
#else
    (void)name;
    return false;
#endif
}

NewFile::NewFile(const std::string &folder)
    : m_folder(folder)
{
    removeLeftovers(folder);
#if defined(O_TMPFILE)
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd >= 0) {
        holdLock();
        return;
    }
#endif
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_name = nextName();
        m_fd = ::open(m_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        m_name.clear();
        return;
    }
    holdLock();
}

NewFile::~NewFile()
{
    if (m_fd >= 0)
        systemCalls().close(m_fd);
    if (!m_name.empty())
        ::unlink(m_name.c_str());
    if (m_lock >= 0)
        ::close(m_lock);
}

std::string NewFile::nextName() const
{
    return m_folder + "/" + kHiddenPrefix + std::to_string(::getpid()) + "-" +
           std::to_string(++g_nameCounter);
}

// A file system without locks refuses: the process id in the name is left to tell.
void NewFile::holdLock()
{
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        m_lock = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
}

bool NewFile::name(std::string &problem)
{
    if (m_name.empty() && !giveName()) {
        problem = withError("cannot name the new file");
        return false;
    }
    return true;
}

bool NewFile::close(std::string &problem)
{
    const int fd = m_fd;
    m_fd = -1;
    if (systemCalls().close(fd) == 0)
        return true;
    problem = withError("cannot write the new file");
    return false;
}

bool NewFile::replace(const std::string &path, std::string &problem)
{
    if (systemCalls().rename(m_name.c_str(), path.c_str()) != 0) {
        problem = withError("cannot replace it by the new file");
        return false;
    }
    m_name.clear();
    return true;
}

bool NewFile::giveName()
{
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = nextName();
        if (systemCalls().linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(),
                                 AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT && linkWithoutProc(name))) {
            m_name = std::move(name);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool takeOwner(int fd, const struct stat &original)
{
    const auto sameOwner = [&original](const struct stat &info) {
        return info.st_uid == original.st_uid && info.st_gid == original.st_gid;
    };
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return false;
    if (sameOwner(info))
        return true;
    const uid_t user = info.st_uid == original.st_uid ? static_cast<uid_t>(-1) : original.st_uid;
    const gid_t group = info.st_gid == original.st_gid ? static_cast<gid_t>(-1) : original.st_gid;
    return systemCalls().fchown(fd, user, group) == 0 && ::fstat(fd, &info) == 0 && sameOwner(info);
}

bool takeMode(int fd, const struct stat &original, std::string &problem)
{
    const mode_t mode = original.st_mode & 07777;
    if (systemCalls().fchmod(fd, mode) == 0)
        return true;
    const int error = errno;
    struct stat info
    {
    };
    if ((error == ENOSYS || error == EPERM || error == ENOTSUP) && ::fstat(fd, &info) == 0 &&
        (info.st_mode & 07777) == mode)
        return true;
    errno = error;
    problem = withError("cannot set the permissions of the new file");
    return false;
}

bool copyAttributes(int source, int target, std::string &problem)
{
#if defined(__linux__)
    const ssize_t size = ::flistxattr(source, nullptr, 0);
    if (size < 0 && errno == ENOTSUP)
        return true;
    std::vector<char> names(static_cast<size_t>(std::max<ssize_t>(size, 0)) + 1, '\0');
    const ssize_t listed = size < 0 ? -1 : ::flistxattr(source, names.data(), names.size() - 1);
    if (listed < 0) {
        problem = withError("cannot read its extended attributes");
        return false;
    }
    constexpr const char *kAccessAcl = "system.posix_acl_access";
    bool hadAcl = false;
    for (size_t at = 0; at < static_cast<size_t>(listed); at += std::strlen(&names[at]) + 1) {
        hadAcl = hadAcl || std::strcmp(&names[at], kAccessAcl) == 0;
        if (!copyAttribute(source, target, &names[at])) {
            problem = withError("cannot give the new file the extended attribute '" +
                                std::string(&names[at]) + "'");
            return false;
        }
    }
    // A new file takes the folder's default ACL; what counts are the old file's own rights.
    if (!hadAcl && ::fremovexattr(target, kAccessAcl) != 0 && errno != ENODATA &&
        errno != ENOTSUP) {
        problem = withError("cannot take the folder's ACL off the new file");
        return false;
    }
    return true;
#elif defined(__APPLE__)
    if (::fcopyfile(source, target, nullptr, COPYFILE_XATTR | COPYFILE_ACL) != 0) {
        problem = withError("cannot give the new file its extended attributes and ACL");
        return false;
    }
    return true;
#else
    (void)source;
    (void)target;
    (void)problem;
    return true;
#endif
}

void removeLeftovers(const std::string &folder)
{
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        if (const pid_t pid = pidOfHiddenName(entry->d_name))
            removeIfLeftover(::dirfd(dir), entry->d_name, pid);
    }
    ::closedir(dir);
}

void syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The new file is complete and in place; a folder that cannot be synced changes no result.
    if (systemCalls().fsync(fd) != 0) {
    }
    ::close(fd);
}

} // namespace TagLibC

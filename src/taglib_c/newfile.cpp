#include "newfile.h"

#include "diskio.h"

#include <fcntl.h>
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
#include <vector>

namespace TagLibC {

namespace {

unsigned long g_nameCounter = 0;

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
#if defined(O_TMPFILE)
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        return;
#endif
    m_name = folder + "/.tag_c-XXXXXX";
    m_fd = ::mkostemp(m_name.data(), O_CLOEXEC);
    if (m_fd < 0)
        m_name.clear();
}

NewFile::~NewFile()
{
    if (m_fd >= 0)
        systemCalls().close(m_fd);
    if (!m_name.empty())
        ::unlink(m_name.c_str());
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
        std::string name = m_folder + "/.tag_c-" + std::to_string(::getpid()) + "-" +
                           std::to_string(++g_nameCounter);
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

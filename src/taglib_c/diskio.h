#pragma once

// Reading and writing the files of a save. Every call that changes the disk goes through
// systemCalls(), so that tests can make it fail.

#include "systemcalls.h"

#include <tbytevector.h>

#include <unistd.h>

#include <string>

namespace TagLibC {

// The text followed by the reason errno gives.
std::string withError(const std::string &what);

// Closes the descriptor on every path out.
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
    // A failed close can be a failed write (NFS): it must be seen.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return systemCalls().close(fd) == 0;
    }

private:
    int m_fd;
};

ssize_t readAt(int fd, char *buffer, size_t size, off_t offset);
// Exactly `size` bytes at `offset`, or an empty vector.
TagLib::ByteVector bytesAt(int fd, long long offset, size_t size);
bool writeAll(int fd, const char *data, size_t size);
bool writeAllAt(int fd, const char *data, size_t size, long long offset);

std::string folderOf(const std::string &path);

} // namespace TagLibC

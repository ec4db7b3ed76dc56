// Saving the tags. TagLib writes a tag of another size in place and moves all the audio behind it
// in small steps: slow on long files, and a crash in the middle leaves a broken MP3. Such a tag is
// written here with the rest of the file into a new file that then replaces the old one.

#include "bindingstate.h"

#include <id3v2header.h>
#include <id3v2tag.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace TagLibC {

namespace {

constexpr size_t kCopyBufferSize = 1 << 20;

std::string withError(const std::string &what)
{
    return what + " (" + std::strerror(errno) + ")";
}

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
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    // A failed close can be a failed write (NFS): it must be seen.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

ssize_t readAt(int fd, char *buffer, size_t size, off_t offset)
{
    ssize_t count;
    do
        count = ::pread(fd, buffer, size, offset);
    while (count < 0 && errno == EINTR);
    return count;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t count = ::write(fd, data, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        size -= static_cast<size_t>(count);
    }
    return true;
}

// The complete size of the ID3v2 tag at the start of the file as its header gives it; 0 when
// the file does not begin with one, -1 when it cannot be read.
long long tagSizeAtStart(int fd)
{
    char bytes[10];
    const ssize_t count = readAt(fd, bytes, sizeof bytes, 0);
    if (count < 0)
        return -1;
    const TagLib::ByteVector identifier = TagLib::ID3v2::Header::fileIdentifier();
    if (count < static_cast<ssize_t>(sizeof bytes) || TagLib::ByteVector(bytes, 3) != identifier)
        return 0;
    return TagLib::ID3v2::Header(TagLib::ByteVector(bytes, sizeof bytes)).completeTagSize();
}

// The ID3v2 tag as TagLib would write it; empty when TagLib would remove it.
TagLib::ByteVector renderedTag(TagLib::MPEG::File &file)
{
    const TagLib::ID3v2::Tag *id3 = file.ID3v2Tag();
    if (!id3 || id3->isEmpty())
        return {};
    return id3->render(TagLib::ID3v2::v4);
}

bool saveInPlace(TagLib::MPEG::File &file)
{
    int tags = TagLib::MPEG::File::ID3v2;
    if (file.hasID3v1Tag())
        tags |= TagLib::MPEG::File::ID3v1;
    if (file.hasAPETag())
        tags |= TagLib::MPEG::File::APE;
    return file.save(tags, TagLib::File::StripNone, TagLib::ID3v2::v4,
                     TagLib::File::DoNotDuplicate);
}

// The file itself behind a symbolic link: the link stays, its target gets the new file.
std::string resolvedPath(const char *path, std::string &problem)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path, nullptr), &std::free);
    if (!real) {
        problem = withError("cannot find it");
        return {};
    }
    return real.get();
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The new file gets the old one's permission bits, and its owner and group where we may set them.
bool takeOwnerAndMode(int fd, const struct stat &original, std::string &problem)
{
    if (original.st_uid != ::geteuid() || original.st_gid != ::getegid()) {
        if (::fchown(fd, original.st_uid, original.st_gid) != 0) {
            // Not ours to give away: the new file stays the writer's own.
        }
    }
    if (::fchmod(fd, original.st_mode & 07777) != 0) {
        problem = withError("cannot set the permissions of the new file");
        return false;
    }
    return true;
}

// Everything of the old file behind its tag, to its end, unchanged.
bool copyRest(int source, int target, long long from, std::string &problem)
{
    std::vector<char> buffer(kCopyBufferSize);
    off_t offset = static_cast<off_t>(from);
    for (;;) {
        const ssize_t count = readAt(source, buffer.data(), buffer.size(), offset);
        if (count < 0) {
            problem = withError("cannot read it");
            return false;
        }
        if (count == 0)
            return true;
        if (!writeAll(target, buffer.data(), static_cast<size_t>(count))) {
            problem = withError("cannot write the new file");
            return false;
        }
        offset += count;
    }
}

// Writes the tag and the old file's bytes behind `oldTagSize` into a temporary file in the
// same folder, makes it durable and renames it over the old file. On failure the temporary
// file is gone and the old file untouched.
bool writeAnew(int source, const struct stat &original, const std::string &path,
               const TagLib::ByteVector &tag, long long oldTagSize, std::string &problem)
{
    std::string name = folderOf(path) + "/.tag_c-XXXXXX";
    Descriptor target(::mkstemp(name.data()));
    if (target.get() < 0) {
        problem = withError("cannot create a new file in its folder");
        return false;
    }
    bool done = takeOwnerAndMode(target.get(), original, problem);
    if (done && !writeAll(target.get(), tag.data(), tag.size())) {
        problem = withError("cannot write the new file");
        done = false;
    }
    done = done && copyRest(source, target.get(), oldTagSize, problem);
    if (done && ::fsync(target.get()) != 0) {
        problem = withError("cannot write the new file to disk");
        done = false;
    }
    if (!target.close() && done) {
        problem = withError("cannot write the new file");
        done = false;
    }
    if (done && ::rename(name.c_str(), path.c_str()) != 0) {
        problem = withError("cannot replace it by the new file");
        done = false;
    }
    if (!done)
        ::unlink(name.c_str());
    return done;
}

} // namespace

bool saveTags(const char *path, TagLib::MPEG::File &file, SavedFile &saved, std::string &problem)
{
    // Only an ID3v2 tag at the very start is ours to place; ID3v1 and APE tags (rare) are left
    // to TagLib. A file written anew never had them.
    if (!saved.rewritten && (file.hasID3v1Tag() || file.hasAPETag()))
        return saveInPlace(file);
    const std::string real = resolvedPath(path, problem);
    if (real.empty())
        return false;
    // Opened for writing, though only read: a file we may not write is not replaced either.
    Descriptor source(::open(real.c_str(), O_RDWR | O_CLOEXEC));
    struct stat original
    {
    };
    if (source.get() < 0 || ::fstat(source.get(), &original) != 0) {
        problem = withError("cannot open it for writing");
        return false;
    }
    const long long onDisk = tagSizeAtStart(source.get());
    if (onDisk < 0 || onDisk > original.st_size) {
        problem = onDisk < 0 ? withError("cannot read it") : "its ID3v2 tag is cut off";
        return false;
    }
    long long oldTagSize = 0;
    if (saved.rewritten) {
        if (onDisk != saved.tagSize) {
            problem = "it was changed by another program";
            return false;
        }
        oldTagSize = onDisk;
    } else if (file.hasID3v2Tag()) {
        // A tag behind other data: TagLib found it and knows where it is.
        if (onDisk == 0)
            return saveInPlace(file);
        oldTagSize = onDisk;
    }
    // A writable file in a folder we may not write to cannot be replaced: TagLib's own save
    // still can change it.
    if (!saved.rewritten && ::access(folderOf(real).c_str(), W_OK) != 0)
        return saveInPlace(file);
    const TagLib::ByteVector tag = renderedTag(file);
    // TagLib overwrites a tag of the same size in place, moving nothing. Once the file has been
    // replaced, the object's own file is the old one: then never.
    if (!saved.rewritten && static_cast<long long>(tag.size()) == oldTagSize)
        return saveInPlace(file);
    if (!writeAnew(source.get(), original, real, tag, oldTagSize, problem))
        return false;
    saved.rewritten = true;
    saved.tagSize = static_cast<long long>(tag.size());
    return true;
}

} // namespace TagLibC

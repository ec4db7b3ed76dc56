// Saving the tags. TagLib writes a tag of another size in place and moves all the audio behind it
// in small steps, without telling when a write failed: slow on long files, and a full disk or a
// crash in the middle leaves a broken MP3. Every file is written here into a new file that
// replaces the old one only once it is complete and on disk; in place only where the folder
// takes no new file, and then with every write checked.

#include "bindingstate.h"
#include "diskio.h"
#include "filelayout.h"
#include "newfile.h"

#include <apetag.h>
#include <id3v1tag.h>
#include <id3v2header.h>
#include <id3v2synchdata.h>
#include <id3v2tag.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace TagLibC {

namespace {

constexpr size_t kCopyBufferSize = 1 << 20;
// Room left in a tag that had to grow in place, so that the next change fits without moving
// the audio again.
constexpr long long kInPlacePadding = 4096;
// ID3v2 gives sizes in 28 bits: a larger tag would be written with a size that wraps, and no
// reader could read the file again.
constexpr long long kLargestTagBody = (1LL << 28) - 1;

// The ID3v2 tag as TagLib would write it; empty when TagLib would remove it.
TagLib::ByteVector renderedTag(TagLib::MPEG::File &file)
{
    const TagLib::ID3v2::Tag *id3 = file.ID3v2Tag();
    if (!id3 || id3->isEmpty())
        return {};
    return id3->render(TagLib::ID3v2::v4);
}

// The APE and ID3v1 tags the file had, with the values they hold now; an emptied one goes, as
// with TagLib's own save.
TagLib::ByteVector renderedTrailer(TagLib::MPEG::File &file)
{
    TagLib::ByteVector trailer;
    if (file.hasAPETag() && file.APETag() && !file.APETag()->isEmpty())
        trailer.append(file.APETag()->render());
    if (file.hasID3v1Tag() && file.ID3v1Tag() && !file.ID3v1Tag()->isEmpty())
        trailer.append(file.ID3v1Tag()->render());
    return trailer;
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

// The old file's bytes in [from, to), unchanged.
bool copyRange(int source, int target, long long from, long long to, std::string &problem)
{
    std::vector<char> buffer(static_cast<size_t>(
        std::clamp<long long>(to - from, 0, static_cast<long long>(kCopyBufferSize))));
    while (from < to) {
        const size_t want = static_cast<size_t>(std::min<long long>(to - from, kCopyBufferSize));
        const ssize_t count = readAt(source, buffer.data(), want, static_cast<off_t>(from));
        if (count <= 0) {
            problem = count < 0 ? withError("cannot read it") : "it became shorter while saving";
            return false;
        }
        if (!writeAll(target, buffer.data(), static_cast<size_t>(count))) {
            problem = withError("cannot write the new file");
            return false;
        }
        from += count;
    }
    return true;
}

// The new file's content: the tag, any bytes that stood before the old tag, the audio, the
// trailing tags.
bool writeContent(int source, int target, const Layout &layout, const TagLib::ByteVector &tag,
                  const TagLib::ByteVector &trailer, std::string &problem)
{
    if (!writeAll(target, tag.data(), tag.size())) {
        problem = withError("cannot write the new file");
        return false;
    }
    if (!copyRange(source, target, 0, layout.tagOffset, problem) ||
        !copyRange(source, target, layout.tagEnd(), layout.audioEnd, problem))
        return false;
    if (!writeAll(target, trailer.data(), trailer.size())) {
        problem = withError("cannot write the new file");
        return false;
    }
    return true;
}

// Writes the new file beside the old one, makes it durable and renames it over the old file.
// On failure no new file is left and the old one is untouched.
bool writeAnew(int source, const struct stat &original, const std::string &path,
               const Layout &layout, const TagLib::ByteVector &tag,
               const TagLib::ByteVector &trailer, std::string &problem)
{
    NewFile target(folderOf(path));
    const int fd = target.fd();
    if (fd < 0) {
        problem = withError("cannot create a new file in its folder");
        return false;
    }
    if (!takeOwnerAndMode(fd, original, problem) || !copyAttributes(source, fd, problem) ||
        !writeContent(source, fd, layout, tag, trailer, problem))
        return false;
    if (systemCalls().fsync(fd) != 0) {
        problem = withError("cannot write the new file to disk");
        return false;
    }
    if (!target.name(problem) || !target.close(problem) || !target.replace(path, problem))
        return false;
    syncFolder(folderOf(path));
    return true;
}

// An ID3v2 tag of exactly `size` bytes: the rendered one, or an empty one, padded with zeros.
TagLib::ByteVector paddedTag(const TagLib::ByteVector &tag, long long size)
{
    TagLib::ByteVector padded = tag;
    if (padded.isEmpty()) {
        padded = TagLib::ID3v2::Header::fileIdentifier();
        padded.append(TagLib::ByteVector("\x04\x00\x00", 3));
        padded.append(TagLib::ID3v2::SynchData::fromUInt(0));
    }
    const unsigned int headerSize = TagLib::ID3v2::Header::size();
    padded.resize(static_cast<unsigned int>(size), '\0');
    const TagLib::ByteVector body =
        TagLib::ID3v2::SynchData::fromUInt(static_cast<unsigned int>(size) - headerSize);
    for (unsigned int i = 0; i < 4; ++i)
        padded[6 + i] = body[i];
    return padded;
}

// Moves [from, to) forward by `shift` bytes, from the end down, so that nothing is overwritten
// before it was copied.
bool moveUp(int fd, long long from, long long to, long long shift, std::string &problem)
{
    std::vector<char> buffer(static_cast<size_t>(
        std::clamp<long long>(to - from, 0, static_cast<long long>(kCopyBufferSize))));
    while (to > from) {
        const long long start = std::max<long long>(from, to - kCopyBufferSize);
        const size_t size = static_cast<size_t>(to - start);
        const ssize_t count = readAt(fd, buffer.data(), size, static_cast<off_t>(start));
        if (count != static_cast<ssize_t>(size)) {
            problem = withError("cannot read it");
            return false;
        }
        if (!writeAllAt(fd, buffer.data(), size, start + shift)) {
            problem = withError("cannot write it");
            return false;
        }
        to = start;
    }
    return true;
}

// Makes room for a file of `newSize` bytes before a byte of it changes, so that a full disk
// is met first.
bool reserve(int fd, long long oldSize, long long newSize, std::string &problem)
{
    if (newSize <= oldSize)
        return true;
    const int error = ::posix_fallocate(fd, oldSize, newSize - oldSize);
    if (error == 0)
        return true;
    if (systemCalls().ftruncate(fd, static_cast<off_t>(oldSize)) != 0) {
        // Only zeros at the end would stay.
    }
    errno = error;
    problem = withError("cannot make room for the tag");
    return false;
}

// In place, for a file whose folder takes no new file, with every write checked. A failed
// first write leaves the file as it was; a crash or failure later, while the audio moves, still
// breaks it: only writing anew avoids that.
bool writeInPlace(int fd, const Layout &layout, const TagLib::ByteVector &tag,
                  const TagLib::ByteVector &trailer, long long &space, std::string &problem)
{
    if (layout.tagOffset != 0) {
        problem = "its folder takes no new file, and its ID3v2 tag does not begin it";
        return false;
    }
    space = layout.tagSize;
    if (static_cast<long long>(tag.size()) > space)
        space = static_cast<long long>(tag.size()) + kInPlacePadding;
    const long long audioEnd = layout.audioEnd + space - layout.tagSize;
    const long long newSize = audioEnd + static_cast<long long>(trailer.size());
    if (!reserve(fd, layout.fileSize, newSize, problem))
        return false;
    const TagLib::ByteVector whole = space > 0 ? paddedTag(tag, space) : TagLib::ByteVector();
    const bool written =
        moveUp(fd, layout.tagEnd(), layout.audioEnd, space - layout.tagSize, problem) &&
        writeAllAt(fd, whole.data(), whole.size(), 0) &&
        writeAllAt(fd, trailer.data(), trailer.size(), audioEnd) &&
        systemCalls().ftruncate(fd, static_cast<off_t>(newSize)) == 0;
    if (!written) {
        const int error = errno;
        if (newSize > layout.fileSize &&
            systemCalls().ftruncate(fd, static_cast<off_t>(layout.fileSize)) != 0) {
            // What could not be written stays beyond the old end.
        }
        errno = error;
        if (problem.empty())
            problem = withError("cannot write it");
        return false;
    }
    if (systemCalls().fsync(fd) != 0) {
        problem = withError("cannot write it to disk");
        return false;
    }
    return true;
}

} // namespace

bool saveTags(const char *path, TagLib::MPEG::File &file, SavedFile &saved, std::string &problem)
{
    const std::string real = resolvedPath(path, problem);
    if (real.empty())
        return false;
    // Opened for writing, though mostly read: a file we may not write is not replaced either.
    Descriptor source(::open(real.c_str(), O_RDWR | O_CLOEXEC));
    struct stat original
    {
    };
    if (source.get() < 0 || ::fstat(source.get(), &original) != 0) {
        problem = withError("cannot open it for writing");
        return false;
    }
    Layout layout;
    if (!readLayout(source.get(), original.st_size, file, saved.rewritten, layout, problem))
        return false;
    if (saved.rewritten && (layout.tagSize != saved.tagSize || layout.fileSize != saved.size)) {
        problem = "it was changed by another program";
        return false;
    }
    const std::string hiding = frameHidingOthers(
        bytesAt(source.get(), layout.tagOffset, static_cast<size_t>(layout.tagSize)));
    if (!hiding.empty()) {
        problem = hiddenFramesProblem(hiding);
        return false;
    }
    const TagLib::ByteVector tag = renderedTag(file);
    if (static_cast<long long>(tag.size()) - TagLib::ID3v2::Header::size() > kLargestTagBody) {
        problem = "its tag would be larger than the 256 MB that ID3v2 holds";
        return false;
    }
    const TagLib::ByteVector trailer = renderedTrailer(file);
    const long long audioSize = layout.audioEnd - layout.tagEnd();
    // A writable file in a folder we may not write to cannot be replaced: it changes in place.
    if (::access(folderOf(real).c_str(), W_OK) != 0) {
        long long space = 0;
        if (!writeInPlace(source.get(), layout, tag, trailer, space, problem))
            return false;
        saved = {true, space, space + audioSize + static_cast<long long>(trailer.size())};
        return true;
    }
    if (original.st_nlink > 1) {
        // Its other names keep the old content: changing it under them would take writing in
        // place, which a crash or a full disk can break.
        setMessage("'" + real + "' had other hard links: they keep the old file");
    }
    if (!writeAnew(source.get(), original, real, layout, tag, trailer, problem))
        return false;
    const long long tagSize = static_cast<long long>(tag.size());
    saved = {true, tagSize,
             tagSize + layout.tagOffset + audioSize + static_cast<long long>(trailer.size())};
    return true;
}

} // namespace TagLibC

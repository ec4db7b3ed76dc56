// Saving the tags. TagLib writes a tag of another size in place and moves all the audio behind it
// in small steps, without telling when a write failed: slow on long files, and a full disk or a
// crash in the middle leaves a broken MP3. Every file is written here into a new file that
// replaces the old one only once it is complete and on disk; in place only where no new file
// can take its place, and then only when the new tag fits where the old one was, so that no
// byte of the audio moves.

#include "bindingstate.h"
#include "diskio.h"
#include "filelayout.h"
#include "keptframes.h"
#include "kepttrailer.h"
#include "newfile.h"
#include "tagframes.h"

#include <id3v2header.h>
#include <id3v2synchdata.h>
#include <id3v2tag.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace TagLibC {

namespace {

constexpr size_t kCopyBufferSize = 1 << 20;
// ID3v2 gives sizes in 28 bits: a larger tag would be written with a size that wraps, and no
// reader could read the file again.
constexpr long long kLargestTagBody = (1LL << 28) - 1;
constexpr long long kMaxKernelCopy = 1LL << 30;

// The ID3v2 tag to write into `rendered`, in the version of the tag on disk (`original`) with the
// frames that did not change as they were, or rendered as v2.4 by TagLib; empty when it is to go.
// `framesEnd` gets where its frames end: behind that is padding. False, with the reason in
// `problem`, when a changed frame has no form in the tag's version.
bool renderedTag(TagLib::MPEG::File &file, const TagLib::ByteVector &original,
                 TagLib::ByteVector &rendered, long long &framesEnd, std::string &problem)
{
    framesEnd = 0;
    const TagLib::ID3v2::Tag *id3 = file.ID3v2Tag();
    if (!id3)
        return true;
    unsigned int keptEnd = 0;
    if (std::optional<TagLib::ByteVector> kept = keptFramesTag(original, *id3, keptEnd, problem)) {
        rendered = *kept;
        framesEnd = keptEnd;
        return true;
    }
    if (!problem.empty())
        return false;
    if (!id3->isEmpty()) {
        rendered = id3->render(TagLib::ID3v2::v4);
        framesEnd = framesEndOf(rendered);
    }
    return true;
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

// Copies [from, to) of the old file within the kernel, so that the audio need not pass through
// this process; a file system that shares blocks between files clones those that start on a
// block boundary in both files. True with `from` where it got to when the kernel cannot copy
// (further) between these files: the rest is then copied through the process.
bool copyInKernel(int source, int target, long long &from, long long to, long long blockSize,
                  std::string &problem)
{
    while (from < to) {
        long long want = std::min(to - from, kMaxKernelCopy);
        // A first piece up to a block boundary, so that the rest begins on one.
        const long long toBoundary = blockSize > 0 ? (blockSize - from % blockSize) % blockSize : 0;
        if (toBoundary > 0 && toBoundary < want)
            want = toBoundary;
        off_t offset = static_cast<off_t>(from);
        const ssize_t count = systemCalls().copyFileRange(source, &offset, target, nullptr,
                                                          static_cast<size_t>(want), 0);
        if (count < 0 && errno == EINTR)
            continue;
        // Some file systems copy nothing, or refuse, where a read would give the bytes.
        if (count == 0 || (count < 0 && (errno == ENOSYS || errno == EXDEV || errno == EOPNOTSUPP ||
                                         errno == EINVAL)))
            return true;
        if (count < 0) {
            problem = withError("cannot write the new file");
            return false;
        }
        from += count;
    }
    return true;
}

// The old file's bytes in [from, to), unchanged, behind what the new file holds so far.
bool copyRange(int source, int target, long long from, long long to, long long blockSize,
               std::string &problem)
{
    if (!copyInKernel(source, target, from, to, blockSize, problem))
        return false;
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
bool writeContent(int source, int target, const Layout &layout, long long blockSize,
                  const TagLib::ByteVector &tag, const TagLib::ByteVector &trailer,
                  std::string &problem)
{
    if (!writeAll(target, tag.data(), tag.size())) {
        problem = withError("cannot write the new file");
        return false;
    }
    if (!copyRange(source, target, 0, layout.tagOffset, blockSize, problem) ||
        !copyRange(source, target, layout.tagEnd(), layout.audioEnd, blockSize, problem))
        return false;
    if (!writeAll(target, trailer.data(), trailer.size())) {
        problem = withError("cannot write the new file");
        return false;
    }
    return true;
}

// Writes the new file beside the old one, makes it durable and renames it over the old file.
// On failure no new file is left and the old one is untouched; `notOwned` tells that the new
// file could not get the old one's owner and group, before anything was written.
bool writeAnew(int source, const struct stat &original, const std::string &path,
               const Layout &layout, const TagLib::ByteVector &tag,
               const TagLib::ByteVector &trailer, SavedFile &saved, bool &notOwned,
               std::string &problem)
{
    NewFile target(folderOf(path));
    const int fd = target.fd();
    if (fd < 0) {
        problem = withError("cannot create a new file in its folder");
        return false;
    }
    // The saver's own new file would take the file away from its owner.
    notOwned = !takeOwner(fd, original);
    if (notOwned || !takeMode(fd, original, problem) || !copyAttributes(source, fd, problem) ||
        !writeContent(source, fd, layout, original.st_blksize, tag, trailer, problem))
        return false;
    struct stat written
    {
    };
    if (systemCalls().fsync(fd) != 0 || ::fstat(fd, &written) != 0) {
        problem = withError("cannot write the new file to disk");
        return false;
    }
    if (!target.name(problem) || !target.close(problem) || !target.replace(path, problem))
        return false;
    syncFolder(folderOf(path));
    const long long tagSize = static_cast<long long>(tag.size());
    saved = {true, tagSize, static_cast<long long>(written.st_size), identityOf(written)};
    return true;
}

// An ID3v2 tag of exactly `size` bytes: the rendered one, or an empty one, padded with zeros. A
// tag of that size already stays as it is: a footer counts in its size.
TagLib::ByteVector paddedTag(const TagLib::ByteVector &tag, long long size)
{
    if (static_cast<long long>(tag.size()) == size)
        return tag;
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

// In place, for a file that no new file can replace (`why`), and only when the new tag's frames
// (ending at `framesEnd`) fit into the old tag with its padding: the audio stays where it is,
// and only the tags are written, each in its place, every write checked.
bool writeInPlace(int fd, const Layout &layout, const TagLib::ByteVector &tag, long long framesEnd,
                  const TagLib::ByteVector &trailer, const std::string &why, SavedFile &saved,
                  std::string &problem)
{
    if (layout.tagOffset != 0) {
        problem = why + " and its ID3v2 tag does not begin it";
        return false;
    }
    if (framesEnd > layout.tagSize) {
        problem = why + " and the new tag is larger than the old one with its padding";
        return false;
    }
    const long long newSize = layout.audioEnd + static_cast<long long>(trailer.size());
    if (!reserve(fd, layout.fileSize, newSize, problem))
        return false;
    const TagLib::ByteVector whole =
        layout.tagSize > 0 ? paddedTag(tag, layout.tagSize) : TagLib::ByteVector();
    const bool written = writeAllAt(fd, whole.data(), whole.size(), 0) &&
                         writeAllAt(fd, trailer.data(), trailer.size(), layout.audioEnd) &&
                         systemCalls().ftruncate(fd, static_cast<off_t>(newSize)) == 0;
    if (!written) {
        const int error = errno;
        if (newSize > layout.fileSize &&
            systemCalls().ftruncate(fd, static_cast<off_t>(layout.fileSize)) != 0) {
            // What could not be written stays beyond the old end.
        }
        errno = error;
        problem = withError("cannot write it");
        return false;
    }
    struct stat info
    {
    };
    if (systemCalls().fsync(fd) != 0 || ::fstat(fd, &info) != 0) {
        problem = withError("cannot write it to disk");
        return false;
    }
    saved = {true, layout.tagSize, newSize, identityOf(info)};
    return true;
}

} // namespace

bool saveTags(const char *path, TagLib::MPEG::File &file, SavedFile &saved, std::string &problem,
              const std::function<bool()> &fillWritten)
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
    if (saved.rewritten && (layout.tagSize != saved.tagSize || layout.fileSize != saved.size ||
                            identityOf(original) != saved.identity)) {
        problem = "it was changed by another program";
        return false;
    }
    const TagLib::ByteVector originalTag =
        bytesAt(source.get(), layout.tagOffset, static_cast<size_t>(layout.tagSize));
    // Without the tag's bytes its frames cannot be kept: TagLib would write only those it knows.
    if (static_cast<long long>(originalTag.size()) != layout.tagSize) {
        problem = withError("cannot read it");
        return false;
    }
    problem = unreadFramesProblem(originalTag);
    if (!problem.empty())
        return false;
    long long framesEnd = 0;
    TagLib::ByteVector tag;
    if (!renderedTag(file, originalTag, tag, framesEnd, problem))
        return false;
    // Only a tag that is written anyway takes more: a save that changes nothing writes nothing.
    if (fillWritten && !tag.isEmpty() && tag != originalTag && fillWritten() &&
        !renderedTag(file, originalTag, tag, framesEnd, problem))
        return false;
    if (static_cast<long long>(tag.size()) - TagLib::ID3v2::Header::size() > kLargestTagBody) {
        problem = "its tag would be larger than the 256 MB that ID3v2 holds";
        return false;
    }
    const long long trailerSize = layout.fileSize - layout.audioEnd;
    const TagLib::ByteVector originalTrailer =
        bytesAt(source.get(), layout.audioEnd, static_cast<size_t>(trailerSize));
    if (static_cast<long long>(originalTrailer.size()) != trailerSize) {
        problem = withError("cannot read it");
        return false;
    }
    const TagLib::ByteVector trailer = keptTrailer(originalTrailer, file);
    // Nothing changed: nothing is written, also where bytes stand before the tag, which a new
    // file would put behind it. The file as it is stands for the new one, so that a later save
    // through the same handle sees another program's change; one whose tag does not begin it
    // is not taken for one we wrote, and is read as TagLib found it again.
    if (tag == originalTag && trailer == originalTrailer) {
        if (layout.tagOffset == 0)
            saved = {true, layout.tagSize, layout.fileSize, identityOf(original)};
        return true;
    }
    // A writable file in a folder we may not write to cannot be replaced: it changes in place.
    if (::access(folderOf(real).c_str(), W_OK) != 0)
        return writeInPlace(source.get(), layout, tag, framesEnd, trailer,
                            "its folder is write-protected", saved, problem);
    bool notOwned = false;
    if (writeAnew(source.get(), original, real, layout, tag, trailer, saved, notOwned, problem)) {
        // Its other names keep the old content: changing it under them would take writing in
        // place, which a crash or a full disk can break.
        if (original.st_nlink > 1)
            setMessage("'" + real + "' had other hard links: they keep the old file");
        return true;
    }
    if (!notOwned)
        return false;
    return writeInPlace(source.get(), layout, tag, framesEnd, trailer,
                        "a new file cannot get its owner and group", saved, problem);
}

} // namespace TagLibC

// The comment frames of the tag on disk are found as TagLib finds them, one after the other
// through its own frame factory, so that the n-th of them is the n-th TagLib holds.

#include "commentframes.h"

#include "diskio.h"
#include "filelayout.h"
#include "tagframes.h"

#include <commentsframe.h>
#include <id3v2tag.h>
#include <tbytevectorlist.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace TagLibC {

namespace {

using TagLib::ByteVector;
using TagLib::ID3v2::Frame;

constexpr unsigned int kEncodingAndLanguage = 4;

bool readAsEmpty(const Frame *frame)
{
    const auto *comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame *>(frame);
    return comment && comment->description().isEmpty() && comment->text().isEmpty();
}

// Frame flags that change what follows the header (compression, encryption, grouping,
// unsynchronisation, a length indicator): such a body is not judged here.
bool bodyAsWritten(const ByteVector &frame, unsigned int version)
{
    if (version < 3)
        return true;
    const auto flags = static_cast<unsigned char>(frame[9]);
    return (flags & (version == 3 ? 0xE0 : 0x4F)) == 0;
}

// A comment's body that holds a description and no text: TagLib splits it at the terminator
// behind the description and, finding one part only, reads nothing.
bool unreadDescription(const ByteVector &body)
{
    if (body.size() <= kEncodingAndLanguage)
        return false;
    const auto encoding = static_cast<TagLib::String::Type>(body[0]);
    const bool wide = encoding == TagLib::String::UTF16 || encoding == TagLib::String::UTF16BE ||
                      encoding == TagLib::String::UTF16LE;
    const TagLib::ByteVectorList parts = TagLib::ByteVectorList::split(
        body.mid(kEncodingAndLanguage), ByteVector(wide ? 2 : 1, '\0'), wide ? 2 : 1, 2);
    return parts.size() == 1 && !TagLib::String(parts.front(), encoding).isEmpty();
}

// For each comment frame of the tag on disk, in their order: whether TagLib left its
// description unread. False when the tag cannot be read.
bool unreadDescriptions(const ByteVector &tagBytes, std::vector<bool> &unread)
{
    const std::optional<DiskTag> disk = readDiskTag(tagBytes);
    if (!disk)
        return false;
    // The frames as the binding reads them, so that the n-th comment is the n-th TagLib holds.
    TagLib::ID3v2::Tag parsed;
    const std::vector<Frame *> frames = parseFrames(*disk, parsed);
    const unsigned int headerSize = frameHeaderSize(disk->version);
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i]->frameID() != "COMM")
            continue;
        const ByteVector &bytes = disk->frames[i].kept;
        unread.push_back(!bodyAsWritten(bytes, disk->version) ||
                         unreadDescription(bytes.mid(headerSize)));
    }
    return true;
}

} // namespace

std::unordered_set<const Frame *> commentsWithUnreadDescription(const char *path,
                                                                TagLib::MPEG::File &file)
{
    std::unordered_set<const Frame *> found;
    const TagLib::ID3v2::Tag *id3 = file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr;
    if (!id3)
        return found;
    const TagLib::ID3v2::FrameList &comments = id3->frameList("COMM");
    // Nearly every file: no frame to look at on disk.
    if (std::none_of(comments.begin(), comments.end(), readAsEmpty))
        return found;
    std::vector<bool> unread;
    const Descriptor fd(::open(path, O_RDONLY | O_CLOEXEC));
    struct stat info
    {
    };
    Layout layout;
    std::string problem;
    const bool known =
        fd.get() >= 0 && ::fstat(fd.get(), &info) == 0 &&
        readLayout(fd.get(), info.st_size, file, false, layout, problem) &&
        unreadDescriptions(bytesAt(fd.get(), layout.tagOffset, static_cast<size_t>(layout.tagSize)),
                           unread);
    size_t index = 0;
    for (const Frame *frame : comments) {
        if (readAsEmpty(frame) && (!known || index >= unread.size() || unread[index]))
            found.insert(frame);
        ++index;
    }
    return found;
}

} // namespace TagLibC

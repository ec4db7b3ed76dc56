#include "filelayout.h"

#include "bindingstate.h"
#include "diskio.h"

#include <apefooter.h>
#include <apetag.h>
#include <id3v1tag.h>
#include <id3v2header.h>

namespace TagLibC {

long long tagSizeOf(const TagLib::ByteVector &bytes)
{
    if (bytes.size() < TagLib::ID3v2::Header::size() ||
        !bytes.startsWith(TagLib::ID3v2::Header::fileIdentifier()))
        return 0;
    return TagLib::ID3v2::Header(bytes.mid(0, TagLib::ID3v2::Header::size())).completeTagSize();
}

namespace {

// The complete size of the ID3v2 tag at `offset` as its header gives it; 0 when there is none,
// -1 when it cannot be read.
long long tagSizeAt(int fd, long long offset)
{
    char bytes[10];
    const ssize_t count = readAt(fd, bytes, sizeof bytes, offset);
    if (count < 0)
        return -1;
    return tagSizeOf(TagLib::ByteVector(bytes, static_cast<unsigned int>(count)));
}

// TagLib finds a tag behind other bytes as long as no audio frame comes first: the first "ID3"
// before the first frame.
long long tagOffsetBehindOtherData(int fd, TagLib::MPEG::File &file)
{
    const long firstFrame = file.firstFrameOffset();
    if (firstFrame <= 0)
        return -1;
    const TagLib::ByteVector head = bytesAt(fd, 0, static_cast<size_t>(firstFrame));
    const int found = head.find(TagLib::ID3v2::Header::fileIdentifier());
    return found < 0 ? -1 : found;
}

// An ID3v1 tag in the last 128 bytes of a file of `fileSize` bytes, told from an APE tag of 131
// bytes, whose "APETAGEX" holds "TAG" right there, as TagLib tells them apart.
bool endsInId3v1(int fd, long long fileSize)
{
    const TagLib::ByteVector &id3v1 = TagLib::ID3v1::Tag::fileIdentifier();
    if (fileSize < 131)
        return fileSize >= 128 && bytesAt(fd, fileSize - 128, id3v1.size()) == id3v1;
    const TagLib::ByteVector bytes = bytesAt(fd, fileSize - 131, 8);
    return bytes.containsAt(id3v1, 3) && bytes != TagLib::APE::Tag::fileIdentifier();
}

// The APE and ID3v1 tags at the end, found as TagLib finds them: ID3v1 in the last 128 bytes,
// an APE footer right before it (or at the very end).
long long audioEndOf(int fd, long long fileSize, long long tagEnd)
{
    long long end = fileSize;
    if (end - 128 >= tagEnd && endsInId3v1(fd, fileSize))
        end -= 128;
    const long long footerSize = TagLib::APE::Footer::size();
    if (end - footerSize >= tagEnd) {
        const TagLib::ByteVector footer = bytesAt(fd, end - footerSize, footerSize);
        if (footer.startsWith(TagLib::APE::Tag::fileIdentifier())) {
            const long long size = TagLib::APE::Footer(footer).completeTagSize();
            if (size >= footerSize && size <= end - tagEnd)
                end -= size;
        }
    }
    return end;
}

} // namespace

long long id3v2Offset(int fd, TagLib::MPEG::File &file)
{
    const long long size = tagSizeAt(fd, 0);
    if (size != 0)
        return size < 0 ? -1 : 0;
    return file.hasID3v2Tag() ? tagOffsetBehindOtherData(fd, file) : -1;
}

bool readLayout(int fd, long long fileSize, TagLib::MPEG::File &file, bool rewritten,
                Layout &layout, std::string &problem)
{
    layout.fileSize = fileSize;
    long long size = tagSizeAt(fd, 0);
    // Once replaced, the file is ours: its tag is at the start. Before, TagLib knows where it is.
    if (size == 0 && !rewritten && file.hasID3v2Tag()) {
        layout.tagOffset = tagOffsetBehindOtherData(fd, file);
        size = layout.tagOffset < 0 ? -1 : tagSizeAt(fd, layout.tagOffset);
    }
    if (size < 0) {
        problem = withError("cannot read it");
        return false;
    }
    layout.tagSize = size;
    if (layout.tagEnd() > fileSize) {
        problem = "its ID3v2 tag is cut off";
        return false;
    }
    layout.audioEnd = audioEndOf(fd, fileSize, layout.tagEnd());
    return true;
}

} // namespace TagLibC

// The frames of an ID3v2 tag found as TagLib finds them, to tell whether it reads a tag whole.

#include "tagframes.h"

#include "bindingstate.h"
#include "diskio.h"
#include "filelayout.h"

#include <id3v2extendedheader.h>
#include <id3v2footer.h>
#include <id3v2synchdata.h>

#include <algorithm>
#include <optional>

namespace TagLibC {

namespace {

bool isFrameIdentifier(const TagLib::ByteVector &id, unsigned int version)
{
    if (id.size() != (version < 3 ? 3u : 4u))
        return false;
    for (unsigned int i = 0; i < id.size(); ++i) {
        const char c = id[i];
        // TagLib takes v2.2 identifiers padded with a NUL in a v2.3 tag.
        const bool padded = version == 3 && i == 3 && c == '\0';
        if (!(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && !padded)
            return false;
    }
    return true;
}

bool anyByteSet(const TagLib::ByteVector &bytes, unsigned int from, unsigned int end)
{
    for (unsigned int i = from; i < end; ++i) {
        if (bytes[i] != '\0')
            return true;
    }
    return false;
}

// A frame header as TagLib reads it.
struct FrameHeader
{
    TagLib::ByteVector id;
    unsigned int size = 0;
    unsigned int headerSize = 10;
    bool lengthIndicator = false;
};

FrameHeader frameHeaderAt(const TagLib::ByteVector &body, unsigned int position,
                          unsigned int version)
{
    FrameHeader header;
    if (version < 3) {
        header.headerSize = 6;
        header.id = body.mid(position, 3);
        header.size = body.toUInt(position + 3, 3, true);
        return header;
    }
    header.id = body.mid(position, 4);
    if (version == 3) {
        header.size = body.toUInt(position + 4, true);
        header.lengthIndicator = (body[position + 9] & 0x80) != 0;
        return header;
    }
    header.size = TagLib::ID3v2::SynchData::toUInt(body.mid(position + 4, 4));
    header.lengthIndicator = (body[position + 9] & 0x01) != 0;
    // TagLib reads the plain sizes that some encoders write into v2.4 tags, when a frame
    // identifier follows only that way.
    if (header.size > 127 &&
        !isFrameIdentifier(body.mid(position + header.size + 10, 4), version)) {
        const unsigned int plain = body.toUInt(position + 4, true);
        if (isFrameIdentifier(body.mid(position + plain + 10, 4), version))
            header.size = plain;
    }
    return header;
}

// Reads the frame headers of `body` from `position` on as TagLib does, up to the padding or
// `end`: where the frames read end. `stop` gets a frame that stops TagLib before that.
unsigned int walkFrames(const TagLib::ByteVector &body, unsigned int position, unsigned int end,
                        unsigned int version, std::optional<FrameHeader> &stop)
{
    while (position + frameHeaderSize(version) <= end && body[position] != '\0') {
        const FrameHeader frame = frameHeaderAt(body, position, version);
        const unsigned int minimum = frame.lengthIndicator ? 4 : 0;
        // As TagLib: a size that runs past the end by less than a header still passes.
        const unsigned int room = body.size() - position;
        if (!isFrameIdentifier(frame.id, version) || frame.size <= minimum || frame.size > room) {
            stop = frame;
            break;
        }
        position += frameHeaderSize(version) + frame.size;
    }
    return position;
}

std::string printable(const TagLib::ByteVector &id)
{
    std::string text(id.data(), id.size());
    for (char &c : text) {
        if (c < ' ' || c > '~')
            c = '?';
    }
    return text;
}

// The bytes of a tag's body (behind its header) at `position`, at most `count` of them and none
// beyond the body's end; served from its first few kilobytes where they lie there.
class BodyReader
{
public:
    BodyReader(int fd, unsigned int bodySize)
        : m_fd(fd)
        , m_bodySize(bodySize)
        , m_head(bytesAt(fd, 10, std::min<size_t>(bodySize, kHeadSize)))
    {
    }

    bool ok() const { return m_head.size() == std::min<unsigned int>(m_bodySize, kHeadSize); }

    TagLib::ByteVector at(unsigned long long position, unsigned int count) const
    {
        if (position >= m_bodySize)
            return {};
        const auto wanted =
            static_cast<unsigned int>(std::min<unsigned long long>(count, m_bodySize - position));
        if (position + wanted <= m_head.size())
            return m_head.mid(static_cast<unsigned int>(position), wanted);
        // Past the head, a frame's size is checked by looking at the next header, which is read
        // right after: one read serves both.
        if (m_windowAt > position || position + wanted > m_windowAt + m_window.size()) {
            const auto size = static_cast<unsigned int>(
                std::min<unsigned long long>(std::max(count, kWindowSize), m_bodySize - position));
            m_window = bytesAt(m_fd, 10 + static_cast<long long>(position), size);
            m_windowAt = position;
            // A file cut short may still hold the bytes asked for.
            if (m_window.size() < wanted) {
                m_window.clear();
                return bytesAt(m_fd, 10 + static_cast<long long>(position), wanted);
            }
        }
        return m_window.mid(static_cast<unsigned int>(position - m_windowAt), wanted);
    }

private:
    static constexpr unsigned int kHeadSize = 4096;
    static constexpr unsigned int kWindowSize = 64;
    int m_fd;
    unsigned int m_bodySize;
    TagLib::ByteVector m_head;
    mutable unsigned long long m_windowAt = 0;
    mutable TagLib::ByteVector m_window;
};

} // namespace

unsigned int frameHeaderSize(unsigned int version)
{
    return version < 3 ? 6 : 10;
}

TagLib::ByteVector frameArea(const TagLib::ByteVector &tagBytes,
                             const TagLib::ID3v2::Header &header, unsigned int &begin,
                             unsigned int &end)
{
    TagLib::ByteVector body = tagBytes.mid(TagLib::ID3v2::Header::size(), header.tagSize());
    if (header.majorVersion() <= 3 && header.unsynchronisation())
        body = TagLib::ID3v2::SynchData::decode(body);
    begin = 0;
    end = body.size();
    if (header.extendedHeader()) {
        TagLib::ID3v2::ExtendedHeader extended;
        extended.setData(body);
        if (extended.size() <= body.size()) {
            begin = extended.size();
            end -= extended.size();
        }
    }
    if (header.footerPresent() && TagLib::ID3v2::Footer::size() <= end)
        end -= TagLib::ID3v2::Footer::size();
    return body;
}

bool framesReadableByHeaders(int fd, const TagLib::ByteVector &headerBytes)
{
    if (headerBytes.size() != TagLib::ID3v2::Header::size() ||
        !headerBytes.startsWith(TagLib::ID3v2::Header::fileIdentifier()))
        return false;
    const TagLib::ID3v2::Header header(headerBytes);
    const unsigned int version = header.majorVersion();
    // These change where the frames are: the whole tag is read for them.
    if ((version <= 3 && header.unsynchronisation()) || header.extendedHeader())
        return false;
    const unsigned int bodySize = header.tagSize();
    const BodyReader body(fd, bodySize);
    if (!body.ok())
        return false;
    unsigned int end = bodySize;
    if (header.footerPresent() && TagLib::ID3v2::Footer::size() <= end)
        end -= TagLib::ID3v2::Footer::size();
    const unsigned int headerSize = frameHeaderSize(version);
    unsigned long long position = 0;
    while (position + headerSize <= end) {
        const TagLib::ByteVector bytes = body.at(position, headerSize);
        if (bytes.size() != headerSize)
            return false;
        if (bytes[0] == '\0')
            return true;
        const TagLib::ByteVector id = bytes.mid(0, version < 3 ? 3 : 4);
        unsigned int size = 0;
        bool lengthIndicator = false;
        if (version < 3) {
            size = bytes.toUInt(3, 3, true);
        } else if (version == 3) {
            size = bytes.toUInt(4, true);
            lengthIndicator = (bytes[9] & 0x80) != 0;
        } else {
            size = TagLib::ID3v2::SynchData::toUInt(bytes.mid(4, 4));
            lengthIndicator = (bytes[9] & 0x01) != 0;
            // The plain sizes that some encoders write, as frameHeaderAt takes them.
            if (size > 127 && !isFrameIdentifier(body.at(position + size + 10, 4), version)) {
                const unsigned int plain = bytes.toUInt(4, true);
                if (isFrameIdentifier(body.at(position + plain + 10, 4), version))
                    size = plain;
            }
        }
        const unsigned int minimum = lengthIndicator ? 4 : 0;
        // A frame that would stop TagLib: the whole check decides whether it hides others.
        if (!isFrameIdentifier(id, version) || size <= minimum || size > bodySize - position)
            return false;
        position += headerSize + size;
    }
    return true;
}

std::string frameHidingOthers(const TagLib::ByteVector &tagBytes)
{
    const unsigned int headerSize = TagLib::ID3v2::Header::size();
    if (tagBytes.size() < headerSize)
        return {};
    const TagLib::ID3v2::Header header(tagBytes.mid(0, headerSize));
    const unsigned int version = header.majorVersion();
    unsigned int position = 0;
    unsigned int end = 0;
    const TagLib::ByteVector body = frameArea(tagBytes, header, position, end);
    std::optional<FrameHeader> stop;
    position = walkFrames(body, position, end, version, stop);
    if (stop && anyByteSet(body, position + frameHeaderSize(version), end))
        return printable(stop->id);
    return {};
}

long long framesEndOf(const TagLib::ByteVector &tagBytes)
{
    const unsigned int headerSize = TagLib::ID3v2::Header::size();
    if (tagBytes.size() < headerSize)
        return 0;
    const TagLib::ID3v2::Header header(tagBytes.mid(0, headerSize));
    const TagLib::ByteVector body = tagBytes.mid(headerSize, header.tagSize());
    std::optional<FrameHeader> stop;
    const unsigned int end = walkFrames(body, 0, body.size(), header.majorVersion(), stop);
    // A frame TagLib would not read again: only the whole tag is sure to hold it.
    if (stop)
        return tagBytes.size();
    return headerSize + static_cast<long long>(end);
}

std::string hiddenFramesProblem(const std::string &frameId)
{
    return "its ID3v2 tag holds frames behind an empty or damaged '" + frameId +
           "' frame that cannot be read; saving would lose them";
}

std::string hiddenFramesNote(int fd)
{
    if (fd < 0)
        return {};
    const TagLib::ByteVector headerBytes = bytesAt(fd, 0, TagLib::ID3v2::Header::size());
    const long long size = tagSizeOf(headerBytes);
    if (size <= 0)
        return {};
    // Every file is checked as it loads: most need only their frame headers, not their covers.
    if (framesReadableByHeaders(fd, headerBytes))
        return {};
    const std::string frame = frameHidingOthers(bytesAt(fd, 0, static_cast<size_t>(size)));
    return frame.empty() ? std::string() : hiddenFramesProblem(frame);
}

} // namespace TagLibC

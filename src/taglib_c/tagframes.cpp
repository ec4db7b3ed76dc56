// The frames of an ID3v2 tag as they lie on disk. The frames themselves are made by TagLib's
// frame factory, so that what it reads of a frame is what it would read in its own reading.

#include "tagframes.h"

#include "diskio.h"
#include "filelayout.h"
#include "frameforms.h"
#include "framenames.h"

#include <id3v2framefactory.h>
#include <id3v2synchdata.h>
#include <textidentificationframe.h>
#include <unknownframe.h>

#include <algorithm>

namespace TagLibC {

namespace {

using TagLib::ByteVector;

constexpr unsigned int kTagHeaderSize = 10;
constexpr char kUnsynchronisedFrame = 0x02;

bool isFrameIdentifier(const ByteVector &id, unsigned int version)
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

bool anyByteSet(const ByteVector &bytes, unsigned int from, unsigned int end)
{
    for (unsigned int i = from; i < end; ++i) {
        if (bytes[i] != '\0')
            return true;
    }
    return false;
}

// A frame header as it lies on disk.
struct RawHeader
{
    ByteVector id;
    // The size as v2.4 gives it (TagLib reads a plain number where a byte has its high bit set).
    unsigned int synchsafe = 0;
    // The size as v2.2 and v2.3 give it, and some writers of v2.4 tags.
    unsigned int plain = 0;
    char flags = 0; // the second byte of flags: how the frame's data is stored
};

RawHeader rawHeader(const ByteVector &header, unsigned int version)
{
    RawHeader raw;
    if (version < 3) {
        raw.id = header.mid(0, 3);
        raw.plain = raw.synchsafe = header.toUInt(3, 3, true);
        return raw;
    }
    raw.id = header.mid(0, 4);
    raw.plain = header.toUInt(4, true);
    raw.synchsafe = version == 3 ? raw.plain : TagLib::ID3v2::SynchData::toUInt(header.mid(4, 4));
    raw.flags = header[9];
    return raw;
}

// The data of a frame of at most that size is too short for the frame to be read.
unsigned int shortestData(const RawHeader &raw, unsigned int version)
{
    // As TagLib: the four bytes of a v2.4 data length indicator, or of a v2.3 compressed frame's
    // size.
    const char indicator = version == 4 ? 0x01 : version == 3 ? '\x80' : 0;
    return (raw.flags & indicator) ? 4 : 0;
}

bool grouped(const RawHeader &raw, unsigned int version)
{
    return version == 3 ? (raw.flags & 0x20) != 0 : version == 4 && (raw.flags & 0x40) != 0;
}

// TagLib reads the length an encrypted frame gives for its data where the encryption method stands
// (v2.4), or takes the length of the data before compression (v2.3), and then takes that much of
// the tag from the frame's data on, the frames behind it included: what it holds of the frame
// depends on them.
bool encrypted(const RawHeader &raw, unsigned int version)
{
    return version == 3 ? (raw.flags & 0x40) != 0 : version == 4 && (raw.flags & 0x04) != 0;
}

// The v2.2 frames TagLib reads under the v2.4 name of another frame, and the names they have.
const char *renamedV22Frame(const ByteVector &id)
{
    static const char *const names[][2] = {{"TRD", "TRDA"}, {"TOA", "TOPE"}, {"TXT", "TEXT"}};
    for (const auto &name : names) {
        if (id == name[0])
            return name[1];
    }
    return nullptr;
}

// Where a frame header of that size leaves the next one: at the end of the frames, at a frame's
// identifier or at padding to the end.
bool endsWell(const ByteVector &body, unsigned long long next, unsigned int end)
{
    if (next == end)
        return true;
    if (next > end)
        return false;
    const auto at = static_cast<unsigned int>(next);
    return isFrameIdentifier(body.mid(at, 4), 4) || !anyByteSet(body, at, end);
}

// The size of a v2.4 frame: as v2.4 gives it, unless only the plain number ends the frame well.
unsigned int v24Size(const ByteVector &body, unsigned int position, unsigned int end,
                     const RawHeader &raw)
{
    const unsigned long long data = position + 10ULL;
    if (raw.synchsafe == raw.plain || endsWell(body, data + raw.synchsafe, end) ||
        !endsWell(body, data + raw.plain, end))
        return raw.synchsafe;
    return raw.plain;
}

// The frame with the size of the bytes it holds, as its version gives sizes (v2.2 in three bytes
// behind a three-letter identifier).
ByteVector withSize(const ByteVector &frame, unsigned int version)
{
    const unsigned int size = frame.size() - frameHeaderSize(version);
    const ByteVector sizeBytes =
        version == 4 ? TagLib::ID3v2::SynchData::fromUInt(size) : ByteVector::fromUInt(size);
    // The size follows the identifier and is as long as it.
    const unsigned int idSize = version < 3 ? 3 : 4;
    ByteVector result = frame;
    for (unsigned int i = 0; i < idSize; ++i)
        result[idSize + i] = sizeBytes[4 - idSize + i];
    return result;
}

// A v2.4 frame with its size as v2.4 gives it and, where the whole tag was unsynchronised, its
// data freed of that.
ByteVector keptForm(const ByteVector &frame, bool tagUnsynchronised)
{
    ByteVector kept = frame;
    if (tagUnsynchronised) {
        kept = frame.mid(0, kTagHeaderSize) +
               TagLib::ID3v2::SynchData::decode(frame.mid(kTagHeaderSize));
        kept[9] = static_cast<char>(kept[9] & ~kUnsynchronisedFrame);
    }
    return withSize(kept, 4);
}

// The frame as TagLib's frame factory is given it: without its group byte, which TagLib would
// take for the first byte of the frame's data.
ByteVector readableForm(const ByteVector &frame, unsigned int version)
{
    if (version < 3 || frame.size() < kTagHeaderSize)
        return frame;
    const RawHeader raw = rawHeader(frame, version);
    if (!grouped(raw, version))
        return frame;
    // v2.3 puts a compressed frame's size and the encryption method before the group byte.
    unsigned int at = kTagHeaderSize;
    if (version == 3)
        at += ((raw.flags & 0x80) ? 4 : 0) + ((raw.flags & 0x40) ? 1 : 0);
    if (frame.size() <= at)
        return frame;
    ByteVector readable = frame.mid(0, at) + frame.mid(at + 1);
    readable[9] = static_cast<char>(raw.flags & ~(version == 3 ? 0x20 : 0x40));
    return withSize(readable, version);
}

// The length of an extended header at the start of a tag's body: v2.4 gives its whole size,
// v2.3 the size behind the size's own four bytes, 6, or 10 with the checksum its flag announces.
unsigned int extendedHeaderSize(const ByteVector &body, unsigned int version)
{
    if (body.size() < 6)
        return 0;
    if (version == 4)
        return TagLib::ID3v2::SynchData::toUInt(body.mid(0, 4));
    const unsigned int size = body.toUInt(0, true);
    if (size == 6 || size == 10)
        return 4 + size;
    return (body[4] & 0x80) ? 14 : 10;
}

// The bytes that hold the frames of a tag (from its header on): its body, freed of a v2.2 or v2.3
// tag's unsynchronisation; the frames from `begin`, behind the extended header, to its end. A
// v2.4 footer lies behind the body.
ByteVector frameArea(const ByteVector &tagBytes, const TagLib::ID3v2::Header &header,
                     unsigned int &begin)
{
    ByteVector body = tagBytes.mid(kTagHeaderSize, header.tagSize());
    if (header.majorVersion() <= 3 && header.unsynchronisation())
        body = TagLib::ID3v2::SynchData::decode(body);
    begin = 0;
    if (header.extendedHeader()) {
        const unsigned int size = extendedHeaderSize(body, header.majorVersion());
        // As TagLib: an extended header larger than the tag is no extended header.
        if (size <= body.size())
            begin = size;
    }
    return body;
}

// The bytes of a tag's body (behind its header) at `position`, at most `count` of them and none
// beyond the body's end; served from its first few kilobytes where they lie there.
class BodyReader
{
public:
    BodyReader(int fd, long long bodyOffset, unsigned int bodySize)
        : m_fd(fd)
        , m_bodyOffset(bodyOffset)
        , m_bodySize(bodySize)
        , m_head(bytesAt(fd, bodyOffset, std::min<size_t>(bodySize, kHeadSize)))
    {
    }

    bool ok() const { return m_head.size() == std::min<unsigned int>(m_bodySize, kHeadSize); }

    ByteVector at(unsigned long long position, unsigned int count) const
    {
        if (position >= m_bodySize)
            return {};
        const auto wanted =
            static_cast<unsigned int>(std::min<unsigned long long>(count, m_bodySize - position));
        if (position + wanted <= m_head.size())
            return m_head.mid(static_cast<unsigned int>(position), wanted);
        const long long offset = m_bodyOffset + static_cast<long long>(position);
        // Past the head, a frame's size is checked by looking at the next header, which is read
        // right after: one read serves both.
        if (m_windowAt > position || position + wanted > m_windowAt + m_window.size()) {
            const auto size = static_cast<unsigned int>(
                std::min<unsigned long long>(std::max(count, kWindowSize), m_bodySize - position));
            m_window = bytesAt(m_fd, offset, size);
            m_windowAt = position;
            // A file cut short may still hold the bytes asked for.
            if (m_window.size() < wanted) {
                m_window.clear();
                return bytesAt(m_fd, offset, wanted);
            }
        }
        return m_window.mid(static_cast<unsigned int>(position - m_windowAt), wanted);
    }

private:
    static constexpr unsigned int kHeadSize = 4096;
    static constexpr unsigned int kWindowSize = 64;
    int m_fd;
    long long m_bodyOffset;
    unsigned int m_bodySize;
    ByteVector m_head;
    mutable unsigned long long m_windowAt = 0;
    mutable ByteVector m_window;
};

// Chapter frames and tables of contents hold frames of their own, which TagLib reads with the
// tag's header: in a v2.4 tag unsynchronised as a whole it undoes the unsynchronisation of their
// data a second time, and misreads every 0xFF 0x00 in them.
bool holdsFrames(const ByteVector &id)
{
    return id == "CHAP" || id == "CTOC";
}

// True when TagLib reads the tag at `offset` whole, and the same frames as readDiskTag(), found
// from its frame headers alone; false also when that cannot be told without reading the whole
// tag. `headerBytes` are the tag's header, already read.
bool framesReadableByHeaders(int fd, long long offset, const ByteVector &headerBytes)
{
    const TagLib::ID3v2::Header header(headerBytes);
    const unsigned int version = header.majorVersion();
    // These change where the frames are: the whole tag is read for them.
    if (version < 2 || version > 4 || (version <= 3 && header.unsynchronisation()) ||
        header.extendedHeader() || header.footerPresent())
        return false;
    const unsigned int bodySize = header.tagSize();
    const BodyReader body(fd, offset + kTagHeaderSize, bodySize);
    if (!body.ok())
        return false;
    const unsigned int headerSize = frameHeaderSize(version);
    unsigned long long position = 0;
    while (position + headerSize < bodySize) {
        const ByteVector bytes = body.at(position, headerSize);
        if (bytes.size() != headerSize)
            return false;
        if (bytes[0] == '\0')
            return true;
        const RawHeader raw = rawHeader(bytes, version);
        if (grouped(raw, version) || encrypted(raw, version) ||
            (version == 2 && renamedV22Frame(raw.id)) ||
            (version == 4 && header.unsynchronisation() && holdsFrames(raw.id)))
            return false;
        // A v2.4 size read as v2.4 gives it, unless the next header shows the plain number.
        // Where neither the next header nor the end of the tag tells, the whole tag is read.
        if (raw.synchsafe != raw.plain) {
            const unsigned long long next = position + headerSize + raw.synchsafe;
            if (next != bodySize && !isFrameIdentifier(body.at(next, 4), version) &&
                position + headerSize + raw.plain <= bodySize)
                return false;
        }
        if (!isFrameIdentifier(raw.id, version) || raw.synchsafe <= shortestData(raw, version) ||
            raw.synchsafe > bodySize - position)
            return false;
        position += headerSize + raw.synchsafe;
    }
    return true;
}

std::string problemOf(const DiskTag &disk)
{
    if (disk.compressed)
        return "its ID3v2.2 tag is marked as compressed, which ID3v2.2 gives no way to read; "
               "saving would lose it";
    if (!disk.framesHidden)
        return {};
    const ByteVector before = disk.frames.empty()
                                  ? ByteVector()
                                  : disk.frames.back().bytes.mid(0, disk.version < 3 ? 3 : 4);
    return "its ID3v2 tag holds an empty or damaged frame " +
           damagedFramePlace(before, disk.frames.size()) +
           "; saving would lose the frames behind it";
}

// The text of a day or time frame of v2.2, which TagLib keeps as data it does not know.
TagLib::String datePartText(const TagLib::ID3v2::FrameList &frames)
{
    const auto *part = frames.size() == 1
                           ? dynamic_cast<const TagLib::ID3v2::UnknownFrame *>(frames.front())
                           : nullptr;
    const ByteVector data = part ? part->data() : ByteVector();
    if (data.size() < 5 || static_cast<unsigned char>(data[0]) > TagLib::String::UTF8)
        return {};
    return TagLib::String(data.mid(1), static_cast<TagLib::String::Type>(data[0]));
}

// TagLib reads the year of a v2.3 tag with the day and month of "TDAT" and the time of "TIME" as
// one date, but leaves those of v2.2, "TDA" and "TIM", apart: they join here the same way, so
// that a date reads whole in both versions.
void joinV22Date(TagLib::ID3v2::Tag &tag)
{
    const TagLib::ID3v2::FrameList &years = tag.frameList("TDRC");
    auto *year = tag.header()->majorVersion() == 2 && years.size() == 1
                     ? dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(years.front())
                     : nullptr;
    if (!year || year->fieldList().size() != 1 || year->fieldList().front().size() != 4)
        return;
    const TagLib::String day = datePartText(tag.frameList("TDA"));
    if (day.size() != 4)
        return;
    TagLib::String date = year->toString() + "-" + day.substr(2, 2) + "-" + day.substr(0, 2);
    const TagLib::String time = datePartText(tag.frameList("TIM"));
    if (time.size() == 4)
        date += "T" + time.substr(0, 2) + ":" + time.substr(2, 2);
    year->setText(date);
}

// Gives `tag` the frames of `disk` in place of those it holds.
void replaceFrames(TagLib::ID3v2::Tag &tag, const DiskTag &disk)
{
    // Not a copy of TagLib's list: that would share its ownership of the frames.
    const std::vector<TagLib::ID3v2::Frame *> frames(tag.frameList().begin(),
                                                     tag.frameList().end());
    for (TagLib::ID3v2::Frame *frame : frames)
        tag.removeFrame(frame, true);
    parseFrames(disk, tag);
}

} // namespace

unsigned int frameHeaderSize(unsigned int version)
{
    return version < 3 ? 6 : 10;
}

std::optional<DiskTag> readDiskTag(const ByteVector &tagBytes)
{
    if (tagBytes.size() < kTagHeaderSize ||
        !tagBytes.startsWith(TagLib::ID3v2::Header::fileIdentifier()))
        return std::nullopt;
    const TagLib::ID3v2::Header header(tagBytes.mid(0, kTagHeaderSize));
    DiskTag disk;
    disk.version = header.majorVersion();
    if (disk.version < 2 || disk.version > 4)
        return std::nullopt;
    disk.compressed = disk.version == 2 && (tagBytes[5] & 0x40);
    if (disk.compressed)
        return disk;
    const bool unsynchronised = disk.version == 4 && header.unsynchronisation();
    unsigned int position = 0;
    const ByteVector body = frameArea(tagBytes, header, position);
    const unsigned int end = body.size();
    const unsigned int headerSize = frameHeaderSize(disk.version);
    // As TagLib: up to the padding, and no frame without a byte of data.
    while (position + headerSize < end && body[position] != '\0') {
        const RawHeader raw = rawHeader(body.mid(position, headerSize), disk.version);
        const unsigned int size =
            disk.version == 4 ? v24Size(body, position, end, raw) : raw.synchsafe;
        if (!isFrameIdentifier(raw.id, disk.version) || size <= shortestData(raw, disk.version) ||
            size > end - position) {
            disk.stopped = true;
            disk.framesHidden = anyByteSet(body, position + headerSize, end);
            break;
        }
        const ByteVector bytes = body.mid(position, headerSize + size);
        ByteVector kept = bytes;
        if (disk.version == 4)
            kept = keptForm(bytes, unsynchronised);
        else if (bytes.size() < headerSize + size)
            kept = withSize(bytes, disk.version);
        disk.frames.push_back({bytes, kept});
        position += headerSize + size;
    }
    disk.framesEnd = kTagHeaderSize + position;
    return disk;
}

std::vector<TagLib::ID3v2::Frame *> parseFrames(const DiskTag &disk, TagLib::ID3v2::Tag &tag)
{
    // The frames come freed of the tag's unsynchronisation: a header of the version alone.
    TagLib::ID3v2::Header header;
    header.setMajorVersion(disk.version);
    tag.header()->setMajorVersion(disk.version);
    const TagLib::ID3v2::FrameFactory *factory = TagLib::ID3v2::FrameFactory::instance();
    std::vector<TagLib::ID3v2::Frame *> frames;
    for (const DiskFrame &diskFrame : disk.frames) {
        TagLib::ID3v2::Frame *frame =
            factory->createFrame(readableForm(diskFrame.kept, disk.version), &header);
        if (!frame)
            break;
        if (frame->size() == 0) {
            delete frame;
            break;
        }
        if (const char *name =
                disk.version == 2 ? renamedV22Frame(diskFrame.bytes.mid(0, 3)) : nullptr)
            FrameHeader::of(*frame)->setFrameID(ByteVector(name, 4));
        tag.addFrame(frame);
        frames.push_back(frame);
    }
    // As TagLib does: a v2.3 date is year, day and time in three frames, read as one.
    factory->rebuildAggregateFrames(&tag);
    joinV22Date(tag);
    return frames;
}

std::string readTagAsOnDisk(int fd, TagLib::MPEG::File &file)
{
    if (TagLib::ID3v2::Tag *tag = file.ID3v2Tag())
        joinV22Date(*tag);
    const long long offset = fd < 0 ? -1 : id3v2Offset(fd, file);
    if (offset < 0)
        return {};
    const ByteVector headerBytes = bytesAt(fd, offset, kTagHeaderSize);
    const long long size = tagSizeOf(headerBytes);
    // Every file is checked as it loads: most need only their frame headers, not their covers.
    if (size <= 0 || framesReadableByHeaders(fd, offset, headerBytes))
        return {};
    const std::optional<DiskTag> disk = readDiskTag(bytesAt(fd, offset, static_cast<size_t>(size)));
    if (!disk)
        return {};
    TagLib::ID3v2::Tag *tag = file.ID3v2Tag();
    if (tag && !disk->compressed)
        replaceFrames(*tag, *disk);
    return problemOf(*disk);
}

std::string unreadFramesProblem(const ByteVector &tagBytes)
{
    const std::optional<DiskTag> disk = readDiskTag(tagBytes);
    return disk ? problemOf(*disk) : std::string();
}

long long framesEndOf(const ByteVector &tagBytes)
{
    if (tagBytes.size() < kTagHeaderSize)
        return 0;
    const std::optional<DiskTag> disk = readDiskTag(tagBytes);
    // A frame TagLib would not read again: only the whole tag is sure to hold it.
    if (!disk || disk->stopped)
        return tagBytes.size();
    return disk->framesEnd;
}

} // namespace TagLibC

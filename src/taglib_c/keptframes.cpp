// An ID3v2 tag written back in its own version, with its unchanged frames as they were: the frames
// of the tag on disk are parsed one by one as TagLib parses them, so that each keeps its bytes,
// and compared with the frames of the tag in memory.

#include "keptframes.h"

#include "filelayout.h"

#include <id3v2framefactory.h>
#include <id3v2header.h>
#include <id3v2synchdata.h>
#include <textidentificationframe.h>

#include <cstring>
#include <vector>

namespace TagLibC {

namespace {

using TagLib::ByteVector;
using TagLib::ID3v2::Frame;

constexpr unsigned int kTagHeaderSize = 10;
constexpr unsigned int kMinPadding = 1024;
constexpr unsigned int kLargestV22Frame = (1u << 24) - 1;
constexpr char kUnsynchronisedFlag = '\x80';

// A frame of the tag on disk: its bytes and what TagLib makes of them.
struct OriginalFrame
{
    ByteVector bytes;
    Frame *frame = nullptr; // owned by OriginalTag::parsed
    bool kept = false;
};

struct OriginalTag
{
    TagLib::ID3v2::Header header;
    TagLib::ID3v2::Tag parsed;
    std::vector<OriginalFrame> frames;
};

// The frames as TagLib's own reading finds them: the same steps, the same stops.
bool parseOriginal(const ByteVector &original, OriginalTag &tag)
{
    if (original.size() < kTagHeaderSize ||
        !original.startsWith(TagLib::ID3v2::Header::fileIdentifier()))
        return false;
    tag.header.setData(original.mid(0, kTagHeaderSize));
    const unsigned int version = tag.header.majorVersion();
    // A compressed v2.2 tag is nothing TagLib reads.
    if (version < 2 || version > 4 || (version == 2 && (original[5] & 0x40)))
        return false;
    unsigned int begin = 0;
    unsigned int end = 0;
    const ByteVector data = frameArea(original, tag.header, begin, end);
    long long position = begin;
    const long long length = end;
    tag.parsed.header()->setMajorVersion(version);
    const TagLib::ID3v2::FrameFactory *factory = TagLib::ID3v2::FrameFactory::instance();
    while (position < length - frameHeaderSize(version) && data.at(position) != 0) {
        Frame *frame =
            factory->createFrame(data.mid(static_cast<unsigned int>(position)), &tag.header);
        if (!frame)
            break;
        if (frame->size() == 0) {
            delete frame;
            break;
        }
        const unsigned int size = frameHeaderSize(version) + frame->size();
        tag.parsed.addFrame(frame);
        tag.frames.push_back({data.mid(static_cast<unsigned int>(position), size), frame});
        position += size;
    }
    // As TagLib does: a v2.3 date is year, day and time in three frames, read as one.
    factory->rebuildAggregateFrames(&tag.parsed);
    return true;
}

// TagLib leaves a frame's header (its version, its flags) to the frame and its tag; the version
// decides how the frame renders.
struct FrameHeader : Frame
{
    using Header = Frame::Header;
    static Header *of(const Frame &frame) { return (frame.*&FrameHeader::header)(); }
};

// The frame as it would be written in that version; the frame itself is left as it was.
ByteVector renderedAs(const Frame &frame, unsigned int version)
{
    FrameHeader::Header *header = FrameHeader::of(frame);
    const unsigned int own = header->version();
    header->setVersion(version);
    const ByteVector bytes = frame.render();
    header->setVersion(own);
    return bytes;
}

// What a frame holds, in one form whatever version it was read in: two frames of one kind hold
// the same when these are equal.
ByteVector contentOf(const Frame &frame)
{
    return renderedAs(frame, 4);
}

bool isDateId(const ByteVector &id)
{
    return id == "TDRC";
}

// The day and time frames that stand beside the year in v2.2 and v2.3.
bool isDatePartId(const ByteVector &id)
{
    return id == "TDAT" || id == "TIME" || id == "TDA" || id == "TIM";
}

// Frames that v2.3 does not have.
bool onlyInV24(const ByteVector &id)
{
    static const char *const ids[] = {"ASPI", "EQU2", "RVA2", "SEEK", "SIGN", "TDEN",
                                      "TDOR", "TDRL", "TDTG", "TIPL", "TMCL", "TMOO",
                                      "TPRO", "TSOA", "TSOP", "TSOT", "TSST"};
    for (const char *known : ids) {
        if (id == known)
            return true;
    }
    return false;
}

// The v2.2 name of the frames the program writes; null for others.
const char *v22Id(const ByteVector &id)
{
    static const char *const names[][2] = {
        {"TIT2", "TT2"}, {"TIT3", "TT3"}, {"TPE1", "TP1"}, {"TPE2", "TP2"}, {"TPE3", "TP3"},
        {"TALB", "TAL"}, {"TCON", "TCO"}, {"TRCK", "TRK"}, {"TCOM", "TCM"}, {"TPUB", "TPB"},
        {"TMED", "TMT"}, {"TCOP", "TCR"}, {"COMM", "COM"}, {"APIC", "PIC"}};
    for (const auto &name : names) {
        if (id == name[0])
            return name[1];
    }
    return nullptr;
}

// A v2.2 picture names its image format in three letters where later versions have a MIME type.
ByteVector v22PictureBody(const ByteVector &body)
{
    const int end = body.find('\0', 1);
    if (end < 0)
        return {};
    const TagLib::String mime =
        TagLib::String(body.mid(1, static_cast<unsigned int>(end) - 1), TagLib::String::Latin1)
            .upper();
    const int slash = mime.find("/");
    TagLib::String format =
        mime == "IMAGE/JPEG" ? TagLib::String("JPG") : mime.substr(slash < 0 ? 0 : slash + 1, 3);
    while (format.size() < 3)
        format += " ";
    return body.mid(0, 1) + format.data(TagLib::String::Latin1) +
           body.mid(static_cast<unsigned int>(end) + 1);
}

// A frame rendered for v2.3, in the form of v2.2: three letters and three bytes of size.
std::optional<ByteVector> asV22(const ByteVector &v23Frame, const char *id)
{
    ByteVector body = v23Frame.mid(10);
    if (std::strcmp(id, "PIC") == 0)
        body = v22PictureBody(body);
    if (body.isEmpty() || body.size() > kLargestV22Frame)
        return std::nullopt;
    const ByteVector size = ByteVector::fromUInt(body.size());
    return ByteVector(id, 3) + size.mid(1) + body;
}

std::optional<ByteVector> textFrameIn(const char *v23Id, const char *v22Name,
                                      const TagLib::String &text, unsigned int version)
{
    TagLib::ID3v2::TextIdentificationFrame frame(ByteVector(v23Id, 4), TagLib::String::Latin1);
    frame.setText(text);
    const ByteVector v23 = renderedAs(frame, 3);
    return version == 3 ? std::optional<ByteVector>(v23) : asV22(v23, v22Name);
}

// A v2.4 date ("2019-05-03T10:30") as v2.2 and v2.3 keep it: year, day and month, time.
std::optional<ByteVector> dateIn(const Frame &frame, unsigned int version)
{
    const TagLib::String date = frame.toString();
    bool isYear = date.size() >= 4;
    for (unsigned int i = 0; isYear && i < 4; ++i)
        isYear = date[i] >= '0' && date[i] <= '9';
    // Another text has no place in the year frame of v2.2 and v2.3.
    if (!isYear)
        return std::nullopt;
    std::optional<ByteVector> frames = textFrameIn("TYER", "TYE", date.substr(0, 4), version);
    if (frames && date.size() >= 10 && date[4] == '-' && date[7] == '-') {
        const auto day = textFrameIn("TDAT", "TDA", date.substr(8, 2) + date.substr(5, 2), version);
        frames = day ? std::optional<ByteVector>(*frames + *day) : std::nullopt;
        if (frames && date.size() >= 16 && date[10] == 'T' && date[13] == ':') {
            const auto time =
                textFrameIn("TIME", "TIM", date.substr(11, 2) + date.substr(14, 2), version);
            frames = time ? std::optional<ByteVector>(*frames + *time) : std::nullopt;
        }
    }
    return frames;
}

// A changed or new frame in the tag's version; none when that version has no place for it.
std::optional<ByteVector> changedFrameIn(const Frame &frame, unsigned int version)
{
    const ByteVector id = frame.frameID();
    if (version == 4)
        return renderedAs(frame, 4);
    if (isDateId(id))
        return dateIn(frame, version);
    if (version == 3)
        return onlyInV24(id) ? std::nullopt : std::optional<ByteVector>(renderedAs(frame, 3));
    const char *name = v22Id(id);
    return name ? asV22(renderedAs(frame, 3), name) : std::nullopt;
}

// Frames TagLib reads but never writes: of a kind v2.4 dropped, or a v2.2 one it does not know.
bool neverWritten(const Frame &frame)
{
    return FrameHeader::of(frame)->tagAlterPreservation() || frame.frameID().size() != 4;
}

class Splice
{
public:
    Splice(OriginalTag &original, const TagLib::ID3v2::FrameList &current)
        : m_original(original)
        , m_current(current.begin(), current.end())
        , m_matched(current.size(), false)
        , m_contents(current.size())
        , m_version(original.header.majorVersion())
    {
        for (OriginalFrame &frame : m_original.frames)
            frame.kept = match(*frame.frame);
    }

    bool unchanged() const
    {
        for (const OriginalFrame &frame : m_original.frames) {
            if (!frame.kept)
                return false;
        }
        for (size_t i = 0; i < m_current.size(); ++i) {
            if (!m_matched[i] && !neverWritten(*m_current[i]))
                return false;
        }
        return true;
    }

    // The frames in their order: kept ones as they were, changed ones at the place of the
    // first frame of their kind, new ones at the end.
    std::optional<ByteVector> frames()
    {
        const bool dateChanged = m_version < 4 && changedKind("TDRC");
        ByteVector frames;
        for (const OriginalFrame &frame : m_original.frames) {
            if (frame.kept && !(dateChanged && isDatePartId(frame.frame->frameID()))) {
                frames.append(frame.bytes);
            } else if (!appendChanged(frame.frame->frameID(), frames)) {
                return std::nullopt;
            }
        }
        for (size_t i = 0; i < m_current.size(); ++i) {
            if (!m_matched[i] && !appendChanged(m_current[i]->frameID(), frames))
                return std::nullopt;
        }
        return frames;
    }

private:
    bool match(const Frame &original)
    {
        std::optional<ByteVector> content;
        for (size_t i = 0; i < m_current.size(); ++i) {
            if (m_matched[i] || m_current[i]->frameID() != original.frameID())
                continue;
            if (!content)
                content = contentOf(original);
            if (!m_contents[i])
                m_contents[i] = contentOf(*m_current[i]);
            if (*content == *m_contents[i]) {
                m_matched[i] = true;
                return true;
            }
        }
        return false;
    }

    bool changedKind(const char *id) const
    {
        for (const OriginalFrame &frame : m_original.frames) {
            if (!frame.kept && frame.frame->frameID() == id)
                return true;
        }
        for (size_t i = 0; i < m_current.size(); ++i) {
            if (!m_matched[i] && m_current[i]->frameID() == id)
                return true;
        }
        return false;
    }

    // Appends the frames of that kind not written yet; false when one has no form here.
    bool appendChanged(const ByteVector &id, ByteVector &frames)
    {
        for (size_t i = 0; i < m_current.size(); ++i) {
            if (m_matched[i] || m_current[i]->frameID() != id)
                continue;
            m_matched[i] = true;
            if (neverWritten(*m_current[i]))
                continue;
            const std::optional<ByteVector> bytes = changedFrameIn(*m_current[i], m_version);
            if (!bytes)
                return false;
            frames.append(*bytes);
        }
        return true;
    }

    OriginalTag &m_original;
    std::vector<Frame *> m_current;
    std::vector<bool> m_matched;
    // Rendered when first compared: pictures are large.
    std::vector<std::optional<ByteVector>> m_contents;
    unsigned int m_version;
};

// A tag of that version around the frames, as large as `room` when they fit in it. One too large
// for the sizes of ID3v2 is refused where every tag is saved.
ByteVector tagAround(unsigned int version, const ByteVector &frames, unsigned int room)
{
    const unsigned int body = frames.size() <= room ? room : frames.size() + kMinPadding;
    ByteVector tag = TagLib::ID3v2::Header::fileIdentifier();
    tag.append(static_cast<char>(version));
    tag.append(ByteVector(2, '\0'));
    tag.append(TagLib::ID3v2::SynchData::fromUInt(body));
    tag.append(frames);
    tag.resize(kTagHeaderSize + body, '\0');
    return tag;
}

} // namespace

std::optional<ByteVector> keptFramesTag(const ByteVector &original, const TagLib::ID3v2::Tag &tag,
                                        unsigned int &framesEnd)
{
    OriginalTag parsed;
    if (!parseOriginal(original, parsed))
        return std::nullopt;
    Splice splice(parsed, tag.frameList());
    // A footer is not kept: a tag written in place gets a size that leaves no room for it.
    if (splice.unchanged() && !parsed.header.footerPresent()) {
        framesEnd = original.size();
        return original;
    }
    // Frames of a v2.4 tag that says all are unsynchronised would be read wrongly beside new ones.
    const unsigned int version = parsed.header.majorVersion();
    if (version == 4 && (original[5] & kUnsynchronisedFlag))
        return std::nullopt;
    const std::optional<ByteVector> frames = splice.frames();
    if (!frames)
        return std::nullopt;
    framesEnd = kTagHeaderSize + frames->size();
    return tagAround(version, *frames, original.size() - kTagHeaderSize);
}

} // namespace TagLibC

// An ID3v2 tag written back in its own version, with its unchanged frames as they were: the frames
// of the tag on disk are parsed one by one as TagLib parses them, so that each keeps its bytes,
// and compared with the frames of the tag in memory.

#include "keptframes.h"

#include "frameforms.h"
#include "tagframes.h"

#include <id3v2framefactory.h>
#include <id3v2header.h>
#include <id3v2synchdata.h>

#include <vector>

namespace TagLibC {

namespace {

using TagLib::ByteVector;
using TagLib::ID3v2::Frame;

constexpr unsigned int kTagHeaderSize = 10;
constexpr unsigned int kMinPadding = 1024;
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

// What a frame holds, in one form whatever version it was read in: two frames of one kind hold
// the same when these are equal.
ByteVector contentOf(const Frame &frame)
{
    return renderedAs(frame, 4);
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
    // first frame of their kind, new ones at the end. None, with the reason in `problem`, when
    // one has no form in the tag's version.
    std::optional<ByteVector> frames(std::string &problem)
    {
        const bool dateChanged = m_version < 4 && changedKind("TDRC");
        const unsigned int idSize = m_version < 3 ? 3 : 4;
        ByteVector frames;
        for (const OriginalFrame &frame : m_original.frames) {
            if (frame.kept && !(dateChanged && isDatePartId(frame.frame->frameID()))) {
                frames.append(frame.bytes);
            } else if (!appendChanged(frame.frame->frameID(), frame.bytes.mid(0, idSize), frames,
                                      problem)) {
                return std::nullopt;
            }
        }
        for (size_t i = 0; i < m_current.size(); ++i) {
            if (!m_matched[i] && !appendChanged(m_current[i]->frameID(), {}, frames, problem))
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

    // Appends the frames of that kind not written yet, in the place of a frame named `diskId` on
    // disk; false, with the reason in `problem`, when one has no form here.
    bool appendChanged(const ByteVector &id, const ByteVector &diskId, ByteVector &frames,
                       std::string &problem)
    {
        for (size_t i = 0; i < m_current.size(); ++i) {
            if (m_matched[i] || m_current[i]->frameID() != id)
                continue;
            m_matched[i] = true;
            if (neverWritten(*m_current[i]))
                continue;
            const std::optional<ByteVector> bytes =
                changedFrameIn(*m_current[i], m_version, diskId);
            if (!bytes) {
                problem = "its ID3v2." + std::to_string(m_version) + " tag has no form for '" +
                          std::string(id.data(), id.size()) + "' as it was set";
                return false;
            }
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
                                        unsigned int &framesEnd, std::string &problem)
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
    const std::optional<ByteVector> frames = splice.frames(problem);
    if (!frames)
        return std::nullopt;
    framesEnd = kTagHeaderSize + frames->size();
    return tagAround(version, *frames, original.size() - kTagHeaderSize);
}

} // namespace TagLibC

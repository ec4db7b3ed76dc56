// An ID3v2 tag written back in its own version, with its unchanged frames as they were: the frames
// of the tag on disk are read one by one as the binding reads them, so that each keeps its bytes,
// and paired with the frames of the tag in memory.

#include "keptframes.h"

#include "frameforms.h"
#include "tagframes.h"

#include <id3v2header.h>
#include <id3v2synchdata.h>

#include <vector>

namespace TagLibC {

namespace {

using TagLib::ByteVector;
using TagLib::ID3v2::Frame;

constexpr unsigned int kTagHeaderSize = 10;
constexpr unsigned int kMinPadding = 1024;
constexpr char kExperimentalFlag = 0x20;

// A frame of the tag on disk, and what took its place in the tag in memory.
struct OriginalFrame
{
    // Its bytes in a tag written anew (DiskFrame::kept).
    ByteVector kept;
    // Its name on disk, which TagLib may hold under another.
    ByteVector diskId;
    // What TagLib makes of it, owned by OriginalTag::parsed; none for a frame behind one TagLib
    // cannot make, which nothing can have changed.
    Frame *frame = nullptr;
    // The frame in memory in its place, unchanged when `same`; none when it was removed.
    const Frame *current = nullptr;
    bool same = false;
};

struct OriginalTag
{
    unsigned int version = 0;
    char flags = 0;
    TagLib::ID3v2::Tag parsed;
    std::vector<OriginalFrame> frames;
};

bool parseOriginal(const ByteVector &original, OriginalTag &tag)
{
    const std::optional<DiskTag> disk = readDiskTag(original);
    if (!disk)
        return false;
    tag.version = disk->version;
    tag.flags = original[5];
    const std::vector<Frame *> parsed = parseFrames(*disk, tag.parsed);
    for (size_t i = 0; i < disk->frames.size(); ++i) {
        const DiskFrame &frame = disk->frames[i];
        tag.frames.push_back({frame.kept, frame.bytes.mid(0, tag.version < 3 ? 3 : 4),
                              i < parsed.size() ? parsed[i] : nullptr});
        if (!tag.frames.back().frame)
            tag.frames.back().same = true;
    }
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
        , m_version(original.version)
    {
        for (OriginalFrame &frame : m_original.frames) {
            if (frame.frame)
                frame.same = match(*frame.frame);
        }
    }

    bool unchanged() const
    {
        for (const OriginalFrame &frame : m_original.frames) {
            if (!frame.same)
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
        ByteVector frames;
        for (const OriginalFrame &frame : m_original.frames) {
            if (frame.same) {
                if (!(dateChanged && frame.frame && isDatePartId(frame.frame->frameID())))
                    frames.append(frame.kept);
            } else if (!appendChanged(frame.frame->frameID(), frame.diskId, frames, problem)) {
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
            if (!frame.same && frame.frame->frameID() == id)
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
// for the sizes of ID3v2 is refused where every tag is saved. Of the old header's flags only
// "experimental" still holds: the frames are not unsynchronised, and neither an extended header
// nor a footer is written.
ByteVector tagAround(const OriginalTag &original, const ByteVector &frames, unsigned int room)
{
    const unsigned int body = frames.size() <= room ? room : frames.size() + kMinPadding;
    ByteVector tag = TagLib::ID3v2::Header::fileIdentifier();
    tag.append(static_cast<char>(original.version));
    tag.append('\0');
    tag.append(original.version > 2 ? static_cast<char>(original.flags & kExperimentalFlag) : '\0');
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
    if (splice.unchanged()) {
        framesEnd = original.size();
        return original;
    }
    framesEnd = 0;
    if (tag.isEmpty())
        return ByteVector();
    const std::optional<ByteVector> frames = splice.frames(problem);
    if (!frames)
        return std::nullopt;
    framesEnd = kTagHeaderSize + frames->size();
    return tagAround(parsed, *frames, original.size() - kTagHeaderSize);
}

} // namespace TagLibC

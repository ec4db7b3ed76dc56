// An ID3v2 tag written back in its own version, with its unchanged frames as they were: the frames
// of the tag on disk are read one by one as the binding reads them, so that each keeps its bytes,
// and paired with the frames of the tag in memory.

#include "keptframes.h"

#include "frameforms.h"
#include "framenames.h"
#include "tagframes.h"

#include <commentsframe.h>
#include <id3v2framefactory.h>
#include <id3v2header.h>
#include <id3v2synchdata.h>
#include <unknownframe.h>

#include <map>
#include <memory>
#include <vector>

namespace TagLibC {

namespace {

using TagLib::ByteVector;
using TagLib::ID3v2::Frame;

constexpr unsigned int kTagHeaderSize = 10;
constexpr unsigned int kMinPadding = 1024;
constexpr char kExperimentalFlag = 0x20;
// The frames of one kind between unchanged ones are compared each with each up to this many
// comparisons: a bound for the time and memory that takes.
constexpr size_t kMostComparisons = 1 << 22;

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
    size_t currentIndex = 0;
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
    if (!disk || disk->compressed)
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

// The field TagLib takes a frame for where it reads the first frame of a field: the comment (in a
// comment frame in which it reads no description) or the year. Empty for others.
ByteVector fieldOf(const Frame *frame)
{
    if (const auto *comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame *>(frame))
        return comment->description().isEmpty() ? ByteVector("COMM") : ByteVector();
    return frame && frame->frameID() == "TDRC" ? ByteVector("TDRC") : ByteVector();
}

// The field TagLib's own reading takes a frame on disk for, where the binding reads it otherwise:
// a described comment in which TagLib reads no description (one without text, a grouped one), a
// v2.2 frame of recording dates, which it reads as the year.
ByteVector misreadField(const OriginalFrame &original, unsigned int version)
{
    const bool dates = version == 2 && original.diskId == "TRD";
    if (!original.frame || (original.frame->frameID() != "COMM" && !dates))
        return {};
    TagLib::ID3v2::Header header;
    header.setMajorVersion(version);
    const std::unique_ptr<Frame> own(
        TagLib::ID3v2::FrameFactory::instance()->createFrame(original.kept, &header));
    return fieldOf(own.get());
}

class Splice
{
public:
    Splice(OriginalTag &original, const TagLib::ID3v2::FrameList &current)
        : m_original(original)
        , m_current(current.begin(), current.end())
        , m_paired(current.size(), false)
        , m_written(current.size(), false)
        , m_contents(current.size())
    {
        std::map<ByteVector, Kind> kinds;
        for (size_t i = 0; i < m_original.frames.size(); ++i) {
            if (const Frame *frame = m_original.frames[i].frame)
                kinds[frame->frameID()].originals.push_back(i);
        }
        for (size_t i = 0; i < m_current.size(); ++i)
            kinds[m_current[i]->frameID()].currents.push_back(i);
        for (const auto &kind : kinds) {
            pair(kind.second);
            m_currentsOfKind[kind.first] = kind.second.currents;
        }
        // Nothing changes a frame TagLib cannot read: one that the tag on disk does not hold was
        // left out of the tag written before (the day of a date that changed since).
        for (size_t i = 0; i < m_current.size(); ++i) {
            if (dynamic_cast<const TagLib::ID3v2::UnknownFrame *>(m_current[i])) {
                m_written[i] = m_written[i] || !m_paired[i];
                m_paired[i] = true;
            }
        }
    }

    bool unchanged() const
    {
        for (const OriginalFrame &frame : m_original.frames) {
            if (!frame.same)
                return false;
        }
        for (const bool paired : m_paired) {
            if (!paired)
                return false;
        }
        return true;
    }

    // The frames in their order: unchanged ones as they were, changed ones in the place of the
    // frame they replace, others in the place of the first removed frame of their kind, or at the
    // end; but a changed or new comment or year before the first unchanged frame that TagLib's
    // reading takes for it, so that readers built on TagLib find it. None, with the reason in
    // `problem`, when one has no form in the tag's version.
    std::optional<ByteVector> frames(std::string &problem)
    {
        const bool dateRewritten = m_original.version < 4 && changedKind("TDRC");
        std::vector<size_t> fieldFrames;
        for (size_t i = 0; i < m_current.size(); ++i) {
            if (!m_written[i] && !fieldOf(m_current[i]).isEmpty())
                fieldFrames.push_back(i);
        }
        ByteVector frames;
        for (const OriginalFrame &frame : m_original.frames) {
            if (frame.same) {
                if (!fieldFrames.empty() && !appendFieldBefore(frame, fieldFrames, frames, problem))
                    return std::nullopt;
                // The day and time of a new date are in its own frames.
                if (!(dateRewritten && frame.frame && isDatePartId(frame.frame->frameID())))
                    frames.append(frame.kept);
            } else if (frame.current) {
                if (!m_written[frame.currentIndex] &&
                    !write(frame.currentIndex, frame.diskId, frames, problem))
                    return std::nullopt;
            } else {
                const ByteVector id = frame.frame->frameID();
                if (!appendNew(&id, frame.diskId, frames, problem))
                    return std::nullopt;
            }
        }
        if (!appendNew(nullptr, {}, frames, problem))
            return std::nullopt;
        return frames;
    }

private:
    // The frames of one kind on disk and in memory, each in its order.
    struct Kind
    {
        std::vector<size_t> originals;
        std::vector<size_t> currents;
    };

    const ByteVector &currentContent(size_t i)
    {
        if (!m_contents[i])
            m_contents[i] = contentOf(*m_current[i]);
        return *m_contents[i];
    }

    // TagLib changes a frame where it is and adds new ones at the end: as many frames as can be
    // stay unchanged (the longest common run of the two), and between them the others replace
    // each other in their order.
    void pair(const Kind &kind)
    {
        const size_t count = kind.originals.size();
        const size_t currents = kind.currents.size();
        std::vector<ByteVector> originalContents(count);
        for (size_t i = 0; i < count; ++i)
            originalContents[i] = contentOf(*m_original.frames[kind.originals[i]].frame);
        const auto same = [&](size_t i, size_t j) {
            return originalContents[i] == currentContent(kind.currents[j]);
        };
        // Unchanged frames at both ends are part of the longest run; the rest is compared.
        size_t head = 0;
        while (head < count && head < currents && same(head, head)) {
            link(kind.originals[head], kind.currents[head], true);
            ++head;
        }
        size_t tail = 0;
        while (head + tail < count && head + tail < currents &&
               same(count - 1 - tail, currents - 1 - tail)) {
            link(kind.originals[count - 1 - tail], kind.currents[currents - 1 - tail], true);
            ++tail;
        }
        const size_t rows = count - head - tail;
        const size_t columns = currents - head - tail;
        // common[i][j]: the longest common run of the middle's originals from i and its currents
        // from j. For a great many frames of one kind changed in the middle, too many to compare
        // each with each, an original the next current does not hold counts as removed.
        const bool compared = rows * columns <= kMostComparisons;
        std::vector<unsigned int> table(compared ? (rows + 1) * (columns + 1) : 0, 0);
        const auto common = [&](size_t i, size_t j) -> unsigned int & {
            return table[i * (columns + 1) + j];
        };
        for (size_t i = compared ? rows : 0; i-- > 0;) {
            for (size_t j = columns; j-- > 0;) {
                common(i, j) = same(head + i, head + j)
                                   ? common(i + 1, j + 1) + 1
                                   : std::max(common(i + 1, j), common(i, j + 1));
            }
        }
        std::vector<size_t> removed;
        std::vector<size_t> added;
        size_t i = 0;
        size_t j = 0;
        while (i < rows || j < columns) {
            if (i < rows && j < columns && same(head + i, head + j)) {
                pairGap(kind, removed, added);
                link(kind.originals[head + i++], kind.currents[head + j++], true);
            } else if (i < rows &&
                       (j == columns || !compared || common(i + 1, j) >= common(i, j + 1))) {
                // An original is passed over first: the first of two equal frames is the one
                // that changed.
                removed.push_back(head + i++);
            } else {
                added.push_back(head + j++);
            }
        }
        // Behind the last unchanged frame, changed frames and new ones cannot be told apart:
        // they take the place of the first removed frame (frames()). Before one, they pair.
        if (tail > 0)
            pairGap(kind, removed, added);
    }

    // Before an unchanged frame, the changed ones replace the removed ones in their order.
    void pairGap(const Kind &kind, std::vector<size_t> &removed, std::vector<size_t> &added)
    {
        for (size_t k = 0; k < removed.size() && k < added.size(); ++k)
            link(kind.originals[removed[k]], kind.currents[added[k]], false);
        removed.clear();
        added.clear();
    }

    void link(size_t original, size_t current, bool same)
    {
        m_original.frames[original].current = m_current[current];
        m_original.frames[original].currentIndex = current;
        m_original.frames[original].same = same;
        m_paired[current] = true;
        m_written[current] = same;
    }

    // Of the changed and new frames of a field (`fieldFrames`), those of the field that TagLib's
    // reading takes the unchanged `original` for, not written yet: they go first.
    bool appendFieldBefore(const OriginalFrame &original, const std::vector<size_t> &fieldFrames,
                           ByteVector &frames, std::string &problem)
    {
        const ByteVector field = misreadField(original, m_original.version);
        if (field.isEmpty())
            return true;
        for (const size_t i : fieldFrames) {
            if (m_written[i] || fieldOf(m_current[i]) != field)
                continue;
            // A changed frame keeps the name its frame had on disk.
            ByteVector diskId;
            for (const OriginalFrame &frame : m_original.frames) {
                if (!frame.same && frame.current == m_current[i])
                    diskId = frame.diskId;
            }
            if (!write(i, diskId, frames, problem))
                return false;
        }
        return true;
    }

    bool write(size_t current, const ByteVector &diskId, ByteVector &frames, std::string &problem)
    {
        m_paired[current] = true;
        m_written[current] = true;
        return append(*m_current[current], diskId, frames, problem);
    }

    bool changedKind(const char *id) const
    {
        for (const OriginalFrame &frame : m_original.frames) {
            if (!frame.same && frame.frame->frameID() == id)
                return true;
        }
        for (size_t i = 0; i < m_current.size(); ++i) {
            if (!m_paired[i] && m_current[i]->frameID() == id)
                return true;
        }
        return false;
    }

    bool append(const Frame &frame, const ByteVector &diskId, ByteVector &frames,
                std::string &problem) const
    {
        const std::optional<ByteVector> bytes = changedFrameIn(frame, m_original.version, diskId);
        if (!bytes) {
            problem = noFormProblem(frame, m_original.version);
            return false;
        }
        frames.append(*bytes);
        return true;
    }

    // Appends the new frames of that kind not written yet, of every kind for none; in the place of
    // a removed frame they take its name on disk, `diskId`.
    bool appendNew(const ByteVector *id, const ByteVector &diskId, ByteVector &frames,
                   std::string &problem)
    {
        if (!id) {
            for (size_t i = 0; i < m_current.size(); ++i) {
                if (!m_paired[i] && !write(i, diskId, frames, problem))
                    return false;
            }
            return true;
        }
        // Once they are written, a further removed frame of their kind finds none: a tag of
        // thousands of removed frames of one kind is not gone through for each of them.
        std::vector<size_t> &currents = m_currentsOfKind[*id];
        for (const size_t i : currents) {
            if (!m_paired[i] && !write(i, diskId, frames, problem))
                return false;
        }
        currents.clear();
        return true;
    }

    OriginalTag &m_original;
    std::vector<const Frame *> m_current;
    // The frames in memory of each kind, by their index; emptied once those not paired are written.
    std::map<ByteVector, std::vector<size_t>> m_currentsOfKind;
    std::vector<bool> m_paired;
    // The frames in memory that are written, or never will be: unchanged ones as their originals,
    // those TagLib cannot read that the tag on disk does not hold.
    std::vector<bool> m_written;
    // Rendered when first compared: pictures are large.
    std::vector<std::optional<ByteVector>> m_contents;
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

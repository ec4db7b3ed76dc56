#pragma once

// The forms of a frame in the versions of ID3v2. TagLib holds every frame under its v2.4 name and
// renders v2.3 and v2.4 only: a changed frame of a v2.2 or v2.3 tag is brought into the form of
// its tag's version here.

#include <id3v2frame.h>
#include <tbytevector.h>

#include <optional>

namespace TagLibC {

// v2.2 gives a frame's size in three bytes: the most data a frame of it holds.
constexpr unsigned int kLargestV22FrameBody = (1u << 24) - 1;

// TagLib leaves a frame's header (its version, its flags) to the frame and its tag; the version
// decides how the frame renders.
struct FrameHeader : TagLib::ID3v2::Frame
{
    using Header = Frame::Header;
    static Header *of(const Frame &frame) { return (frame.*&FrameHeader::header)(); }
};

// The frame as it would be written in that version (3 or 4); the frame itself is left as it was.
TagLib::ByteVector renderedAs(const TagLib::ID3v2::Frame &frame, unsigned int version);

// The day and time frames that stand beside the year in v2.2 and v2.3.
bool isDatePartId(const TagLib::ByteVector &id);

// A changed or new frame in the form of its tag's version, under the name `diskId` where it takes
// the place of a frame of that name on disk (empty for a new frame); none when that version has
// no form for it.
std::optional<TagLib::ByteVector> changedFrameIn(const TagLib::ID3v2::Frame &frame,
                                                 unsigned int version,
                                                 const TagLib::ByteVector &diskId);

} // namespace TagLibC

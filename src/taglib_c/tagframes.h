#pragma once

// The frames of an ID3v2 tag as they lie on disk, read by the rules of the tag's version. TagLib
// reads some tags otherwise: it takes the size of a v2.3 extended header by the rule of v2.4 (its
// frames then seem to start 4 bytes early), ends the frames a footer's and an extended header's
// size before their end, takes a frame's group byte for its first byte of data, follows a v2.4
// frame whose size a writer gave as a plain number only where the next frame's header shows it,
// reads an encrypted frame's data on into the frames behind it, and reads the v2.2 frames of
// recording dates, original artist and lyricist as other ones.
// The binding reads such tags itself, and a save finds the frames it keeps by the same rules.

#include <id3v2frame.h>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tbytevector.h>

#include <optional>
#include <string>
#include <vector>

namespace TagLibC {

// The size of a frame's header in a tag of that major version.
unsigned int frameHeaderSize(unsigned int version);

// A frame of a tag on disk.
struct DiskFrame
{
    // The frame as it lies in the tag (in a v2.2 or v2.3 tag, freed of the tag's
    // unsynchronisation).
    TagLib::ByteVector bytes;
    // The frame as a tag of its version that is written anew keeps it: in v2.4, with its size as
    // v2.4 gives it and, in a tag unsynchronised as a whole, its data freed of that. A last frame
    // that says it is longer than the tag (TagLib reads what there is) gets the size of what there
    // is, lest it take in the frames written behind it.
    TagLib::ByteVector kept;
};

struct DiskTag
{
    unsigned int version = 0;
    std::vector<DiskFrame> frames;
    // The reading stopped at a frame it cannot take (an empty one, as some players write them).
    bool stopped = false;
    // More frames follow that one: they are not read, and a save would drop them.
    bool framesHidden = false;
    // Where the frames end, counted from the tag's start, in a tag without unsynchronisation.
    unsigned int framesEnd = 0;
    // A compressed v2.2 tag, which TagLib does not read: it holds no frames here.
    bool compressed = false;
};

// The frames of the complete tag `tagBytes` (from its header on). None when it is no tag of a
// version TagLib reads (2.2 to 2.4).
std::optional<DiskTag> readDiskTag(const TagLib::ByteVector &tagBytes);

// Adds the frames of `disk` to `tag` as TagLib's frame factory makes them, in their order, and
// joins a v2.3 date as TagLib's reading does, and a v2.2 date the same way. A frame TagLib cannot
// make ends them, as in its own reading. The frames made, in the order of `disk`.
std::vector<TagLib::ID3v2::Frame *> parseFrames(const DiskTag &disk, TagLib::ID3v2::Tag &tag);

// Reads the ID3v2 tag of `file` again where TagLib's reading of it differs from readDiskTag():
// the file's tag then holds the frames found here, a v2.2 date joined as parseFrames() joins it.
// `fd` is open on the same file. Returns why a save would lose frames that cannot be read (as
// unreadFramesProblem); empty when none would.
std::string readTagAsOnDisk(int fd, TagLib::MPEG::File &file);

// Why saving the tag would lose frames that cannot be read: frames behind one the reading stops
// at (DiskTag::framesHidden), or a compressed v2.2 tag. Empty when none would be lost.
std::string unreadFramesProblem(const TagLib::ByteVector &tagBytes);

// Where the frames of a tag end, counted from its start: what must fit where the old tag was;
// behind that is padding. For tags rendered here or by TagLib: no extended header, footer or
// unsynchronisation.
long long framesEndOf(const TagLib::ByteVector &tagBytes);

} // namespace TagLibC

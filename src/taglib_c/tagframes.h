#pragma once

// The frames of an ID3v2 tag found as TagLib finds them: whether it reads a tag to its end.

#include <id3v2header.h>
#include <tbytevector.h>

#include <string>

namespace TagLibC {

// The size of a frame's header in a tag of that major version.
unsigned int frameHeaderSize(unsigned int version);

// The bytes that hold the frames of a tag (`tagBytes`, from its header on) as TagLib takes them:
// its body freed of a v2.2 or v2.3 tag's unsynchronisation, the frames from `begin` to `end`,
// behind the extended header and before the footer. As TagLib does, the extended header's size
// is taken off the end as well.
TagLib::ByteVector frameArea(const TagLib::ByteVector &tagBytes,
                             const TagLib::ID3v2::Header &header, unsigned int &begin,
                             unsigned int &end);

// The frame at which TagLib stops reading the tag (an empty one, as some players write them, or
// one it cannot take) when more frames follow it: they are not read, and a save would drop them.
// Empty when the whole tag was read.
std::string frameHidingOthers(const TagLib::ByteVector &tagBytes);

// Where the frames of a tag end, counted from its start: what must fit where the old tag was;
// behind that is padding. For tags rendered here or by TagLib: no extended header, footer or
// unsynchronisation.
long long framesEndOf(const TagLib::ByteVector &tagBytes);

// True when the ID3v2 tag at the start of the file is read whole by TagLib, found from its frame
// headers alone; false also when that cannot be told without reading the whole tag.
// `headerBytes` are the first bytes of the file, already read.
bool framesReadableByHeaders(int fd, const TagLib::ByteVector &headerBytes);

// The reason not to save a file whose tag hides frames behind that one.
std::string hiddenFramesProblem(const std::string &frameId);

} // namespace TagLibC

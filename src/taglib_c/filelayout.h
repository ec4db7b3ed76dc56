#pragma once

// Where the parts of an MP3 file lie on disk, and whether TagLib read its ID3v2 tag to the end.

#include <id3v2header.h>
#include <mpegfile.h>
#include <tbytevector.h>

#include <string>

namespace TagLibC {

// Where the parts of the file on disk lie: [0, tagOffset) bytes before the ID3v2 tag (none in
// a well-made file), the tag, the audio up to `audioEnd`, then APE and ID3v1 tags.
struct Layout
{
    long long tagOffset = 0;
    long long tagSize = 0;
    long long audioEnd = 0;
    long long fileSize = 0;
    long long tagEnd() const { return tagOffset + tagSize; }
};

// The layout of the file open on `fd`, of `fileSize` bytes. `rewritten`: the file is one we
// wrote, so any ID3v2 tag is at its start. False with the reason in `problem`.
bool readLayout(int fd, long long fileSize, TagLib::MPEG::File &file, bool rewritten,
                Layout &layout, std::string &problem);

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

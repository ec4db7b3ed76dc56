#pragma once

// Where the parts of an MP3 file lie on disk.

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

// Where TagLib found the ID3v2 tag of the file open on `fd`: at its start, or behind other bytes
// before the audio; -1 for none, or when it cannot be read.
long long id3v2Offset(int fd, TagLib::MPEG::File &file);

// The complete size of the ID3v2 tag whose header `bytes` may hold; 0 when there is none.
long long tagSizeOf(const TagLib::ByteVector &bytes);

} // namespace TagLibC

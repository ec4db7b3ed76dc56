#pragma once

// Whether a file is MPEG audio at all: TagLib accepts a file when it finds two MPEG frame
// headers anywhere in it, which a FLAC, Ogg or Matroska file can hold by chance. We ask more:
// soon after the ID3v2 tag (behind zero padding and a few other bytes) a chain of frames that
// follow one another; behind more other bytes, as some writers leave them, a long one.

#include <cstddef>
#include <string>

namespace TagLibC {

// True when `size` bytes at `data`, the audio part of a file, begin with a chain of MPEG audio
// frames: four of them, or fewer up to the end of the file (`endsFile`) or to a tag at its end.
bool isFrameChain(const unsigned char *data, std::size_t size, bool endsFile);

// Whether such a chain starts in an open file of `fileSize` bytes after its ID3v2 tags (the
// first at `tagOffset`, behind other bytes where TagLib found it there), within 64 KiB of zero
// bytes and one longest frame's worth of other bytes: four frames behind up to that many other
// bytes, sixteen (or four up to the end) behind more, unless those begin another format.
bool startsWithFrameChain(int fd, long long fileSize, long long tagOffset);

// The container whose header the file open on `fd`, of `fileSize` bytes, begins with behind the
// ID3v2 tags at its start, named for the user ("an MP4 container"); empty for none. Such a file
// is no MP3 however soon MPEG frames follow inside: an MP4's index counts from the file's first
// byte, and WAV and AIFF readers want their mark there.
std::string containerAtStart(int fd, long long fileSize);

} // namespace TagLibC

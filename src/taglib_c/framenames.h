#pragma once

// Frames in the words of the program's user. A refused save names the field or what in the file
// stands in the way ("the cover", "a damaged frame after the album"), not a frame's identifier,
// which tells a user nothing.

#include <id3v2frame.h>
#include <tbytevector.h>

#include <string>

namespace TagLibC {

// What a frame holds ("the title", "the cover"), by its identifier in any version ("TIT2",
// "TT2"); empty for one of a kind no user would know.
std::string fieldOfFrame(const TagLib::ByteVector &id);

// Why a changed frame cannot be written into a tag of that version (2 or 3).
std::string noFormProblem(const TagLib::ID3v2::Frame &frame, unsigned int version);

// Where in a tag the reading stopped at an empty or damaged frame: behind `before`, the identifier
// of the frame in front of it (empty when it is the first), the last of `count` frames read.
std::string damagedFramePlace(const TagLib::ByteVector &before, size_t count);

} // namespace TagLibC

#pragma once

// Comment frames with a description and no text. TagLib finds no text behind the description and
// then reads neither, so such a frame looks like an empty comment without description; taken
// for the plain comment, it would lose its description when the comment is set or cleared.

#include <id3v2frame.h>
#include <mpegfile.h>

#include <unordered_set>

namespace TagLibC {

// The comment frames of `file`, just opened on `path`, whose description TagLib did not read.
// Their bytes on disk are looked at only where TagLib read a comment frame as empty; a frame that
// cannot be judged from them counts as described.
std::unordered_set<const TagLib::ID3v2::Frame *>
commentsWithUnreadDescription(const char *path, TagLib::MPEG::File &file);

} // namespace TagLibC

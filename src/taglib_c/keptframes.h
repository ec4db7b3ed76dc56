#pragma once

// Writing an ID3v2 tag back in the version it was read in, with the frames that did not change
// as they were. TagLib renders every tag as v2.4 and drops what v2.4 has no place for (the
// volume and equaliser frames of v2.3, the frames of v2.2 it does not know, frames flagged to be
// dropped from a changed tag), it loses the flags and what they add to a frame (a group, an
// encryption), and it cannot write v2.2 at all.

#include <id3v2tag.h>
#include <tbytevector.h>

#include <optional>
#include <string>

namespace TagLibC {

// The tag to write for `tag`, which was read from `original` (the complete tag as it is on disk)
// and may have been changed since: each frame of `original` that `tag` still holds unchanged
// keeps its bytes and its place, a changed frame takes the place of the one it replaces, new ones
// that of the first removed frame of their kind or the end, all in the version of `original`; but
// a changed or new comment or year goes before an unchanged frame that TagLib's own reading takes
// for that field (a described comment in which it reads no description, v2.2 recording dates).
// `original` itself, padding, extended header and footer included, when nothing changed; an
// empty vector when the tag lost every frame. None when `original` is no tag that can be written
// so (absent, of an unknown version, compressed): then the tag is to be rendered as v2.4; none,
// with the reason in `problem`, when a changed frame has no form in the tag's version. `framesEnd`
// gets where the frames end, counted from the tag's start (the whole of `original` when that is
// given back): behind that is padding.
std::optional<TagLib::ByteVector> keptFramesTag(const TagLib::ByteVector &original,
                                                const TagLib::ID3v2::Tag &tag,
                                                unsigned int &framesEnd, std::string &problem);

} // namespace TagLibC

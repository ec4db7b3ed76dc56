#pragma once

// A track number in the forms its frames hold it: "7/30", "07", a bare number. A new number keeps
// the form of the old one ("7/30" renumbered to 8 is "8/30", "07" is "08"); a total that is given
// takes the old one's place, and none stands below its number.

#include <apetag.h>
#include <id3v2tag.h>

namespace TagLibC {

// The ID3v2 tag's track frame set to `track` in its form, with `total` where it holds one (0:
// none given); true when the frame changed.
bool setId3v2Track(TagLib::ID3v2::Tag &id3, unsigned int track, unsigned int total);

// The same for the APE tag's track item.
void setApeTrack(TagLib::APE::Tag &ape, unsigned int track, unsigned int total);

} // namespace TagLibC

#pragma once

// Writing the APE and ID3v1 tags after the audio back as they were read, but for what changed.
// TagLib renders them anew: an ID3v1.0 comment of 30 characters loses two to a track byte, APE
// items come out sorted by key, their keys in capitals, and an APEv1 tag as APEv2.

#include <mpegfile.h>
#include <tbytevector.h>

namespace TagLibC {

// The APE and ID3v1 tags to write after the audio of `file`. `original` holds the bytes after
// the audio as they are on disk (an APE tag, then an ID3v1 tag, as `file` found them). A tag
// that did not change is its bytes as they were; in a changed one only the changed ID3v1 fields
// or APE items are new (an APE item under its key as spelt on disk, also one that had no value),
// and an APE header and footer keep their version and flags. A tag emptied since it was read goes.
TagLib::ByteVector keptTrailer(const TagLib::ByteVector &original, TagLib::MPEG::File &file);

} // namespace TagLibC

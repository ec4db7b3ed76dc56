#pragma once

// The frames of the fields the binding sets beyond TagLib's own setters: one frame of a changed
// field, the year in every tag and every year frame, and the first ID3v2 tag of a file that had
// only tags after the audio.

#include <id3v2tag.h>
#include <mpegfile.h>

namespace TagLibC {

// The largest year every tag holds: ID3v1 and the year frames of v2.2 and v2.3 have four digits.
constexpr unsigned int kLatestYear = 9999;

// A frame TagLib cannot read (an encrypted one) takes no text, and TagLib sets the first frame of
// a field: a new value replaces such frames, so that it is not lost.
void dropUnreadable(TagLib::ID3v2::Tag &id3, const char *frameId);

// Two frames of one field are invalid, and readers take either of them: once the field changed,
// the first holds the new value and the others go.
void keepFirstOnly(TagLib::ID3v2::Tag &id3, const char *frameId);

// Gives every tag of `file` that year, a changed one (at most kLatestYear), in each frame that
// holds a year.
void setYear(TagLib::MPEG::File &file, unsigned int year);

// Gives the ID3v2 tag of a file that had none when it was opened every field the file shows, with
// `comment` as its comment, when a save is to write it (when it holds a frame).
void fillFirstTag(TagLib::MPEG::File &file, const TagLib::String &comment);

} // namespace TagLibC

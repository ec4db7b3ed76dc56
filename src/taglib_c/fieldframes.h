#pragma once

// The frames of the fields the binding sets beyond TagLib's own setters: one frame of a changed
// field, the year in every tag and every year frame, and the fields an ID3v2 tag that is written
// lacks of those the file shows from its tags after the audio.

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

// The year the file shows: that of the ID3v2 tag, or of the year frame of v2.3 that a v2.4 tag
// holds without its own (TagLib reads none there); else that of the tags after the audio.
unsigned int yearShown(TagLib::MPEG::File &file);

// Gives every tag of `file` that year, a changed one (at most kLatestYear), in each frame that
// holds a year.
void setYear(TagLib::MPEG::File &file, unsigned int year);

// Gives the ID3v2 tag of `file` every field the file shows from its APE or ID3v1 tag that the
// ID3v2 tag lacks (title, artist, album, genre, year, track; the comment is the caller's), so that
// readers of that tag alone show the same values; true when it gave one. The year comes with the
// APE tag's month, day and time (the month alone in v2.4 only), the track with its number of
// tracks.
bool fillMissingFields(TagLib::MPEG::File &file);

// The track number as the file's APE tag holds it with the number of tracks ("3/12", "03/12"),
// where it holds that number; else the bare number.
TagLib::String trackAsShown(TagLib::MPEG::File &file, unsigned int track);

} // namespace TagLibC

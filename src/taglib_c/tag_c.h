#pragma once

// The C binding over TagLib that the tag layer loads at run time (libtag_c in the lib folder
// beside the executable's folder) and binds by function name. Texts in and out are UTF-8 (the
// default, and after taglib_set_strings_unicode(1)), Latin-1 after taglib_set_strings_unicode(0);
// paths are always UTF-8. Texts returned by the tag getters and taglib_tag_value stay valid until
// taglib_tag_free_strings(); other returned texts stay valid until the next call of the same
// function. No returned pointer is ever null, and every function accepts null handles.
//
// Files are opened as MPEG audio. An ID3v2 tag keeps its version (2.2, 2.3 or 2.4; a file
// without one gets a v2.4 tag): a save writes every frame that did not change back as it was
// read, frames TagLib does not know or that v2.4 dropped included, and writes changed frames in
// the tag's version (texts beyond Latin-1 in UTF-8 in v2.4, UTF-16 before); a save with a changed
// frame its version has no form for is refused. A setter changes nothing when its value is the
// one the getter gives, so that a frame of several values ("A\0B", read as "A B") stays whole.
// An ID3v1 or APE tag the file already has is kept and gets the same title, artist, album,
// comment, genre, year and track (ID3v1 takes Latin-1 texts only and stays empty for others), so
// that a cleared field never shows an old value; one left with no value at all goes. Each is
// written back byte for byte but for the ID3v1 fields or APE items whose value changed. The audio
// frames are never changed. The binding keeps process-wide state: use it from one thread at a
// time.
//
// A changed frame takes the place of the one it replaces (of two equal frames, the first), without
// the flags it had (its group, the mark to drop it from a changed tag). A changed field keeps one
// frame: further frames of its identifier (of the comment, further comments of its language without
// a description), which readers may take for the field with its old value, go. A changed frame of a
// v2.2 or v2.3 tag takes the form its version has for it: a year before 1000 gets zeros in front; a
// frame only v2.4 has (in a v2.3 tag) or a date of other parts than year, day and time has no
// form there.
//
// A tag is read by the rules of its version where TagLib reads it otherwise: the size of a v2.3
// extended header, frames up to the end of a tag with a footer or an extended header, a frame's
// group byte, v2.4 frame sizes written as plain numbers, and the v2.2 frames of recording dates,
// original artist and lyricist (as "TRDA", "TOPE" and "TEXT"). An untouched tag is written back
// as it is, extended header, footer and unsynchronisation included; a changed one without them,
// its frames freed of unsynchronisation and their v2.4 sizes given as v2.4 gives them.
//
// Every save writes the file, with the audio and any ID3v1 or APE tag unchanged but for their
// values, into a new file in the same folder that is synced and then replaces the old one (on
// Linux the new file has no name until it is complete): a failure leaves the old file whole and
// no new file behind. The new file keeps the permission bits, the extended attributes, the ACL,
// and the owner and group. A file in a folder that takes no new file, or one whose owner and
// group a new file cannot get, is written in place, every write checked, but only when its new
// ID3v2 tag fits into the old one with its padding, so that no byte of the audio moves; otherwise
// the save is refused and says why. A second save through one handle is refused when another
// program changed the file since the first. A symbolic link stays and points to
// the new file; other hard links of the old file keep the old file (taglib_last_message() says
// so). A file whose ID3v2 tag TagLib cannot read to its end (frames behind an empty one) opens
// with taglib_last_message() saying so, and is never saved: that would drop the frames.

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define TAGLIB_C_EXPORT __declspec(dllexport)
#else
#define TAGLIB_C_EXPORT __attribute__((visibility("default")))
#endif

typedef struct TagLib_File TagLib_File;
typedef struct TagLib_Tag TagLib_Tag;
typedef struct TagLib_AudioProperties TagLib_AudioProperties;

TAGLIB_C_EXPORT void taglib_set_strings_unicode(int unicode);

// Always returns a handle, also for a file that cannot be read: taglib_file_is_valid tells.
// Clears taglib_last_message(), and sets it when the file is not valid.
TAGLIB_C_EXPORT TagLib_File *taglib_file_new(const char *filename);
// Releases the file with its tag and properties handles; accepts every handle of
// taglib_file_new, that of an invalid file included.
TAGLIB_C_EXPORT void taglib_file_free(TagLib_File *file);
// 1 for a regular file that opens and holds MPEG audio frames (also when it is read-only: its
// tags can be read); 0 for a missing, unreadable, empty or non-MP3 file, or one cut off before
// its audio.
TAGLIB_C_EXPORT int taglib_file_is_valid(const TagLib_File *file);
// 1 for a valid file whose ID3v2 tag holds frames TagLib cannot read (behind an empty or damaged
// one, or in a compressed v2.2 tag): taglib_file_save refuses it, and nothing should be made from
// its tags as if they were whole. 0 otherwise.
TAGLIB_C_EXPORT int taglib_file_has_unread_frames(const TagLib_File *file);
// The handles work for an invalid file too: getters give "" and 0, setters do nothing.
TAGLIB_C_EXPORT TagLib_Tag *taglib_file_tag(const TagLib_File *file);
TAGLIB_C_EXPORT const TagLib_AudioProperties *taglib_file_audioproperties(const TagLib_File *file);
// 1 when the tag was written to the file, 0 when not (invalid or read-only file, a year set that
// no tag holds, failed write; taglib_last_message() then says why). A file that had no ID3v2 tag
// and gets one gets every field it shows in it (title, artist, album, comment, genre, year,
// track), not only those that were set.
TAGLIB_C_EXPORT int taglib_file_save(TagLib_File *file);

TAGLIB_C_EXPORT char *taglib_tag_title(const TagLib_Tag *tag);
TAGLIB_C_EXPORT char *taglib_tag_artist(const TagLib_Tag *tag);
TAGLIB_C_EXPORT char *taglib_tag_album(const TagLib_Tag *tag);
// The comment is the comment frame without a description; described ones (data of players such
// as "iTunNORM") are neither read nor changed by the comment functions. A comment set goes before
// the described ones that readers built on TagLib take for the comment (one without text, a
// grouped one), and a year set before the recording dates of a v2.2 tag, which they take for the
// year.
TAGLIB_C_EXPORT char *taglib_tag_comment(const TagLib_Tag *tag);
TAGLIB_C_EXPORT char *taglib_tag_genre(const TagLib_Tag *tag);
// The year of the ID3v2 tag, also of the v2.3 year frame that a v2.4 tag holds without its own,
// else that of the tags after the audio.
TAGLIB_C_EXPORT unsigned int taglib_tag_year(const TagLib_Tag *tag);
TAGLIB_C_EXPORT unsigned int taglib_tag_track(const TagLib_Tag *tag);

// A new title, artist, album, genre, year or track whose ID3v2 frame TagLib cannot read (an
// encrypted one, which reads as "") replaces that frame.
TAGLIB_C_EXPORT void taglib_tag_set_title(TagLib_Tag *tag, const char *title);
TAGLIB_C_EXPORT void taglib_tag_set_artist(TagLib_Tag *tag, const char *artist);
TAGLIB_C_EXPORT void taglib_tag_set_album(TagLib_Tag *tag, const char *album);
TAGLIB_C_EXPORT void taglib_tag_set_comment(TagLib_Tag *tag, const char *comment);
TAGLIB_C_EXPORT void taglib_tag_set_genre(TagLib_Tag *tag, const char *genre);
// A changed year reaches every tag and each of its frames that holds a year; the year read, set
// again, leaves a full date as it is. A year of more than four digits is not set:
// taglib_file_save refuses the file until another year is set.
TAGLIB_C_EXPORT void taglib_tag_set_year(TagLib_Tag *tag, unsigned int year);
// A changed track keeps the form of the frame it goes into: "7/30" set to 8 is "8/30", "07" is
// "08"; 0 removes it. A track number is never written above its total: "1/3" set to 11 is "11".
TAGLIB_C_EXPORT void taglib_tag_set_track(TagLib_Tag *tag, unsigned int track);
// The same, and a track frame (ID3v2 or APE) that holds a total takes `total` in its place, also
// when the number stays: "1/3" set to 11 of 14 is "11/14", "3/3" set to 3 of 14 is "3/14". A
// frame without a total stays without; a total of 0, or one below the number, is none given.
// ID3v1 holds no total: it takes only a changed number.
TAGLIB_C_EXPORT void taglib_tag_set_track_and_total(TagLib_Tag *tag, unsigned int track,
                                                    unsigned int total);

TAGLIB_C_EXPORT void taglib_tag_free_strings(void);

TAGLIB_C_EXPORT int taglib_audioproperties_length(const TagLib_AudioProperties *properties);
TAGLIB_C_EXPORT int taglib_audioproperties_bitrate(const TagLib_AudioProperties *properties);
TAGLIB_C_EXPORT int taglib_audioproperties_samplerate(const TagLib_AudioProperties *properties);
TAGLIB_C_EXPORT int taglib_audioproperties_channels(const TagLib_AudioProperties *properties);

// The text of the first ID3v2 frame with that identifier ("TPE2"; several values of one text
// frame are joined by a blank), "" when absent. "POPM" gives "email|rating|counter" in decimal
// ("reader@example.org|196|42"); other frames give TagLib's text form of them.
// In a v2.2 or v2.3 tag, "TYER" and "TORY" are the year and the original release year, which
// TagLib holds as "TDRC" (with the day and time of "TDAT" and "TIME", in v2.2 "TDA" and "TIM":
// "2019-05-03T10:30") and "TDOR"; both functions take either name.
TAGLIB_C_EXPORT char *taglib_tag_value(const TagLib_Tag *tag, const char *frameId);
// Creates or replaces the text frame (an identifier of four capitals or digits beginning with
// "T", but not "TXXX"); an empty text removes it. Written out by taglib_file_save. Other
// identifiers change nothing and set taglib_last_message().
TAGLIB_C_EXPORT void taglib_tag_set_tag_value(TagLib_Tag *tag, const char *frameId,
                                              const char *value);

// "type:size,type:size" of the file's attached pictures (APIC frames of the ID3v2 tag) in frame
// order, each type once: the first frame of a type stands for it. "" when none or when the file
// cannot be read (taglib_last_message() then says why).
//
// The picture functions keep what they parsed of the last file they read, for the calls that
// follow on the same path while the file is unchanged on disk (same size, modification time and
// file identity); a save, picture write or release of a handle on that path drops it.
TAGLIB_C_EXPORT const char *taglib_list_pictures(const char *filename);
// Copies at most `capacity` bytes of the listed picture of that type into buffer; returns the
// count, or -1 when there is no such picture, the file cannot be read, or no buffer is given.
TAGLIB_C_EXPORT long long taglib_read_picture(const char *filename, int pictureType, char *buffer,
                                              long long capacity);
// Stores the image file's bytes with that MIME type as the picture of that type (0 to 20),
// replacing every picture of that type, and saves the file. Returns the picture's size; negative
// on failure (missing or empty image file, invalid or read-only MP3, failed write), with
// taglib_last_message() saying why. When the first picture of that type holds those bytes
// already, the file is left as it is. A null image file removes every picture of that type
// (returns 0; a file without one is left as it is).
TAGLIB_C_EXPORT long long taglib_write_picture(const char *filename, const char *imageFilename,
                                               int pictureType, const char *mimeType);

// The same for an open file, in memory: its next taglib_file_save writes the tags and the picture
// into one new file, so that no moment has the one without the other. Returns as
// taglib_write_picture does; a file that holds those bytes already keeps its picture.
TAGLIB_C_EXPORT long long taglib_file_set_picture(TagLib_File *file, const char *imageFilename,
                                                  int pictureType, const char *mimeType);

// The most recent diagnostic (of a failure, or of TagLib itself), "" when there is none.
TAGLIB_C_EXPORT const char *taglib_last_message(void);

#ifdef __cplusplus
}
#endif

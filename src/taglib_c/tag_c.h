#pragma once

// The C binding over TagLib that the tag layer loads at run time (libtag_c in the lib folder
// beside the executable's folder) and binds by function name. Texts in and out are UTF-8 once
// taglib_set_strings_unicode(1) was called. Texts returned by the tag getters and
// taglib_tag_value stay valid until taglib_tag_free_strings(); other returned texts stay valid
// until the next call of the same function.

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
TAGLIB_C_EXPORT TagLib_File *taglib_file_new(const char *filename);
TAGLIB_C_EXPORT void taglib_file_free(TagLib_File *file);
TAGLIB_C_EXPORT int taglib_file_is_valid(const TagLib_File *file);
TAGLIB_C_EXPORT TagLib_Tag *taglib_file_tag(const TagLib_File *file);
TAGLIB_C_EXPORT const TagLib_AudioProperties *taglib_file_audioproperties(const TagLib_File *file);
// 1 when the tag was written to the file, 0 when not.
TAGLIB_C_EXPORT int taglib_file_save(TagLib_File *file);

TAGLIB_C_EXPORT char *taglib_tag_title(const TagLib_Tag *tag);
TAGLIB_C_EXPORT char *taglib_tag_artist(const TagLib_Tag *tag);
TAGLIB_C_EXPORT char *taglib_tag_album(const TagLib_Tag *tag);
TAGLIB_C_EXPORT char *taglib_tag_comment(const TagLib_Tag *tag);
TAGLIB_C_EXPORT char *taglib_tag_genre(const TagLib_Tag *tag);
TAGLIB_C_EXPORT unsigned int taglib_tag_year(const TagLib_Tag *tag);
TAGLIB_C_EXPORT unsigned int taglib_tag_track(const TagLib_Tag *tag);

TAGLIB_C_EXPORT void taglib_tag_set_title(TagLib_Tag *tag, const char *title);
TAGLIB_C_EXPORT void taglib_tag_set_artist(TagLib_Tag *tag, const char *artist);
TAGLIB_C_EXPORT void taglib_tag_set_album(TagLib_Tag *tag, const char *album);
TAGLIB_C_EXPORT void taglib_tag_set_comment(TagLib_Tag *tag, const char *comment);
TAGLIB_C_EXPORT void taglib_tag_set_genre(TagLib_Tag *tag, const char *genre);
TAGLIB_C_EXPORT void taglib_tag_set_year(TagLib_Tag *tag, unsigned int year);
TAGLIB_C_EXPORT void taglib_tag_set_track(TagLib_Tag *tag, unsigned int track);

TAGLIB_C_EXPORT void taglib_tag_free_strings(void);

TAGLIB_C_EXPORT int taglib_audioproperties_length(const TagLib_AudioProperties *properties);
TAGLIB_C_EXPORT int taglib_audioproperties_bitrate(const TagLib_AudioProperties *properties);
TAGLIB_C_EXPORT int taglib_audioproperties_samplerate(const TagLib_AudioProperties *properties);
TAGLIB_C_EXPORT int taglib_audioproperties_channels(const TagLib_AudioProperties *properties);

// The text of an ID3v2 frame ("TPE2"), a text form for other frames ("POPM"), "" when absent.
TAGLIB_C_EXPORT char *taglib_tag_value(const TagLib_Tag *tag, const char *frameId);
// Creates or replaces the text frame; written out by taglib_file_save.
TAGLIB_C_EXPORT void taglib_tag_set_tag_value(TagLib_Tag *tag, const char *frameId,
                                              const char *value);

// "type:size,type:size" of the file's attached pictures, each type once; "" when none.
TAGLIB_C_EXPORT const char *taglib_list_pictures(const char *filename);
// Copies at most `capacity` bytes of the picture of that type into buffer; returns the count,
// or -1 when there is no such picture or the file cannot be read.
TAGLIB_C_EXPORT long long taglib_read_picture(const char *filename, int pictureType,
                                              char *buffer, long long capacity);
// Stores the image file as the picture of that type (replacing it) and saves the file.
// Negative on failure, with taglib_last_message() saying why.
TAGLIB_C_EXPORT long long taglib_write_picture(const char *filename, const char *imageFilename,
                                               int pictureType, const char *mimeType);

// The most recent diagnostic, "" when there is none.
TAGLIB_C_EXPORT const char *taglib_last_message(void);

#ifdef __cplusplus
}
#endif

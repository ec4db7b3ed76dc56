// A stand-in for the tag binding: records every call with its arguments and answers as the test
// scripts it, so that the tag layer's order of calls, its bounds and its failure paths can be
// checked without a real file. Built once whole and once without taglib_tag_value (FAKE_PARTIAL),
// to fail in the middle of a read.

#include "taglib_c/tag_c.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

// extern "C" keeps the C names unmangled, and default visibility exports them even from a library
// built with hidden visibility, so the tag layer's calls resolve to these functions.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

// Each file that taglib_file_new makes carries a fresh id from State::nextId. The functions here
// never read the id.
struct TagLib_File
{
    int id;
};

namespace {

// All scripted answers and recorded calls live in one State. fake_reset puts back its defaults:
// valid files, no unread frames, a save result of 1, a picture write result of 0 and ids starting
// at 1.
struct State
{
    // One entry per call in the order made: the function's name, then its arguments separated by
    // spaces.
    std::vector<std::string> calls;
    // Backs the pointer from fake_calls, which stays valid until the next fake_calls or
    // fake_reset.
    std::string joined;
    bool valid = true;
    bool unreadFrames = false;
    int saveResult = 1;
    long long writePictureResult = 0;
    std::string pictureList;
    std::map<int, std::string> pictures;
    std::string lastMessage;
    // Raised by taglib_file_new and lowered only by freeing a non-null file, so a test can check
    // that every file opened was freed.
    int openHandles = 0;
    int nextId = 1;
    // A deque keeps the texts in place while more are added.
    std::deque<std::string> texts;
    std::string lastImagePath;
    std::string lastImage;
};

// A function-local static, so the state exists on the first call from any test, with no order of
// static initialisation to rely on.
State &state()
{
    static State instance;
    return instance;
}

void record(const std::string &call)
{
    state().calls.push_back(call);
}

// A null pointer is recorded as "<null>", so the call log tells a null argument from an empty one.
std::string text(const char *value)
{
    return value ? value : "<null>";
}

// The pointer stays valid until taglib_tag_free_strings or fake_reset clears the texts. Callers
// that read a getter's text after freeing the strings read freed memory.
char *remember(const std::string &value)
{
    state().texts.push_back(value);
    return state().texts.back().data();
}

// Fixed non-null handles for every file; the functions here only take them back as arguments and
// never read through them.
TagLib_Tag *const kTag = reinterpret_cast<TagLib_Tag *>(0x1000);
const TagLib_AudioProperties *const kProperties =
    reinterpret_cast<const TagLib_AudioProperties *>(0x2000);

} // namespace

// Control of the fake.
FAKE_EXPORT void fake_reset()
{
    // Assigning a fresh State also drops every text handed out and sets the open-handle count to
    // zero, whatever files are still open.
    state() = State{};
}
FAKE_EXPORT void fake_set_valid(int valid)
{
    state().valid = valid != 0;
}
FAKE_EXPORT void fake_set_unread_frames(int unread)
{
    state().unreadFrames = unread != 0;
}
FAKE_EXPORT void fake_set_save_result(int result)
{
    state().saveResult = result;
}
FAKE_EXPORT void fake_set_write_picture_result(long long result)
{
    state().writePictureResult = result;
}
FAKE_EXPORT void fake_set_picture_list(const char *list)
{
    state().pictureList = text(list);
}
FAKE_EXPORT void fake_set_picture(int type, const char *bytes, long long size)
{
    // The size is given, so the bytes may hold zeros. Setting the same type again replaces the
    // bytes kept for it.
    state().pictures[type] = std::string(bytes, std::size_t(size));
}
FAKE_EXPORT void fake_set_last_message(const char *message)
{
    state().lastMessage = text(message);
}
FAKE_EXPORT int fake_open_handles()
{
    return state().openHandles;
}
// The image file of the last taglib_write_picture or taglib_file_set_picture and its bytes at the
// time of the call.
FAKE_EXPORT const char *fake_last_image_path()
{
    return state().lastImagePath.c_str();
}
// Gives the length and points bytes at a buffer that the next picture write or fake_reset
// replaces.
FAKE_EXPORT long long fake_last_image(const char **bytes)
{
    *bytes = state().lastImage.data();
    return (long long)state().lastImage.size();
}
// The calls so far, one a line.
FAKE_EXPORT const char *fake_calls()
{
    // Rebuilt on each call from the whole log, so it holds every call since the last reset.
    State &s = state();
    s.joined.clear();
    for (const std::string &call : s.calls)
        s.joined += call + "\n";
    return s.joined.c_str();
}

// The binding.
FAKE_EXPORT void taglib_set_strings_unicode(int unicode)
{
    record("taglib_set_strings_unicode " + std::to_string(unicode));
}

FAKE_EXPORT TagLib_File *taglib_file_new(const char *filename)
{
    record("taglib_file_new " + text(filename));
    // Counted before any validity check, so a file that taglib_file_is_valid rejects must still be
    // freed to bring the count back.
    ++state().openHandles;
    return new TagLib_File{state().nextId++};
}

FAKE_EXPORT void taglib_file_free(TagLib_File *file)
{
    record("taglib_file_free");
    // Freeing null is logged but leaves the count as it was.
    if (file) {
        --state().openHandles;
        delete file;
    }
}

FAKE_EXPORT int taglib_file_is_valid(const TagLib_File *)
{
    record("taglib_file_is_valid");
    return state().valid ? 1 : 0;
}

FAKE_EXPORT int taglib_file_has_unread_frames(const TagLib_File *)
{
    record("taglib_file_has_unread_frames");
    return state().unreadFrames ? 1 : 0;
}

FAKE_EXPORT TagLib_Tag *taglib_file_tag(const TagLib_File *)
{
    record("taglib_file_tag");
    return kTag;
}

FAKE_EXPORT const TagLib_AudioProperties *taglib_file_audioproperties(const TagLib_File *)
{
    record("taglib_file_audioproperties");
    return kProperties;
}

FAKE_EXPORT int taglib_file_save(TagLib_File *)
{
    record("taglib_file_save");
    return state().saveResult;
}

// Each text getter returns its own name as the value, e.g. taglib_tag_title gives
// "taglib_tag_title", so a test sees which getter filled which field.
#define FAKE_TEXT_GETTER(name)                                                                     \
    FAKE_EXPORT char *name(const TagLib_Tag *)                                                     \
    {                                                                                              \
        record(#name);                                                                             \
        return remember(#name);                                                                    \
    }
FAKE_TEXT_GETTER(taglib_tag_title)
FAKE_TEXT_GETTER(taglib_tag_artist)
FAKE_TEXT_GETTER(taglib_tag_album)
FAKE_TEXT_GETTER(taglib_tag_comment)
FAKE_TEXT_GETTER(taglib_tag_genre)

FAKE_EXPORT unsigned int taglib_tag_year(const TagLib_Tag *)
{
    record("taglib_tag_year");
    return 2019;
}

FAKE_EXPORT unsigned int taglib_tag_track(const TagLib_Tag *)
{
    record("taglib_tag_track");
    return 7;
}

#define FAKE_TEXT_SETTER(name)                                                                     \
    FAKE_EXPORT void name(TagLib_Tag *, const char *value)                                         \
    {                                                                                              \
        record(#name " " + text(value));                                                           \
    }
FAKE_TEXT_SETTER(taglib_tag_set_title)
FAKE_TEXT_SETTER(taglib_tag_set_artist)
FAKE_TEXT_SETTER(taglib_tag_set_album)
FAKE_TEXT_SETTER(taglib_tag_set_comment)
FAKE_TEXT_SETTER(taglib_tag_set_genre)

FAKE_EXPORT void taglib_tag_set_year(TagLib_Tag *, unsigned int year)
{
    record("taglib_tag_set_year " + std::to_string(year));
}

FAKE_EXPORT void taglib_tag_set_track(TagLib_Tag *, unsigned int track)
{
    record("taglib_tag_set_track " + std::to_string(track));
}

FAKE_EXPORT void taglib_tag_set_track_and_total(TagLib_Tag *, unsigned int track,
                                                unsigned int total)
{
    record("taglib_tag_set_track_and_total " + std::to_string(track) + " " + std::to_string(total));
}

// After this, every pointer from the text getters and taglib_tag_value is invalid.
FAKE_EXPORT void taglib_tag_free_strings(void)
{
    record("taglib_tag_free_strings");
    state().texts.clear();
}

// Each property getter returns a fixed value and logs the call.
#define FAKE_PROPERTY(name, value)                                                                 \
    FAKE_EXPORT int name(const TagLib_AudioProperties *)                                           \
    {                                                                                              \
        record(#name);                                                                             \
        return value;                                                                              \
    }
FAKE_PROPERTY(taglib_audioproperties_length, 61)
FAKE_PROPERTY(taglib_audioproperties_bitrate, 64)
FAKE_PROPERTY(taglib_audioproperties_samplerate, 44100)
FAKE_PROPERTY(taglib_audioproperties_channels, 2)

#ifndef FAKE_PARTIAL
FAKE_EXPORT char *taglib_tag_value(const TagLib_Tag *, const char *frameId)
{
    // Answers "<frameId> value", e.g. "TIT3 value" for "TIT3". Under FAKE_PARTIAL this symbol is
    // absent, so a read that reaches it fails there.
    record("taglib_tag_value " + text(frameId));
    return remember(text(frameId) + " value");
}
#endif

FAKE_EXPORT void taglib_tag_set_tag_value(TagLib_Tag *, const char *frameId, const char *value)
{
    record("taglib_tag_set_tag_value " + text(frameId) + " " + text(value));
}

FAKE_EXPORT const char *taglib_list_pictures(const char *filename)
{
    record("taglib_list_pictures " + text(filename));
    return state().pictureList.c_str();
}

// The buffer must hold capacity bytes. A missing type gives -1, and otherwise at most capacity
// bytes are copied and counted: a 10-byte picture read with capacity 4 returns 4.
FAKE_EXPORT long long taglib_read_picture(const char *filename, int pictureType, char *buffer,
                                          long long capacity)
{
    record("taglib_read_picture " + text(filename) + " " + std::to_string(pictureType) + " " +
           std::to_string(capacity));
    const auto found = state().pictures.find(pictureType);
    if (found == state().pictures.end())
        return -1;
    const long long count = std::min<long long>(capacity, (long long)found->second.size());
    std::memcpy(buffer, found->second.data(), std::size_t(count));
    return count;
}

namespace {

// The image is read whole, in 4096-byte pieces, during the call, so the test sees its bytes even
// after the caller deletes the file. A null or unreadable path leaves the bytes empty.
void takeImage(const char *imageFilename)
{
    State &s = state();
    s.lastImagePath = text(imageFilename);
    s.lastImage.clear();
    if (FILE *image = imageFilename ? std::fopen(imageFilename, "rb") : nullptr) {
        char chunk[4096];
        std::size_t count = 0;
        while ((count = std::fread(chunk, 1, sizeof chunk, image)) > 0)
            s.lastImage.append(chunk, count);
        std::fclose(image);
    }
}

} // namespace

FAKE_EXPORT long long taglib_write_picture(const char *filename, const char *imageFilename,
                                           int pictureType, const char *mimeType)
{
    takeImage(imageFilename);
    record("taglib_write_picture " + text(filename) + " " + std::to_string(pictureType) + " " +
           text(mimeType));
    // The scripted result is returned for every picture write; the image file's contents do not
    // affect it.
    return state().writePictureResult;
}

FAKE_EXPORT long long taglib_file_set_picture(TagLib_File *, const char *imageFilename,
                                              int pictureType, const char *mimeType)
{
    takeImage(imageFilename);
    record("taglib_file_set_picture " + std::to_string(pictureType) + " " + text(mimeType));
    return state().writePictureResult;
}

// Returns the scripted text, empty after a reset, and logs the call like any other.
FAKE_EXPORT const char *taglib_last_message(void)
{
    record("taglib_last_message");
    return state().lastMessage.c_str();
}

// The file, tag and audio-property functions of the C binding.

#include "tag_c.h"

#include "bindingstate.h"
#include "commentframes.h"
#include "fieldframes.h"
#include "tracknumber.h"

#include <apetag.h>
#include <commentsframe.h>
#include <id3v1tag.h>
#include <id3v2framefactory.h>
#include <id3v2tag.h>
#include <popularimeterframe.h>
#include <textidentificationframe.h>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

using namespace TagLibC;

// The tag and properties handles are parts of their file: freed with it, never alone.
struct TagLib_Tag
{
    TagLib_File *file;
};

struct TagLib_AudioProperties
{
    TagLib_File *file;
};

struct TagLib_File
{
    std::string path;
    // Null when the file is not valid: every getter then gives empty values.
    std::unique_ptr<TagLib::MPEG::File> mpeg;
    // After a save that wrote the file anew, `mpeg` reads nothing more from disk (the tags and
    // properties are in memory); the next save writes the file anew again.
    SavedFile saved;
    // Set when the ID3v2 tag holds frames behind one TagLib cannot read.
    bool unreadFrames = false;
    // A year set that no tag can hold: the save refuses it.
    unsigned int unwritableYear = 0;
    // Comment frames with a description TagLib could not read: never the plain comment.
    std::unordered_set<const TagLib::ID3v2::Frame *> describedComments;
    TagLib_Tag tag{this};
    TagLib_AudioProperties properties{this};
};

namespace {

TagLib::MPEG::File *mpegOf(const TagLib_Tag *tag)
{
    return tag && tag->file ? tag->file->mpeg.get() : nullptr;
}

char *textOf(const TagLib_Tag *tag, TagLib::String (TagLib::Tag::*getter)() const)
{
    TagLib::MPEG::File *mpeg = mpegOf(tag);
    return pooledCopy(mpeg ? (mpeg->tag()->*getter)() : TagLib::String());
}

// A field is written only when it changes: writing the text that was read would merge the
// values of a frame that holds several ("A\0B" into "A B") and change its encoding.
void setText(TagLib_Tag *tag, TagLib::String (TagLib::Tag::*getter)() const,
             void (TagLib::Tag::*setter)(const TagLib::String &), const char *frameId,
             const char *text)
{
    TagLib::MPEG::File *mpeg = mpegOf(tag);
    const TagLib::String value = fromC(text);
    if (!mpeg || (mpeg->tag()->*getter)() == value)
        return;
    // The ID3v2 tag carries every field; an ID3v1 or APE tag the file has gets the same values so
    // that no stale value shows through when a field is cleared.
    dropUnreadable(*mpeg->ID3v2Tag(true), frameId);
    (mpeg->tag()->*setter)(value);
    keepFirstOnly(*mpeg->ID3v2Tag(), frameId);
}

// The comment is a comment frame without a description; described ones hold data of players
// (gapless playback, volume) and stay, also those whose description TagLib did not read.
bool isPlainComment(const TagLib_File &file, const TagLib::ID3v2::Frame *frame)
{
    const auto *comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame *>(frame);
    return comment && comment->description().isEmpty() && file.describedComments.count(frame) == 0;
}

// The first plain comment.
TagLib::ID3v2::CommentsFrame *plainComment(const TagLib::ID3v2::Tag &id3, const TagLib_File &file)
{
    for (TagLib::ID3v2::Frame *frame : id3.frameList("COMM")) {
        if (isPlainComment(file, frame))
            return dynamic_cast<TagLib::ID3v2::CommentsFrame *>(frame);
    }
    return nullptr;
}

// The first tag that has a comment gives it, as TagLib gives the other fields.
TagLib::String commentOf(const TagLib_File &file)
{
    TagLib::MPEG::File &mpeg = *file.mpeg;
    const TagLib::ID3v2::CommentsFrame *plain =
        mpeg.ID3v2Tag() ? plainComment(*mpeg.ID3v2Tag(), file) : nullptr;
    if (plain && !plain->toString().isEmpty())
        return plain->toString();
    if (mpeg.APETag() && !mpeg.APETag()->comment().isEmpty())
        return mpeg.APETag()->comment();
    return mpeg.ID3v1Tag() ? mpeg.ID3v1Tag()->comment() : TagLib::String();
}

void setPlainComment(TagLib::ID3v2::Tag &id3, const TagLib_File &file, const TagLib::String &text)
{
    TagLib::ID3v2::CommentsFrame *plain = text.isEmpty() ? nullptr : plainComment(id3, file);
    if (!text.isEmpty()) {
        if (!plain) {
            plain = new TagLib::ID3v2::CommentsFrame(
                TagLib::ID3v2::FrameFactory::instance()->defaultTextEncoding());
            id3.addFrame(plain);
        }
        plain->setText(text);
    }
    // A cleared comment goes whole; a set one's other comments of its language are the same field
    // again, with the old value.
    std::unordered_set<const TagLib::ID3v2::Frame *> gone;
    for (const TagLib::ID3v2::Frame *frame : id3.frameList("COMM")) {
        if (frame != plain && isPlainComment(file, frame) &&
            (!plain || static_cast<const TagLib::ID3v2::CommentsFrame *>(frame)->language() ==
                           plain->language()))
            gone.insert(frame);
    }
    removeFrames(id3, gone);
}

// The track frame of the ID3v2 and the APE tag keeps its form; ID3v1 holds a bare number. A
// total (0 for none) reaches the tags that hold one also when the number stays.
void setTrackInForm(TagLib::MPEG::File &mpeg, unsigned int track, unsigned int total)
{
    // The number that was read: an ID3v1.0 tag without one keeps its 30-character comment.
    const bool renumbered = mpeg.tag()->track() != track;
    if (!renumbered && total == 0)
        return;
    if (TagLib::APE::Tag *ape = mpeg.APETag())
        setApeTrack(*ape, track, total);
    if (TagLib::ID3v2::Tag *id3 = mpeg.ID3v2Tag(renumbered)) {
        dropUnreadable(*id3, "TRCK");
        // A tag without a track frame takes the number of tracks the APE tag holds with it.
        if (track != 0 && id3->frameList("TRCK").isEmpty()) {
            auto *frame = new TagLib::ID3v2::TextIdentificationFrame(
                "TRCK", TagLib::ID3v2::FrameFactory::instance()->defaultTextEncoding());
            frame->setText(trackAsShown(mpeg, track));
            id3->addFrame(frame);
        } else if (setId3v2Track(*id3, track, total)) {
            keepFirstOnly(*id3, "TRCK");
        }
    }
    // ID3v1 holds no total: a total alone leaves it as it is.
    if (renumbered && mpeg.ID3v1Tag() && mpeg.ID3v1Tag()->track() != track)
        mpeg.ID3v1Tag()->setTrack(track);
}

const TagLib::AudioProperties *propertiesOf(const TagLib_AudioProperties *properties)
{
    if (!properties || !properties->file || !properties->file->mpeg)
        return nullptr;
    return properties->file->mpeg->audioProperties();
}

bool isFrameId(const char *frameId)
{
    if (!frameId || std::strlen(frameId) != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const char c = frameId[i];
        if (!(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

// The year and the original release year of v2.2 and v2.3, asked for by their v2.3 names, are the
// frames TagLib holds under the names of v2.4.
TagLib::ByteVector heldFrameId(const TagLib::ID3v2::Tag &id3, const char *frameId)
{
    const TagLib::ByteVector id(frameId, 4);
    if (id3.header()->majorVersion() < 4) {
        if (id == "TYER")
            return "TDRC";
        if (id == "TORY")
            return "TDOR";
    }
    return id;
}

TagLib::String frameText(const TagLib::ID3v2::Frame &frame)
{
    if (const auto *popm = dynamic_cast<const TagLib::ID3v2::PopularimeterFrame *>(&frame)) {
        return popm->email() + "|" + TagLib::String::number(popm->rating()) + "|" +
               TagLib::String(std::to_string(popm->counter()));
    }
    return frame.toString();
}

} // namespace

extern "C" {

void taglib_set_strings_unicode(int unicode)
{
    setUnicode(unicode != 0);
}

TagLib_File *taglib_file_new(const char *filename)
{
    clearMessage();
    beginOperation();
    auto *file = new TagLib_File;
    file->path = filename ? filename : "";
    // Taken before opening: a change in between makes the picture functions parse again.
    const FileIdentity identity = identify(filename);
    std::string problem;
    std::string hidden;
    file->mpeg = openMpegFile(filename, identity, problem, &hidden);
    if (!file->mpeg) {
        fail("Invalid file " + quoted(filename) + ": " + problem);
        return file;
    }
    rememberPictures(filename, identity, *file->mpeg);
    file->describedComments = commentsWithUnreadDescription(filename, *file->mpeg);
    // Readable, but not to be saved: the reader logs why.
    if (!hidden.empty()) {
        file->unreadFrames = true;
        setMessage(quoted(filename) + ": " + hidden);
    }
    return file;
}

void taglib_file_free(TagLib_File *file)
{
    if (!file)
        return;
    // What the picture functions keep stays: it is checked against the file on disk at each use.
    delete file;
}

int taglib_file_is_valid(const TagLib_File *file)
{
    return file && file->mpeg ? 1 : 0;
}

int taglib_file_has_unread_frames(const TagLib_File *file)
{
    return file && file->mpeg && file->unreadFrames ? 1 : 0;
}

TagLib_Tag *taglib_file_tag(const TagLib_File *file)
{
    return file ? &const_cast<TagLib_File *>(file)->tag : nullptr;
}

const TagLib_AudioProperties *taglib_file_audioproperties(const TagLib_File *file)
{
    return file ? &file->properties : nullptr;
}

int taglib_file_save(TagLib_File *file)
{
    beginOperation();
    if (!file || !file->mpeg) {
        fail("Cannot save the tags of an invalid file " +
             quoted(file ? file->path.c_str() : nullptr));
        return 0;
    }
    forgetPictures(file->path.c_str());
    if (file->mpeg->readOnly()) {
        fail("Cannot save the tags to " + quoted(file->path.c_str()) + ": the file is read-only");
        return 0;
    }
    if (file->unwritableYear != 0) {
        fail("Cannot save the tags to " + quoted(file->path.c_str()) +
             ": no tag holds a year of more than four digits (" +
             std::to_string(file->unwritableYear) + ")");
        return 0;
    }
    // An ID3v2 tag that is written takes every field the file shows from its other tags, so that
    // readers of that tag alone show them as well; its comment where it holds none with text.
    const auto fillWritten = [file]() {
        TagLib::MPEG::File &mpeg = *file->mpeg;
        const TagLib::String shownComment = commentOf(*file);
        bool filled = fillMissingFields(mpeg);
        TagLib::ID3v2::Tag &id3 = *mpeg.ID3v2Tag();
        TagLib::ID3v2::CommentsFrame *plain = plainComment(id3, *file);
        if (!shownComment.isEmpty() && (!plain || plain->toString().isEmpty())) {
            if (!plain) {
                plain = new TagLib::ID3v2::CommentsFrame(
                    TagLib::ID3v2::FrameFactory::instance()->defaultTextEncoding());
                id3.addFrame(plain);
            }
            plain->setText(shownComment);
            filled = true;
        }
        return filled;
    };
    std::string problem;
    if (!saveTags(file->path.c_str(), *file->mpeg, file->saved, problem, fillWritten)) {
        fail("Cannot save the tags to " + quoted(file->path.c_str()) +
             (problem.empty() ? std::string() : ": " + problem));
        return 0;
    }
    return 1;
}

long long taglib_file_set_picture(TagLib_File *file, const char *imageFilename, int pictureType,
                                  const char *mimeType)
{
    beginOperation();
    const std::string failed =
        "Cannot set the picture of " + quoted(file ? file->path.c_str() : nullptr) + ": ";
    if (!file || !file->mpeg) {
        fail(failed + "the file is not valid");
        return -1;
    }
    std::string problem;
    const long long result = setPicture(*file->mpeg, imageFilename, pictureType, mimeType, problem);
    if (result < 0)
        fail(failed + problem);
    return result;
}

char *taglib_tag_title(const TagLib_Tag *tag)
{
    return textOf(tag, &TagLib::Tag::title);
}
char *taglib_tag_artist(const TagLib_Tag *tag)
{
    return textOf(tag, &TagLib::Tag::artist);
}
char *taglib_tag_album(const TagLib_Tag *tag)
{
    return textOf(tag, &TagLib::Tag::album);
}
char *taglib_tag_comment(const TagLib_Tag *tag)
{
    return pooledCopy(mpegOf(tag) ? commentOf(*tag->file) : TagLib::String());
}
char *taglib_tag_genre(const TagLib_Tag *tag)
{
    return textOf(tag, &TagLib::Tag::genre);
}

unsigned int taglib_tag_year(const TagLib_Tag *tag)
{
    TagLib::MPEG::File *mpeg = mpegOf(tag);
    return mpeg ? yearShown(*mpeg) : 0;
}

unsigned int taglib_tag_track(const TagLib_Tag *tag)
{
    TagLib::MPEG::File *mpeg = mpegOf(tag);
    return mpeg ? mpeg->tag()->track() : 0;
}

void taglib_tag_set_title(TagLib_Tag *tag, const char *title)
{
    setText(tag, &TagLib::Tag::title, &TagLib::Tag::setTitle, "TIT2", title);
}

void taglib_tag_set_artist(TagLib_Tag *tag, const char *artist)
{
    setText(tag, &TagLib::Tag::artist, &TagLib::Tag::setArtist, "TPE1", artist);
}

void taglib_tag_set_album(TagLib_Tag *tag, const char *album)
{
    setText(tag, &TagLib::Tag::album, &TagLib::Tag::setAlbum, "TALB", album);
}

void taglib_tag_set_comment(TagLib_Tag *tag, const char *comment)
{
    TagLib::MPEG::File *mpeg = mpegOf(tag);
    const TagLib::String text = fromC(comment);
    if (!mpeg || commentOf(*tag->file) == text)
        return;
    setPlainComment(*mpeg->ID3v2Tag(true), *tag->file, text);
    if (mpeg->APETag())
        mpeg->APETag()->setComment(text);
    if (mpeg->ID3v1Tag())
        mpeg->ID3v1Tag()->setComment(text);
}

void taglib_tag_set_genre(TagLib_Tag *tag, const char *genre)
{
    setText(tag, &TagLib::Tag::genre, &TagLib::Tag::setGenre, "TCON", genre);
}

void taglib_tag_set_year(TagLib_Tag *tag, unsigned int year)
{
    TagLib::MPEG::File *mpeg = mpegOf(tag);
    if (!mpeg)
        return;
    tag->file->unwritableYear = 0;
    // The year read stays as it is, a full date with it.
    if (yearShown(*mpeg) == year)
        return;
    // Written, a longer number would be read back as its first four digits.
    if (year > kLatestYear) {
        tag->file->unwritableYear = year;
        return;
    }
    setYear(*mpeg, year);
}

void taglib_tag_set_track(TagLib_Tag *tag, unsigned int track)
{
    if (TagLib::MPEG::File *mpeg = mpegOf(tag))
        setTrackInForm(*mpeg, track, 0);
}

void taglib_tag_set_track_and_total(TagLib_Tag *tag, unsigned int track, unsigned int total)
{
    if (TagLib::MPEG::File *mpeg = mpegOf(tag))
        setTrackInForm(*mpeg, track, total);
}

void taglib_tag_free_strings(void)
{
    freeStrings();
}

int taglib_audioproperties_length(const TagLib_AudioProperties *properties)
{
    const TagLib::AudioProperties *p = propertiesOf(properties);
    return p ? p->lengthInSeconds() : 0;
}

int taglib_audioproperties_bitrate(const TagLib_AudioProperties *properties)
{
    const TagLib::AudioProperties *p = propertiesOf(properties);
    return p ? p->bitrate() : 0;
}

int taglib_audioproperties_samplerate(const TagLib_AudioProperties *properties)
{
    const TagLib::AudioProperties *p = propertiesOf(properties);
    return p ? p->sampleRate() : 0;
}

int taglib_audioproperties_channels(const TagLib_AudioProperties *properties)
{
    const TagLib::AudioProperties *p = propertiesOf(properties);
    return p ? p->channels() : 0;
}

char *taglib_tag_value(const TagLib_Tag *tag, const char *frameId)
{
    TagLib::MPEG::File *mpeg = mpegOf(tag);
    const TagLib::ID3v2::Tag *id3 = mpeg ? mpeg->ID3v2Tag() : nullptr;
    if (!id3 || !isFrameId(frameId))
        return pooledCopy(TagLib::String());
    const TagLib::ID3v2::FrameList &frames = id3->frameList(heldFrameId(*id3, frameId));
    return pooledCopy(frames.isEmpty() ? TagLib::String() : frameText(*frames.front()));
}

void taglib_tag_set_tag_value(TagLib_Tag *tag, const char *frameId, const char *value)
{
    TagLib::MPEG::File *mpeg = mpegOf(tag);
    if (!mpeg)
        return;
    // Only text frames take a plain text; "TXXX" would need a description as well.
    if (!isFrameId(frameId) || frameId[0] != 'T' || std::strcmp(frameId, "TXXX") == 0) {
        setMessage("Not a text frame: '" + std::string(frameId ? frameId : "") + "'");
        return;
    }
    const TagLib::String text = fromC(value);
    TagLib::ID3v2::Tag *id3 = mpeg->ID3v2Tag(true);
    const TagLib::ByteVector id = heldFrameId(*id3, frameId);
    const TagLib::ID3v2::FrameList &frames = id3->frameList(id);
    // Unchanged, it stays as it was read: several values, their encoding.
    if (frames.isEmpty() ? text.isEmpty() : frameText(*frames.front()) == text)
        return;
    id3->removeFrames(id);
    if (text.isEmpty())
        return;
    auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    frame->setText(text);
    id3->addFrame(frame);
}

const char *taglib_last_message(void)
{
    return messageCopy();
}

} // extern "C"

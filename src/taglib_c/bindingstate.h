#pragma once

// Process-wide state and shared helpers of the C binding: text conversion, the pool of returned
// texts, the last diagnostic, and opening and saving MPEG files. Callers use the binding from
// one thread at a time.

#include <id3v2tag.h>
#include <mpegfile.h>
#include <tstring.h>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

namespace TagLibC {

// Texts cross the C boundary as UTF-8, or as Latin-1 when the caller switched Unicode off.
void setUnicode(bool unicode);
TagLib::String fromC(const char *text);
// A copy of the text that stays valid until freeStrings().
char *pooledCopy(const TagLib::String &text);
void freeStrings();

// The last diagnostic. An operation calls beginOperation() so that a failure can name what
// TagLib itself reported while it ran.
void clearMessage();
void beginOperation();
// Forgets what TagLib reported so far in the running operation, where it does not bear on the
// failure.
void clearTaglibNote();
void setMessage(const std::string &message);
void fail(const std::string &message);
const char *messageCopy();

// What identifies the state of a file on disk: a change of content changes one of these.
struct FileIdentity
{
    bool exists = false;
    bool regular = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    // Why a file that does not exist could not be looked at (errno); 0 for one that exists.
    int error = 0;
    bool operator==(const FileIdentity &other) const = default;
};
FileIdentity identify(const char *path);
FileIdentity identityOf(const struct stat &info);

// Opens the file as MPEG audio; null, with the reason in `problem` (to follow a text that names
// the file), when it is missing, not a regular file, unreadable, another format that holds MPEG
// audio, or holds no MPEG audio frames.
// A read-only file opens: its tags can be read.
std::unique_ptr<TagLib::MPEG::File> openMpegFile(const char *path, std::string &problem);
// The same with the identity the caller took of `path` just before. The ID3v2 tag is read again
// where TagLib reads it otherwise than it lies on disk (see readTagAsOnDisk); when `hiddenNote` is
// given, it gets why a save would lose frames that cannot be read.
std::unique_ptr<TagLib::MPEG::File> openMpegFile(const char *path, const FileIdentity &identity,
                                                 std::string &problem,
                                                 std::string *hiddenNote = nullptr);

// What saving left on disk that a TagLib::MPEG::File cannot know: once its file has been
// written anew, the object still holds the old file open, and its offsets no longer hold.
struct SavedFile
{
    bool rewritten = false;
    // The complete size of the ID3v2 tag at the start of the new file, 0 for none.
    long long tagSize = 0;
    // The size of the whole new file.
    long long size = 0;
    // The file as the save left it: another program's change of the same size shows here.
    FileIdentity identity;
};

// Writes the ID3v2 tag of `file` (in the version it has on disk, see keptFramesTag), opened on
// `path`, and the ID3v1 or APE tag the file already has (as it was but for changed fields, see
// keptTrailer), with the rest of the file unchanged, into a new file beside it, which then
// replaces the old one. In place only when the folder takes no new file or a new file cannot
// get the old one's owner and group, and then only when the new ID3v2 tag fits into the old one
// with its padding; nothing at all when the new file would be the old one byte for byte. Refuses
// a file whose ID3v2 tag TagLib could not read to its end, and a second save of a file that
// another program changed since the first. False when the file could not be written, with the
// reason in `problem` when it is known; the old file then stays as it was. An ID3v2 tag that is to
// be written (one that changed, or a first one) is first given to `fillWritten`, which may add
// frames to it and tells whether it did.
bool saveTags(const char *path, TagLib::MPEG::File &file, SavedFile &saved, std::string &problem,
              const std::function<bool()> &fillWritten = {});

// Gives the tag of `file` the image file's bytes as the picture of that type, or removes every
// picture of that type without one; a tag that holds them already stays as it is. The picture's
// size, 0 for a removal; negative, with the reason in `problem`, when the request cannot be met.
long long setPicture(TagLib::MPEG::File &file, const char *imageFilename, int pictureType,
                     const char *mimeType, std::string &problem);

// Drops what the picture functions keep of a file.
void forgetPictures(const char *path);
// Keeps the pictures of a file just opened, so that listing and reading them right after (as a
// reader does) need not parse the file again. `identity` was taken before the file was opened.
void rememberPictures(const char *path, const FileIdentity &identity, TagLib::MPEG::File &file);

std::string quoted(const char *path);

// Takes the frames `gone` out of `tag` and deletes them. TagLib looks for each frame it removes
// from the start of the tag, which for thousands of frames of one field takes quadratic time.
void removeFrames(TagLib::ID3v2::Tag &tag,
                  const std::unordered_set<const TagLib::ID3v2::Frame *> &gone);

} // namespace TagLibC

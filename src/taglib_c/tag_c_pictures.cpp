// The picture functions of the C binding. They take paths, and a caller lists the pictures and
// then reads each one: what was parsed of the last file is kept for the calls that follow, as
// long as the file on disk is unchanged.

#include "tag_c.h"

#include "bindingstate.h"

#include <attachedpictureframe.h>
#include <id3v2tag.h>
#include <tfilestream.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace TagLibC;

namespace {

// One picture as listed: its ID3v2 picture type as an int, with the bytes of its frame.
struct Picture
{
    int type;
    TagLib::ByteVector data;
};

// The parse that picturesOf() keeps: it serves a later call only while `path` and `identity` still
// match the file on disk.
struct ParsedPictures
{
    std::string path;
    FileIdentity identity;
    // The first frame of each picture type, in frame order.
    std::vector<Picture> pictures;
};

// Process-wide and single: a parse of another path replaces it, and a failed parse leaves it
// empty.
std::optional<ParsedPictures> g_parsed;
// Holds the text taglib_list_pictures returns, so that text stays valid until the next call.
std::string g_listOut;

// The highest picture type readRequest accepts: types run from 0 to 20.
constexpr int kHighestPictureType = 0x14;

// Walks the APIC frames in tag order and keeps only the first of each type. Frames of types 3, 3
// and 4 give two entries, where type 3 holds the first frame's bytes. A file with no ID3v2 tag
// gives none.
std::vector<Picture> firstPictureOfEachType(TagLib::MPEG::File &file)
{
    std::vector<Picture> pictures;
    const TagLib::ID3v2::Tag *id3 = file.ID3v2Tag();
    if (!id3)
        return pictures;
    for (const TagLib::ID3v2::Frame *frame : id3->frameList("APIC")) {
        const auto *apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame);
        if (!apic)
            continue;
        const int type = static_cast<int>(apic->type());
        const bool known = std::any_of(pictures.begin(), pictures.end(),
                                       [type](const Picture &p) { return p.type == type; });
        if (!known)
            pictures.push_back({type, apic->picture()});
    }
    return pictures;
}

const ParsedPictures *picturesOf(const char *path)
{
    beginOperation();
    // Taken before the file is opened: a change in between makes the next call parse again.
    const FileIdentity identity = identify(path);
    // A null path, or a file that no longer exists, never reuses the kept parse.
    if (g_parsed && path && g_parsed->path == path && identity.exists &&
        g_parsed->identity == identity)
        return &*g_parsed;
    // Cleared before opening, so a failed open leaves no old parse to be served later.
    g_parsed.reset();
    std::string problem;
    std::unique_ptr<TagLib::MPEG::File> file = openMpegFile(path, identity, problem);
    if (!file) {
        fail("Cannot read the pictures of " + quoted(path) + ": " + problem);
        return nullptr;
    }
    // Stores the identity taken before opening: a change made while the file was being read shows
    // as a mismatch on the next call.
    g_parsed = ParsedPictures{path, identity, firstPictureOfEachType(*file)};
    return &*g_parsed;
}

// Picture types are unique in the list, so the first match is the only one.
const Picture *findPicture(const ParsedPictures &parsed, int type)
{
    for (const Picture &picture : parsed.pictures) {
        if (picture.type == type)
            return &picture;
    }
    return nullptr;
}

// Reads the whole image file in one block. A path that is not a regular file, cannot be opened, or
// yields no bytes fails, with `problem` saying which.
std::optional<TagLib::ByteVector> readImageFile(const char *imageFilename, std::string &problem)
{
    const FileIdentity identity = identify(imageFilename);
    if (!identity.regular) {
        problem = "cannot find the image file " + quoted(imageFilename);
        return std::nullopt;
    }
    TagLib::FileStream stream(imageFilename, true);
    if (!stream.isOpen()) {
        problem = "cannot read the image file " + quoted(imageFilename);
        return std::nullopt;
    }
    TagLib::ByteVector bytes = stream.readBlock(static_cast<size_t>(stream.length()));
    if (bytes.isEmpty()) {
        problem = "the image file " + quoted(imageFilename) + " is empty";
        return std::nullopt;
    }
    return bytes;
}

// Iterates over a copy of the tag's APIC list, because removeFrame changes the tag's own list
// while the loop runs.
void removePictures(TagLib::ID3v2::Tag &id3, int type)
{
    const TagLib::ID3v2::FrameList frames = id3.frameList("APIC");
    for (TagLib::ID3v2::Frame *frame : frames) {
        const auto *apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame);
        if (apic && static_cast<int>(apic->type()) == type)
            id3.removeFrame(frame);
    }
}

// Each picture of the type goes, and one new frame takes their place with the MIME type, the type
// and the bytes, but no description.
void replacePictures(TagLib::ID3v2::Tag &id3, int type, const char *mimeType,
                     const TagLib::ByteVector &bytes)
{
    removePictures(id3, type);
    auto *picture = new TagLib::ID3v2::AttachedPictureFrame;
    picture->setMimeType(TagLib::String(mimeType));
    picture->setType(static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(type));
    picture->setPicture(bytes);
    id3.addFrame(picture);
}

// What a picture write asks for: the picture of a type, or without bytes the removal of every
// picture of that type.
struct PictureRequest
{
    int type = 0;
    std::string mimeType;
    std::optional<TagLib::ByteVector> bytes;
};

// Checks the type first, so a removal with a bad type also fails. A null image file asks for
// removal and needs no MIME type. Otherwise a non-empty MIME type and a readable image are both
// required.
bool readRequest(const char *imageFilename, int type, const char *mimeType, PictureRequest &request,
                 std::string &problem)
{
    if (type < 0 || type > kHighestPictureType) {
        problem = "picture type " + std::to_string(type) + " is not one of ID3v2";
        return false;
    }
    request.type = type;
    if (!imageFilename)
        return true;
    if (!mimeType || !*mimeType) {
        problem = "no MIME type given";
        return false;
    }
    request.mimeType = mimeType;
    request.bytes = readImageFile(imageFilename, problem);
    return request.bytes.has_value();
}

// Changes the tag of `file` as asked; false when it holds that already. A picture the file holds
// already stays as it is, with its MIME type and description.
bool applyRequest(TagLib::MPEG::File &file, const PictureRequest &request)
{
    // Only the first picture of the type is compared. When it holds the bytes already, nothing
    // changes, even if later frames of that type differ. A removal with no picture of the type
    // also changes nothing.
    const std::vector<Picture> present = firstPictureOfEachType(file);
    const auto ofType = std::find_if(present.begin(), present.end(),
                                     [&](const Picture &p) { return p.type == request.type; });
    if (request.bytes ? ofType != present.end() && ofType->data == *request.bytes
                      : ofType == present.end())
        return false;
    // ID3v2Tag(true) gives the file a tag when it had none.
    if (request.bytes)
        replacePictures(*file.ID3v2Tag(true), request.type, request.mimeType.c_str(),
                        *request.bytes);
    else
        removePictures(*file.ID3v2Tag(true), request.type);
    return true;
}

} // namespace

namespace TagLibC {

void forgetPictures(const char *path)
{
    if (g_parsed && path && g_parsed->path == path)
        g_parsed.reset();
}

// The request is applied in memory only. Whether it changed anything is ignored, so an unchanged
// file still reports the image's size; -1 means only a bad request.
long long setPicture(TagLib::MPEG::File &file, const char *imageFilename, int pictureType,
                     const char *mimeType, std::string &problem)
{
    PictureRequest request;
    if (!readRequest(imageFilename, pictureType, mimeType, request, problem))
        return -1;
    applyRequest(file, request);
    return request.bytes ? static_cast<long long>(request.bytes->size()) : 0;
}

// Called with a file already parsed, this refreshes the kept parse without reading the file again.
void rememberPictures(const char *path, const FileIdentity &identity, TagLib::MPEG::File &file)
{
    if (!path || !identity.exists)
        return;
    g_parsed = ParsedPictures{path, identity, firstPictureOfEachType(file)};
}

} // namespace TagLibC

extern "C" {

// The output is cleared first, so a failed parse returns "". Pictures of type 3 with 1200 bytes
// and type 4 with 800 bytes give "3:1200,4:800".
const char *taglib_list_pictures(const char *filename)
{
    g_listOut.clear();
    const ParsedPictures *parsed = picturesOf(filename);
    if (!parsed)
        return g_listOut.c_str();
    for (const Picture &picture : parsed->pictures) {
        if (!g_listOut.empty())
            g_listOut += ',';
        g_listOut += std::to_string(picture.type) + ':' + std::to_string(picture.data.size());
    }
    return g_listOut.c_str();
}

long long taglib_read_picture(const char *filename, int pictureType, char *buffer,
                              long long capacity)
{
    // These checks come before any parse. A null buffer with capacity 0 passes, and then returns 0
    // for a picture that exists.
    if (capacity < 0 || (!buffer && capacity > 0)) {
        setMessage("No buffer for the picture of " + quoted(filename));
        return -1;
    }
    const ParsedPictures *parsed = picturesOf(filename);
    if (!parsed)
        return -1;
    const Picture *picture = findPicture(*parsed, pictureType);
    if (!picture) {
        fail("No picture of type " + std::to_string(pictureType) + " in " + quoted(filename));
        return -1;
    }
    // The copy is cut at `capacity`: a 5000-byte picture with capacity 4096 copies and returns
    // 4096.
    const auto count = std::min<long long>(picture->data.size(), capacity);
    if (count > 0)
        std::memcpy(buffer, picture->data.data(), static_cast<size_t>(count));
    return count;
}

long long taglib_write_picture(const char *filename, const char *imageFilename, int pictureType,
                               const char *mimeType)
{
    beginOperation();
    // The kept parse is dropped before anything else, because this call may change the file.
    forgetPictures(filename);
    const std::string failed = "Cannot write the picture to " + quoted(filename) + ": ";
    std::string problem;
    PictureRequest request;
    std::unique_ptr<TagLib::MPEG::File> file;
    // The file is opened only for a valid request, so `problem` holds whichever step failed.
    if (readRequest(imageFilename, pictureType, mimeType, request, problem))
        file = openMpegFile(filename, problem);
    if (!file) {
        fail(failed + problem);
        return -1;
    }
    const long long result = request.bytes ? static_cast<long long>(request.bytes->size()) : 0;
    // An unchanged tag returns success without a save, even for a read-only file.
    if (!applyRequest(*file, request))
        return result;
    if (file->readOnly()) {
        fail(failed + "the file is read-only");
        return -1;
    }
    SavedFile saved;
    // Cleared so that an empty `problem` after a failed save means saveTags gave no reason.
    problem.clear();
    if (!saveTags(filename, *file, saved, problem)) {
        fail(failed + (problem.empty() ? std::string("saving failed") : problem));
        return -1;
    }
    return result;
}

} // extern "C"

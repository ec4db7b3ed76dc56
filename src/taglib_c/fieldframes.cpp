// The frames of the fields the binding sets beyond TagLib's own setters.

#include "fieldframes.h"

#include "bindingstate.h"

#include <apetag.h>
#include <commentsframe.h>
#include <id3v2framefactory.h>
#include <textidentificationframe.h>

#include <iterator>
#include <unordered_set>
#include <utility>

namespace TagLibC {

namespace {

TagLib::String::Type defaultEncoding()
{
    return TagLib::ID3v2::FrameFactory::instance()->defaultTextEncoding();
}

bool isNumber(const TagLib::String &text)
{
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
    }
    return !text.isEmpty();
}

// The track number with the number of tracks ("3/12") as the APE tag holds it, where it holds
// that number; else the bare number.
TagLib::String trackAsShown(TagLib::MPEG::File &file, unsigned int track)
{
    const TagLib::String bare = TagLib::String::number(static_cast<int>(track));
    const TagLib::APE::Tag *ape = file.APETag();
    if (!ape || !ape->itemListMap().contains("TRACK"))
        return bare;
    const TagLib::String text = ape->itemListMap()["TRACK"].toString();
    const int slash = text.find("/");
    if (slash < 0 || text.substr(0, static_cast<unsigned int>(slash)) != bare ||
        !isNumber(text.substr(static_cast<unsigned int>(slash) + 1)))
        return bare;
    return text;
}

} // namespace

void dropUnreadable(TagLib::ID3v2::Tag &id3, const char *frameId)
{
    std::unordered_set<const TagLib::ID3v2::Frame *> gone;
    for (const TagLib::ID3v2::Frame *frame : id3.frameList(frameId)) {
        if (dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame *>(frame))
            break;
        gone.insert(frame);
    }
    removeFrames(id3, gone);
}

void keepFirstOnly(TagLib::ID3v2::Tag &id3, const char *frameId)
{
    const TagLib::ID3v2::FrameList &frames = id3.frameList(frameId);
    if (frames.size() > 1)
        removeFrames(id3, {std::next(frames.begin()), frames.end()});
}

void fillFirstTag(TagLib::MPEG::File &file, const TagLib::String &comment)
{
    TagLib::ID3v2::Tag *id3 = file.ID3v2Tag();
    if (file.hasID3v2Tag() || !id3 || id3->isEmpty())
        return;
    const TagLib::Tag &shown = *file.tag();
    using Getter = TagLib::String (TagLib::Tag::*)() const;
    using Setter = void (TagLib::Tag::*)(const TagLib::String &);
    static const std::pair<Getter, Setter> texts[] = {
        {&TagLib::Tag::title, &TagLib::Tag::setTitle},
        {&TagLib::Tag::artist, &TagLib::Tag::setArtist},
        {&TagLib::Tag::album, &TagLib::Tag::setAlbum},
        {&TagLib::Tag::genre, &TagLib::Tag::setGenre}};
    for (const auto &[getter, setter] : texts) {
        if ((id3->*getter)().isEmpty() && !(shown.*getter)().isEmpty())
            (id3->*setter)((shown.*getter)());
    }
    if (!comment.isEmpty()) {
        auto *frame = new TagLib::ID3v2::CommentsFrame(defaultEncoding());
        frame->setText(comment);
        id3->addFrame(frame);
    }
    if (id3->year() == 0 && shown.year() <= kLatestYear)
        id3->setYear(shown.year());
    if (id3->track() == 0 && shown.track() != 0) {
        auto *frame = new TagLib::ID3v2::TextIdentificationFrame("TRCK", defaultEncoding());
        frame->setText(trackAsShown(file, shown.track()));
        id3->addFrame(frame);
    }
}

} // namespace TagLibC

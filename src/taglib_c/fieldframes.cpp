// The frames of the fields the binding sets beyond TagLib's own setters.

#include "fieldframes.h"

#include "bindingstate.h"

#include <apetag.h>
#include <commentsframe.h>
#include <id3v1tag.h>
#include <id3v2framefactory.h>
#include <id3v2header.h>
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

// A v2.4 tag may hold the year frame of v2.3 beside its own, as some writers add it: a new year
// reaches it too, so that readers that take it show no old year. (TagLib holds that frame of
// v2.2 and v2.3 tags as the year itself.)
void setOldYearFrame(TagLib::ID3v2::Tag &id3, unsigned int year)
{
    if (id3.header()->majorVersion() < 4 || id3.frameList("TYER").isEmpty())
        return;
    dropUnreadable(id3, "TYER");
    const TagLib::ID3v2::FrameList &frames = id3.frameList("TYER");
    if (frames.isEmpty())
        return;
    if (year == 0) {
        id3.removeFrames("TYER");
        return;
    }
    frames.front()->setText(TagLib::String::number(static_cast<int>(year)));
    keepFirstOnly(id3, "TYER");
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

// Written only into a tag that holds another year: a full date such as "2019-05-03" that holds
// the year stays, which TagLib would cut to the bare number.
void setYear(TagLib::MPEG::File &file, unsigned int year)
{
    TagLib::ID3v2::Tag &id3 = *file.ID3v2Tag(true);
    dropUnreadable(id3, "TDRC");
    TagLib::Tag *const tags[] = {&id3, file.ID3v1Tag(), file.APETag()};
    for (TagLib::Tag *target : tags) {
        if (target && target->year() != year)
            target->setYear(year);
    }
    keepFirstOnly(id3, "TDRC");
    setOldYearFrame(id3, year);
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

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
#include <tuple>
#include <unordered_set>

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

bool digitsAt(const TagLib::String &text, unsigned int at, unsigned int count)
{
    return text.size() >= at + count && isNumber(text.substr(at, count));
}

// The date of the APE tag ("1999-04-01", "1999-04-01T10:30") where it holds one of that year in
// a form every version of ID3v2 keeps, or a month ("1999-04") for a v2.4 tag, since the day frame
// of the others holds a day; else the bare year.
TagLib::String yearAsShown(TagLib::MPEG::File &file, unsigned int year, unsigned int version)
{
    const TagLib::String bare = TagLib::String::number(static_cast<int>(year));
    const TagLib::APE::Tag *ape = file.APETag();
    if (!ape || !ape->itemListMap().contains("YEAR"))
        return bare;
    const TagLib::String date = ape->itemListMap()["YEAR"].toString();
    const bool month =
        date.size() >= 7 && digitsAt(date, 0, 4) && date[4] == '-' && digitsAt(date, 5, 2);
    const bool day = date.size() >= 10 && month && date[7] == '-' && digitsAt(date, 8, 2);
    const bool time = date.size() == 16 && day && date[10] == 'T' && digitsAt(date, 11, 2) &&
                      date[13] == ':' && digitsAt(date, 14, 2);
    const bool kept =
        (day && (date.size() == 10 || time)) || (month && date.size() == 7 && version >= 4);
    if (!kept || date.substr(0, 4).toInt() != static_cast<int>(year))
        return bare;
    return date;
}

// No frame of that field holds a value, and none TagLib cannot read may hold one.
bool lacks(const TagLib::ID3v2::Tag &id3, const char *frameId)
{
    for (const TagLib::ID3v2::Frame *frame : id3.frameList(frameId)) {
        if (!dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame *>(frame) ||
            !frame->toString().isEmpty())
            return false;
    }
    return true;
}

void setTextFrame(TagLib::ID3v2::Tag &id3, const char *frameId, const TagLib::String &text)
{
    const TagLib::ID3v2::FrameList &frames = id3.frameList(frameId);
    if (!frames.isEmpty()) {
        frames.front()->setText(text);
        return;
    }
    auto *frame = new TagLib::ID3v2::TextIdentificationFrame(frameId, defaultEncoding());
    frame->setText(text);
    id3.addFrame(frame);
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

TagLib::String trackAsShown(TagLib::MPEG::File &file, unsigned int track)
{
    const TagLib::String bare = TagLib::String::number(static_cast<int>(track));
    const TagLib::APE::Tag *ape = file.APETag();
    if (!ape || !ape->itemListMap().contains("TRACK"))
        return bare;
    const TagLib::String text = ape->itemListMap()["TRACK"].toString();
    const int slash = text.find("/");
    if (slash <= 0)
        return bare;
    const TagLib::String number = text.substr(0, static_cast<unsigned int>(slash));
    if (!isNumber(number) || number.toInt() != static_cast<int>(track) ||
        !isNumber(text.substr(static_cast<unsigned int>(slash) + 1)))
        return bare;
    return text;
}

void keepFirstOnly(TagLib::ID3v2::Tag &id3, const char *frameId)
{
    const TagLib::ID3v2::FrameList &frames = id3.frameList(frameId);
    if (frames.size() > 1)
        removeFrames(id3, {std::next(frames.begin()), frames.end()});
}

unsigned int yearShown(TagLib::MPEG::File &file)
{
    const TagLib::ID3v2::Tag *id3 = file.ID3v2Tag();
    if (id3 && id3->year() == 0 && id3->header()->majorVersion() >= 4) {
        const TagLib::ID3v2::FrameList &old = id3->frameList("TYER");
        // Read as TagLib reads the year frame of v2.4: the number its first four letters make.
        const int year = old.isEmpty() ? 0 : old.front()->toString().substr(0, 4).toInt();
        if (year != 0)
            return static_cast<unsigned int>(year);
    }
    return file.tag()->year();
}

// Written only into a tag that holds another year: a full date such as "2019-05-03" that holds
// the year stays, which TagLib would cut to the bare number.
void setYear(TagLib::MPEG::File &file, unsigned int year)
{
    TagLib::ID3v2::Tag &id3 = *file.ID3v2Tag(true);
    dropUnreadable(id3, "TDRC");
    // TagLib holds an encrypted year frame of v2.3 under its own name, beside the year it reads.
    if (id3.header()->majorVersion() < 4)
        dropUnreadable(id3, "TYER");
    TagLib::Tag *const tags[] = {&id3, file.ID3v1Tag(), file.APETag()};
    for (TagLib::Tag *target : tags) {
        if (target && target->year() != year)
            target->setYear(year);
    }
    keepFirstOnly(id3, "TDRC");
    setOldYearFrame(id3, year);
    // The day and time of the old year, which some writers put into a v2.4 tag as well, are no
    // day of the new one: readers would join them to it. (Those of v2.2 and v2.3 go as the year
    // is written in their form.)
    if (id3.header()->majorVersion() >= 4) {
        id3.removeFrames("TDAT");
        id3.removeFrames("TIME");
    }
}

bool fillMissingFields(TagLib::MPEG::File &file)
{
    TagLib::ID3v2::Tag *id3 = file.ID3v2Tag();
    if (!id3)
        return false;
    const TagLib::Tag &shown = *file.tag();
    using Getter = TagLib::String (TagLib::Tag::*)() const;
    using Setter = void (TagLib::Tag::*)(const TagLib::String &);
    static const std::tuple<const char *, Getter, Setter> texts[] = {
        {"TIT2", &TagLib::Tag::title, &TagLib::Tag::setTitle},
        {"TPE1", &TagLib::Tag::artist, &TagLib::Tag::setArtist},
        {"TALB", &TagLib::Tag::album, &TagLib::Tag::setAlbum},
        {"TCON", &TagLib::Tag::genre, &TagLib::Tag::setGenre}};
    bool filled = false;
    for (const auto &[frameId, getter, setter] : texts) {
        const TagLib::String value = (shown.*getter)();
        if (!value.isEmpty() && lacks(*id3, frameId)) {
            (id3->*setter)(value);
            filled = true;
        }
    }
    // A tag that holds a year in either frame lacks none, also a v2.4 tag of the v2.3 frame alone
    // (as some writers leave it) and one whose year frame TagLib cannot read (an encrypted one).
    if (shown.year() != 0 && shown.year() <= kLatestYear && lacks(*id3, "TDRC") &&
        lacks(*id3, "TYER")) {
        setTextFrame(*id3, "TDRC", yearAsShown(file, shown.year(), id3->header()->majorVersion()));
        filled = true;
    }
    if (shown.track() != 0 && lacks(*id3, "TRCK")) {
        setTextFrame(*id3, "TRCK", trackAsShown(file, shown.track()));
        filled = true;
    }
    return filled;
}

} // namespace TagLibC

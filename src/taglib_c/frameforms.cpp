// The forms of a frame in the versions of ID3v2: the v2.2 and v2.3 frames that TagLib holds under
// their v2.4 names, brought back into the form of their tag's version.

#include "frameforms.h"

#include <textidentificationframe.h>

namespace TagLibC {

using TagLib::ByteVector;
using TagLib::ID3v2::Frame;

namespace {

// Frames that v2.3 does not have.
bool onlyInV24(const ByteVector &id)
{
    static const char *const ids[] = {"ASPI", "EQU2", "RVA2", "SEEK", "SIGN", "TDEN",
                                      "TDOR", "TDRL", "TDTG", "TIPL", "TMCL", "TMOO",
                                      "TPRO", "TSOA", "TSOP", "TSOT", "TSST"};
    for (const char *known : ids) {
        if (id == known)
            return true;
    }
    return false;
}

// The v2.2 name of a frame, as TagLib holds it; empty for one v2.2 does not have. The year, day
// and time are dates (dateIn).
ByteVector v22Id(const ByteVector &id)
{
    static const char *const names[][2] = {
        {"TALB", "TAL"}, {"TBPM", "TBP"}, {"TCOM", "TCM"}, {"TCON", "TCO"}, {"TCOP", "TCR"},
        {"TDLY", "TDY"}, {"TENC", "TEN"}, {"TEXT", "TXT"}, {"TFLT", "TFT"}, {"TIT1", "TT1"},
        {"TIT2", "TT2"}, {"TIT3", "TT3"}, {"TKEY", "TKE"}, {"TLAN", "TLA"}, {"TLEN", "TLE"},
        {"TMED", "TMT"}, {"TOAL", "TOT"}, {"TOFN", "TOF"}, {"TOLY", "TOL"}, {"TOPE", "TOA"},
        {"TPE1", "TP1"}, {"TPE2", "TP2"}, {"TPE3", "TP3"}, {"TPE4", "TP4"}, {"TPOS", "TPA"},
        {"TPUB", "TPB"}, {"TRCK", "TRK"}, {"TRDA", "TRD"}, {"TSIZ", "TSI"}, {"TSRC", "TRC"},
        {"TSSE", "TSS"}, {"TXXX", "TXX"}, {"TDAT", "TDA"}, {"TIME", "TIM"}, {"COMM", "COM"},
        {"APIC", "PIC"}};
    for (const auto &name : names) {
        if (id == name[0])
            return ByteVector(name[1], 3);
    }
    return {};
}

// A v2.2 picture names its image format in three letters where later versions have a MIME type.
ByteVector v22PictureBody(const ByteVector &body)
{
    const int end = body.find('\0', 1);
    if (end < 0)
        return {};
    const TagLib::String mime =
        TagLib::String(body.mid(1, static_cast<unsigned int>(end) - 1), TagLib::String::Latin1)
            .upper();
    const int slash = mime.find("/");
    TagLib::String format =
        mime == "IMAGE/JPEG" ? TagLib::String("JPG") : mime.substr(slash < 0 ? 0 : slash + 1, 3);
    while (format.size() < 3)
        format += " ";
    return body.mid(0, 1) + format.data(TagLib::String::Latin1) +
           body.mid(static_cast<unsigned int>(end) + 1);
}

// A frame rendered for v2.3, in the form of v2.2: three letters and three bytes of size.
std::optional<ByteVector> asV22(const ByteVector &v23Frame, const ByteVector &id)
{
    ByteVector body = v23Frame.mid(10);
    if (id == "PIC")
        body = v22PictureBody(body);
    if (body.isEmpty() || body.size() > kLargestV22FrameBody)
        return std::nullopt;
    const ByteVector size = ByteVector::fromUInt(body.size());
    return id + size.mid(1) + body;
}

std::optional<ByteVector> textFrameIn(const char *v23Id, const char *v22Name,
                                      const TagLib::String &text, unsigned int version)
{
    TagLib::ID3v2::TextIdentificationFrame frame(ByteVector(v23Id, 4), TagLib::String::Latin1);
    frame.setText(text);
    const ByteVector v23 = renderedAs(frame, 3);
    return version == 3 ? std::optional<ByteVector>(v23) : asV22(v23, ByteVector(v22Name, 3));
}

bool digitsAt(const TagLib::String &text, unsigned int from, unsigned int count)
{
    if (text.size() < from + count)
        return false;
    for (unsigned int i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// The year frames of v2.2 and v2.3 hold four digits: a year before 1000 gets zeros in front.
std::optional<TagLib::String> fourDigitYear(const TagLib::String &text)
{
    if (text.isEmpty() || text.size() > 4 || !digitsAt(text, 0, text.size()))
        return std::nullopt;
    TagLib::String year = text;
    while (year.size() < 4)
        year = "0" + year;
    return year;
}

// A v2.4 date ("2019-05-03T10:30") as v2.2 and v2.3 keep it: year, day and month, time. None for
// another text, or a date of other parts (a month alone, seconds), which they have no place for.
std::optional<ByteVector> dateIn(const Frame &frame, unsigned int version)
{
    const TagLib::String date = frame.toString();
    const unsigned int size = date.size();
    const bool day = size >= 10 && digitsAt(date, 0, 4) && date[4] == '-' && digitsAt(date, 5, 2) &&
                     date[7] == '-' && digitsAt(date, 8, 2);
    const bool time = size == 16 && day && date[10] == 'T' && digitsAt(date, 11, 2) &&
                      date[13] == ':' && digitsAt(date, 14, 2);
    const std::optional<TagLib::String> year = fourDigitYear(day ? date.substr(0, 4) : date);
    if (!year || (day && size != 10 && !time))
        return std::nullopt;
    std::optional<ByteVector> frames = textFrameIn("TYER", "TYE", *year, version);
    if (frames && day) {
        const auto dayFrame =
            textFrameIn("TDAT", "TDA", date.substr(8, 2) + date.substr(5, 2), version);
        frames = dayFrame ? std::optional<ByteVector>(*frames + *dayFrame) : std::nullopt;
    }
    if (frames && time) {
        const auto timeFrame =
            textFrameIn("TIME", "TIM", date.substr(11, 2) + date.substr(14, 2), version);
        frames = timeFrame ? std::optional<ByteVector>(*frames + *timeFrame) : std::nullopt;
    }
    return frames;
}

// The original release time of v2.4 as the original release year of v2.2 and v2.3.
std::optional<ByteVector> originalYearIn(const Frame &frame, unsigned int version)
{
    const std::optional<TagLib::String> year = fourDigitYear(frame.toString());
    return year ? textFrameIn("TORY", "TOR", *year, version) : std::nullopt;
}

} // namespace

ByteVector renderedAs(const Frame &frame, unsigned int version)
{
    FrameHeader::Header *header = FrameHeader::of(frame);
    const unsigned int own = header->version();
    header->setVersion(version);
    const ByteVector bytes = frame.render();
    header->setVersion(own);
    return bytes;
}

bool isDatePartId(const ByteVector &id)
{
    return id == "TDAT" || id == "TIME" || id == "TDA" || id == "TIM";
}

std::optional<ByteVector> changedFrameIn(const Frame &frame, unsigned int version,
                                         const ByteVector &diskId)
{
    const ByteVector id = frame.frameID();
    if (version == 4)
        return renderedAs(frame, 4);
    // A v2.2 frame TagLib does not know: it holds nothing that could change.
    if (id.size() != 4)
        return std::nullopt;
    // A frame of v2.4 that a writer put into a v2.3 tag keeps its place under its own name.
    if (version == 3 && diskId == id)
        return renderedAs(frame, 3);
    if (id == "TDRC")
        return dateIn(frame, version);
    if (id == "TDOR")
        return originalYearIn(frame, version);
    if (version == 3)
        return onlyInV24(id) ? std::nullopt : std::optional<ByteVector>(renderedAs(frame, 3));
    const ByteVector name = diskId.size() == 3 ? diskId : v22Id(id);
    return name.isEmpty() ? std::nullopt : asV22(renderedAs(frame, 3), name);
}

} // namespace TagLibC

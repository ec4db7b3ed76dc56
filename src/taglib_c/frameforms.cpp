// The forms of a frame in the versions of ID3v2: the v2.2 and v2.3 frames that TagLib holds under
// their v2.4 names, brought back into the form of their tag's version.

#include "frameforms.h"

#include <textidentificationframe.h>

#include <cstring>

namespace TagLibC {

using TagLib::ByteVector;
using TagLib::ID3v2::Frame;

namespace {

constexpr unsigned int kLargestV22Frame = (1u << 24) - 1;

bool isDateId(const ByteVector &id)
{
    return id == "TDRC";
}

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

// The v2.2 name of the frames the program writes; null for others.
const char *v22Id(const ByteVector &id)
{
    static const char *const names[][2] = {
        {"TIT2", "TT2"}, {"TIT3", "TT3"}, {"TPE1", "TP1"}, {"TPE2", "TP2"}, {"TPE3", "TP3"},
        {"TALB", "TAL"}, {"TCON", "TCO"}, {"TRCK", "TRK"}, {"TCOM", "TCM"}, {"TPUB", "TPB"},
        {"TMED", "TMT"}, {"TCOP", "TCR"}, {"COMM", "COM"}, {"APIC", "PIC"}};
    for (const auto &name : names) {
        if (id == name[0])
            return name[1];
    }
    return nullptr;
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
std::optional<ByteVector> asV22(const ByteVector &v23Frame, const char *id)
{
    ByteVector body = v23Frame.mid(10);
    if (std::strcmp(id, "PIC") == 0)
        body = v22PictureBody(body);
    if (body.isEmpty() || body.size() > kLargestV22Frame)
        return std::nullopt;
    const ByteVector size = ByteVector::fromUInt(body.size());
    return ByteVector(id, 3) + size.mid(1) + body;
}

std::optional<ByteVector> textFrameIn(const char *v23Id, const char *v22Name,
                                      const TagLib::String &text, unsigned int version)
{
    TagLib::ID3v2::TextIdentificationFrame frame(ByteVector(v23Id, 4), TagLib::String::Latin1);
    frame.setText(text);
    const ByteVector v23 = renderedAs(frame, 3);
    return version == 3 ? std::optional<ByteVector>(v23) : asV22(v23, v22Name);
}

// A v2.4 date ("2019-05-03T10:30") as v2.2 and v2.3 keep it: year, day and month, time.
std::optional<ByteVector> dateIn(const Frame &frame, unsigned int version)
{
    const TagLib::String date = frame.toString();
    bool isYear = date.size() >= 4;
    for (unsigned int i = 0; isYear && i < 4; ++i)
        isYear = date[i] >= '0' && date[i] <= '9';
    // Another text has no place in the year frame of v2.2 and v2.3.
    if (!isYear)
        return std::nullopt;
    std::optional<ByteVector> frames = textFrameIn("TYER", "TYE", date.substr(0, 4), version);
    if (frames && date.size() >= 10 && date[4] == '-' && date[7] == '-') {
        const auto day = textFrameIn("TDAT", "TDA", date.substr(8, 2) + date.substr(5, 2), version);
        frames = day ? std::optional<ByteVector>(*frames + *day) : std::nullopt;
        if (frames && date.size() >= 16 && date[10] == 'T' && date[13] == ':') {
            const auto time =
                textFrameIn("TIME", "TIM", date.substr(11, 2) + date.substr(14, 2), version);
            frames = time ? std::optional<ByteVector>(*frames + *time) : std::nullopt;
        }
    }
    return frames;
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

std::optional<ByteVector> changedFrameIn(const Frame &frame, unsigned int version)
{
    const ByteVector id = frame.frameID();
    if (version == 4)
        return renderedAs(frame, 4);
    if (isDateId(id))
        return dateIn(frame, version);
    if (version == 3)
        return onlyInV24(id) ? std::nullopt : std::optional<ByteVector>(renderedAs(frame, 3));
    const char *name = v22Id(id);
    return name ? asV22(renderedAs(frame, 3), name) : std::nullopt;
}

} // namespace TagLibC

/*
 * Turns ID3v2 frame identifiers of any version into words a user knows, and builds the reasons
 * shown when a save is refused. fieldOfFrame looks an identifier up in kNames, matching either its
 * four-letter name or its v2.2 one. noFormProblem and damagedFramePlace build their messages on
 * that name, and noFormProblem also renders the frame through renderedAs to measure it. shown cuts
 * a frame's text short for quoting.
 */
#include "framenames.h"

#include "frameforms.h"

namespace TagLibC {

namespace {

using TagLib::ByteVector;

// Of a text that cannot be written, as much as shows what it was.
constexpr unsigned int kShownCharacters = 32;

// One row of kNames: a null v22Id means the frame has no v2.2 name, so only its four-letter
// identifier matches the row.
struct FrameName
{
    const char *id;    // v2.3 and v2.4
    const char *v22Id; // or none
    const char *words;
};

// The frames of the program's fields first, then those other programs write most.
constexpr FrameName kNames[] = {
    {"TIT2", "TT2", "the title"},
    {"TPE1", "TP1", "the author"},
    {"TALB", "TAL", "the album"},
    {"TDRC", nullptr, "the year"},
    {"TYER", "TYE", "the year"},
    {"TDAT", "TDA", "the recording day"},
    {"TIME", "TIM", "the recording time"},
    {"TRDA", "TRD", "the recording dates"},
    {"TRCK", "TRK", "the track"},
    {"TCON", "TCO", "the genre"},
    {"COMM", "COM", "the comment"},
    {"TPE3", "TP3", "the narrator"},
    {"TPUB", "TPB", "the publisher"},
    {"TIT3", "TT3", "the reading"},
    {"TMED", "TMT", "the media type"},
    {"TPE2", "TP2", "the album artist"},
    {"TCOM", "TCM", "the composer"},
    {"TCOP", "TCR", "the copyright"},
    {"APIC", "PIC", "the cover"},
    {"POPM", "POP", "the rating"},
    {"TXXX", "TXX", "a user-defined text"},
    {"TORY", "TOR", "the original release year"},
    {"TDOR", nullptr, "the original release year"},
    {"TDRL", nullptr, "the release time"},
    {"TDEN", nullptr, "the encoding time"},
    {"TDTG", nullptr, "the tagging time"},
    {"TSOA", nullptr, "the album's sort order"},
    {"TSOP", nullptr, "the performer's sort order"},
    {"TSOT", nullptr, "the title's sort order"},
    {"TSST", nullptr, "the set subtitle"},
    {"TMOO", nullptr, "the mood"},
    {"TPRO", nullptr, "the production notice"},
    {"TIPL", nullptr, "the people involved"},
    {"TMCL", nullptr, "the musicians"},
    {"RVA2", nullptr, "the volume adjustment"},
    {"RVAD", "RVA", "the volume adjustment"},
    {"EQU2", nullptr, "the equalisation"},
    {"EQUA", "EQU", "the equalisation"},
    {"ASPI", nullptr, "the seek points"},
    {"SEEK", nullptr, "the place of a further tag"},
    {"SIGN", nullptr, "a signature"},
    {"TENC", "TEN", "the encoder"},
    {"TSSE", "TSS", "the encoder's settings"},
    {"TLAN", "TLA", "the language"},
    {"TLEN", "TLE", "the length"},
    {"TSIZ", "TSI", "the size"},
    {"TPOS", "TPA", "the disc number"},
    {"TBPM", "TBP", "the tempo"},
    {"TKEY", "TKE", "the key"},
    {"TIT1", "TT1", "the grouping"},
    {"TEXT", "TXT", "the lyricist"},
    {"TOPE", "TOA", "the original artist"},
    {"TOAL", "TOT", "the original album"},
    {"TSRC", "TRC", "the recording code"},
    {"USLT", "ULT", "the lyrics"},
    {"WXXX", "WXX", "a link"},
    {"GEOB", "GEO", "an embedded file"},
    {"PRIV", nullptr, "another program's own data"},
    {"CHAP", nullptr, "a chapter"},
    {"CTOC", nullptr, "the table of chapters"},
};

// Text quoted in a message, as UTF-8: up to kShownCharacters characters, or the first 32 and an
// ellipsis when longer (a 40-character title shows its first 32).
std::string shown(const TagLib::String &text)
{
    if (text.size() <= kShownCharacters)
        return text.to8Bit(true);
    return text.substr(0, kShownCharacters).to8Bit(true) + "…";
}

} // namespace

std::string fieldOfFrame(const ByteVector &id)
{
    for (const FrameName &name : kNames) {
        // The v2.2 name is compared only where a row has one, so a three-letter identifier never
        // meets a null pointer.
        if (id == name.id || (name.v22Id && id == name.v22Id))
            return name.words;
    }
    return {};
}

std::string noFormProblem(const TagLib::ID3v2::Frame &frame, unsigned int version)
{
    const ByteVector id = frame.frameID();
    const std::string field = fieldOfFrame(id);
    const std::string tag = "its ID3v2." + std::to_string(version) + " tag";
    // The v2.3 rendering has a 10-byte header and the rest is the body that v2.2 would size in
    // three bytes. A body over 2^24−1 bytes therefore gets the size reason, checked before any
    // other.
    if (version == 2 && renderedAs(frame, 3).size() - 10 > kLargestV22FrameBody)
        return (field.empty() ? std::string("a value") : field) +
               " is larger than an ID3v2.2 tag can hold (16 MB)";
    // Dates reach here when dateIn or originalYearIn refuse their text: "2019-05", a month without
    // a day, or a year of five digits.
    if (id == "TDRC" || id == "TDOR")
        return tag + " cannot hold \"" + shown(frame.toString()) + "\" as " + field +
               ": it takes a year of up to four digits" +
               (id == "TDRC" ? ", with a day and a time" : "");
    if (field.empty())
        return tag + " has no place for a value that only later versions of ID3v2 hold";
    return tag + " has no place for " + field;
}

// With count 0 nothing was read before the frame, so it is at the start. Otherwise the field of
// the frame before it names the place, or else the count does: count 3 behind an unnamed frame
// gives "after 3 frames".
std::string damagedFramePlace(const ByteVector &before, size_t count)
{
    if (count == 0)
        return "at its start";
    const std::string field = fieldOfFrame(before);
    if (!field.empty())
        return "after " + field;
    return "after " + std::to_string(count) + (count == 1 ? " frame" : " frames");
}

} // namespace TagLibC

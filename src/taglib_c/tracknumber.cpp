// A track number in the forms its frames hold it: "7/30", "07", a bare number.

#include "tracknumber.h"

#include <algorithm>
#include <climits>
#include <string>

namespace TagLibC {

namespace {

// The decimal number at the start of `text`, and how many digits it has.
unsigned long long leadingNumber(const std::string &text, size_t &digits)
{
    digits = std::min(text.find_first_not_of("0123456789"), text.size());
    unsigned long long number = 0;
    for (size_t i = 0; i < digits && number <= UINT_MAX; ++i)
        number = number * 10 + static_cast<unsigned>(text[i] - '0');
    return number;
}

// `number` in the form of `old`, the digits of a number: "07" gives 8 as "08".
std::string inFormOf(const std::string &old, size_t digits, unsigned int number)
{
    std::string result = std::to_string(number);
    if (digits > result.size() && old[0] == '0')
        result.insert(0, digits - result.size(), '0');
    return result;
}

// "7/30" renumbered to 8 is "8/30", "07" is "08": a new number keeps the form of the old one. A
// total that is given takes the old one's place; an old one below the number is no total of it and
// goes.
TagLib::String numberInForm(const TagLib::String &old, unsigned int number, unsigned int total)
{
    // A total below the number is none.
    if (total < number)
        total = 0;
    const std::string text = old.to8Bit(true);
    size_t digits = 0;
    leadingNumber(text, digits);
    std::string result = inFormOf(text, digits, number);
    if (digits > 0 && digits < text.size() && text[digits] == '/') {
        const std::string rest = text.substr(digits + 1);
        size_t totalDigits = 0;
        const unsigned long long oldTotal = leadingNumber(rest, totalDigits);
        if (totalDigits == 0)
            result += text.substr(digits);
        else if (total > 0)
            result.append(1, '/')
                .append(inFormOf(rest, totalDigits, total))
                .append(rest, totalDigits);
        else if (total == 0 && oldTotal >= number)
            result += text.substr(digits);
    }
    return TagLib::String(result, TagLib::String::UTF8);
}

} // namespace

bool setId3v2Track(TagLib::ID3v2::Tag &id3, unsigned int track, unsigned int total)
{
    const TagLib::ID3v2::FrameList &frames = id3.frameList("TRCK");
    if (track == 0 || frames.isEmpty()) {
        if (id3.track() == track)
            return false;
        id3.setTrack(track);
        return true;
    }
    const TagLib::String text = numberInForm(frames.front()->toString(), track, total);
    if (text == frames.front()->toString())
        return false;
    frames.front()->setText(text);
    return true;
}

void setApeTrack(TagLib::APE::Tag &ape, unsigned int track, unsigned int total)
{
    const TagLib::APE::ItemListMap &items = ape.itemListMap();
    const auto item = items.find("TRACK");
    if (track == 0 || item == items.end()) {
        if (ape.track() != track)
            ape.setTrack(track);
        return;
    }
    const TagLib::String text = numberInForm(item->second.toString(), track, total);
    if (text != item->second.toString())
        ape.addValue("TRACK", text, true);
}

} // namespace TagLibC

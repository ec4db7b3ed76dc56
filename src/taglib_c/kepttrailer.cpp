// The tags after the audio compared with what was read, as keptframes.cpp does for ID3v2: the
// bytes on disk are parsed as TagLib parses them and each part that renders the same now keeps
// its bytes.

#include "kepttrailer.h"

#include <apefooter.h>
#include <apeitem.h>
#include <apetag.h>
#include <id3v1tag.h>

#include <set>
#include <vector>

namespace TagLibC {

namespace {

using TagLib::ByteVector;

constexpr unsigned int kId3v1Size = 128;
constexpr unsigned int kApeFooterSize = 32;
// Where a header or footer holds the tag's size and its number of items.
constexpr unsigned int kApeSizeOffset = 12;
constexpr unsigned int kApeCountOffset = 16;
constexpr unsigned int kCommentOffset = 97;
constexpr unsigned int kCommentAndTrackSize = 30;

// An ID3v1 tag read from its bytes.
struct ReadId3v1 : TagLib::ID3v1::Tag
{
    explicit ReadId3v1(const ByteVector &bytes) { parse(bytes); }
};

// An APE tag read from its items, as TagLib reads them.
struct ReadApe : TagLib::APE::Tag
{
    ReadApe(const ByteVector &items, unsigned int count)
    {
        footer()->setItemCount(count);
        parse(items);
    }
};

// The title, artist, album and year fields, then the genre byte, as offset and size.
constexpr unsigned int kId3v1Fields[][2] = {{3, 30}, {33, 30}, {63, 30}, {93, 4}, {127, 1}};

void copyField(ByteVector &target, const ByteVector &source, unsigned int offset, unsigned int size)
{
    for (unsigned int i = offset; i < offset + size; ++i)
        target[i] = source[i];
}

ByteVector keptId3v1(const ByteVector &original, const TagLib::ID3v1::Tag &current)
{
    const ByteVector before = ReadId3v1(original).render();
    const ByteVector now = current.render();
    if (before == now)
        return original;
    if (current.isEmpty())
        return {};
    ByteVector kept = original;
    for (const auto &field : kId3v1Fields) {
        if (before.mid(field[0], field[1]) != now.mid(field[0], field[1]))
            copyField(kept, now, field[0], field[1]);
    }
    if (before.mid(kCommentOffset, kCommentAndTrackSize) !=
        now.mid(kCommentOffset, kCommentAndTrackSize)) {
        copyField(kept, now, kCommentOffset, kCommentAndTrackSize);
        // Without a track number the comment keeps all 30 bytes, as in an ID3v1.0 tag.
        if (current.track() == 0 && current.comment().isLatin1()) {
            ByteVector comment = current.comment().data(TagLib::String::Latin1);
            comment.resize(kCommentAndTrackSize, '\0');
            for (unsigned int i = 0; i < kCommentAndTrackSize; ++i)
                kept[kCommentOffset + i] = comment[i];
        }
    }
    return kept;
}

// An item of the APE tag on disk: its bytes and what TagLib makes of them.
struct OriginalItem
{
    ByteVector bytes;
    TagLib::APE::Item item;
};

// The items from `data` one by one, as many as the footer counts, while they fit.
std::vector<OriginalItem> apeItems(const ByteVector &data, unsigned int count)
{
    std::vector<OriginalItem> items;
    unsigned int position = 0;
    for (unsigned int i = 0; i < count && position + 11 <= data.size(); ++i) {
        const unsigned int valueSize = data.toUInt(position, false);
        const int keyEnd = data.find('\0', position + 8);
        if (keyEnd < 0)
            break;
        const unsigned long long size =
            static_cast<unsigned long long>(keyEnd) + 1 - position + valueSize;
        if (position + size > data.size())
            break;
        OriginalItem original{data.mid(position, static_cast<unsigned int>(size)), {}};
        original.item.parse(original.bytes);
        items.push_back(original);
        position += static_cast<unsigned int>(size);
    }
    return items;
}

// The item of that key in `items` as it would be written under the key as `spelling` has it: an
// item keeps the spelling of its key when it changes.
ByteVector itemRendered(const TagLib::APE::ItemListMap &items, const TagLib::String &spelling)
{
    const auto found = items.find(spelling.upper());
    if (found == items.end())
        return {};
    TagLib::APE::Item item = found->second;
    item.setKey(spelling);
    return item.render();
}

// The item TagLib keeps for the key of `original` is that one: not another of the same key, and
// not one it passed over. Items without a value render to nothing: the key tells them apart.
bool readAs(const TagLib::APE::ItemListMap &read, const TagLib::APE::Item &original)
{
    const auto found = read.find(original.key().upper());
    return found != read.end() && found->second.key() == original.key() &&
           found->second.type() == original.type() && found->second.render() == original.render();
}

// A header or footer as it was (its version, its flags), with the tag's new size and count.
ByteVector withSizeAndCount(ByteVector bytes, unsigned int tagSize, unsigned int count)
{
    const ByteVector size = ByteVector::fromUInt(tagSize, false);
    const ByteVector items = ByteVector::fromUInt(count, false);
    for (unsigned int i = 0; i < 4; ++i) {
        bytes[kApeSizeOffset + i] = size[i];
        bytes[kApeCountOffset + i] = items[i];
    }
    return bytes;
}

// The tag as TagLib renders it, for bytes on disk that are no tag of one piece.
ByteVector renderedApe(const TagLib::APE::Tag &current)
{
    return current.isEmpty() ? ByteVector() : current.render();
}

ByteVector keptApe(const ByteVector &original, const TagLib::APE::Tag &current)
{
    if (original.size() < kApeFooterSize)
        return renderedApe(current);
    TagLib::APE::Footer footer(original.mid(original.size() - kApeFooterSize));
    if (footer.completeTagSize() != original.size() || footer.tagSize() < kApeFooterSize)
        return renderedApe(current);
    const bool header = footer.headerPresent();
    const ByteVector data =
        original.mid(header ? kApeFooterSize : 0, footer.tagSize() - kApeFooterSize);
    const ReadApe read(data, footer.itemCount());
    const TagLib::APE::ItemListMap &now = current.itemListMap();

    bool changed = false;
    std::set<TagLib::String> written;
    ByteVector items;
    unsigned int count = 0;
    for (const OriginalItem &item : apeItems(data, footer.itemCount())) {
        const TagLib::String key = item.item.key();
        // One that TagLib passed over, or read another of its key for, was never in memory.
        if (!readAs(read.itemListMap(), item.item) ||
            itemRendered(now, key) == item.item.render()) {
            items.append(item.bytes);
            ++count;
            continue;
        }
        changed = true;
        if (!written.insert(key.upper()).second)
            continue;
        const ByteVector rendered = itemRendered(now, key);
        if (!rendered.isEmpty()) {
            items.append(rendered);
            ++count;
        }
    }
    for (const auto &[key, item] : now) {
        if (read.itemListMap().contains(key) || written.count(key) != 0)
            continue;
        const ByteVector rendered = item.render();
        if (!rendered.isEmpty()) {
            changed = true;
            items.append(rendered);
            ++count;
        }
    }
    if (!changed)
        return original;
    if (current.isEmpty())
        return {};
    const unsigned int tagSize = items.size() + kApeFooterSize;
    const ByteVector footerBytes = original.mid(original.size() - kApeFooterSize);
    return (header ? withSizeAndCount(original.mid(0, kApeFooterSize), tagSize, count)
                   : ByteVector()) +
           items + withSizeAndCount(footerBytes, tagSize, count);
}

} // namespace

ByteVector keptTrailer(const ByteVector &original, TagLib::MPEG::File &file)
{
    const bool hasId3v1 =
        file.hasID3v1Tag() && file.ID3v1Tag() && original.size() >= kId3v1Size &&
        original.mid(original.size() - kId3v1Size, 3) == TagLib::ID3v1::Tag::fileIdentifier();
    const unsigned int apeSize = original.size() - (hasId3v1 ? kId3v1Size : 0);
    ByteVector trailer;
    if (file.hasAPETag() && file.APETag())
        trailer.append(keptApe(original.mid(0, apeSize), *file.APETag()));
    if (hasId3v1)
        trailer.append(keptId3v1(original.mid(apeSize), *file.ID3v1Tag()));
    else if (file.hasID3v1Tag() && file.ID3v1Tag() && !file.ID3v1Tag()->isEmpty())
        trailer.append(file.ID3v1Tag()->render());
    return trailer;
}

} // namespace TagLibC

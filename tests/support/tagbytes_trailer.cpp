// The tags after the audio, the whole file, and the texts inside frames and items.

#include "support/tagbytes.h"

#include <QStringDecoder>

namespace TagBytes {

namespace {

// An ID3v1 tag is a fixed 128-byte block at the end of the file, "TAG" then fixed-width fields, so
// parse only checks whether "TAG" sits exactly 128 bytes before the end.
constexpr qsizetype kId3v1Size = 128;
// Both the APE footer and its optional header are 32 bytes; the footer's size field counts the
// items and the footer but not the header, which readApe adds back itself.
constexpr qsizetype kApeFooterSize = 32;
// Flag bit in the footer saying the tag also has a header; readApe honours it only for version
// 2000 or later.
constexpr quint32 kApeHasHeader = 1u << 31;
// Flag bit that must be set in a real header, so readApe can tell a header from a second footer.
constexpr quint32 kApeIsHeader = 1u << 29;
// Bounds the backward search for LYRICSBEGIN in a v1.00 tag: lyrics3Size looks at most 9 + 5100 +
// 11 bytes back from `end`.
constexpr qsizetype kLyrics3v1Most = 5100;

// Reads the four bytes at..at+3 with the lowest byte first, walking from the highest down and
// shifting each in; the bytes 01 02 00 00 give 0x201 = 513. All four bytes must lie inside
// `bytes`.
quint32 littleEndian(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// `tag` must begin at "TAG" and hold all 128 bytes; the fields stay raw with their null or space
// padding, which id3v1Text strips later.
Id3v1 id3v1Of(const QByteArray &tag)
{
    Id3v1 v1;
    v1.present = true;
    v1.title = tag.mid(3, 30);
    v1.artist = tag.mid(33, 30);
    v1.album = tag.mid(63, 30);
    v1.year = tag.mid(93, 4);
    // ID3v1.1: a zero, then the track, in the comment's last two bytes.
    if (tag.at(125) == '\0' && tag.at(126) != '\0') {
        // Byte 125 zero and byte 126 nonzero, say 7, give track 7 and a comment of bytes 97 to
        // 124; a zero at 126 leaves the track unset and reads all 30 bytes as comment.
        v1.comment = tag.mid(97, 28);
        v1.track = quint8(tag.at(126));
    } else {
        v1.comment = tag.mid(97, 30);
    }
    v1.genre = quint8(tag.at(127));
    return v1;
}

// Printable ASCII only, 0x20 to 0x7E; any other byte rejects the whole item.
bool isKeyChar(char c)
{
    return c >= 0x20 && c <= 0x7e;
}

// Each item is a 4-byte value size, 4-byte flags, a null-ended key and then the value. Items are
// read in order; the first fault stops the walk, sets ape.problem and keeps the items already
// read.
void readApeItems(const QByteArray &area, quint32 count, Ape &ape)
{
    qsizetype at = 0;
    for (quint32 i = 0; i < count; ++i) {
        // Nine bytes is the least an item can take: size and flags plus the key's terminator.
        if (at + 9 > area.size()) {
            ape.problem = QStringLiteral("item %1 of %2 cut off").arg(i).arg(count);
            return;
        }
        ApeItem item;
        const quint32 size = littleEndian(area, at);
        item.flags = littleEndian(area, at + 4);
        const qsizetype keyEnd = area.indexOf('\0', at + 8);
        // The check subtracts from the area's size instead of adding `size` to keyEnd, so a huge
        // size cannot overflow; with a 20-byte area and keyEnd 12, at most 7 value bytes fit.
        if (keyEnd < 0 || qint64(size) > area.size() - keyEnd - 1) {
            ape.problem = QStringLiteral("item %1 runs past the tag").arg(i);
            return;
        }
        item.key = area.mid(at + 8, keyEnd - at - 8);
        for (const char c : item.key) {
            if (!isKeyChar(c)) {
                ape.problem = QStringLiteral("item %1 has a key that is no key").arg(i);
                return;
            }
        }
        item.value = area.mid(keyEnd + 1, size);
        ape.items.append(item);
        at = keyEnd + 1 + size;
    }
    // Items that end short of the area still count as read, and the leftover byte count is kept as
    // the problem.
    if (at != area.size())
        ape.problem = QStringLiteral("%1 bytes after the last item").arg(area.size() - at);
}

// The APE tag that ends at `end`, found by its footer.
bool readApe(const QByteArray &bytes, qsizetype begin, qsizetype end, Ape &ape)
{
    // False only when no footer ends at `end` within [begin, end); once the footer is seen it
    // returns true even with ape.problem set, and parse strips ape.size bytes in both cases.
    if (end - kApeFooterSize < begin || bytes.mid(end - kApeFooterSize, 8) != "APETAGEX")
        return false;
    const QByteArray footer = bytes.mid(end - kApeFooterSize, kApeFooterSize);
    ape.present = true;
    ape.version = int(littleEndian(footer, 8));
    const quint32 size = littleEndian(footer, 12);
    const quint32 count = littleEndian(footer, 16);
    const quint32 flags = littleEndian(footer, 20);
    ape.header = ape.version >= 2000 && (flags & kApeHasHeader);
    // The bytes the tag takes before `end`: a size field of 100 with a header gives 132.
    ape.size = qint64(size) + (ape.header ? kApeFooterSize : 0);
    if (size < kApeFooterSize || ape.size > end - begin) {
        ape.problem = QStringLiteral("a size of %1 that does not fit").arg(size);
        // A size that does not fit is replaced by the footer's own 32 bytes, so parse strips only
        // the footer.
        ape.size = kApeFooterSize;
        return true;
    }
    if (ape.header) {
        // The header starts ape.size bytes before `end`; its bytes 8 to 19 (version, size, item
        // count) must match the footer's.
        const QByteArray header = bytes.mid(end - ape.size, kApeFooterSize);
        if (!header.startsWith("APETAGEX") || header.mid(8, 12) != footer.mid(8, 12) ||
            !(littleEndian(header, 20) & kApeIsHeader)) {
            ape.problem = QStringLiteral("a header that does not fit the footer");
            return true;
        }
    }
    // The items lie between the header and the footer, so the area runs from end - size and leaves
    // out the footer's 32 bytes.
    readApeItems(bytes.mid(end - size, size - kApeFooterSize), count, ape);
    return true;
}

// The size of the Lyrics3 tag (v2.00 or v1.00) that ends at `end`; 0 without one.
qsizetype lyrics3Size(const QByteArray &bytes, qsizetype begin, qsizetype end)
{
    // A v2.00 tag ends in six digits and "LYRICS200"; the digits count from LYRICSBEGIN to the
    // digits, so 100 gives a 115-byte tag. Digits that do not parse leave ok false and fall
    // through to v1.00.
    if (end - 15 >= begin && bytes.mid(end - 9, 9) == "LYRICS200") {
        bool ok = false;
        const qsizetype size = bytes.mid(end - 15, 6).toLongLong(&ok);
        const qsizetype whole = size + 15;
        if (ok && whole <= end - begin && bytes.mid(end - whole, 11) == "LYRICSBEGIN")
            return whole;
    }
    // The 20 bytes are the shortest v1.00 tag, "LYRICSBEGIN" plus "LYRICSEND". The last
    // LYRICSBEGIN in the window marks the start: with from 1000, found 10 and end 1200, the tag is
    // 190 bytes.
    if (end - 20 >= begin && bytes.mid(end - 9, 9) == "LYRICSEND") {
        const qsizetype from = qMax(begin, end - 9 - kLyrics3v1Most - 11);
        const qsizetype found = bytes.mid(from, end - from).lastIndexOf("LYRICSBEGIN");
        if (found >= 0)
            return end - from - found;
    }
    return 0;
}

// The texts between terminators of that encoding (one null, or two at an even offset).
QList<QByteArray> split(const QByteArray &bytes, int encoding)
{
    // Wide encodings step two bytes at a time, so a null pair counts only at an even offset. The
    // piece after the last terminator is always appended: "a\0b" gives "a" and "b", "a\0" gives
    // "a" and "", and empty input gives one empty part.
    QList<QByteArray> parts;
    const bool wide = encoding == 1 || encoding == 2;
    qsizetype start = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const bool end =
            wide ? at + 1 < bytes.size() && bytes.at(at) == '\0' && bytes.at(at + 1) == '\0'
                 : bytes.at(at) == '\0';
        if (end) {
            parts.append(bytes.mid(start, at - start));
            at += wide ? 2 : 1;
            start = at;
        } else {
            at += wide ? 2 : 1;
        }
    }
    parts.append(bytes.mid(start));
    return parts;
}

// Encoding 0 is Latin-1 and 3 is UTF-8; 1, 2 and any other number are decoded as UTF-16.
QString decoded(const QByteArray &bytes, int encoding)
{
    switch (encoding) {
    case 0:
        return QString::fromLatin1(bytes);
    case 3:
        return QString::fromUtf8(bytes);
    default:
        break;
    }
    // UTF-16: with its byte-order mark, or big-endian without (encoding 2 has none).
    bool little = false;
    QByteArray units = bytes;
    // Only encoding 1 looks for a byte-order mark and drops it before decoding; without one it is
    // read big-endian.
    if (encoding == 1 && units.startsWith("\xFF\xFE")) {
        little = true;
        units = units.mid(2);
    } else if (encoding == 1 && units.startsWith("\xFE\xFF")) {
        units = units.mid(2);
    }
    auto decoder = QStringDecoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    return decoder(units);
}

// Only one trailing empty value is dropped and only when more than one value is present: "a\0\0"
// in Latin-1 gives "a" and "", and empty input keeps its single empty value.
QStringList decodedValues(const QByteArray &bytes, int encoding)
{
    QStringList values;
    const QList<QByteArray> parts = split(bytes, encoding);
    for (const QByteArray &part : parts)
        values.append(decoded(part, encoding));
    // A terminator after the last value ends it; it does not begin another.
    if (values.size() > 1 && values.last().isEmpty())
        values.removeLast();
    return values;
}

// Three-character ID3v2.2 frame IDs paired with their four-character ID3v2.3 IDs, built once and
// searched linearly in both directions by v23Id and v22Id.
const QList<QPair<QByteArray, QByteArray>> &idPairs()
{
    static const QList<QPair<QByteArray, QByteArray>> pairs = {
        {"TT2", "TIT2"}, {"TP1", "TPE1"}, {"TAL", "TALB"}, {"TCO", "TCON"}, {"TRK", "TRCK"},
        {"TYE", "TYER"}, {"TDA", "TDAT"}, {"TIM", "TIME"}, {"TRD", "TRDA"}, {"TP2", "TPE2"},
        {"TP3", "TPE3"}, {"TPB", "TPUB"}, {"TT3", "TIT3"}, {"TMT", "TMED"}, {"TCM", "TCOM"},
        {"TCR", "TCOP"}, {"COM", "COMM"}, {"TXX", "TXXX"}, {"POP", "POPM"}, {"PIC", "APIC"},
        {"RVA", "RVAD"}, {"EQU", "EQUA"}, {"TSI", "TSIZ"}, {"TOR", "TORY"}, {"UFI", "UFID"},
        {"TSS", "TSSE"}, {"TLA", "TLAN"}, {"TEN", "TENC"}};
    return pairs;
}

} // namespace

File parse(const QByteArray &fileBytes)
{
    File file;
    file.id3v2 = parseId3v2(fileBytes);
    // An ID3v2 size that claims more than the file holds is clamped, so begin never passes the
    // end.
    const qsizetype begin =
        file.id3v2.present ? qMin<qint64>(file.id3v2.size, fileBytes.size()) : 0;
    qsizetype end = fileBytes.size();
    // An APE tag that ends the file may hold "TAG" 128 bytes before its end: in "APETAGEX".
    Ape last;
    const bool apeLast = readApe(fileBytes, begin, end, last) && last.problem.isEmpty();
    // The 128 bytes must fit after the ID3v2 tag.
    if (!apeLast && end - kId3v1Size >= begin && fileBytes.mid(end - kId3v1Size, 3) == "TAG") {
        file.id3v1 = id3v1Of(fileBytes.mid(end - kId3v1Size));
        end -= kId3v1Size;
    }
    // Lyrics3 stands right before ID3v1, an APE tag before or after it.
    for (;;) {
        if (!file.ape.present && readApe(fileBytes, begin, end, file.ape)) {
            end -= file.ape.size;
            continue;
        }
        const qsizetype lyrics =
            file.id3v1.present && file.lyrics3.isEmpty() ? lyrics3Size(fileBytes, begin, end) : 0;
        if (lyrics > 0) {
            file.lyrics3 = fileBytes.mid(end - lyrics, lyrics);
            end -= lyrics;
            continue;
        }
        break;
    }
    // Whatever lies between the leading and trailing tags counts as audio.
    file.audio = fileBytes.mid(begin, end - begin);
    return file;
}

// The first byte is the encoding; the rest is one or more values. Empty data gives no values.
QStringList texts(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    return decodedValues(data.mid(1), quint8(data.at(0)));
}

// Layout: encoding byte, three-byte language, description, terminator, text. Under four bytes the
// result stays default. split always returns at least one part, so parts.first() exists; the text
// is read only when a terminator follows the description.
Comment comment(const QByteArray &data)
{
    Comment result;
    if (data.size() < 4)
        return result;
    const int encoding = quint8(data.at(0));
    result.language = data.mid(1, 3);
    const QList<QByteArray> parts = split(data.mid(4), encoding);
    result.description = decoded(parts.first(), encoding);
    const qsizetype descriptionEnd =
        parts.first().size() + (encoding == 1 || encoding == 2 ? 2 : 1);
    if (parts.size() > 1)
        result.text = decodedValues(data.mid(4 + descriptionEnd), encoding);
    return result;
}

// The text before the first terminator after the encoding byte.
QString description(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    const int encoding = quint8(data.at(0));
    return decoded(split(data.mid(1), encoding).first(), encoding);
}

QString id3v1Text(const QByteArray &field)
{
    // Cut at the first null, then trailing spaces go: "Abc  \0xx" gives "Abc".
    QByteArray text = field.left(field.indexOf('\0') < 0 ? field.size() : field.indexOf('\0'));
    while (text.endsWith(' '))
        text.chop(1);
    return QString::fromLatin1(text);
}

QStringList apeTexts(const ApeItem &item)
{
    QStringList values;
    // Split on single nulls and unlike decodedValues keeps a trailing empty value, so "a\0" gives
    // "a" and "".
    for (const QByteArray &part : item.value.split('\0'))
        values.append(QString::fromUtf8(part));
    return values;
}

// An ID without a pair comes back unchanged.
QByteArray v23Id(const QByteArray &v22Id)
{
    for (const auto &pair : idPairs()) {
        if (pair.first == v22Id)
            return pair.second;
    }
    return v22Id;
}

// An ID without a pair comes back unchanged.
QByteArray v22Id(const QByteArray &v23Id)
{
    for (const auto &pair : idPairs()) {
        if (pair.second == v23Id)
            return pair.first;
    }
    return v23Id;
}

bool isExperimentalId(const QByteArray &id)
{
    // An empty ID is not experimental.
    return id.startsWith('X') || id.startsWith('Y') || id.startsWith('Z');
}

} // namespace TagBytes

#include "splitter/vbrheader.h"

#include <algorithm>
#include <array>

namespace Mp3FileParts {

namespace {

// The fields of a Xing or Info header, in this order after its word and its flags.
constexpr quint32 kFramesField = 0x1;
constexpr quint32 kBytesField = 0x2;
constexpr quint32 kSeekTableField = 0x4;
constexpr quint32 kQualityField = 0x8;
constexpr qsizetype kSeekTableSize = 100;
// LAME's extension after them: the encoder's name, what it did, the delay and padding at 21,
// the stream's length at 28, the audio's checksum at 32 and the frame's at 34.
constexpr qsizetype kExtensionSize = 36;
constexpr qsizetype kDelayAndPaddingAt = 21;
constexpr qsizetype kMusicLengthAt = 28;
constexpr qsizetype kMusicCrcAt = 32;
constexpr qsizetype kFrameCrcAt = 34;
// VBRI's fields after its word: version, delay, quality, bytes, frames, the number of entries
// of its seek table, their scale and size, the frames an entry, then the table.
constexpr qsizetype kVbriDelayAt = 6;
constexpr qsizetype kVbriBytesAt = 10;
constexpr qsizetype kVbriFramesAt = 14;
constexpr qsizetype kVbriEntriesAt = 18;
constexpr qsizetype kVbriEntrySizeAt = 22;
constexpr qsizetype kVbriFieldsSize = 26;

// The checksum by sixteen bytes a step: kCrcTables[k][b] is what byte b followed by k zero bytes
// adds, so that the sixteen look-ups of a step do not wait for each other. A byte a step cost the
// split of a long book four times all the rest of its work: nothing else reads every byte twice.
constexpr qsizetype kCrcStep = 16;
constexpr std::array<std::array<quint16, 256>, kCrcStep> kCrcTables = [] {
    std::array<std::array<quint16, 256>, kCrcStep> tables{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
        tables[0][byte] = quint16(crc);
    }
    for (qsizetype k = 1; k < kCrcStep; ++k) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const quint16 before = tables[k - 1][byte];
            tables[k][byte] = quint16((before >> 8) ^ tables[0][before & 0xFF]);
        }
    }
    return tables;
}();

quint32 bigEndian(QByteArrayView bytes, qsizetype at, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

void putBigEndian(QByteArray &bytes, qsizetype at, quint32 value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[at + i] = char((value >> (8 * (count - 1 - i))) & 0xFF);
}

void appendBigEndian(QByteArray &bytes, quint32 value)
{
    bytes.append(4, '\0');
    putBigEndian(bytes, bytes.size() - 4, value, 4);
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The first place of the word, as readers look for it, past the frame's header.
qsizetype placeOf(QByteArrayView frame, QByteArrayView word)
{
    constexpr qsizetype headerSize = 4;
    const qsizetype at = frame.sliced(qMin(headerSize, frame.size())).indexOf(word);
    return at < 0 ? -1 : at + headerSize;
}

qsizetype xingPlace(QByteArrayView frame)
{
    const qsizetype xing = placeOf(frame, "Xing");
    return xing >= 0 ? xing : placeOf(frame, "Info");
}

// 256 times the share of the chapter's audio in front of the frame at each percent of its frames.
QByteArray seekTable(const ChapterAudio &chapter)
{
    const QList<qint64> &starts = chapter.frameStarts;
    const qint64 size = qMax<qint64>(1, chapter.bytes.size());
    QByteArray table;
    for (qsizetype percent = 0; percent < kSeekTableSize; ++percent) {
        const qint64 start = starts.value(starts.size() * percent / kSeekTableSize, size);
        table.append(char(qMin<qint64>(255, 256 * start / size)));
    }
    return table;
}

// LAME's extension for the chapter, from the source's.
QByteArray encoderExtension(QByteArrayView source, const QByteArray &frameSoFar,
                            const ChapterAudio &chapter, quint32 streamBytes)
{
    QByteArray extension = source.toByteArray();
    const quint32 delayAndPadding = bigEndian(source, kDelayAndPaddingAt, 3);
    const quint32 delay = chapter.holdsFirstFrame ? delayAndPadding >> 12 : 0;
    const quint32 padding = chapter.holdsLastFrame ? delayAndPadding & 0xFFF : 0;
    putBigEndian(extension, kDelayAndPaddingAt, delay << 12 | padding, 3);
    putBigEndian(extension, kMusicLengthAt, streamBytes, 4);
    putBigEndian(extension, kMusicCrcAt, crc16(chapter.bytes), 2);
    const quint16 frameCrc = crc16(extension.first(kFrameCrcAt), crc16(frameSoFar));
    putBigEndian(extension, kFrameCrcAt, frameCrc, 2);
    return extension;
}

// The Xing or Info header at `at` laid out anew with the chapter's counts, the fields the
// source had (the frame and byte counts always) and LAME's extension where one follows them.
QByteArray xingFrame(QByteArrayView source, qsizetype at, const ChapterAudio &chapter)
{
    if (at + 8 > source.size())
        return {};
    const quint32 flags = bigEndian(source, at + 4, 4);
    const auto fieldSize = [flags](quint32 field, qsizetype size) {
        return (flags & field) != 0 ? size : 0;
    };
    const qsizetype qualityAt = at + 8 + fieldSize(kFramesField, 4) + fieldSize(kBytesField, 4) +
                                fieldSize(kSeekTableField, kSeekTableSize);
    const qsizetype extensionAt = qualityAt + fieldSize(kQualityField, 4);
    if (extensionAt > source.size())
        return {};
    // An extension begins with the encoder's name in letters.
    const QByteArrayView name =
        source.sliced(extensionAt, qMin<qsizetype>(4, source.size() - extensionAt));
    const bool extension = extensionAt + kExtensionSize <= source.size() &&
                           std::all_of(name.begin(), name.end(), isLetter);

    const auto streamBytes = quint32(source.size() + chapter.bytes.size());
    QByteArray frame = source.first(at + 4).toByteArray();
    appendBigEndian(frame,
                    (flags & (kSeekTableField | kQualityField)) | kFramesField | kBytesField);
    appendBigEndian(frame, quint32(chapter.frameStarts.size()));
    appendBigEndian(frame, streamBytes);
    if ((flags & kSeekTableField) != 0)
        frame.append(seekTable(chapter));
    if ((flags & kQualityField) != 0)
        frame.append(source.sliced(qualityAt, 4));
    if (extension)
        frame.append(encoderExtension(source.sliced(extensionAt, kExtensionSize), frame, chapter,
                                      streamBytes));
    if (frame.size() > source.size())
        return {};
    // What stood behind the fields in the source's frame is no field of the chapter's.
    frame.resize(source.size(), '\0');
    return frame;
}

// The VBRI header at `at` with the chapter's counts; its delay only where the chapter holds the
// source's first frame, and no entries in its seek table, which counts the source's frames.
QByteArray vbriFrame(QByteArrayView source, qsizetype at, const ChapterAudio &chapter)
{
    if (at + kVbriFieldsSize > source.size())
        return {};
    const qsizetype tableSize = qsizetype(bigEndian(source, at + kVbriEntriesAt, 2)) *
                                qsizetype(bigEndian(source, at + kVbriEntrySizeAt, 2));
    const qsizetype tableAt = at + kVbriFieldsSize;
    QByteArray frame = source.toByteArray();
    if (!chapter.holdsFirstFrame)
        putBigEndian(frame, at + kVbriDelayAt, 0, 2);
    putBigEndian(frame, at + kVbriBytesAt, quint32(source.size() + chapter.bytes.size()), 4);
    putBigEndian(frame, at + kVbriFramesAt, quint32(chapter.frameStarts.size()), 4);
    putBigEndian(frame, at + kVbriEntriesAt, 0, 2);
    std::fill(frame.begin() + tableAt, frame.begin() + qMin(frame.size(), tableAt + tableSize),
              '\0');
    return frame;
}

} // namespace

QByteArrayView vbrHeaderFrame(QByteArrayView data, const FrameScan &scan)
{
    if (scan.others.isEmpty() ||
        (!scan.starts.isEmpty() && scan.others.first() > scan.starts.first()))
        return {};
    const qint64 start = scan.others.first();
    const qint64 length = frameLength(data, start);
    if (length == 0 || start + length > data.size())
        return {};
    const QByteArrayView frame = data.sliced(start, length);
    return xingPlace(frame) >= 0 || placeOf(frame, "VBRI") >= 0 ? frame : QByteArrayView();
}

ChapterAudio chapterAudio(QByteArrayView data, const FrameScan &scan, const Chunk &chunk, bool last)
{
    ChapterAudio chapter;
    chapter.bytes = data.sliced(chunk.begin, chunk.size());
    chapter.holdsFirstFrame = !scan.starts.isEmpty() && chunk.begin <= scan.starts.first();
    chapter.holdsLastFrame = last;
    // The other frames of the chunk are played as well (an audio frame that holds one of the
    // header words, the header frame of a stream joined on). Both lists are in order: merged.
    const auto within = [&chunk](const QList<qint64> &starts) {
        const auto begin = std::lower_bound(starts.cbegin(), starts.cend(), chunk.begin);
        return std::make_pair(begin, std::lower_bound(begin, starts.cend(), chunk.end));
    };
    const auto [audioFrom, audioTo] = within(scan.starts);
    const auto [otherFrom, otherTo] = within(scan.others);
    chapter.frameStarts.resize((audioTo - audioFrom) + (otherTo - otherFrom));
    std::merge(audioFrom, audioTo, otherFrom, otherTo, chapter.frameStarts.begin());
    for (qint64 &start : chapter.frameStarts)
        start -= chunk.begin;
    return chapter;
}

QByteArray chapterHeaderFrame(QByteArrayView sourceHeader, const ChapterAudio &chapter)
{
    if (sourceHeader.isEmpty())
        return {};
    if (const qsizetype at = xingPlace(sourceHeader); at >= 0)
        return xingFrame(sourceHeader, at, chapter);
    if (const qsizetype at = placeOf(sourceHeader, "VBRI"); at >= 0)
        return vbriFrame(sourceHeader, at, chapter);
    return {};
}

quint16 crc16(QByteArrayView bytes, quint16 crc)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *const end = p + bytes.size();
    for (; end - p >= kCrcStep; p += kCrcStep) {
        // The checksum so far stands for the step's first two bytes.
        const auto &t = kCrcTables;
        crc = t[15][p[0] ^ (crc & 0xFF)] ^ t[14][p[1] ^ (crc >> 8)] ^ t[13][p[2]] ^ t[12][p[3]] ^
              t[11][p[4]] ^ t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^
              t[5][p[10]] ^ t[4][p[11]] ^ t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
    }
    for (; p != end; ++p)
        crc = quint16((crc >> 8) ^ kCrcTables[0][(crc ^ *p) & 0xFF]);
    return crc;
}

} // namespace Mp3FileParts

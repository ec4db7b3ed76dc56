#include "splitter/mp3frames.h"

#include <cstring>
#include <limits>

namespace Mp3FileParts {

namespace {

const uchar *bytes(QByteArrayView data)
{
    return reinterpret_cast<const uchar *>(data.data());
}

// ASCII letters only: OR-ing 0x20 maps exactly the two cases of a letter onto the lower one.
constexpr uchar lower(uchar c)
{
    return c | 0x20;
}

// p[m] is an 'i' or 'I': does "info", "xing" or "vbri" pass through it?
bool wordAround(const uchar *p, qsizetype size, qsizetype m)
{
    if (m + 3 < size && lower(p[m + 1]) == 'n' && lower(p[m + 2]) == 'f' && lower(p[m + 3]) == 'o')
        return true;
    if (m >= 1 && m + 2 < size && lower(p[m - 1]) == 'x' && lower(p[m + 1]) == 'n' &&
        lower(p[m + 2]) == 'g')
        return true;
    return m >= 3 && lower(p[m - 3]) == 'v' && lower(p[m - 2]) == 'b' && lower(p[m - 1]) == 'r';
}

// The three words hold an 'i', so only the rare bytes that are an 'i' need a closer look; eight
// bytes at a time are tested for one with the usual zero-byte trick.
bool holdsHeaderWord(const uchar *p, qsizetype size)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    constexpr quint64 caseBits = 0x2020202020202020ULL;
    constexpr quint64 letterI = ones * 'i';
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, sizeof word);
        const quint64 x = (word | caseBits) ^ letterI;
        if (((x - ones) & ~x & highs) == 0)
            continue;
        for (qsizetype m = i; m < i + 8; ++m) {
            if (lower(p[m]) == 'i' && wordAround(p, size, m))
                return true;
        }
    }
    for (; i < size; ++i) {
        if (lower(p[i]) == 'i' && wordAround(p, size, i))
            return true;
    }
    return false;
}

qint64 synchsafe(const uchar *p)
{
    return (qint64(p[0]) << 21) | (qint64(p[1]) << 14) | (qint64(p[2]) << 7) | qint64(p[3]);
}

// Length of the ID3v2 tag at p (header, body and footer), or 0 when there is none.
qint64 id3v2Length(const uchar *p, qint64 available)
{
    constexpr qint64 headerSize = 10;
    if (available < headerSize || p[0] != 'I' || p[1] != 'D' || p[2] != '3')
        return 0;
    if (p[3] == 0xFF || p[4] == 0xFF || ((p[6] | p[7] | p[8] | p[9]) & 0x80) != 0)
        return 0;
    constexpr uchar footerFlag = 0x10;
    return headerSize + synchsafe(p + 6) + ((p[5] & footerFlag) ? headerSize : 0);
}

qint64 littleEndian32(const uchar *p)
{
    return qint64(p[0]) | (qint64(p[1]) << 8) | (qint64(p[2]) << 16) | (qint64(p[3]) << 24);
}

// An APE tag ends with a footer that gives its size (footer included) and whether a header of
// the same size stands in front.
qint64 apeTagLength(QByteArrayView data)
{
    constexpr qint64 footerSize = 32;
    if (data.size() < footerSize || !data.sliced(data.size() - footerSize).startsWith("APETAGEX"))
        return 0;
    const uchar *footer = bytes(data) + data.size() - footerSize;
    const qint64 size = littleEndian32(footer + 12);
    const qint64 whole = size + ((footer[23] & 0x80) != 0 ? footerSize : 0);
    return size >= footerSize && whole <= data.size() ? whole : 0;
}

const QByteArrayView kLyricsBegin("LYRICSBEGIN");

// Lyrics3 v2 ends with the size of its fields in six digits (from "LYRICSBEGIN" on) and
// "LYRICS200".
qint64 lyrics3v2Length(QByteArrayView data)
{
    constexpr qint64 sizeDigits = 6;
    const QByteArrayView end("LYRICS200");
    if (data.size() < kLyricsBegin.size() + sizeDigits + end.size() || !data.endsWith(end))
        return 0;
    qint64 size = 0;
    for (const char digit : data.sliced(data.size() - end.size() - sizeDigits, sizeDigits)) {
        if (digit < '0' || digit > '9')
            return 0;
        size = size * 10 + (digit - '0');
    }
    const qint64 whole = size + sizeDigits + end.size();
    return whole <= data.size() && data.sliced(data.size() - whole).startsWith(kLyricsBegin) ? whole
                                                                                             : 0;
}

// Lyrics3 v1 gives no size: at most 5100 bytes of lyrics between its markers.
qint64 lyrics3v1Length(QByteArrayView data)
{
    const QByteArrayView end("LYRICSEND");
    if (!data.endsWith(end))
        return 0;
    constexpr qint64 longestLyrics = 5100;
    const qint64 window = qMin(data.size(), kLyricsBegin.size() + longestLyrics + end.size());
    const qsizetype at = data.sliced(data.size() - window).lastIndexOf(kLyricsBegin);
    return at < 0 ? 0 : window - at;
}

// An ID3v2 tag put behind the audio ends with a footer, "3DI", that repeats its header.
qint64 appendedId3v2Length(QByteArrayView data)
{
    constexpr qint64 footerSize = 10;
    if (data.size() < 2 * footerSize)
        return 0;
    const uchar *footer = bytes(data) + data.size() - footerSize;
    if (footer[0] != '3' || footer[1] != 'D' || footer[2] != 'I' || footer[3] == 0xFF ||
        footer[4] == 0xFF || ((footer[6] | footer[7] | footer[8] | footer[9]) & 0x80) != 0)
        return 0;
    const qint64 whole = synchsafe(footer + 6) + 2 * footerSize;
    return whole <= data.size() && data.sliced(data.size() - whole).startsWith("ID3") ? whole : 0;
}

constexpr qint64 kId3v1Size = 128;

// An ID3v1 tag ends the bytes; not the "TAG" in the header of an APE tag of 131 bytes.
bool endsInId3v1(QByteArrayView data)
{
    if (data.size() < kId3v1Size || !data.sliced(data.size() - kId3v1Size).startsWith("TAG"))
        return false;
    return data.size() < kId3v1Size + 3 ||
           !data.sliced(data.size() - kId3v1Size - 3).startsWith("APETAGEX");
}

// The length of the ID3v1, APE, Lyrics3 or appended ID3v2 tag that ends the bytes; 0 for none.
qint64 trailingTagLength(QByteArrayView data)
{
    if (endsInId3v1(data))
        return kId3v1Size;
    if (const qint64 length = apeTagLength(data))
        return length;
    if (const qint64 length = lyrics3v2Length(data))
        return length;
    if (const qint64 length = lyrics3v1Length(data))
        return length;
    return appendedId3v2Length(data);
}

bool looksLikeTrailingTag(QByteArrayView bytes)
{
    return endsInId3v1(bytes) ||
           (bytes.size() >= 32 && bytes.sliced(bytes.size() - 32).startsWith("APETAGEX"));
}

} // namespace

qint64 Bitrate(quint8 key)
{
    switch (key) {
    case 0x00:
        return 32000;
    case 0x10:
        return 32000;
    case 0x20:
        return 40000;
    case 0x30:
        return 48000;
    case 0x40:
        return 56000;
    case 0x50:
        return 64000;
    case 0x60:
        return 80000;
    case 0x70:
        return 96000;
    case 0x80:
        return 112000;
    case 0x90:
        return 128000;
    case 0xA0:
        return 160000;
    case 0xB0:
        return 192000;
    case 0xC0:
        return 224000;
    case 0xD0:
        return 256000;
    case 0xE0:
        return 320000;
    default:
        return 0;
    }
}

qint64 SampleFrequency(quint8 key)
{
    switch (key) {
    case 0x00:
        return 44100;
    case 0x04:
        return 48000;
    case 0x08:
        return 32000;
    default:
        return 0;
    }
}

bool IsAudioFrame(QByteArrayView frame)
{
    return !holdsHeaderWord(bytes(frame), frame.size());
}

qint64 audioStart(QByteArrayView data)
{
    const qint64 size = data.size();
    qint64 pos = 0;
    // Some files carry more than one tag in a row.
    while (pos < size) {
        const qint64 length = id3v2Length(bytes(data) + pos, size - pos);
        if (length == 0)
            break;
        pos += length;
    }
    return qMin(pos, size);
}

qint64 audioEnd(QByteArrayView data)
{
    const qint64 start = audioStart(data);
    qint64 end = data.size();
    // Taggers put their tags behind the audio in any order: take them off one by one.
    while (end > start) {
        const qint64 length = trailingTagLength(data.sliced(start, end - start));
        if (length == 0)
            break;
        end -= length;
    }
    return end;
}

qint64 frameLength(QByteArrayView data, qint64 pos)
{
    const uchar *p = bytes(data);
    if (pos < 0 || pos + 2 >= data.size() || p[pos] != 0xFF || (p[pos + 1] & 0xFE) != 0xFA)
        return 0;
    const qint64 rate = SampleFrequency(p[pos + 2] & 0x0C);
    const qint64 bitrate = Bitrate(p[pos + 2] & 0xF0);
    if (rate < 1 || bitrate < 1)
        return 0;
    const bool padding = (p[pos + 2] & 0x02) != 0;
    return qint64(double(bitrate * 144) / double(rate)) + (padding ? 1 : 0);
}

namespace {

// Is there a header of the stream whose sample rate bits are given at pos?
bool headerAt(QByteArrayView audio, qint64 pos, uchar rateBits)
{
    return frameLength(audio, pos) > 0 && (bytes(audio)[pos + 2] & 0x0C) == rateBits;
}

// Does the next frame of the same stream follow the frame at pos, and the one after that, or
// does the audio end there? Stray header bytes in other data may chance upon one more header a
// frame length on, hardly ever upon two. A frame that runs past the end is no such frame: stray
// header bytes near the end, unless a chain leads to it (scanFrames).
bool followedByFrame(QByteArrayView audio, qint64 pos, qint64 length)
{
    constexpr qint64 headerSize = 4;
    const uchar rateBits = bytes(audio)[pos + 2] & 0x0C;
    const qint64 next = pos + length;
    if (next + headerSize > audio.size())
        return next <= audio.size();
    if (!headerAt(audio, next, rateBits))
        return false;
    const qint64 afterNext = next + frameLength(audio, next);
    return afterNext + headerSize > audio.size() || headerAt(audio, afterNext, rateBits);
}

} // namespace

FrameScan scanFrames(QByteArrayView data)
{
    const QByteArrayView audio = data.first(audioEnd(data));
    const uchar *p = bytes(audio);
    const qint64 size = audio.size();
    FrameScan scan;
    qint64 pos = audioStart(data);
    qint64 chainedAt = -1; // where the last frame found says the next one starts
    uchar chainRate = 0;   // and the sample rate bits of its stream
    while (pos < size - 1) {
        if (p[pos] != 0xFF) {
            // Nothing but a 0xFF can start a header: jump to the next one.
            const void *next = std::memchr(p + pos + 1, 0xFF, size_t(size - pos - 1));
            if (next == nullptr)
                break;
            pos = static_cast<const uchar *>(next) - p;
            continue;
        }
        const qint64 length = frameLength(audio, pos);
        // The frames a chain leads to are the stream's, also its last ones, which other bytes
        // follow (a tag the end of the audio does not know, or junk).
        const bool chained = pos == chainedAt && length > 0 && (p[pos + 2] & 0x0C) == chainRate;
        if (!chained && (length == 0 || !followedByFrame(audio, pos, length))) {
            ++pos;
            continue;
        }
        const qint64 end = qMin(pos + length, size);
        if (IsAudioFrame(audio.sliced(pos, end - pos)))
            scan.starts.append(pos);
        else
            scan.others.append(pos);
        scan.end = end;
        chainRate = p[pos + 2] & 0x0C;
        pos += length;
        chainedAt = pos;
    }
    return scan;
}

qint64 framesLeftOut(QByteArrayView data, const FrameScan &scan, const QList<Chunk> &chunks)
{
    const QList<qint64> &starts = scan.starts;
    if (chunks.isEmpty())
        return starts.size() < 2 ? 0 : starts.size();
    qint64 missing = 0;
    qsizetype k = 0;
    for (const qint64 start : starts) {
        while (k < chunks.size() && chunks[k].end <= start)
            ++k;
        const bool held = k < chunks.size() && chunks[k].begin <= start;
        const bool heldTwice = held && k + 1 < chunks.size() && chunks[k + 1].begin <= start;
        if (!held || heldTwice)
            ++missing;
    }
    // The frames that the stream goes on with after the last chapter.
    const QByteArrayView audio = data.first(audioEnd(data));
    const qint64 last = starts.isEmpty() ? -1 : starts.last();
    if (last < 0 || frameLength(audio, last) == 0)
        return missing;
    const uchar rateBits = bytes(audio)[last + 2] & 0x0C;
    for (qint64 pos = chunks.last().end; pos >= last && headerAt(audio, pos, rateBits);
         pos += frameLength(audio, pos))
        ++missing;
    return missing;
}

QList<qint64> GetFrames(QByteArrayView data)
{
    return scanFrames(data).starts;
}

qint64 streamSampleRate(QByteArrayView data, const QList<qint64> &frames)
{
    if (frames.isEmpty() || frames.first() + 2 >= data.size())
        return 0;
    return SampleFrequency(bytes(data)[frames.first() + 2] & 0x0C);
}

qint64 framesPerChunk(qint64 seconds, qint64 sampleRate)
{
    if (seconds < 1 || sampleRate < 1)
        return 0;
    if (seconds > std::numeric_limits<qint64>::max() / sampleRate)
        return std::numeric_limits<qint64>::max();
    return qMax<qint64>(1, seconds * sampleRate / kSamplesPerFrame);
}

QList<Chunk> Split(const FrameScan &scan, qint64 seconds, qint64 sampleRate)
{
    const QList<qint64> &starts = scan.starts;
    const qint64 count = starts.size();
    if (count < 2)
        return {};
    const qint64 perChunk = qMax<qint64>(1, framesPerChunk(seconds, sampleRate));
    // The samples that whole frames leave over per chapter add up to a frame now and then.
    const bool exact = seconds >= 1 && sampleRate >= 1 &&
                       seconds <= std::numeric_limits<qint64>::max() / sampleRate;
    const qint64 leftOver = exact ? seconds * sampleRate % kSamplesPerFrame : 0;

    QList<Chunk> chunks;
    qint64 first = 0;
    qint64 lastFirst = 0;
    qint64 carried = 0;
    while (first < count) {
        carried += leftOver;
        qint64 next = perChunk >= count - first ? count : first + perChunk;
        next = qMin(count, next + carried / kSamplesPerFrame);
        carried %= kSamplesPerFrame;
        chunks.append({starts[first], next < count ? starts[next] : scan.end});
        lastFirst = first;
        first = next;
    }

    // A single frame is no MP3 file the tag library will tag, and a few seconds no chapter.
    const qint64 shortest = qMax<qint64>(
        2, qMin(framesPerChunk(kShortestLastChapterSeconds, sampleRate), perChunk / 2));
    if (chunks.size() > 1 && count - lastFirst < shortest) {
        chunks[chunks.size() - 2].end = chunks.last().end;
        chunks.removeLast();
    }
    return chunks;
}

qsizetype tagHeadLength(QByteArrayView chunk)
{
    constexpr qsizetype headSize = 8 * 1024;
    qsizetype length = qMin(headSize, chunk.size());
    while (length < chunk.size() && looksLikeTrailingTag(chunk.first(length)))
        ++length;
    return length;
}

QString chapterName(qint64 index, const QString &name)
{
    return QStringLiteral("%1_").arg(index, 3, 10, QLatin1Char('0')) + name;
}

QString chapterTitle(qint64 index, const QString &album)
{
    return QStringLiteral("%1 - ").arg(index + 1, 3, 10, QLatin1Char('0')) + album;
}

} // namespace Mp3FileParts

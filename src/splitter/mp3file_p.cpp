#include "splitter/mp3file_p.h"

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

// p[m] is an 'n' or 'N': does "info" or "xing" pass through it?
bool wordAround(const uchar *p, qsizetype size, qsizetype m)
{
    if (m >= 1 && m + 2 < size && lower(p[m - 1]) == 'i' && lower(p[m + 1]) == 'f' &&
        lower(p[m + 2]) == 'o')
        return true;
    return m >= 2 && m + 1 < size && lower(p[m - 2]) == 'x' && lower(p[m - 1]) == 'i' &&
           lower(p[m + 1]) == 'g';
}

// Both words hold an 'n', so only the rare bytes that are an 'n' need a closer look; eight bytes
// at a time are tested for one with the usual zero-byte trick.
bool holdsInfoOrXing(const uchar *p, qsizetype size)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    constexpr quint64 caseBits = 0x2020202020202020ULL;
    constexpr quint64 letterN = ones * 'n';
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, sizeof word);
        const quint64 x = (word | caseBits) ^ letterN;
        if (((x - ones) & ~x & highs) == 0)
            continue;
        for (qsizetype m = i; m < i + 8; ++m) {
            if (lower(p[m]) == 'n' && wordAround(p, size, m))
                return true;
        }
    }
    for (; i < size; ++i) {
        if (lower(p[i]) == 'n' && wordAround(p, size, i))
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

bool looksLikeTrailingTag(QByteArrayView bytes)
{
    return (bytes.size() >= 128 && bytes.sliced(bytes.size() - 128).startsWith("TAG")) ||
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
    return !holdsInfoOrXing(bytes(frame), frame.size());
}

qint64 AudioStart(QByteArrayView data)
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

QList<qint64> GetFrames(QByteArrayView data)
{
    const uchar *p = bytes(data);
    const qint64 size = data.size();
    QList<qint64> frames;
    qint64 pos = AudioStart(data);
    while (pos < size - 1) {
        if (p[pos] != 0xFF) {
            // Nothing but a 0xFF can start a header: jump to the next one.
            const void *next = std::memchr(p + pos + 1, 0xFF, size_t(size - pos - 1));
            if (next == nullptr)
                break;
            pos = static_cast<const uchar *>(next) - p;
            continue;
        }
        // The third header byte must lie inside the data too; a header in the last two bytes
        // is no frame.
        if ((p[pos + 1] & 0xFE) != 0xFA || pos + 2 >= size) {
            ++pos;
            continue;
        }
        const qint64 rate = SampleFrequency(p[pos + 2] & 0x0C);
        const qint64 bitrate = Bitrate(p[pos + 2] & 0xF0);
        if (rate < 1 || bitrate < 1) {
            ++pos;
            continue;
        }
        qint64 step = qint64(double(bitrate * 144) / double(rate));
        if (pos + step > size)
            step = size - pos;
        if (IsAudioFrame(data.sliced(pos, step)))
            frames.append(pos);
        pos += step;
    }
    return frames;
}

qint64 StreamSampleRate(QByteArrayView data, const QList<qint64> &frames)
{
    if (frames.isEmpty() || frames.first() + 2 >= data.size())
        return 0;
    return SampleFrequency(bytes(data)[frames.first() + 2] & 0x0C);
}

qint64 FramesPerChunk(qint64 seconds, qint64 sampleRate)
{
    if (seconds < 1 || sampleRate < 1)
        return 0;
    if (seconds > std::numeric_limits<qint64>::max() / sampleRate)
        return std::numeric_limits<qint64>::max();
    return qMax<qint64>(1, seconds * sampleRate / kSamplesPerFrame);
}

QList<Chunk> Split(const QList<qint64> &frames, qint64 framesPerChunk)
{
    const qint64 n = qMax<qint64>(1, framesPerChunk);
    const qint64 last = frames.size() - 1;
    QList<Chunk> chunks;
    for (qint64 i = 0; i < last;) {
        const qint64 j = n >= last - i ? last : i + n;
        // A last chapter of a single frame is no MP3 file the tag library will tag: it joins
        // the chapter before it, which lasts one frame longer.
        if (j - i == 1 && n > 1 && !chunks.isEmpty())
            chunks.last().end = frames[j];
        else
            chunks.append({frames[i], frames[j]});
        i = j;
    }
    return chunks;
}

qsizetype TagHeadLength(QByteArrayView chunk)
{
    constexpr qsizetype headSize = 8 * 1024;
    qsizetype length = qMin(headSize, chunk.size());
    while (length < chunk.size() && looksLikeTrailingTag(chunk.first(length)))
        ++length;
    return length;
}

QString ChapterName(qint64 index, const QString &name)
{
    return QStringLiteral("%1_").arg(index, 3, 10, QLatin1Char('0')) + name;
}

QString ChapterTitle(qint64 index, const QString &album)
{
    return QStringLiteral("%1 - ").arg(index + 1, 3, 10, QLatin1Char('0')) + album;
}

} // namespace Mp3FileParts

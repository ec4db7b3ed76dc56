#pragma once

// What must hold for any bytes given to the frame scanner and the chunker: shared by the fuzz
// target and by tst_mp3file, which runs the fuzz corpus's findings.

#include "splitter/mp3frames.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>

namespace ScanChecks {

// An empty text when every frame start, the stream's end and every chunk of the data hold, split
// into chapters of the given seconds; otherwise what broke.
inline QString problemWith(QByteArrayView data, qint64 seconds)
{
    using namespace Mp3FileParts;
    const auto *p = reinterpret_cast<const uchar *>(data.data());
    const qint64 audioStart = Mp3FileParts::audioStart(data);
    const qint64 audioEnd = Mp3FileParts::audioEnd(data);
    if (audioStart < 0 || audioStart > audioEnd || audioEnd > data.size())
        return QStringLiteral("audio range %1 to %2").arg(audioStart).arg(audioEnd);
    const QByteArrayView audio = data.first(audioEnd);

    // A header of the sample rate bits given at pos.
    const auto headerAt = [&](qint64 pos, uchar rateBits) {
        return frameLength(audio, pos) > 0 && (p[pos + 2] & 0x0C) == rateBits;
    };
    // A frame of the same sample rate, of any length, ends exactly at pos: the chain led there.
    const auto chainedTo = [&](qint64 pos, uchar rateBits) {
        constexpr qint64 longestFrame = 1441 + 1;
        for (qint64 q = qMax(audioStart, pos - longestFrame); q < pos; ++q) {
            if (headerAt(q, rateBits) && q + frameLength(audio, q) == pos)
                return true;
        }
        return false;
    };

    const FrameScan scan = scanFrames(data);
    const QList<qint64> &starts = scan.starts;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qint64 start = starts[i];
        if (start < audioStart || start + 2 >= audioEnd || (i > 0 && starts[i - 1] >= start))
            return QStringLiteral("frame start %1 out of place").arg(start);
        const qint64 length = frameLength(audio, start);
        if (length == 0)
            return QStringLiteral("no header at frame start %1").arg(start);
        // The chain: the next header of the same sample rate follows, or the audio ends, or the
        // frame is the last one a chain led to.
        const uchar rateBits = p[start + 2] & 0x0C;
        const qint64 next = start + length;
        const bool followed = next + 4 > audioEnd || headerAt(next, rateBits);
        if (!followed && !chainedTo(start, rateBits))
            return QStringLiteral("frame at %1 not followed by a frame").arg(start);
        // No frame the chain leads to is left out, but the header frames (Info, Xing, VBRI).
        if (headerAt(next, rateBits) && !std::binary_search(starts.cbegin(), starts.cend(), next) &&
            IsAudioFrame(
                audio.sliced(next, qMin(next + frameLength(audio, next), audioEnd) - next)))
            return QStringLiteral("frame at %1 after %2 left out").arg(next).arg(start);
    }
    // The other frames: frames the audio frames are not, each once.
    for (qsizetype i = 0; i < scan.others.size(); ++i) {
        const qint64 other = scan.others[i];
        const qint64 length = frameLength(audio, other);
        if (length == 0 || other < audioStart || (i > 0 && scan.others[i - 1] >= other) ||
            std::binary_search(starts.cbegin(), starts.cend(), other) ||
            IsAudioFrame(audio.sliced(other, qMin(other + length, audioEnd) - other)))
            return QStringLiteral("other frame at %1 out of place").arg(other);
    }
    if (!starts.isEmpty() && (scan.end <= starts.last() || scan.end > audioEnd))
        return QStringLiteral("stream end %1 out of place").arg(scan.end);
    if (!starts.isEmpty() && scan.end + 2 < audioEnd &&
        headerAt(scan.end, p[starts.last() + 2] & 0x0C))
        return QStringLiteral("frame at the stream end %1 left out").arg(scan.end);

    const qint64 rate = streamSampleRate(data, starts);
    if (starts.isEmpty() != (rate == 0))
        return QStringLiteral("sample rate %1 for %2 frames").arg(rate).arg(starts.size());
    const QList<Chunk> chunks = Split(scan, seconds, rate);
    if (chunks.isEmpty() != (starts.size() < 2))
        return QStringLiteral("%1 chunks of %2 frames").arg(chunks.size()).arg(starts.size());
    if (const qint64 missing = framesLeftOut(data, scan, chunks))
        return QStringLiteral("%1 frames in no chunk").arg(missing);
    // Contiguous from the first frame start to the stream's end: every frame in one chunk.
    for (qsizetype k = 0; k < chunks.size(); ++k) {
        const Chunk &chunk = chunks[k];
        const qint64 begin = k == 0 ? starts.first() : chunks[k - 1].end;
        if (chunk.begin != begin || chunk.begin >= chunk.end || chunk.end > data.size())
            return QStringLiteral("chunk %1 from %2 to %3").arg(k).arg(chunk.begin).arg(chunk.end);
        const auto first = std::lower_bound(starts.cbegin(), starts.cend(), chunk.begin);
        if (first == starts.cend() || *first != chunk.begin || first + 1 == starts.cend() ||
            *(first + 1) >= chunk.end)
            return QStringLiteral("chunk %1 holds fewer than two frames").arg(k);
        const qsizetype head = tagHeadLength(data.sliced(chunk.begin, chunk.size()));
        if (head <= 0 || head > chunk.size())
            return QStringLiteral("head of %1 bytes in chunk %2").arg(head).arg(k);
    }
    if (!chunks.isEmpty() && chunks.last().end != scan.end)
        return QStringLiteral("last chunk ends at %1").arg(chunks.last().end);
    return {};
}

} // namespace ScanChecks

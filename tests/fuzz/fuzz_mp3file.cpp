// libFuzzer target for the frame scanner and the chunker: arbitrary bytes in, every frame start
// and chunk checked against the data, every chunk's bytes touched so that AddressSanitizer sees
// a range that leaves the data. The first byte picks the chapter length (1 to 16 seconds).

#include "splitter/mp3file_p.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Mp3FileParts;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size)
{
    if (size < 1)
        return 0;
    const qint64 seconds = 1 + input[0] % 16;
    const QByteArrayView data(reinterpret_cast<const char *>(input + 1), qsizetype(size - 1));
    const auto *bytes = input + 1;

    const qint64 audioStart = AudioStart(data);
    check(audioStart >= 0 && audioStart <= data.size());

    const QList<qint64> frames = GetFrames(data);
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const qint64 start = frames[i];
        check(start >= audioStart && start + 2 < data.size());
        check(i == 0 || frames[i - 1] < start);
        check(bytes[start] == 0xFF && (bytes[start + 1] & 0xFE) == 0xFA);
    }

    const qint64 rate = StreamSampleRate(data, frames);
    check(frames.isEmpty() == (rate == 0));
    const QList<Chunk> chunks = Split(frames, FramesPerChunk(seconds, rate));
    check(chunks.isEmpty() == (frames.size() < 2));
    unsigned sum = 0;
    for (qsizetype k = 0; k < chunks.size(); ++k) {
        const Chunk &chunk = chunks[k];
        check(chunk.begin < chunk.end && chunk.end <= data.size());
        check(k == 0 ? chunk.begin == frames.first() : chunk.begin == chunks[k - 1].end);
        const qsizetype head = TagHeadLength(data.sliced(chunk.begin, chunk.size()));
        check(head > 0 && head <= chunk.size());
        for (qint64 i = chunk.begin; i < chunk.end; ++i)
            sum += bytes[i];
    }
    check(chunks.isEmpty() || chunks.last().end == frames.last());

    IsAudioFrame(data);
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}

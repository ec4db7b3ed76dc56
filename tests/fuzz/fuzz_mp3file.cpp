// libFuzzer target for the frame scanner and the chunker: arbitrary bytes in, every frame start,
// the chain of frames and every chunk checked against the data (scanchecks.h), every chunk's bytes
// touched so that AddressSanitizer sees a range that leaves the data, and each chapter's header
// frame made from the stream's. The first byte picks the chapter length (1 to 16 seconds).

#include "scanchecks.h"
#include "splitter/vbrheader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Mp3FileParts;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size)
{
    if (size < 1)
        return 0;
    const qint64 seconds = 1 + input[0] % 16;
    const QByteArrayView data(reinterpret_cast<const char *>(input + 1), qsizetype(size - 1));

    const QString problem = ScanChecks::problemWith(data, seconds);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        std::abort();
    }

    const FrameScan scan = scanFrames(data);
    unsigned sum = 0;
    const QList<Chunk> chunks = Split(scan, seconds, streamSampleRate(data, scan.starts));
    for (const Chunk &chunk : chunks) {
        for (qint64 i = chunk.begin; i < chunk.end; ++i)
            sum += uchar(data[i]);
    }
    // Each chapter's own header frame, made from whatever the stream begins with: the length of
    // the source's, or none.
    const QByteArrayView header = vbrHeaderFrame(data, scan);
    for (qsizetype k = 0; k < chunks.size(); ++k) {
        const ChapterAudio chapter = chapterAudio(data, scan, chunks[k], k + 1 == chunks.size());
        const QByteArray own = chapterHeaderFrame(header, chapter);
        if (!own.isEmpty() && own.size() != header.size()) {
            std::fprintf(stderr, "chapter %lld: header frame of %lld bytes, not %lld\n", qint64(k),
                         qint64(own.size()), qint64(header.size()));
            std::abort();
        }
    }
    IsAudioFrame(data);
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}

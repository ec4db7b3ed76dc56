#pragma once

// The steps of Mp3File on the bytes of a file: the frame scan, the cut into chapters and the
// chapters' names. They need neither files nor the tag layer, so that tests, the fuzz target and
// the benchmark drive them on plain byte arrays. The steps on files are in mp3file.h.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace Mp3FileParts {

// One chapter: the bytes from one frame start up to, not including, a later one.
struct Chunk
{
    qint64 begin = 0;
    qint64 end = 0;

    qint64 size() const { return end - begin; }
    bool operator==(const Chunk &) const = default;
};

// What the frame scan found: the starts of the audio frames (Info, Xing and VBRI frames are no
// audio frames), the starts of the other frames of the stream, and where its last frame ends.
struct FrameScan
{
    QList<qint64> starts;
    QList<qint64> others;
    qint64 end = 0;
};

// Samples in one MPEG-1 Layer III frame.
constexpr qint64 kSamplesPerFrame = 1152;

// A last chapter shorter than this (and than half a chapter) joins the one before it: a length
// that is a whole number of chapters must not end in a chapter of a few frames.
constexpr qint64 kShortestLastChapterSeconds = 5;

// Bits per second for header byte 2 AND 0xF0; 0 for no usable rate. Index 0 (free format) is
// read as 32000.
qint64 Bitrate(quint8 key);

// Hz for header byte 2 AND 0x0C; 0 for the reserved value or any other key.
qint64 SampleFrequency(quint8 key);

// False when the frame's bytes hold "Info", "Xing" or "VBRI" anywhere, ASCII case ignored: the
// words of the header frames that state a stream's length.
bool IsAudioFrame(QByteArrayView frame);

// The offset after the ID3v2 tags at the start of the data (by their declared sizes, footer
// included), clamped to the data's size; 0 when the data does not begin with such a tag.
qint64 audioStart(QByteArrayView data);

// Where the audio ends: before the ID3v1, APE, Lyrics3 (v1 and v2) and footed ID3v2 tags at the
// end of the data, in any order; the data's size when there are none. Never before audioStart.
qint64 audioEnd(QByteArrayView data);

// The length in bytes of the frame whose MPEG-1 Layer III header is at pos (padding byte
// included); 0 when no such header is there or its third byte lies past the data.
qint64 frameLength(QByteArrayView data, qint64 pos);

// The MPEG-1 Layer III frames between the leading ID3v2 and the trailing tags. A chain of frames
// begins at a header only when the next two frames' headers of the same sample rate follow its
// frame, or the audio ends before (within four bytes of a frame's end): stray header bytes inside
// other data, MPEG-2 audio above all, make no chain. Every header of the same sample rate that a
// chain leads to is its next frame, also the last ones before bytes that are no frame. Reads
// nothing outside the data.
FrameScan scanFrames(QByteArrayView data);

// scanFrames' frame starts.
QList<qint64> GetFrames(QByteArrayView data);

// The sample rate of the first frame start, 0 when there is none.
qint64 streamSampleRate(QByteArrayView data, const QList<qint64> &frames);

// Whole frames that last the given seconds at the sample rate; 0 when either is below 1.
qint64 framesPerChunk(qint64 seconds, qint64 sampleRate);

// Cuts the stream into chapters of the given seconds at the sample rate. Chapter k begins at the
// frame in which k times the seconds have passed, so that the chapters do not drift from the
// length chosen; the last ends where the stream ends, so every frame lands in exactly one chapter.
// A last chapter shorter than kShortestLastChapterSeconds and half a chapter, or of a single
// frame, joins the one before it. No chunk for fewer than two frame starts.
QList<Chunk> Split(const FrameScan &scan, qint64 seconds, qint64 sampleRate);

// The frames that do not land in exactly one of the chunks: frame starts outside them or in two,
// and the frames that the stream goes on with after the last one. 0 when every frame is in one.
qint64 framesLeftOut(QByteArrayView data, const FrameScan &scan, const QList<Chunk> &chunks);

// The first bytes of a chunk, which a chapter file holds while it is tagged: enough frames for
// the tag library to know the stream, few enough that inserting the tag in front costs little.
// Never ends where its last bytes would pass for an ID3v1 or APE tag at the end of a file.
qsizetype tagHeadLength(QByteArrayView chunk);

// "000_Book.mp3" for chunk 0: at least three digits, then "_" and the split file's name.
QString chapterName(qint64 index, const QString &name);

// "001 - Album" for chunk 0.
QString chapterTitle(qint64 index, const QString &album);

} // namespace Mp3FileParts

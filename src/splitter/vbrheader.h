#pragma once

// The header frame in front of a stream's audio that states its length ("Xing" or "Info", which
// LAME extends, or "VBRI"), and the header frame of the same form that each chapter of such a
// stream begins with: readers take a stream's length from its first frame, so a chapter without
// one is read by its first frame's bit rate, and one with the source's by the whole book's.

#include "splitter/mp3frames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

namespace Mp3FileParts {

// A chapter's audio as its header frame describes it.
struct ChapterAudio
{
    QByteArrayView bytes;         // from its first frame to its end
    QList<qint64> frameStarts;    // of every frame in it, audio frames or not, from its begin
    bool holdsFirstFrame = false; // of the source
    bool holdsLastFrame = false;
};

// The source's header frame: the first frame of the stream when it is no audio frame and holds a
// Xing, Info or VBRI header; empty otherwise.
QByteArrayView vbrHeaderFrame(QByteArrayView data, const FrameScan &scan);

// The chunk of the data as a chapter's audio; `last` when it is the source's last chunk.
ChapterAudio chapterAudio(QByteArrayView data, const FrameScan &scan, const Chunk &chunk,
                          bool last);

// The chapter's own header frame: the source's header frame with the chapter's frame count and
// byte count (itself included). A seek table that can be made again is; VBRI's is left out. A
// LAME extension keeps the encoder's delay only where the chapter holds the source's first
// frame and its padding only where it holds the last, and gets the chapter's length and
// checksums. Empty when the source has no header frame or its fields do not fit into the frame.
QByteArray chapterHeaderFrame(QByteArrayView sourceHeader, const ChapterAudio &chapter);

// The checksum of LAME's extension: CRC-16 with the polynomial 0x8005, bits reflected, from 0.
quint16 crc16(QByteArrayView bytes, quint16 crc = 0);

} // namespace Mp3FileParts

#pragma once

#include <QByteArray>

class AudioFile;
class QImage;

// The bytes of a cover as the program writes it into files: a cover keeps the bytes it came with,
// since encoding again at every save would wear it down; only a picture made in the program,
// which has none, is encoded as JPEG. Each function throws IOException when a picture cannot be
// encoded.
namespace CoverBytes {

// The cover as the MP3 files get it: its own bytes, whatever their kind, else the picture as JPEG.
QByteArray forFiles(const AudioFile &track);
// The same for a picture and its file's bytes (empty for a picture made in the program).
QByteArray forFiles(const QImage &picture, const QByteArray &encoded);

// The cover for "cover.jpg": its own bytes when they are a JPEG, else the picture as JPEG; empty
// when it is neither (bytes that cannot be decoded are no JPEG to be named one).
QByteArray asJpeg(const AudioFile &track);

} // namespace CoverBytes

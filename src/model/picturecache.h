#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>

#include <chrono>

// Covers kept as their encoded bytes and decoded only where they are shown: the chapters of one
// book share one copy of their cover's bytes, and a decoded picture is kept for a few recent
// covers only. A book of a thousand large covers would otherwise take gigabytes.
namespace PictureCache {

// The bytes as an earlier cover with the same bytes holds them (the chapters of one book then
// share one copy), and the picture's size as its header gives it, without decoding it: an
// invalid size when the bytes are no picture that can be read.
QByteArray share(const QByteArray &encoded, QSize &size);

// The picture decoded whole from the bytes; a null image when they are no picture. The decoder
// may take up to a few hundred megabytes for a very large cover.
QImage decode(const QByteArray &encoded);

// The picture decoded at the given size (the decoder skips most of the work for a JPEG), kept
// by the bytes and the size; a null image when the bytes are no picture. Never decodes whole.
QImage thumbnail(const QByteArray &encoded, const QSize &size);

// The same for a picture made here, which has no bytes: kept by the picture's data.
QImage thumbnail(const QImage &picture, const QSize &size);

// The thumbnail when it was decoded already (a null image for bytes that are no picture).
// Otherwise a null image, while the decode runs on a worker thread; notifier() tells when it is
// there. A table of many distinct covers is shown without waiting for their decoder.
QImage thumbnailWhenDecoded(const QByteArray &encoded, const QSize &size);

// Tells, on its receivers' threads, that a thumbnail asked for earlier was decoded.
class Notifier : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void thumbnailDecoded();
};
Notifier *notifier();

// Returns once every thumbnail asked for was decoded (tests, benchmarks).
void waitForThumbnails();

// Drops the thumbnails waiting for a decoder and returns once the running decodes are done; no
// decode starts after it. Runs by itself as the application object goes, before Qt takes down
// the thread pool that the decoders' scaling uses.
void stopDecoders();

// Makes each thumbnail decoder wait that long before it decodes, so that tests can quit while
// decodes run; zero by default.
void setDecoderDelay(std::chrono::milliseconds delay);

// Waits for the thumbnails being decoded, then forgets every picture and resets the counts
// (tests, benchmarks).
void clear();

// How many decodes, whole or scaled, ran since the start or the last clear (tests).
int decodeCount();

// How many of them decoded a whole picture (tests).
int fullDecodeCount();

} // namespace PictureCache

/*
 * Picks the cover bytes that are written into files. Bytes a cover came with are passed on
 * unchanged, and only a picture without bytes is encoded as JPEG at quality 92 through an
 * in-memory buffer. asJpeg also encodes bytes again when they do not start like a JPEG, decoding
 * them through the track's picture.
 */
#include "model/coverbytes.h"

#include "foundation/runtimeexception.h"
#include "model/audiofile.h"

#include <QBuffer>
#include <QImage>

namespace CoverBytes {

namespace {

constexpr int kJpegQuality = 92;

bool isJpeg(const QByteArray &bytes)
{
    return bytes.startsWith("\xff\xd8\xff");
}

QByteArray encodeJpeg(const QImage &picture)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // A failed encode throws rather than returning empty or partial bytes.
    if (!picture.save(&buffer, "JPG", kJpegQuality))
        throw IOException(QStringLiteral("Cannot save coverimage. The picture could not be "
                                         "encoded as JPEG."));
    return jpeg;
}

} // namespace

QByteArray forFiles(const AudioFile &track)
{
    const QByteArray original = track.firstCoverBytes();
    // A cover with bytes needs no decoding here.
    return forFiles(original.isEmpty() ? track.FirstCoverImage() : QImage(), original);
}

QByteArray forFiles(const QImage &picture, const QByteArray &encoded)
{
    if (!encoded.isEmpty())
        return encoded;
    return encodeJpeg(picture);
}

QByteArray asJpeg(const AudioFile &track)
{
    const QByteArray original = track.firstCoverBytes();
    if (isJpeg(original))
        return original;
    const QImage picture = track.FirstCoverImage();
    // Bytes that cannot be decoded give a null picture, so the result is empty rather than
    // non-JPEG bytes.
    if (picture.isNull())
        return {};
    return encodeJpeg(picture);
}

} // namespace CoverBytes

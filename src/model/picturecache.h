#pragma once

#include <QByteArray>
#include <QImage>

// Decoded pictures shared by the bytes they came from: the chapters of one book carry the same
// cover, which is then decoded once. Holds a few recent pictures only.
namespace PictureCache {

// The picture decoded from the bytes; a null image when they are no picture.
QImage decode(const QByteArray &encoded);

// Forgets every picture (tests).
void clear();

// How many decodes ran since the start or the last clear (tests).
int decodeCount();

} // namespace PictureCache

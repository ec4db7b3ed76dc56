#pragma once

#include <QByteArray>
#include <QImage>

// Decoded pictures shared by the bytes they came from: the chapters of one book carry the same
// cover, which is then decoded once. Holds a few recent pictures only (one, when it is large).
namespace PictureCache {

// The picture decoded from the bytes; a null image when they are no picture. Pictures are
// decoded whole: the decoder may take up to a few hundred megabytes for a very large cover.
QImage decode(const QByteArray &encoded);

// The same, with the bytes as the cache holds them: the chapters of one book then share one
// copy of their cover's bytes as well.
QImage decode(const QByteArray &encoded, QByteArray &shared);

// Forgets every picture (tests).
void clear();

// How many decodes ran since the start or the last clear (tests).
int decodeCount();

} // namespace PictureCache

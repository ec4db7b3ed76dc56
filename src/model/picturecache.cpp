#include "model/picturecache.h"

#include <QImageReader>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace PictureCache {

namespace {

constexpr qsizetype kMaxEntries = 8;
constexpr qsizetype kMaxBytes = 32 * 1024 * 1024;
constexpr int kAllocationLimitMb = 256;

struct Entry
{
    QByteArray encoded;
    QImage picture;
};

struct Cache
{
    QMutex mutex;
    QList<Entry> entries; // most recently used first
    qsizetype bytes = 0;
    int decodes = 0;
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

void insert(Cache &all, const QByteArray &encoded, const QImage &picture)
{
    all.entries.prepend({encoded, picture});
    all.bytes += encoded.size();
    while (all.entries.size() > kMaxEntries || (all.bytes > kMaxBytes && all.entries.size() > 1)) {
        all.bytes -= all.entries.constLast().encoded.size();
        all.entries.removeLast();
    }
}

// Qt refuses to decode pictures that take more than 128 MB; a 7000x7000 cover takes 196 MB.
// Raised once, for every decoder of the process: covers are decoded whole.
void allowLargePictures()
{
    static const bool raised = [] {
        QImageReader::setAllocationLimit(kAllocationLimitMb);
        return true;
    }();
    Q_UNUSED(raised)
}

} // namespace

QImage decode(const QByteArray &encoded, QByteArray &shared)
{
    Cache &all = cache();
    {
        QMutexLocker lock(&all.mutex);
        for (qsizetype i = 0; i < all.entries.size(); ++i) {
            if (all.entries.at(i).encoded == encoded) {
                all.entries.move(i, 0);
                shared = all.entries.constFirst().encoded;
                return all.entries.constFirst().picture;
            }
        }
    }
    // Decoding runs outside the lock. Bytes that are no picture are kept too, so that a broken
    // cover shared by every chapter fails once. A picture larger than the whole cache is kept
    // alone: a book's chapters share it instead of decoding it again each.
    allowLargePictures();
    const QImage picture = QImage::fromData(encoded);
    QMutexLocker lock(&all.mutex);
    ++all.decodes;
    insert(all, encoded, picture);
    shared = encoded;
    return picture;
}

QImage decode(const QByteArray &encoded)
{
    QByteArray shared;
    return decode(encoded, shared);
}

void clear()
{
    Cache &all = cache();
    QMutexLocker lock(&all.mutex);
    all.entries.clear();
    all.bytes = 0;
    all.decodes = 0;
}

int decodeCount()
{
    Cache &all = cache();
    QMutexLocker lock(&all.mutex);
    return all.decodes;
}

} // namespace PictureCache

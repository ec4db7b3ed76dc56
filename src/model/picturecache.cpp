#include "model/picturecache.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace PictureCache {

namespace {

constexpr qsizetype kMaxEntries = 8;
constexpr qsizetype kMaxBytes = 32 * 1024 * 1024;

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

} // namespace

QImage decode(const QByteArray &encoded)
{
    Cache &all = cache();
    {
        QMutexLocker lock(&all.mutex);
        for (qsizetype i = 0; i < all.entries.size(); ++i) {
            if (all.entries.at(i).encoded == encoded) {
                all.entries.move(i, 0);
                return all.entries.constFirst().picture;
            }
        }
    }
    // Decoding runs outside the lock. Bytes that are no picture are kept too, so that a broken
    // cover shared by every chapter fails once; a picture larger than the whole cache is not.
    const QImage picture = QImage::fromData(encoded);
    QMutexLocker lock(&all.mutex);
    ++all.decodes;
    if (encoded.size() <= kMaxBytes)
        insert(all, encoded, picture);
    return picture;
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

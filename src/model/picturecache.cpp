#include "model/picturecache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <thread>

namespace PictureCache {

namespace {

constexpr qsizetype kMaxShared = 16;
constexpr qsizetype kMaxPictures = 8;
constexpr qsizetype kMaxPictureBytes = 128 * 1024 * 1024;
constexpr qsizetype kMaxThumbnails = 256;
constexpr int kAllocationLimitMb = 256;

struct Shared
{
    QByteArray encoded;
    QSize size;
};

struct Picture
{
    QByteArray encoded;
    QImage picture;
};

// Held by the address of the bytes, which the entry keeps alive so that no other cover can
// take that address while the entry lives.
struct Thumbnail
{
    QByteArray encoded;
    // For a picture made here, which has no bytes: its key, which no other picture takes. The
    // picture itself is not kept, so that a large one does not outlive its tracks.
    qint64 sourceKey = 0;
    QSize size;
    QImage picture;
};

struct Cache
{
    QMutex mutex;
    // Most recently used first, in each list.
    QList<Shared> shared;
    QList<Picture> pictures;
    qsizetype pictureBytes = 0;
    QList<Thumbnail> thumbnails;
    // Thumbnails being decoded on the pool, with their bytes.
    QList<Thumbnail> pending;
    int decodes = 0;
    int fullDecodes = 0;
    // Set once the application object goes: no decode starts after it.
    bool closing = false;
    bool stopRegistered = false;
    std::chrono::milliseconds decoderDelay{0};
    // Told by the decodes: it must outlive them.
    Notifier notifier;
    // Last, so that it is destroyed first: it waits for its decodes, which use the rest.
    QThreadPool decoders;

    Cache()
    {
        // A few threads: the table asks for a screenful at once, and the program goes on.
        decoders.setMaxThreadCount(qBound(1, QThread::idealThreadCount() / 2, 4));
    }
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

// Qt refuses to decode pictures that take more than 128 MB; a 7000x7000 cover takes 196 MB.
// Raised once, for every decoder of the process.
void allowLargePictures()
{
    static const bool raised = [] {
        QImageReader::setAllocationLimit(kAllocationLimitMb);
        return true;
    }();
    Q_UNUSED(raised)
}

// Bytes that one track shares with another are the same without comparing them.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// The format by the first bytes, so that the reader does not ask every plugin in turn.
QByteArray formatOf(const QByteArray &encoded)
{
    if (encoded.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (encoded.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    return {};
}

QSize headerSize(const QByteArray &encoded)
{
    QBuffer buffer;
    buffer.setData(encoded);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, formatOf(encoded));
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    return size.isValid() && !size.isEmpty() ? size : QSize();
}

QImage decodeScaled(const QByteArray &encoded, const QSize &size)
{
    QBuffer buffer;
    buffer.setData(encoded);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, formatOf(encoded));
    reader.setScaledSize(size);
    return reader.read();
}

void insertPicture(Cache &all, const QByteArray &encoded, const QImage &picture)
{
    all.pictures.prepend({encoded, picture});
    all.pictureBytes += picture.sizeInBytes();
    // A picture larger than the whole cache is kept alone: a book's chapters share it instead
    // of decoding it again each.
    while (all.pictures.size() > kMaxPictures ||
           (all.pictureBytes > kMaxPictureBytes && all.pictures.size() > 1)) {
        all.pictureBytes -= all.pictures.constLast().picture.sizeInBytes();
        all.pictures.removeLast();
    }
}

bool sameThumbnail(const Thumbnail &entry, const QByteArray &encoded, const QSize &size)
{
    return entry.sourceKey == 0 && entry.encoded.constData() == encoded.constData() &&
           entry.encoded.size() == encoded.size() && entry.size == size;
}

// The kept thumbnail, moved to the front; nullptr when there is none. Called with the lock.
const QImage *keptThumbnail(Cache &all, const QByteArray &encoded, const QSize &size)
{
    for (qsizetype i = 0; i < all.thumbnails.size(); ++i) {
        if (sameThumbnail(all.thumbnails.at(i), encoded, size)) {
            all.thumbnails.move(i, 0);
            return &all.thumbnails.constFirst().picture;
        }
    }
    return nullptr;
}

void insertThumbnail(Cache &all, const Thumbnail &thumbnail)
{
    all.thumbnails.prepend(thumbnail);
    if (all.thumbnails.size() <= kMaxThumbnails)
        return;
    // Bytes that only this cache still holds belong to no track any more: they go first.
    all.thumbnails.removeIf(
        [](const Thumbnail &entry) { return entry.sourceKey == 0 && entry.encoded.isDetached(); });
    while (all.thumbnails.size() > kMaxThumbnails)
        all.thumbnails.removeLast();
}

} // namespace

QByteArray share(const QByteArray &encoded, QSize &size)
{
    Cache &all = cache();
    {
        QMutexLocker lock(&all.mutex);
        for (qsizetype i = 0; i < all.shared.size(); ++i) {
            if (sameBytes(all.shared.at(i).encoded, encoded)) {
                all.shared.move(i, 0);
                size = all.shared.constFirst().size;
                return all.shared.constFirst().encoded;
            }
        }
    }
    size = headerSize(encoded);
    QMutexLocker lock(&all.mutex);
    all.shared.prepend({encoded, size});
    if (all.shared.size() > kMaxShared)
        all.shared.removeLast();
    return encoded;
}

QImage decode(const QByteArray &encoded)
{
    if (encoded.isEmpty())
        return {};
    Cache &all = cache();
    {
        QMutexLocker lock(&all.mutex);
        for (qsizetype i = 0; i < all.pictures.size(); ++i) {
            if (sameBytes(all.pictures.at(i).encoded, encoded)) {
                all.pictures.move(i, 0);
                return all.pictures.constFirst().picture;
            }
        }
    }
    // Decoding runs outside the lock. Bytes that are no picture are kept too, so that a broken
    // cover shared by every chapter fails once.
    allowLargePictures();
    const QImage picture = QImage::fromData(encoded);
    QMutexLocker lock(&all.mutex);
    ++all.decodes;
    ++all.fullDecodes;
    insertPicture(all, encoded, picture);
    return picture;
}

QImage thumbnail(const QByteArray &encoded, const QSize &size)
{
    if (encoded.isEmpty() || size.isEmpty())
        return {};
    Cache &all = cache();
    {
        QMutexLocker lock(&all.mutex);
        if (const QImage *kept = keptThumbnail(all, encoded, size))
            return *kept;
    }
    allowLargePictures();
    const QImage picture = decodeScaled(encoded, size);
    QMutexLocker lock(&all.mutex);
    ++all.decodes;
    insertThumbnail(all, {encoded, 0, size, picture});
    return picture;
}

QImage thumbnailWhenDecoded(const QByteArray &encoded, const QSize &size)
{
    if (encoded.isEmpty() || size.isEmpty())
        return {};
    Notifier *told = notifier();
    Cache &all = cache();
    QMutexLocker lock(&all.mutex);
    if (const QImage *kept = keptThumbnail(all, encoded, size))
        return *kept;
    // The decoders' scaling uses the application's thread pool, which goes with it.
    if (all.closing || !QCoreApplication::instance())
        return {};
    const bool asked =
        std::any_of(all.pending.cbegin(), all.pending.cend(),
                    [&](const Thumbnail &entry) { return sameThumbnail(entry, encoded, size); });
    if (asked)
        return {};
    all.pending.append({encoded, 0, size, {}});
    allowLargePictures();
    if (!all.stopRegistered) {
        // Not from the cache's static destructor: by then the application's pool is gone.
        qAddPostRoutine(stopDecoders);
        all.stopRegistered = true;
    }
    all.decoders.start([encoded, size, told, delay = all.decoderDelay] {
        if (delay.count() > 0)
            std::this_thread::sleep_for(delay);
        const QImage picture = decodeScaled(encoded, size);
        {
            Cache &all = cache();
            QMutexLocker lock(&all.mutex);
            ++all.decodes;
            all.pending.removeIf(
                [&](const Thumbnail &entry) { return sameThumbnail(entry, encoded, size); });
            insertThumbnail(all, {encoded, 0, size, picture});
        }
        Q_EMIT told->thumbnailDecoded();
    });
    return {};
}

Notifier *notifier()
{
    return &cache().notifier;
}

void waitForThumbnails()
{
    cache().decoders.waitForDone();
}

void stopDecoders()
{
    Cache &all = cache();
    {
        QMutexLocker lock(&all.mutex);
        all.closing = true;
        all.pending.clear();
    }
    all.decoders.clear();
    all.decoders.waitForDone();
}

void setDecoderDelay(std::chrono::milliseconds delay)
{
    Cache &all = cache();
    QMutexLocker lock(&all.mutex);
    all.decoderDelay = delay;
}

QImage thumbnail(const QImage &source, const QSize &size)
{
    if (source.isNull() || size.isEmpty())
        return {};
    Cache &all = cache();
    QMutexLocker lock(&all.mutex);
    for (qsizetype i = 0; i < all.thumbnails.size(); ++i) {
        const Thumbnail &entry = all.thumbnails.at(i);
        if (entry.sourceKey == source.cacheKey() && entry.size == size) {
            all.thumbnails.move(i, 0);
            return all.thumbnails.constFirst().picture;
        }
    }
    const QImage picture = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    insertThumbnail(all, {{}, source.cacheKey(), size, picture});
    return picture;
}

void clear()
{
    Cache &all = cache();
    all.decoders.waitForDone();
    QMutexLocker lock(&all.mutex);
    all.shared.clear();
    all.pictures.clear();
    all.pictureBytes = 0;
    all.thumbnails.clear();
    all.decodes = 0;
    all.fullDecodes = 0;
}

int decodeCount()
{
    Cache &all = cache();
    QMutexLocker lock(&all.mutex);
    return all.decodes;
}

int fullDecodeCount()
{
    Cache &all = cache();
    QMutexLocker lock(&all.mutex);
    return all.fullDecodes;
}

} // namespace PictureCache

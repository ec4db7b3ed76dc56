#pragma once

#include "foundation/texts.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVariant>

// One MP3 file of the book: its tags, audio facts, file, cover and the book-wide values the
// loader copies into every track. Rows, the edit panel and the save code share one instance
// through std::shared_ptr.
class AudioFile
{
public:
    // The editable tags by number, as the edit panel addresses them.
    enum class AudioFileProperties {
        Artist = 0,
        Album = 1,
        AlbumArtist = 2,
        Comment = 3,
        Narrator = 4,
        Genre = 5,
        Publisher = 6,
        Reading = 7,
        Title = 8,
        Track = 9,
        Year = 10,
    };

    CORVELLA_TEXT(AudioFile, lbArtist, "Author")
    CORVELLA_TEXT(AudioFile, lbNarrator, "Narrator")

    AudioFile() = default;
    AudioFile(const AudioFile &) = default;
    AudioFile &operator=(const AudioFile &) = default;
    virtual ~AudioFile() = default;

    QString Album;
    QString AlbumArtist;
    qint64 AlbumTotalFiles = 0;
    qint64 AlbumTotalLengthSec = 0;
    QString Artist;
    qint64 BitRateKbSec = 0;
    qint64 Channels = 0;
    QString Comment;
    QString Composer;
    QString Conductor;
    QString CopyRight;
    QHash<QString, QImage> CoverImages; // reserved, stays empty
    QString Error;
    QString File;
    QString Genre;
    qint64 LengthSec = 0;
    QString MediaType;
    QString Narrator;
    QString Performer; // reserved, stays empty
    QString Popularimeter;
    QString Publisher;
    QString Reading;
    qint64 SampleRateHz = 0;
    QString TitleMask;
    qint64 Track = 0;
    qint64 TrackNumberDigits = 1;
    qint64 Year = 0;

    QString AlbumArtistCombined() const;
    QString AlbumTotalLength() const;
    // The cover as a picture, decoded on demand from its bytes; a null image when there is
    // none or the bytes cannot be decoded.
    QImage FirstCoverImage() const;
    // The cover's size without decoding it: from the picture's header, invalid when there is
    // no cover or its bytes cannot be read as a picture.
    QSize firstCoverSize() const;
    // The cover decoded at the given size, for small cells; kept by its bytes, so that tracks
    // that share a cover share its thumbnail. Never decodes the whole picture.
    QImage firstCoverThumbnail(const QSize &size) const;
    // The same when it was decoded already; otherwise a null image while it is decoded on a
    // worker thread (PictureCache::notifier() tells when). For tables, which must not wait.
    QImage firstCoverThumbnailWhenDecoded(const QSize &size) const;
    // A picture made or changed here: it has no encoded form yet.
    void SetFirstCoverImage(const QImage &picture);
    // A cover as a file's tag or an image file holds it, with its picture when it was decoded
    // already (else null). A track keeps the bytes only, so a book of large covers stays small.
    void SetFirstCoverImage(const QImage &picture, const QByteArray &encoded);
    // The cover's bytes as they came, empty for a picture made or changed here. Saving writes
    // them unchanged where it can, so that a cover does not lose quality at every save.
    QByteArray firstCoverBytes() const { return m_firstCoverBytes; }
    // The user took the cover away: saving removes the file's front cover. Any new cover clears
    // this; a track that merely has none leaves its file's cover as it is.
    void removeFirstCoverImage();
    bool firstCoverRemoved() const { return m_coverRemoved; }
    bool HasCoverImage() const;
    QString LengthTime() const;
    // The plain title, or the title mask expanded when one is set.
    QString Title() const;
    void SetTitle(const QString &title) { zTitle = title; }

    virtual QVariant GetPropertyValue(AudioFileProperties property) const;
    virtual void UpdateProperty(AudioFileProperties property, const QVariant &value);

    // `Track` zero-padded to the number of digits of `TrackNumberDigits` (at most six).
    QString paddedTrack() const;
    // The total a save gives a track number that the file holds with one ("3/12"): set by
    // renumbering to the book's highest number, so that no number stands above its total and
    // every total holds for the book. 0 keeps the file's total.
    qint64 trackTotal() const { return m_trackTotal; }
    void setTrackTotal(qint64 total) { m_trackTotal = total; }
    // The year the file holds, as read or last saved. A year equal to it is no change: a save
    // writes nothing for it, also where no tag could take it as a new year (a stored "-5").
    qint64 yearAsRead() const { return m_yearAsRead; }
    void setYearAsRead(qint64 year) { m_yearAsRead = year; }

private:
    static QString SecondsToHourMinutes(qint64 seconds);

    QImage zFirstCoverImage; // only for a picture without bytes
    QByteArray m_firstCoverBytes;
    QSize m_firstCoverSize;
    bool m_coverRemoved = false;
    qint64 m_trackTotal = 0;
    qint64 m_yearAsRead = 0;
    QString zTitle;
};

/*
 * Implements a track's derived texts, its cover handling and its access to properties by number.
 * The cover is kept either as encoded bytes shared through PictureCache or, for a picture made
 * here, as a QImage, never both: each setter clears the other form, and every reader checks the
 * bytes first. Property updates convert numbers through toInt64, which reads texts the way
 * StringUtils::Val does and clamps values outside the 64-bit range.
 */
#include "model/audiofile.h"

#include "foundation/stringutils.h"
#include "model/picturecache.h"

#include <cmath>
#include <limits>

namespace {

qint64 decimalDigits(qint64 number)
{
    // Negating in unsigned arithmetic keeps the most negative value valid, since its magnitude
    // fits in quint64.
    quint64 magnitude = number < 0 ? 0 - quint64(number) : quint64(number);
    qint64 digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits;
}

// Texts are read as a number the way the year field reads its text; a fraction is cut.
qint64 toInt64(const QVariant &value)
{
    double number = 0;
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        // "1999 remastered" gives 1999, "3.9" gives 3, and a text without a number gives 0.
        number = StringUtils::Val(value.toString());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        number = value.toDouble();
        break;
    default:
        // Any other type, such as an integer, is converted by QVariant directly, without the
        // clamping below.
        return value.toLongLong();
    }
    if (std::isnan(number))
        return 0;
    // Beyond the 64-bit range the cast would be undefined; the ends of the range are kept.
    if (number >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (number <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(number));
}

QString twoDigits(qint64 number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

QString AudioFile::paddedTrack() const
{
    // The width is the digit count of TrackNumberDigits: 12 gives 2, so track 7 becomes "07"; a
    // value of 1000000 or more is held to 6.
    const int width = int(std::min<qint64>(decimalDigits(TrackNumberDigits), 6));
    const QString digits = QString::number(Track < 0 ? 0 - quint64(Track) : quint64(Track));
    const QString padded = digits.rightJustified(width, QLatin1Char('0'));
    // The sign goes before the padding: track -3 with width 2 gives "-03".
    return Track < 0 ? QLatin1Char('-') + padded : padded;
}

QString AudioFile::AlbumArtistCombined() const
{
    return StringUtils::Format2(QStringLiteral("{0} ({1}), {2} ({3})"), Artist, lbArtist(),
                                Narrator, lbNarrator());
}

QString AudioFile::AlbumTotalLength() const
{
    return SecondsToHourMinutes(AlbumTotalLengthSec);
}

QImage AudioFile::FirstCoverImage() const
{
    if (m_firstCoverBytes.isEmpty())
        return zFirstCoverImage;
    // Each call goes to PictureCache; the track keeps no decoded copy of its bytes.
    return PictureCache::decode(m_firstCoverBytes);
}

QSize AudioFile::firstCoverSize() const
{
    return m_firstCoverBytes.isEmpty() ? zFirstCoverImage.size() : m_firstCoverSize;
}

QImage AudioFile::firstCoverThumbnail(const QSize &size) const
{
    if (m_firstCoverBytes.isEmpty())
        return PictureCache::thumbnail(zFirstCoverImage, size);
    return PictureCache::thumbnail(m_firstCoverBytes, size);
}

QImage AudioFile::firstCoverThumbnailWhenDecoded(const QSize &size) const
{
    // A picture made here is scaled, which is quick; bytes are decoded on a worker.
    if (m_firstCoverBytes.isEmpty())
        return PictureCache::thumbnail(zFirstCoverImage, size);
    return PictureCache::thumbnailWhenDecoded(m_firstCoverBytes, size);
}

void AudioFile::SetFirstCoverImage(const QImage &picture)
{
    zFirstCoverImage = picture;
    // A picture made here replaces any bytes, so firstCoverBytes() turns empty and every reader
    // falls back to the picture.
    m_firstCoverBytes.clear();
    m_firstCoverSize = QSize();
    m_coverRemoved = false;
}

void AudioFile::removeFirstCoverImage()
{
    SetFirstCoverImage(QImage());
    // Set after the call above, which clears the flag.
    m_coverRemoved = true;
}

void AudioFile::SetFirstCoverImage(const QImage &picture, const QByteArray &encoded)
{
    if (encoded.isEmpty()) {
        SetFirstCoverImage(picture);
        return;
    }
    zFirstCoverImage = QImage();
    m_coverRemoved = false;
    QSize headerSize;
    m_firstCoverBytes = PictureCache::share(encoded, headerSize);
    // A picture decoded already gives the size; otherwise the size PictureCache reads from the
    // header while sharing the bytes.
    m_firstCoverSize = picture.isNull() ? headerSize : picture.size();
}

bool AudioFile::HasCoverImage() const
{
    // A cover that cannot be decoded is still the track's cover. The 1x1 picture that saving
    // embeds for a track without a cover counts as none.
    const QSize size = firstCoverSize();
    // An invalid size with bytes means a cover that cannot be decoded; with no bytes and a null
    // picture it means no cover.
    if (!size.isValid())
        return !m_firstCoverBytes.isEmpty();
    // Only a width of 2 or more counts, so the 1x1 placeholder and a valid 0x0 size both give
    // false.
    return size.width() > 1;
}

QString AudioFile::LengthTime() const
{
    return SecondsToHourMinutes(LengthSec);
}

QString AudioFile::Title() const
{
    if (TitleMask.isEmpty())
        return zTitle;
    // Each step works on the text the step before produced.
    QString title = TitleMask;
    // With mask "{track}. {title}", Track 4, TrackNumberDigits 10 and title "Intro" the result is
    // "04. Intro"; placeholders match in any letter case.
    title.replace(QStringLiteral("{track}"), paddedTrack(), Qt::CaseInsensitive);
    title.replace(QStringLiteral("{album}"), Album, Qt::CaseInsensitive);
    title.replace(QStringLiteral("{artist}"), Artist, Qt::CaseInsensitive);
    title.replace(QStringLiteral("{year}"), QString::number(Year), Qt::CaseInsensitive);
    title.replace(QStringLiteral("{title}"), zTitle, Qt::CaseInsensitive);
    return title;
}

QVariant AudioFile::GetPropertyValue(AudioFileProperties property) const
{
    switch (property) {
    case AudioFileProperties::Artist:
        return Artist;
    case AudioFileProperties::Album:
        return Album;
    case AudioFileProperties::AlbumArtist:
        return AlbumArtist;
    case AudioFileProperties::Comment:
        return Comment;
    case AudioFileProperties::Narrator:
        return Narrator;
    case AudioFileProperties::Genre:
        return Genre;
    case AudioFileProperties::Publisher:
        return Publisher;
    case AudioFileProperties::Reading:
        return Reading;
    case AudioFileProperties::Title:
        return Title();
    case AudioFileProperties::Track:
        return QVariant::fromValue<qint64>(Track);
    case AudioFileProperties::Year:
        return QVariant::fromValue<qint64>(Year);
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

void AudioFile::UpdateProperty(AudioFileProperties property, const QVariant &value)
{
    switch (property) {
    case AudioFileProperties::Artist:
        Artist = value.toString();
        break;
    case AudioFileProperties::Album:
        Album = value.toString();
        break;
    case AudioFileProperties::AlbumArtist:
        AlbumArtist = value.toString();
        break;
    case AudioFileProperties::Comment:
        Comment = value.toString();
        break;
    case AudioFileProperties::Narrator:
        Narrator = value.toString();
        break;
    case AudioFileProperties::Genre:
        Genre = value.toString();
        break;
    case AudioFileProperties::Publisher:
        Publisher = value.toString();
        break;
    case AudioFileProperties::Reading:
        Reading = value.toString();
        break;
    case AudioFileProperties::Title:
        // Title goes through SetTitle, so it sets the plain title even while a mask makes Title()
        // return something else.
        SetTitle(value.toString());
        break;
    case AudioFileProperties::Track:
        Track = toInt64(value);
        break;
    case AudioFileProperties::Year:
        Year = toInt64(value);
        break;
    }
}

QString AudioFile::SecondsToHourMinutes(qint64 seconds)
{
    // 3725 seconds give 1 hour, 2 minutes and 5 seconds, "01:02:05"; 125 give "02:05", without an
    // hour field. Each part has at least two digits.
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    if (hours >= 1)
        return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
               twoDigits(rest);
    return twoDigits(minutes) + QLatin1Char(':') + twoDigits(rest);
}

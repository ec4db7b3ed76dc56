/*
 * Holds the book's tracks as shared pointers and applies the editing rules to them. Each rule ends
 * with one trackChanged per touched track, sent through tellChanged. The table hands in the order
 * through setTracks or appendTracks, which emit nothing. finishLoad fills in the totals once a
 * load has added its tracks. IsLoadingFiles blocks updateProperty, applyToAll and renumber, and
 * the lock flag decides whether an edit reaches one track or every track.
 */
#include "model/book.h"

Book::Book(QObject *parent)
    : QObject(parent)
{
}

void Book::setTracks(Tracks tracks)
{
    m_tracks = std::move(tracks);
}

void Book::appendTracks(const Tracks &tracks)
{
    m_tracks.append(tracks);
}

void Book::tellChanged(int index)
{
    // index must lie within m_tracks; the emitted index is the track's position at this moment.
    Q_EMIT trackChanged(m_tracks.at(index), index);
}

void Book::trackWasChanged(const Track &track)
{
    // Matches by shared pointer, so only the very same AudioFile object counts; the first match
    // emits, and a track not in the book emits nothing.
    for (int index = 0; index < m_tracks.size(); ++index) {
        if (m_tracks.at(index) == track) {
            tellChanged(index);
            return;
        }
    }
}

void Book::updateProperty(Property property, const QVariant &value, const Track &selected)
{
    if (IsLoadingFiles)
        return;
    // Locked, the selected track does not matter: every track takes the value, even when selected
    // is null.
    if (!m_unlocked) {
        applyToAll(property, value);
        return;
    }
    if (!selected)
        return;
    selected->UpdateProperty(property, value);
    trackWasChanged(selected);
}

void Book::applyToAll(Property property, const QVariant &value)
{
    if (IsLoadingFiles)
        return;
    for (int index = 0; index < m_tracks.size(); ++index) {
        m_tracks.at(index)->UpdateProperty(property, value);
        tellChanged(index);
    }
}

QString Book::titleMask(TitleMenuSelectedItems mode)
{
    switch (mode) {
    case TitleMenuSelectedItems::SetTrackAlbum:
        return QStringLiteral("{track} - {album}");
    case TitleMenuSelectedItems::SetAlbumTrack:
        return QStringLiteral("{album} - {track}");
    case TitleMenuSelectedItems::SetTrackTitle:
        return QStringLiteral("{track} - {title}");
    case TitleMenuSelectedItems::KeepText:
    case TitleMenuSelectedItems::EditManually:
        break;
    }
    return QString();
}

void Book::setTitleMode(TitleMenuSelectedItems mode)
{
    TitleMenuSelectedItem = mode;
    const QString mask = titleMask(mode);
    for (int index = 0; index < m_tracks.size(); ++index) {
        m_tracks.at(index)->TitleMask = mask;
        tellChanged(index);
    }
}

void Book::editTitle(const QString &title, const Track &selected)
{
    // In the manual mode a title goes to the selected track alone, even while locked, and skips
    // the loading check that updateProperty makes.
    if (TitleMenuSelectedItem != TitleMenuSelectedItems::EditManually) {
        updateProperty(Property::Title, title, selected);
        return;
    }
    if (!selected)
        return;
    selected->SetTitle(title);
    trackWasChanged(selected);
}

void Book::renumber(qint64 firstNumber)
{
    if (IsLoadingFiles)
        return;
    // Example: firstNumber 0 with 5 tracks gives first 1 and highest 5, so the tracks are numbered
    // 1 to 5 and 5 sets their padding and total.
    const qint64 first = qMax<qint64>(firstNumber, 1);
    // The total stored at loading is stale once tracks were removed: the padding follows the
    // tracks the book has now.
    const qint64 highest = first + m_tracks.size() - 1;
    for (int index = 0; index < m_tracks.size(); ++index) {
        AudioFile &track = *m_tracks.at(index);
        track.TrackNumberDigits = highest;
        track.setTrackTotal(highest);
        track.Track = first + index;
        tellChanged(index);
    }
}

void Book::setCover(const QImage &picture, const QByteArray &encoded, const Track &selected)
{
    const auto apply = [&picture, &encoded](AudioFile &track) {
        if (picture.isNull() && encoded.isEmpty())
            track.removeFirstCoverImage();
        else
            track.SetFirstCoverImage(picture, encoded);
    };
    // The selected track takes the cover before the loop, so it gets the cover even when it is not
    // listed in the book; only listed tracks emit.
    if (selected)
        apply(*selected);
    for (int index = 0; index < m_tracks.size(); ++index) {
        apply(*m_tracks.at(index));
        tellChanged(index);
    }
}

void Book::finishLoad()
{
    // Every track gets the same count and summed length; three tracks of 60, 90 and 30 seconds
    // each store 3 files and 180 seconds.
    const qint64 count = m_tracks.size();
    qint64 totalSeconds = 0;
    for (const Track &track : std::as_const(m_tracks))
        totalSeconds += track->LengthSec;
    for (int index = 0; index < m_tracks.size(); ++index) {
        AudioFile &track = *m_tracks.at(index);
        track.AlbumTotalFiles = count;
        track.AlbumTotalLengthSec = totalSeconds;
        track.TrackNumberDigits = count;
        tellChanged(index);
    }
}

void Book::forget()
{
    // The lock, LoadErrors and ReadRecursive are left as they are.
    m_tracks.clear();
    CurrentParentFolder.clear();
    HasChanges = false;
    TitleMenuSelectedItem = TitleMenuSelectedItems::KeepText;
}

#pragma once

#include "model/audiofile.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>

// The open audiobook: its tracks in the order the user gave them, what is known of it (the
// folders it came from, what could not be read, whether it has unsaved changes) and the rules that
// change its tracks: the lock and "apply to all", the title modes, renumbering, the one cover for
// every track and the totals after a load. It has no widgets; the main window owns one and shows
// it.
//
// A rule that changes a track tells of it through trackChanged, once per track. The user orders
// the book in the track table, so the order comes in from there (setTracks).
class Book : public QObject
{
    Q_OBJECT

public:
    using Track = std::shared_ptr<AudioFile>;
    using Tracks = QList<Track>;
    using Property = AudioFile::AudioFileProperties;

    // The title field's modes, chosen from the menu of its button.
    enum class TitleMenuSelectedItems : qint64 {
        KeepText = 0,
        EditManually = 1,
        SetTrackAlbum = 2,
        SetAlbumTrack = 3,
        SetTrackTitle = 4,
    };

    // The folders loaded, in the order they were opened; a reload reads them again.
    QStringList CurrentParentFolder;
    // Edits that did not reach the files yet.
    bool HasChanges = false;
    // While a load runs, changes are the load's own: they are no unsaved edits.
    bool IsLoadingFiles = false;
    // The names of the entries of the last load that could not be read.
    QStringList LoadErrors;
    // The last load went into sub-folders; a reload does the same.
    bool ReadRecursive = false;
    TitleMenuSelectedItems TitleMenuSelectedItem = TitleMenuSelectedItems::KeepText;

    explicit Book(QObject *parent = nullptr);

    const Tracks &tracks() const { return m_tracks; }
    bool hasTracks() const { return !m_tracks.isEmpty(); }
    // The tracks as the table lists them now: after a load added rows, after rows were removed,
    // sorted or moved. Tells nothing: the table has them already.
    void setTracks(Tracks tracks);
    void appendTracks(const Tracks &tracks);

    // Locked, an edit goes into every track; unlocked, into the selected one alone.
    bool unlocked() const { return m_unlocked; }
    void setUnlocked(bool unlocked) { m_unlocked = unlocked; }

    // An edit of one tag, as the lock says. Nothing happens while a load runs.
    void updateProperty(Property property, const QVariant &value, const Track &selected);
    // "Apply to all": every track, whatever the lock says.
    void applyToAll(Property property, const QVariant &value);

    // The mode's title mask ("{track} - {album}"), empty for the modes that keep or edit titles.
    static QString titleMask(TitleMenuSelectedItems mode);
    // Every track takes the mode's mask, whatever the lock says; the stored titles stay.
    void setTitleMode(TitleMenuSelectedItems mode);
    // A title typed into the field: in the manual mode the selected track's alone, also while
    // locked; otherwise an edit as the lock says.
    void editTitle(const QString &title, const Track &selected);

    // Numbers every track in the book's order from `firstNumber` (at least 1); the highest new
    // number sets the padding of "{track}" and is the total a save gives a track that has one.
    void renumber(qint64 firstNumber);

    // One cover for every track, whatever the lock says; `selected` takes it too, listed or not.
    // A null picture without bytes is a removal, which a save carries into the files.
    void setCover(const QImage &picture, const QByteArray &encoded, const Track &selected);

    // The end of a load: the book's number of tracks and length into every track.
    void finishLoad();

    // The book as after Clear: no tracks, no folders, no changes, titles kept.
    void forget();

    // Tells that a track changed outside the rules (a save renamed or moved its file).
    void trackWasChanged(const Track &track);

Q_SIGNALS:
    // A track's values changed; `index` is its place in tracks() at the time.
    void trackChanged(const std::shared_ptr<AudioFile> &track, int index);

private:
    void tellChanged(int index);

    Tracks m_tracks;
    bool m_unlocked = false;
};

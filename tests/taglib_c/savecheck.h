#pragma once

#include "support/readback.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a save through the binding did to a file, judged by the tests' own reading of the bytes
// before and after it (TagBytes) and by TagLib's (ReadBack).
namespace SaveCheck {

// The one change a save makes, as the tag layer makes it: every field set again to what was
// read, then this one set anew.
struct Change
{
    enum Kind { Nothing, Title, Artist, Album, Comment, Genre, Year, Track, Frame };
    Kind kind = Nothing;
    QByteArray frameId;      // of a Frame: "TPE3", "TPUB", "TIT3", "TMED", "TPE2" or "TCOM"
    QString text;            // the new text of a text field or frame
    unsigned int number = 0; // the new year or track

    QString describe() const;
};

// The change of that seed: each kind, and values that no random file holds before.
Change drawChange(quint32 seed);

// The faults of a save that wrote the change: one line each, "kind: what", where the kind is
// "lost", "altered", "added", "stale", "not set", "version", "audio", "invalid" (a saved tag
// that is no valid tag: a CRC or a size that does not fit) or "partial" (the first ID3v2 tag of a
// file shows a field otherwise than its other tags). None when the save kept everything else and
// the change reads back from every tag that holds its field.
QStringList faults(const QByteArray &before, const QByteArray &after, const Change &change,
                   const ReadBack::FileTags &readBack);

// The kind of a fault line.
QString kindOf(const QString &fault);

} // namespace SaveCheck

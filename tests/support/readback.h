#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// What an MP3 file holds, read with TagLib's C++ API directly, so that the tests judge our tag
// layer by another reader. Kept apart from the program's headers: TagLib's namespace and our
// class of the same name cannot meet in one source file.
namespace ReadBack {

// The common fields of an APE or ID3v1 tag after the audio.
struct TrailerTags
{
    bool present = false;
    QString title;
    QString artist;
    QString album;
    QString comment;
    QString genre;
    unsigned int year = 0;
    unsigned int track = 0;
};

struct FileTags
{
    bool valid = false;
    QString title;
    QString artist;
    QString album;
    QString comment;
    QString genre;
    unsigned int year = 0;
    unsigned int track = 0;
    // Every ID3v2 text frame by identifier ("TPE3", "TPUB", "TIT3", ...), its texts joined.
    QMap<QByteArray, QString> textFrames;
    int pictureCount = 0;
    // The front cover's picture bytes (type 3) and their MIME type; empty without one.
    QByteArray frontCover;
    QString frontCoverMimeType;
    // The tags after the audio, also in a file without an ID3v2 tag.
    TrailerTags ape;
    TrailerTags id3v1;
};

FileTags read(const QString &path);

// The length of the audio as TagLib reads it (from a VBR header frame where the audio begins
// with one), in milliseconds; -1 when it reads no MPEG audio.
int lengthInMilliseconds(const QString &path);

} // namespace ReadBack

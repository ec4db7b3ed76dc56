#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// What an MP3 file holds, read with TagLib's C++ API directly, so that the tests judge our tag
// layer by another reader. Kept apart from the program's headers: TagLib's namespace and our
// class of the same name cannot meet in one source file.
namespace ReadBack {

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
};

FileTags read(const QString &path);

} // namespace ReadBack
